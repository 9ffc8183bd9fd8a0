/*
 * Converts text in two passes each way: the first call measures, the second fills a buffer of that
 * size. Lengths are passed explicitly, so no terminator is counted and a zero inside the text does
 * not end it.
 */
#include "variant_text.h"

#include <vector>

BSTR AllocSysString(const CString& text)
{
    int units = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), nullptr, 0);
    // SysAllocStringLen adds and writes the terminator itself, so `units` needs no extra one.
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    if (result && units > 0)
        MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), result, units);
    return result;
}

CString FromSysString(BSTR text)
{
    int units = static_cast<int>(SysStringLen(text));
    if (units == 0)
        return CString();
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::vector<char> narrow(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_ACP, 0, text, units, narrow.data(), bytes, nullptr, nullptr);
    return CString(narrow.data(), bytes);
}
