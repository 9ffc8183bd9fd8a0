// What pictures and structures ask of the document that owns them. The control's
// document implements it; tests give them a recording one.
#pragma once

#include "document/rect_f.h"

#include <windows.h>

class ModelDocument {
public:
    virtual ~ModelDocument() = default;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual void UpdateAllViews() = 0;
    // The document's VDC extent (left, top, right, bottom).
    virtual RectF GetVdcExtent() const = 0;
    // The rotation of the document's first view (0, 90, 180 or 270 degrees)
    // and the picture rectangle in logical coordinates; false without a view.
    virtual bool GetFirstView(int& rotation, RECT& picture) const
    {
        (void)rotation;
        (void)picture;
        return false;
    }
    // The first view zooms in or out at the logical point and brings it to
    // the window's centre.
    virtual void ZoomFirstViewAt(int x, int y, bool zoomIn)
    {
        (void)x;
        (void)y;
        (void)zoomIn;
    }
};
