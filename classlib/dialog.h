// CDialog: a dialog from a template of the resource module, modal or
// modeless, with data exchange between members and controls. No C++
// exception leaves its dialog procedure.
#pragma once

#include "narrow_string.h"
#include "object.h"

#include <windows.h>

class CDataExchange {
public:
    CDataExchange(HWND dialog, bool saveAndValidate) : m_hWndDialog(dialog), m_bSaveAndValidate(saveAndValidate) {}
    HWND m_hWndDialog;
    bool m_bSaveAndValidate;  // true: controls to members
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);

class CDialog : public CObject {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog(UINT templateId, HWND parent);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog; the code EndDialog gave, or -1 when it could not open.
    INT_PTR DoModal();
    // Opens the dialog without a modal loop; false when it could not.
    bool Create();
    void DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void EndDialog(int result);
    // Members to controls (false) or controls to members (true).
    bool UpdateData(bool saveAndValidate = true);
    // Over the parent, or over the screen's working area without one.
    void CenterWindow();

protected:
    virtual BOOL OnInitDialog();
    // True when the command was handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}
    // WM_PAINT; true when the dialog painted itself.
    virtual BOOL OnPaint() { return FALSE; }

    HWND m_hWnd = nullptr;
    HWND m_hWndParent;
    UINT m_templateId;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool m_modal = false;
};

// A GDI font owned by the object.
class CFont : public CObject {
public:
    CFont() = default;
    ~CFont() override;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    bool CreateFontIndirect(const LOGFONTA& font);
    HFONT GetSafeHandle() const { return m_font; }

private:
    HFONT m_font = nullptr;
};
