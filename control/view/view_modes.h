// The picture window's mouse modes: what cursor and status text each shows.
// In navigate mode both follow the hotspot under the mouse.
#pragma once

#include <windows.h>

enum ViewMode {
    kModeNavigate = 0,
    kModeMagnify = 1,
    kModePan = 2,
    kModeReserved = 3,  // nothing sets it
    kModeZoomIn = 4,
    kModeZoomOut = 5,
    kModeZoomRect = 6,
};

enum class CursorKind {
    Unchanged,  // the mode sets no cursor
    Arrow,      // the system arrow
    Hidden,     // a null cursor
    Resource,   // the cursor resource `cursor`
};

struct ModeLook {
    CursorKind kind;
    UINT cursor;      // resource id when kind is Resource, else 0
    UINT dragCursor;  // while a drag runs; 0 when the mode has no drag cursor
    UINT status;      // status string id; 0: none
    // The status is the link's URI, not a string resource.
    bool statusIsUri;
};

// The look of a mode other than navigate; null for navigate and for values
// outside 0-6.
const ModeLook* FindModeLook(int mode);
// The look in navigate mode, from the last hit test and the number of links
// of the hotspot it found.
ModeLook NavigateLook(bool hit, int linkCount);
