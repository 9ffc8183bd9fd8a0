// Which link targets the document follows: the web schemes, relative
// references, and local files only for a drawing that is itself local.
// Script and other schemes are never followed.
#pragma once

#include "narrow_string.h"

// The URI's scheme in lower case (without ':'), empty for a relative
// reference; a single letter before ':' is a drive, reported as "file".
CString UriScheme(const CString& uri);
bool IsFollowableLink(const CString& uri, const CString& documentUrl);
