/*
 * Runs dialogs from resource templates and moves data between their controls and members. DoModal
 * and Create pass the object as the creation parameter, and DialogProc stores it in the window at
 * WM_INITDIALOG to route later messages to the virtual handlers. UpdateData drives DoDataExchange
 * in both directions: OnInitDialog fills the controls and OnOK reads them back before closing.
 */
#include "dialog.h"

#include "resource_module.h"

#include <vector>

IMPLEMENT_DYNAMIC(CDialog, CObject)

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = GetDlgItem(dx->m_hWndDialog, id);
    if (!control)
        return;
    if (!dx->m_bSaveAndValidate) {
        SetWindowTextA(control, value);
        return;
    }
    int length = GetWindowTextLengthA(control);
    // One extra char for the terminator: a text of 3 needs a buffer of 4.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    GetWindowTextA(control, text.data(), length + 1);
    value = text.data();
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = GetDlgItem(dx->m_hWndDialog, id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

CDialog::CDialog(UINT templateId, HWND parent) : m_hWndParent(parent), m_templateId(templateId) {}

CDialog::~CDialog()
{
    // Closes a modeless window that is still open. Messages sent meanwhile reach this class's
    // handlers, because the derived part is already gone.
    DestroyWindow();
}

INT_PTR CDialog::DoModal()
{
    m_modal = true;
    INT_PTR result = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), m_hWndParent,
                                     DialogProc, reinterpret_cast<LPARAM>(this));
    m_modal = false;
    m_hWnd = nullptr;
    return result;
}

bool CDialog::Create()
{
    m_modal = false;
    return CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), m_hWndParent, DialogProc,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

void CDialog::DestroyWindow()
{
    if (m_hWnd && !m_modal)
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

void CDialog::EndDialog(int result)
{
    // A modal loop ends only through ::EndDialog. A modeless dialog has no loop to receive the
    // result, so the code is dropped.
    if (m_modal)
        ::EndDialog(m_hWnd, result);
    else
        DestroyWindow();
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(m_hWnd, saveAndValidate);
    DoDataExchange(&dx);
    return true;
}

void CDialog::CenterWindow()
{
    // A hidden parent counts as none.
    RECT area;
    if (m_hWndParent && IsWindowVisible(m_hWndParent))
        GetWindowRect(m_hWndParent, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT own;
    GetWindowRect(m_hWnd, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    // The midpoint less half the size: an area from 0 to 1000 and a width of 400 give a left edge
    // of 300.
    SetWindowPos(m_hWnd, nullptr, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An override that does not call this must load the controls itself. TRUE lets the system set the
// initial focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_INITDIALOG) {
            CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
            // Stored before OnInitDialog, whose control updates can already send WM_COMMAND back
            // here.
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            dialog->m_hWnd = window;
            return dialog->OnInitDialog();
        }
        CDialog* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
        // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored
        // yet.
        if (!dialog)
            return FALSE;
        switch (message) {
        case WM_COMMAND: return dialog->OnCommand(wParam, lParam);
        case WM_PAINT: return dialog->OnPaint();
        // The window's last message; the handle is forgotten so that it is not used or destroyed
        // again.
        case WM_NCDESTROY: dialog->m_hWnd = nullptr; return FALSE;
        default: return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

CFont::~CFont()
{
    if (m_font)
        DeleteObject(m_font);
}

bool CFont::CreateFontIndirect(const LOGFONTA& font)
{
    // The old font is deleted first, so a failed creation leaves the object without a font.
    if (m_font)
        DeleteObject(m_font);
    m_font = ::CreateFontIndirectA(&font);
    return m_font != nullptr;
}
