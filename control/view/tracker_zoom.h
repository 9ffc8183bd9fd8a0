// CTrackerZoom: the rubber-band rectangle of the interactive zoom mode,
// drawn with an XOR dotted pen while the left button is held.
#pragma once

#include <windows.h>

class CTrackerZoom {
public:
    virtual ~CTrackerZoom() = default;
    // Clamps the rectangle's sides into the normalised bounds.
    virtual void ClampToRect(const RECT& bounds);
    // Draws the normalised rectangle XOR with a dotted pen; twice restores.
    virtual void DrawTrackerRect(const RECT& rect, HDC dc);
    // Tracks from (x, y) until the button is released (TRUE), the right
    // button or Escape cancels (FALSE, empty rectangle), or the capture is
    // lost or the application quits (TRUE with what was tracked). FALSE at
    // once while any window holds the capture.
    virtual BOOL Track(HWND window, HDC dc, int x, int y, RECT bounds);

    RECT m_rect = {0, 0, 0, 0};
};
