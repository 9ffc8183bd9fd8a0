/*
 * Cuts a URL text into its parts by plain searching, without decoding anything, and asks Windows
 * for the MIME type that fits a URL. SplitUrl takes the scheme off first, then cuts the rest at
 * the first '?' and the first '#', and only then turns backslashes round, so those in the query
 * and the fragment stay. The MIME lookup is independent of it and converts from the ANSI code page
 * to wide text and back.
 */
#include "url_utils.h"

#include <urlmon.h>

#include <cctype>
#include <vector>

namespace {

// Length of the scheme text including "://", 0 when the URL has none.
int SchemeLength(const CString& url)
{
    int end = url.Find("://");
    if (end <= 0 || !std::isalpha(static_cast<unsigned char>(url.GetAt(0))))
        return 0;
    for (int i = 1; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(url.GetAt(i));
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return end + 3;
}

}  // namespace

int SplitUrl(const CString& url, CString& scheme, CString& directory, CString& file, CString& query,
             CString& fragment)
{
    if (url.IsEmpty())
        return 0;
    int schemeLength = SchemeLength(url);
    scheme = url.Left(schemeLength);
    CString rest = url.Mid(schemeLength);
    int question = rest.Find('?');
    int hash = rest.Find('#');
    CString path = rest;
    query.Empty();
    fragment.Empty();
    // In "h/a/b.cgm?x=1#p" the '?' is at 9 and the '#' at 13, so the query is the 3 characters
    // from 10.
    if (question >= 0 && (hash < 0 || question < hash)) {
        path = rest.Left(question);
        if (hash >= 0) {
            query = rest.Mid(question + 1, hash - question - 1);
            fragment = rest.Mid(hash + 1);
        } else {
            query = rest.Mid(question + 1);
        }
    } else if (hash >= 0) {
        path = rest.Left(hash);
        // With the '#' first, "a#p?q" gives the fragment "p" and the query "q".
        if (question >= 0) {
            fragment = rest.Mid(hash + 1, question - hash - 1);
            query = rest.Mid(question + 1);
        } else {
            fragment = rest.Mid(hash + 1);
        }
    }
    BackslashToSlash(path);
    // Without a '/' the result is -1, so the directory is empty and the file is the whole path.
    int slash = path.ReverseFind('/');
    directory = path.Left(slash + 1);
    file = path.Mid(slash + 1);
    return 1;
}

bool BackslashToSlash(CString& text)
{
    return text.Replace('\\', '/') > 0;
}

bool FindMimeTypeFromUrl(const CString& url, CString& mimeType)
{
    mimeType.Empty();
    int units = MultiByteToWideChar(CP_ACP, 0, url, -1, nullptr, 0);
    if (units <= 0)
        return false;
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    MultiByteToWideChar(CP_ACP, 0, url, -1, wide.data(), units);
    LPWSTR found = nullptr;
    if (FAILED(FindMimeFromData(nullptr, wide.data(), nullptr, 0, nullptr, 0, &found, 0)) || !found)
        return false;
    int bytes = WideCharToMultiByte(CP_ACP, 0, found, -1, nullptr, 0, nullptr, nullptr);
    // A count of 1 is the terminator alone.
    if (bytes > 1) {
        std::vector<char> narrow(static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_ACP, 0, found, -1, narrow.data(), bytes, nullptr, nullptr);
        mimeType = narrow.data();
    }
    CoTaskMemFree(found);
    return !mimeType.IsEmpty();
}
