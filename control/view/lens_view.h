// What the off-screen image asks of its picture window to show the lens:
// the mouse mode, the picture and its background, and the picture drawn
// into the lens context.
#pragma once

#include "view/picture_geometry.h"

#include <windows.h>

class CDC;

class LensView {
public:
    virtual ~LensView() = default;

    // The magnify-area mouse mode is on; the lens is shown only then.
    virtual bool IsMagnifyMode() const = 0;
    virtual bool HasDocument() const = 0;
    virtual bool HasPicture() const = 0;
    // The control's background parameter is enabled.
    virtual bool IsBackgroundEnabled() const = 0;
    virtual COLORREF GetPictureBackground() const = 0;
    virtual const PictureGeometry& GetPictureGeometry() const = 0;
    // Draws the picture into the lens context, whose mapping is set.
    virtual void RenderMagnified(CDC& dc) = 0;
};
