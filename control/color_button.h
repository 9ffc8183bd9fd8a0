// CColorButton: an owner-drawn button that shows one colour.
#pragma once

#include "button.h"

class CColorButton : public CButton {
public:
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    // Fills the item rectangle with the colour while the button is visible.
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    COLORREF m_color = 0;
};
