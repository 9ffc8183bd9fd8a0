/*
 * Decides which addresses a page may have the control open, and turns a picture address into a
 * local path. Both entry points first resolve the given address against the page and then judge
 * the scheme of the result, so a relative and an absolute address meet the same test. The wide
 * Windows URL calls get their text through the ANSI code page, in both directions. No state is
 * kept between calls.
 */
#include "lm_ctrl_origin.h"

#include <shlwapi.h>
#include <urlmon.h>
#include <wininet.h>

#include <cctype>
#include <string>

namespace {

std::wstring Wide(const CString& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], length);
    // The length counts the terminating null, because -1 was passed: "ab" gives 3 and is cut back
    // to 2.
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

CString Narrow(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return CString();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return CString(out);
}

// The scheme, lower case; empty for a path without one (a drive letter is no scheme).
CString Scheme(const CString& url)
{
    int colon = url.Find(':');
    if (colon < 2)
        return CString();
    CString scheme = url.Left(colon);
    for (int i = 0; i < scheme.GetLength(); ++i) {
        char c = scheme.GetAt(i);
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return CString();
    }
    return scheme.MakeLower();
}

bool IsNetwork(const CString& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

CString Combine(const CString& pageUrl, const CString& url)
{
    if (pageUrl.IsEmpty())
        return url;
    std::wstring base = Wide(pageUrl);
    std::wstring relative = Wide(url);
    wchar_t combined[INTERNET_MAX_URL_LENGTH];
    DWORD length = 0;
    if (FAILED(CoInternetCombineUrl(base.c_str(), relative.c_str(), 0, combined, INTERNET_MAX_URL_LENGTH, &length,
                                    0)))
        return url;
    return Narrow(combined);
}

}  // namespace

bool MayPageOpen(const CString& pageUrl, const CString& url, CString& resolved)
{
    resolved = Combine(pageUrl, url);
    CString scheme = Scheme(resolved);
    if (scheme == "javascript" || scheme == "vbscript" || scheme == "jscript" || scheme == "about" ||
        scheme == "data")
        return false;
    if (IsNetwork(Scheme(pageUrl)))
        return IsNetwork(scheme);
    return true;
}

bool PagePicturePath(const CString& pageUrl, const CString& picPath, CString& path)
{
    if (IsNetwork(Scheme(pageUrl)))
        return false;
    CString resolved = Combine(pageUrl, picPath);
    CString scheme = Scheme(resolved);
    if (scheme.IsEmpty()) {
        path = resolved;
        return true;
    }
    if (scheme != "file")
        return false;
    std::wstring wide = Wide(resolved);
    wchar_t local[MAX_PATH];
    DWORD length = MAX_PATH;
    if (FAILED(PathCreateFromUrlW(wide.c_str(), local, &length, 0)))
        return false;
    path = Narrow(local);
    return true;
}
