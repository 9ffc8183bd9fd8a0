/*
 * Asks the Windows spooler for its local printers and its default printer. Both functions call the
 * API first without a buffer to learn the size, then again with one that large. ListPrinters
 * prints its result and reports its own errors, while QueryDefaultPrinter prints nothing and
 * leaves the outcome to the status it returns.
 */
#include "printers.h"

#include <windows.h>

#include <vector>

#include "messages.h"

bool ListPrinters()
{
    DWORD needed = 0;
    DWORD count = 0;
    BOOL ok = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer;
    // No printers at all needs no buffer; anything else must ask for one.
    if (!ok) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
            ReportError("EnumPrinters failed");
            return false;
        }
        // The size is in bytes: the names that pName points to lie in this buffer behind the
        // structures, so it must outlive the loop below.
        buffer.resize(needed);
        if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), needed, &needed, &count)) {
            ReportError("EnumPrinters failed");
            return false;
        }
    } else {
        count = 0;
    }
    PrintText("%d local printers found\n", int(count));
    const auto* info = reinterpret_cast<const PRINTER_INFO_1A*>(buffer.data());
    for (DWORD k = 0; k < count; ++k)
        PrintText("%s\n", info[k].pName ? info[k].pName : "");
    PrintText("\n");
    return true;
}

DefaultPrinter QueryDefaultPrinter()
{
    DefaultPrinter result;
    DWORD size = 0;
    if (!GetDefaultPrinterA(nullptr, &size) && GetLastError() == ERROR_FILE_NOT_FOUND) {
        result.status = DefaultPrinterStatus::NoneSet;
        return result;
    }
    // The extra byte keeps the buffer non-empty and the name terminated even when the size came
    // back as 0.
    std::vector<char> name(size + 1, 0);
    if (size == 0 || !GetDefaultPrinterA(name.data(), &size)) {
        result.status = DefaultPrinterStatus::Failed;
        return result;
    }
    result.status = DefaultPrinterStatus::Found;
    result.name = name.data();
    return result;
}
