/*
 * Draws through GDI objects that live from Select to Restore. Select converts the pen width
 * through the context's current mapping, so the mapping must be set first and must not be relied
 * on to change the pen later. Restore needs the same context, since the saved handles and modes
 * belong to it.
 */
#include "view/draw_context.h"

#include "dc.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNCREATE(CDrawContext, CObject)

CDrawContext::CDrawContext() = default;

CDrawContext::~CDrawContext() = default;

void CDrawContext::Select(CDC* dc)
{
    if (!dc || !dc->GetSafeHdc())
        return;
    // The width in logical units of this context, so the pen is as many
    // device pixels wide as asked whatever the mapping.
    POINT width[2] = {{0, 0}, {logPen.lopnWidth.x, 0}};
    // Two points are converted and subtracted so that the window origin cancels out: 2 pixels at
    // 10 logical units each give 20.
    dc->DPtoLP(width, 2);
    LOGPEN logical = logPen;
    logical.lopnWidth.x = std::labs(width[1].x - width[0].x);
    pen.DeleteObject();
    brush.DeleteObject();
    pen.Attach(CreatePenIndirect(&logical));
    brush.Attach(CreateBrushIndirect(&logBrush));
    savedBrush = brush.GetSafeHandle() ? dc->SelectObject(brush.GetSafeHandle()) : nullptr;
    savedPen = pen.GetSafeHandle() ? dc->SelectObject(pen.GetSafeHandle()) : nullptr;
    savedRop2 = SetROP2(*dc, rop2);
    savedBkMode = SetBkMode(*dc, bkMode);
    savedBkColor = SetBkColor(*dc, bkColor);
}

void CDrawContext::Restore(CDC* dc)
{
    if (!dc || !dc->GetSafeHdc())
        return;
    // Each old object goes back in before DeleteObject, because GDI does not properly delete one
    // still selected.
    if (savedPen) {
        dc->SelectObject(savedPen);
        savedPen = nullptr;
    }
    pen.DeleteObject();
    if (savedBrush) {
        dc->SelectObject(savedBrush);
        savedBrush = nullptr;
    }
    brush.DeleteObject();
    SetROP2(*dc, savedRop2);
    SetBkMode(*dc, savedBkMode);
    SetBkColor(*dc, savedBkColor);
}
