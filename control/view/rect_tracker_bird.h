// CRectTrackerBird: the overview's visible-area rectangle, moved with the
// mouse and kept inside its bounds. It shows no resize handles, so only
// moves occur.
#pragma once

#include <windows.h>

class CRectTrackerBird {
public:
    // The handle of a move (the middle of the rectangle).
    static constexpr int kHandleMiddle = 8;

    virtual ~CRectTrackerBird() = default;

    // Pushes a moved rectangle (handles 0 and 8) back inside the bounds
    // keeping its size, aligned with the bounds' left and top when larger;
    // for any other handle clamps each side into the bounds. Nothing for
    // empty bounds.
    virtual void AdjustRect(int handle, RECT* rect);
    virtual UINT GetHandleMask() const { return 0; }
    // Moves the rectangle from the press point (x, y) while the left button
    // is held, drawing its outline XOR into `dc`. TRUE when the button was
    // released with the rectangle moved; FALSE when it did not move, on the
    // right button or Escape, and when the capture is lost or the
    // application quits (the rectangle is then left where it was). FALSE
    // at once while any window holds the capture.
    virtual BOOL Track(HWND window, HDC dc, int x, int y);
    // The move cursor over the rectangle; false elsewhere.
    bool SetCursor(HWND window) const;

    RECT m_rect = {0, 0, 0, 0};
    RECT m_bounds = {0, 0, 0, 0};
};
