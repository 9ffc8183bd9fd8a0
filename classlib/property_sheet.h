// CPropertySheet: a modal property sheet over CPropertyPage objects. The
// sheet window is subclassed once it exists, so a derived sheet can add
// controls and handle their commands; no C++ exception leaves it.
#pragma once

#include "object.h"
#include "narrow_string.h"

#include <windows.h>
#include <prsht.h>

#include <vector>

class CPropertyPage;

class CPropertySheet : public CObject {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet(const char* caption, HWND parent, UINT startPage = 0);
    ~CPropertySheet() override;
    CPropertySheet(const CPropertySheet&) = delete;
    CPropertySheet& operator=(const CPropertySheet&) = delete;

    // Pages stay owned by the caller and live as long as the sheet runs.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    // Null before the sheet runs.
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // IDOK when closed with OK, IDCANCEL otherwise, -1 when it could not open.
    INT_PTR DoModal();
    // Pages call it when they accept the OK.
    void NoteApplied() { m_applied = true; }

    // Sheet flags (PSH_*), set before DoModal.
    DWORD m_flags = 0;

protected:
    // The sheet window exists; its first page does not yet.
    virtual void OnInitSheet() {}
    // Commands of controls the derived sheet added; true when handled.
    virtual BOOL OnCommand(WPARAM, LPARAM) { return FALSE; }

    HWND m_hWnd = nullptr;
    HWND m_hWndParent;

private:
    static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM lParam);
    static LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    CString m_caption;
    UINT m_startPage;
    std::vector<CPropertyPage*> m_pages;
    WNDPROC m_baseProc = nullptr;
    bool m_applied = false;
};
