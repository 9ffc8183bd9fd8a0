// CPropertyPage: one page of a property sheet, made from a dialog template
// of the resource module. The sheet's notifications arrive as virtual calls;
// no C++ exception leaves the page's dialog procedure.
#pragma once

#include "object.h"

#include <windows.h>
#include <prsht.h>

class CPropertySheet;

class CPropertyPage : public CObject {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // A page with help enables the sheet's Help button while it is shown.
    explicit CPropertyPage(UINT templateId, bool hasHelp = false);
    CPropertyPage(const CPropertyPage&) = delete;
    CPropertyPage& operator=(const CPropertyPage&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // Tells the sheet the page holds changes (or no longer does).
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }
    CPropertySheet* GetSheet() const { return m_sheet; }

    // The system's page record; the sheet calls it when it is built.
    PROPSHEETPAGEA MakePageRecord(CPropertySheet* sheet);

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    // True when the command was handled.
    virtual BOOL OnCommand(WPARAM, LPARAM) { return FALSE; }
    // The sheet closes with OK; false keeps it open.
    virtual bool OnApply() { return true; }
    // The sheet's Help button on this page.
    virtual void OnHelp() {}
    // True when the control was drawn.
    virtual bool OnDrawItem(int, const DRAWITEMSTRUCT&) { return false; }

    HWND m_hWnd = nullptr;
    UINT m_templateId;

private:
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnNotify(const NMHDR& header);

    CPropertySheet* m_sheet = nullptr;
    bool m_hasHelp;
    bool m_modified = false;
};
