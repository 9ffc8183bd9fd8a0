/*
 * Opens a modal property sheet and ties its window to the object. DoModal collects the page
 * records and leaves the object in a thread-local; SheetCallback picks it up once the window
 * exists, stores it as a window property and replaces the window procedure. From then on SheetProc
 * offers commands to the object first and passes what it does not handle to the original
 * procedure.
 */
#include "property_sheet.h"

#include "property_page.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CPropertySheet, CObject)

namespace {
constexpr char kSheetProperty[] = "classlib.CPropertySheet";
// The sheet being opened on this thread: the creation callback has no user value.
thread_local CPropertySheet* t_opening = nullptr;
}  // namespace

CPropertySheet::CPropertySheet(const char* caption, HWND parent, UINT startPage)
    : m_hWndParent(parent), m_caption(caption), m_startPage(startPage)
{
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // Pages have to be added before DoModal, which builds its records from this list.
    m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd)
        return -1;
    HWND current = reinterpret_cast<HWND>(SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    // A page whose dialog has not been created yet has a null handle, which a null current must
    // not match.
    for (int i = 0; i < GetPageCount(); ++i)
        if (current && m_pages[static_cast<size_t>(i)]->GetSafeHwnd() == current)
            return i;
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

INT_PTR CPropertySheet::DoModal()
{
    std::vector<PROPSHEETPAGEA> records;
    for (CPropertyPage* page : m_pages)
        records.push_back(page->MakePageRecord(this));
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = m_flags | PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    header.hwndParent = m_hWndParent;
    header.pszCaption = m_caption;
    header.nPages = static_cast<UINT>(records.size());
    header.nStartPage = m_startPage;
    header.ppsp = records.data();
    header.pfnCallback = SheetCallback;
    // Cleared so that an accepted OK from an earlier run does not count for this one.
    m_applied = false;
    t_opening = this;
    INT_PTR result = PropertySheetA(&header);
    // Still set if the sheet failed before its callback ran.
    t_opening = nullptr;
    m_hWnd = nullptr;
    if (result < 0)
        return -1;
    return m_applied ? IDOK : IDCANCEL;
}

int CALLBACK CPropertySheet::SheetCallback(HWND window, UINT message, LPARAM)
{
    try {
        CPropertySheet* sheet = t_opening;
        if (message != PSCB_INITIALIZED || !sheet)
            return 0;
        t_opening = nullptr;
        sheet->m_hWnd = window;
        // The property goes on before SheetProc takes over: without it SheetProc finds no object
        // and sends messages to DefWindowProcA instead of the original procedure.
        SetPropA(window, kSheetProperty, sheet);
        sheet->m_baseProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetProc)));
        sheet->OnInitSheet();
    } catch (...) {
    }
    return 0;
}

LRESULT CALLBACK CPropertySheet::SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* sheet = static_cast<CPropertySheet*>(GetPropA(window, kSheetProperty));
    if (!sheet)
        return DefWindowProcA(window, message, wParam, lParam);
    // Copied first, as the message is still passed on after WM_NCDESTROY has undone the
    // subclassing.
    WNDPROC base = sheet->m_baseProc;
    try {
        if (message == WM_COMMAND && sheet->OnCommand(wParam, lParam))
            return 0;
        if (message == WM_NCDESTROY) {
            RemovePropA(window, kSheetProperty);
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
            sheet->m_hWnd = nullptr;
        }
    } catch (...) {
        return 0;
    }
    return CallWindowProcA(base, window, message, wParam, lParam);
}
