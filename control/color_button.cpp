/*
 * Paints the button as one rectangle, filled with its colour and outlined with the device
 * context's current pen.
 */
#include "color_button.h"

#include "gdi_object.h"

void CColorButton::DrawItem(const DRAWITEMSTRUCT& item)
{
    if (!m_hWnd || !IsWindowVisible(m_hWnd))
        return;
    CBrush brush(m_color);
    HGDIOBJ previous = SelectObject(item.hDC, brush.GetSafeHandle());
    Rectangle(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    // Takes the brush out of the device context before `brush` goes out of scope.
    SelectObject(item.hDC, previous);
}
