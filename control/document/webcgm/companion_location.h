// Where a script's companion file name may point: into the folder of the
// drawing and nowhere else.
#pragma once

#include "narrow_string.h"

// The name inside the folder of `location` (a path or URL): a bare name
// or a relative one is taken from that folder, an absolute one must lie
// in it. False for names that would leave it ("..", another drive, host
// or stream) and when the location has no folder.
bool ResolveCompanionName(const CString& location, const CString& name, CString& resolved);
