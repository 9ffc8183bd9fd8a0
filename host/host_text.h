// Text conversions of the container: pages are UTF-8, COM speaks UTF-16.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, size_t units);
inline std::string Utf8FromWide(const std::wstring& text)
{
    return Utf8FromWide(text.c_str(), text.size());
}
inline std::string Utf8FromBstr(BSTR text)
{
    return text ? Utf8FromWide(text, SysStringLen(text)) : std::string();
}
// "80004005": a status as messages show it.
std::string HexStatus(HRESULT status);
// A new BSTR for the caller (E_OUTOFMEMORY when it cannot be made).
HRESULT PutBstr(const std::string& utf8, BSTR* out);
