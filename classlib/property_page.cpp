/*
 * Connects a page's dialog to its object: MakePageRecord puts the object in the record's lParam,
 * PageProc stores it in DWLP_USER at WM_INITDIALOG, and later messages become calls on it. An
 * accepted PSN_APPLY is reported to the sheet, whose DoModal then answers IDOK.
 */
#include "property_page.h"

#include "property_sheet.h"
#include "resource_module.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CObject)

CPropertyPage::CPropertyPage(UINT templateId, bool hasHelp) : m_templateId(templateId), m_hasHelp(hasHelp) {}

void CPropertyPage::SetModified(bool changed)
{
    // The flag is kept even without a window; the sheet is told when the page's dialog exists.
    m_modified = changed;
    HWND sheet = m_hWnd ? GetParent(m_hWnd) : nullptr;
    if (sheet)
        SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

PROPSHEETPAGEA CPropertyPage::MakePageRecord(CPropertySheet* sheet)
{
    m_sheet = sheet;
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    page.dwFlags = m_hasHelp ? PSP_HASHELP : 0;
    // Read when the record is made, so a language library has to be set before that.
    page.hInstance = AfxGetResourceHandle();
    page.pszTemplate = MAKEINTRESOURCEA(m_templateId);
    page.pfnDlgProc = PageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
    return page;
}

INT_PTR CPropertyPage::OnNotify(const NMHDR& header)
{
    switch (header.code) {
    case PSN_APPLY: {
        bool accepted = OnApply();
        if (accepted && m_sheet)
            m_sheet->NoteApplied();
        // A dialog procedure hands back a notification's result through DWLP_MSGRESULT and returns
        // TRUE to say it is set; a refusal keeps the sheet open on this page.
        SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, accepted ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
    }
    case PSN_HELP: OnHelp(); return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_INITDIALOG) {
            const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            auto* page = reinterpret_cast<CPropertyPage*>(record->lParam);
            SetWindowLongPtrA(window, DWLP_USER, record->lParam);
            page->m_hWnd = window;
            return page->OnInitDialog();
        }
        auto* page = reinterpret_cast<CPropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
        // Null until WM_INITDIALOG has stored the object.
        if (!page)
            return FALSE;
        switch (message) {
        case WM_COMMAND: return page->OnCommand(wParam, lParam);
        case WM_NOTIFY: return page->OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_DRAWITEM:
            return page->OnDrawItem(static_cast<int>(wParam), *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // With the handle cleared, a later SetModified sends nothing to a window that is gone.
        case WM_NCDESTROY: page->m_hWnd = nullptr; return FALSE;
        default: return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}
