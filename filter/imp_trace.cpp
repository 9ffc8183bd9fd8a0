/*
 * Appends text to the log file named in the import options. The file is opened and closed for each
 * message, so nothing is held between calls. TraceText and TraceFormat check the trace level
 * first, while ImpTrace writes whatever the level is.
 */
#include "filter/imp_trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "filter/import_options.h"

namespace {
bool writeAll(HANDLE file, const char* text, size_t length)
{
    // Writes in pieces of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. A write
    // of 0 bytes counts as failure, or the loop would not end.
    while (length > 0) {
        DWORD written = 0;
        DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        if (!WriteFile(file, text, chunk, &written, nullptr) || written == 0)
            return false;
        text += written;
        length -= written;
    }
    return true;
}
}

int32_t ImpTrace(const char* text)
{
    // A copy of the name: the block may change while the file is open.
    char path[sizeof CurrentOptions()->ImpTraceFile];
    std::memcpy(path, CurrentOptions()->ImpTraceFile, sizeof path);
    path[sizeof path - 1] = '\0';
    if (path[0] == '\0')
        return -1;

    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // The file opens at its start, so without this move new text would overwrite old.
        SetFilePointer(file, 0, nullptr, FILE_END);
    } else {
        // CREATE_NEW: never truncate a trace that merely could not be opened.
        file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return -1;
        static const char header[] = "Create log file\r\n";
        writeAll(file, header, sizeof header - 1);
    }
    if (text)
        writeAll(file, text, std::strlen(text));
    CloseHandle(file);
    return 0;
}

bool TraceOn() { return CurrentOptions()->ImpTraceLevel > 0; }

void TraceText(const char* text)
{
    if (TraceOn())
        ImpTrace(text);
}

void TraceFormat(const char* format, ...)
{
    // Tested before formatting, so a switched-off trace costs little.
    if (!TraceOn())
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ImpTrace(text);
}
