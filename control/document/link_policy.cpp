/*
 * Decides whether a link may be followed from its scheme and, for local files, from the scheme of
 * the drawing's own URL.
 */
#include "document/link_policy.h"

#include <cctype>

CString UriScheme(const CString& uri)
{
    CString text = uri;
    text.TrimLeft();
    int colon = text.Find(':');
    if (colon <= 0)
        return CString();
    for (int i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (!(std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'))))
            return CString();  // a colon later in a relative path
    }
    // "C:\a.cgm" has its colon at index 1, so it is a drive path.
    if (colon == 1)
        return "file";
    CString scheme = text.Left(colon);
    return scheme.MakeLower();
}

bool IsFollowableLink(const CString& uri, const CString& documentUrl)
{
    const CString scheme = UriScheme(uri);
    if (scheme.IsEmpty() || scheme == "http" || scheme == "https")
        return true;
    if (scheme != "file")
        return false;
    const CString own = UriScheme(documentUrl);
    // A drawing path without a scheme counts as local if it starts with a backslash; an empty one
    // does not, so file links are refused.
    return own == "file" || (own.IsEmpty() && !documentUrl.IsEmpty() && documentUrl.GetAt(0) == '\\');
}
