// What the script objects ask of the document's views. They go through
// CDocument::UpdateAllViews with one of these hints; the picture window
// carries them out (redraw, fragment behaviour, zoom to a rectangle).
#pragma once

#include "document/aps.h"
#include "object.h"

#include <windows.h>

enum : LPARAM {
    // Drop the cached rendering and repaint now; no hint object.
    kHintScriptRedraw = 0x5701,
    // ApplyFragmentBehaviour with the structures and behaviour of a
    // ScriptHighlightRequest, without a redraw of its own.
    kHintScriptHighlight = 0x5702,
    // ZoomToRect with the logical rectangle of a ScriptZoomRequest, turned
    // by the view's rotation first.
    kHintScriptZoom = 0x5703,
};

class ScriptHighlightRequest : public CObject {
public:
    CLmApsArray structures;  // not owned
    CString behaviour;
};

class ScriptZoomRequest : public CObject {
public:
    RECT rect{0, 0, 0, 0};
};
