/*
 * Classifies and resolves the URLs a page deals in, and downloads the bytes behind them. UrlScheme
 * is the base of the decisions: UrlFromArgument uses it to tell a URL from a path, MayLoad to
 * judge a load. The functions share no state; failure comes back as an empty string or false.
 * FetchUrl applies no scheme rule itself, so MayLoad has to be asked before it.
 */
#include "page_url.h"

#include "host_text.h"

#include <windows.h>
#include <shlwapi.h>
#include <urlmon.h>
#include <wininet.h>

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// The path of a URL in lower case, without query and fragment.
std::wstring LowerPath(const std::wstring& url)
{
    return Lower(url.substr(0, url.find_first_of(L"?#")));
}

bool EndsWith(const std::wstring& text, const wchar_t* tail)
{
    // The sizes are compared first, since the subtraction would wrap for a text shorter than the
    // tail.
    size_t length = wcslen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

}  // namespace

std::wstring UrlScheme(const std::wstring& url)
{
    size_t colon = url.find(L':');
    // A drive letter ("C:") is not a scheme.
    if (colon == std::wstring::npos || colon < 2)
        return std::wstring();
    for (size_t i = 0; i < colon; ++i)
        if (!std::iswalnum(url[i]) && url[i] != L'+' && url[i] != L'-' && url[i] != L'.')
            return std::wstring();
    return Lower(url.substr(0, colon));
}

std::wstring UrlFromArgument(const std::wstring& argument)
{
    if (!UrlScheme(argument).empty())
        return argument;
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(argument.c_str(), MAX_PATH, full, nullptr);
    // For a buffer that is too small the call returns the size it needs, so MAX_PATH or more is a
    // failure too.
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    wchar_t url[INTERNET_MAX_URL_LENGTH];
    DWORD size = INTERNET_MAX_URL_LENGTH;
    if (FAILED(UrlCreateFromPathW(full, url, &size, 0)))
        return std::wstring();
    return url;
}

std::wstring ResolveUrl(const std::wstring& base, const std::wstring& reference)
{
    wchar_t url[INTERNET_MAX_URL_LENGTH];
    DWORD size = INTERNET_MAX_URL_LENGTH;
    if (FAILED(UrlCombineW(base.c_str(), reference.c_str(), url, &size, 0)))
        return std::wstring();
    // Segments ".." above the root are dropped (RFC 3986), as browsers do.
    std::wstring combined = url;
    size_t authority = combined.find(L"://");
    size_t path = authority == std::wstring::npos ? std::wstring::npos : combined.find(L'/', authority + 3);
    while (path != std::wstring::npos && combined.compare(path, 4, L"/../") == 0)
        combined.erase(path, 3);
    return combined;
}

bool MayLoad(const std::wstring& from, const std::wstring& to)
{
    std::wstring scheme = UrlScheme(to);
    if (scheme == L"http" || scheme == L"https")
        return true;
    // An empty `from` counts as local, so a file URL passes with no page behind it.
    return scheme == L"file" && (from.empty() || UrlScheme(from) == L"file");
}

bool IsPageUrl(const std::wstring& url)
{
    std::wstring path = LowerPath(url);
    return EndsWith(path, L".htm") || EndsWith(path, L".html");
}

bool IsDrawingUrl(const std::wstring& url)
{
    std::wstring path = LowerPath(url);
    return EndsWith(path, L".cgm");
}

bool FetchUrl(const std::wstring& url, std::string& body, std::string& error, size_t limit)
{
    body.clear();
    IStream* stream = nullptr;
    HRESULT status = URLOpenBlockingStreamW(nullptr, url.c_str(), &stream, 0, nullptr);
    if (FAILED(status) || !stream) {
        error = "cannot open (" + HexStatus(status) + ")";
        return false;
    }
    char buffer[16384];
    for (;;) {
        ULONG read = 0;
        status = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(status)) {
            error = "read error (" + HexStatus(status) + ")";
            break;
        }
        // Checked before the append, so the body never grows past the limit and one of exactly
        // `limit` bytes passes. E_FAIL replaces the read's success code, which would otherwise
        // make the result true.
        if (body.size() + read > limit) {
            error = "larger than " + std::to_string(limit) + " bytes";
            status = E_FAIL;
            break;
        }
        body.append(buffer, read);
        // A short read is not the end; only an empty one is.
        if (read == 0)
            break;
    }
    stream->Release();
    return SUCCEEDED(status);
}
