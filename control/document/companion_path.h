// The companion attribute file (".aci") of a drawing: named after the
// drawing's URL inside the folder the environment gives.
#pragma once

#include "narrow_string.h"

// The folder, then the URL's path after its first "\" with the file's
// extension replaced by ".aci" (slashes as backslashes). Empty when the
// result would leave the folder: a ".." part, a drive or stream colon.
CString CompanionFilePath(const CString& directory, const CString& documentUrl);
