// URL texts: splitting into parts, slashes, the MIME type by name.
#pragma once

#include "narrow_string.h"

// Splits url into scheme (with its "://"), directory (up to and including
// the last '/'), file, query (after '?') and fragment (after '#'); the
// separators belong to no part and every '\' of the path becomes '/'.
// A scheme is recognised only at the start: letters, digits, '+', '-' and
// '.' beginning with a letter, directly followed by "://". 0 for an empty
// URL (nothing written), else 1.
int SplitUrl(const CString& url, CString& scheme, CString& directory, CString& file, CString& query,
             CString& fragment);
// True when at least one '\' became '/'.
bool BackslashToSlash(CString& text);
// The system's MIME type for the URL alone (no data); empty when none.
bool FindMimeTypeFromUrl(const CString& url, CString& mimeType);
