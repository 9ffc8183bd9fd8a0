// What a picture asks of the document that owns it. The control's
// document implements it; tests give pictures a recording one.
#pragma once

#include "document/rect_f.h"

class PictureDocument {
public:
    virtual ~PictureDocument() = default;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual void UpdateAllViews() = 0;
    // The document's VDC extent (left, top, right, bottom).
    virtual RectF GetVdcExtent() const = 0;
};
