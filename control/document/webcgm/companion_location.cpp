/*
 * Decides whether a companion file name stays in the drawing's folder and builds its full path.
 * ResolveCompanionName refuses climbing names, cuts the folder from the location, completes a
 * relative name with it and compares the prefixes without regard to case or slash direction. The
 * output is written only on success.
 */
#include "document/webcgm/companion_location.h"

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsAbsolute(const CString& name)
{
    // Reads the first character, so the name must not be empty; ResolveCompanionName tests that
    // first.
    return name.Find("://") >= 0 || (name.GetLength() > 1 && name.GetAt(1) == ':') || IsSeparator(name.GetAt(0));
}

// A ".." segment, also percent-encoded, which a server would decode.
bool ClimbsUp(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    if (lower.Find("%2e") >= 0 || lower.Find("%2f") >= 0 || lower.Find("%5c") >= 0)
        return true;
    int start = 0;
    // Runs one step past the last character so that a closing ".." is tested too.
    for (int i = 0; i <= lower.GetLength(); ++i)
        if (i == lower.GetLength() || IsSeparator(lower.GetAt(i))) {
            if (lower.Mid(start, i - start) == "..")
                return true;
            start = i + 1;
        }
    return false;
}

CString Comparable(const CString& text)
{
    CString result = text;
    result.Replace('\\', '/');
    result.MakeLower();
    return result;
}

}  // namespace

bool ResolveCompanionName(const CString& location, const CString& name, CString& resolved)
{
    if (name.IsEmpty() || ClimbsUp(name))
        return false;
    int end = -1;
    for (int i = 0; i < location.GetLength(); ++i)
        if (IsSeparator(location.GetAt(i)))
            end = i;
    if (end <= 0)
        return false;
    const CString folder = location.Left(end + 1);
    const CString candidate = IsAbsolute(name) ? name : folder + name;
    // For "C:\maps\a.cgm" the folder is "C:\maps\", 8 characters: "c:/MAPS/b.xml" passes, the
    // folder alone does not.
    if (candidate.GetLength() <= folder.GetLength() ||
        Comparable(candidate.Left(folder.GetLength())) != Comparable(folder))
        return false;
    // No drive, stream or scheme colon past the folder.
    if (candidate.Mid(folder.GetLength()).Find(':') >= 0)
        return false;
    resolved = candidate;
    return true;
}
