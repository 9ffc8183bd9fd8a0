// The system's page-setup dialog over PAGESETUPDLG, on a template of the
// resource module when PSD_ENABLEPAGESETUPTEMPLATE is set, with data exchange
// for the template's own controls and the sample page's paint hook. No C++
// exception leaves either hook.
#pragma once

#include "dialog.h"

#include <windows.h>

class CPageSetupDialog : public CObject {
public:
    CPageSetupDialog(DWORD flags, HWND parent);
    ~CPageSetupDialog() override;
    CPageSetupDialog(const CPageSetupDialog&) = delete;
    CPageSetupDialog& operator=(const CPageSetupDialog&) = delete;

    // IDOK or IDCANCEL; the device mode and names the dialog returns stay
    // in m_psd and are freed with the object.
    INT_PTR DoModal();
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Members to controls (false) or controls to members (true); false when
    // a value did not validate (the user was told).
    bool UpdateData(bool saveAndValidate = true);

    PAGESETUPDLGA m_psd;
    UINT m_templateId = 0;

protected:
    virtual BOOL OnInitDialog();
    // True when the command was handled and the system must not see it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange*) {}
    // One part of the sample page (WM_PSD_*); true when drawn here.
    virtual BOOL OnDrawPage(HDC dc, UINT part, const RECT& rect);

    HWND m_hWnd = nullptr;

private:
    static UINT_PTR CALLBACK SetupHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static UINT_PTR CALLBACK PaintHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Data exchange failures: the helper told the user and throws this; the
// dialog's UpdateData answers false.
struct CValidationFailure {};
