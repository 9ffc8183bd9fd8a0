/*
 * Draws the highlight of one structure into the visitor's device context. Visit skips structures
 * that are not highlighted, draws the view-context frame first if it is wanted, then outlines
 * regions with whatever pen and brush are selected. DrawViewContext takes its line width from that
 * selected pen and restores the pen afterwards, because the outlines that follow depend on it.
 */
#include "document/highlight_visitor.h"

#include "comm_lm.h"
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/tracker.h"

#include <cstdlib>

namespace {

// The width of the pen selected in the context, device units as recorded.
int SelectedPenWidth(HDC dc)
{
    const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    // A null buffer makes GetObject return the size needed, which tells a plain LOGPEN from an
    // extended pen.
    const int size = GetObjectA(pen, 0, nullptr);
    if (size == static_cast<int>(sizeof(LOGPEN))) {
        LOGPEN logical;
        if (GetObjectA(pen, sizeof logical, &logical))
            return logical.lopnWidth.x;
    } else if (size >= static_cast<int>(sizeof(EXTLOGPEN) - sizeof(DWORD))) {
        // An extended pen ends in a variable number of style entries, so the buffer takes the
        // reported size; a pen with no entries is one DWORD shorter than the struct.
        EXTLOGPEN* extended = static_cast<EXTLOGPEN*>(std::malloc(static_cast<size_t>(size)));
        int width = 0;
        if (extended && GetObjectA(pen, size, extended))
            width = static_cast<int>(extended->elpWidth);
        std::free(extended);
        return width;
    }
    return 0;
}

int ToDevice(float fraction, LONG size)
{
    // Adding a half before the cut rounds to the nearest unit: 0.5 of 101 is 50.5, which becomes
    // 51.
    return static_cast<int>(fraction * static_cast<float>(size) + 0.5f);
}

}  // namespace

bool CLmHighlightVisitor::IsOptionOn(const CString& value)
{
    return value.CompareNoCase("true") == 0 || value.CompareNoCase("yes") == 0 || value.CompareNoCase("on") == 0;
}

void CLmHighlightVisitor::Visit(CLmAps* aps, SIZE size, bool frame)
{
    const HDC dc = GetDC();
    if (!aps || !dc || !aps->IsHighlighted())
        return;
    CommLMCtrl* ctrl = m_document ? m_document->GetCtrl() : nullptr;
    if (frame && ctrl && IsOptionOn(ctrl->GetImportOption("HighlightViewcontext")))
        DrawViewContext(aps, size);
    // The structure's own regions take precedence; those of its primitives are outlined only when
    // it has none.
    if (aps->GetRegions().GetSize() > 0) {
        for (int i = 0; i < aps->GetRegions().GetSize(); ++i)
            aps->GetRegions().GetAt(i)->DrawOutline(dc, size.cx, size.cy);
        return;
    }
    auto& groups = aps->GetPrimitiveRegions();
    for (int g = 0; g < groups.GetSize(); ++g)
        for (int i = 0; i < groups.GetAt(g)->GetSize(); ++i)
            groups.GetAt(g)->GetAt(i)->DrawOutline(dc, size.cx, size.cy);
}

void CLmHighlightVisitor::DrawViewContext(CLmAps* aps, SIZE size)
{
    const RectF context = aps->GetViewContext();
    // A context that is flat in just one direction is still framed.
    if (context.Width() <= 0 && context.Height() <= 0)
        return;
    PointF corners[2] = {PointF(context.left, context.top), PointF(context.right, context.bottom)};
    if (!m_document->VdcToNormalized(corners, 2))
        return;
    const RECT r = {ToDevice(corners[0].x, size.cx) - 1, ToDevice(corners[0].y, size.cy) - 1,
                    ToDevice(corners[1].x, size.cx) + 1, ToDevice(corners[1].y, size.cy) + 1};
    const HDC dc = GetDC();
    LOGBRUSH brush = {BS_SOLID, kFrameColor, 0};
    // Dashes and gaps scale with the picture: a size of 1200 by 800 gives 2000 / 200 = 10 units
    // each.
    const DWORD dash = static_cast<DWORD>(std::abs((size.cx + size.cy) / 200));
    const DWORD style[2] = {dash, dash};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, static_cast<DWORD>(SelectedPenWidth(dc)), &brush, 2, style);
    if (!pen)
        pen = CreatePen(PS_DASH, 0, kFrameColor);
    const HGDIOBJ previous = SelectObject(dc, pen);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The pen must leave the context before DeleteObject, since GDI does not delete a selected pen
    // properly.
    SelectObject(dc, previous);
    DeleteObject(pen);
}
