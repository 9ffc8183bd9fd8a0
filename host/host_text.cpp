/*
 * Converts between UTF-8 and UTF-16 in two passes, the first asking for the length and the second
 * filling a string of that size. Lengths are passed explicitly, so embedded nulls survive and no
 * terminator is counted.
 */
#include "host_text.h"

#include <windows.h>

std::wstring WideFromUtf8(const std::string& text)
{
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    // Empty text gives a length of 0, and the second pass is skipped.
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t units)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

HRESULT PutBstr(const std::string& utf8, BSTR* out)
{
    if (!out)
        return E_POINTER;
    std::wstring wide = WideFromUtf8(utf8);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string HexStatus(HRESULT status)
{
    // Eight digits and the terminator take 9 of the 16 characters.
    char text[16];
    wsprintfA(text, "%08lX", static_cast<unsigned long>(status));
    return text;
}
