// System facts and small conversions shared by the control, the document
// and the viewer.
#pragma once

#include "document/rect_f.h"
#include "narrow_string.h"
#include "view/xform_f.h"

#include <windows.h>

#include <cstdint>

// The Windows version flags, filled once from GetVersion when the module
// loads. Every field but the last is 0 or 1.
struct OsVersion {
    int32_t win32s;          // not NT and major version below 4
    int32_t notNt;           // high bit of GetVersion set
    int32_t version4OrLater; // major version 4 or more
    int32_t beforeVersion4;  // 1 - version4OrLater
    int32_t nt;              // high bit of GetVersion clear
    int32_t versionWord;     // major * 256 + minor
};
static_assert(sizeof(OsVersion) == 24, "six 32-bit fields");

const OsVersion& GetOsVersion();
// The flags for a GetVersion result.
OsVersion OsVersionFrom(DWORD version);

// The system's message for the thread's last error code.
CString GetLastErrorText();
// A new movable, zeroed block of the same size holding a copy; null for a
// null handle or when allocating fails.
HGLOBAL CopyGlobalMemory(HGLOBAL source);
// Each point through the transform, in extended precision, in place.
void TransformPointsF(const XFormF& transform, int count, PointF* points);
// The string resource after its first line feed (all of it without one),
// every '&' removed.
CString LoadCommandText(UINT id);
