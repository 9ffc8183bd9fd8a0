// CButton: a button control of a dialog, attached by its identifier. An
// owner-drawn button draws itself when its dialog passes WM_DRAWITEM on.
#pragma once

#include "object.h"

#include <windows.h>

class CButton : public CObject {
public:
    CButton() = default;
    CButton(const CButton&) = delete;
    CButton& operator=(const CButton&) = delete;

    // Takes the dialog's control; false when it has none of that identifier.
    bool AttachDlgItem(HWND dialog, int id);
    HWND GetSafeHwnd() const { return m_hWnd; }
    void Invalidate() const;
    // Owner drawing; the default draws nothing.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);

protected:
    HWND m_hWnd = nullptr;
};
