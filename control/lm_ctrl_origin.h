// What a page may make the control open: the standard same-origin rule for
// file URLs. A page over the network reaches no local file, by src or by
// picPath; script schemes are never opened.
#pragma once

#include "narrow_string.h"

// `url` resolved against the page (unchanged when there is no page or it
// does not combine) into `resolved`; false when the page may not open it.
bool MayPageOpen(const CString& pageUrl, const CString& url, CString& resolved);

// The local path a page's picPath names, or false when the page may not
// reach local files (a page over the network) or the path is no local file.
bool PagePicturePath(const CString& pageUrl, const CString& picPath, CString& path);
