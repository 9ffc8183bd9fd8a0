// What pictures and structures ask of the document that owns them. The control's
// document implements it; tests give them a recording one.
#pragma once

#include "document/rect_f.h"

class ModelDocument {
public:
    virtual ~ModelDocument() = default;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual void UpdateAllViews() = 0;
    // The document's VDC extent (left, top, right, bottom).
    virtual RectF GetVdcExtent() const = 0;
};
