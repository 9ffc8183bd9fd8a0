/*
 * Runs PageSetupDlgA with this object in lCustData and turns the hook calls into virtual calls.
 * SetupHook takes the object from the record at WM_INITDIALOG and keeps it as a window property
 * for later messages; a click on OK goes through once UpdateData has accepted the controls.
 * PaintHook remembers the object in a thread-local, because the drawing messages carry just a DC
 * and a rectangle.
 */
#include "print_page_setup.h"

#include "resource_module.h"

namespace {
const char kDialogProperty[] = "ClasslibPageSetup";
// The dialog whose sample page is being painted on this thread.
thread_local CPageSetupDialog* t_painting = nullptr;
}  // namespace

CPageSetupDialog::CPageSetupDialog(DWORD flags, HWND parent)
{
    ZeroMemory(&m_psd, sizeof m_psd);
    m_psd.lStructSize = sizeof m_psd;
    m_psd.Flags = flags | PSD_ENABLEPAGESETUPHOOK;
    m_psd.hwndOwner = parent;
    m_psd.lpfnPageSetupHook = SetupHook;
    m_psd.lCustData = reinterpret_cast<LPARAM>(this);
    if (flags & PSD_ENABLEPAGEPAINTHOOK)
        m_psd.lpfnPagePaintHook = PaintHook;
}

CPageSetupDialog::~CPageSetupDialog()
{
    // Frees the handles m_psd holds by now, whether the dialog or a caller put them there.
    if (m_psd.hDevMode)
        GlobalFree(m_psd.hDevMode);
    if (m_psd.hDevNames)
        GlobalFree(m_psd.hDevNames);
}

INT_PTR CPageSetupDialog::DoModal()
{
    // Read at this point, so the flag and m_templateId may still be set after construction.
    if (m_psd.Flags & PSD_ENABLEPAGESETUPTEMPLATE) {
        m_psd.hInstance = AfxGetResourceHandle();
        m_psd.lpPageSetupTemplateName = MAKEINTRESOURCEA(m_templateId);
    }
    const BOOL ok = PageSetupDlgA(&m_psd);
    m_hWnd = nullptr;
    // PageSetupDlgA returns zero for Cancel and for an error alike; both become IDCANCEL.
    return ok ? IDOK : IDCANCEL;
}

bool CPageSetupDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(m_hWnd, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CValidationFailure&) {
        return false;
    }
    return true;
}

BOOL CPageSetupDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

// A nonzero answer from the hook keeps the click from the system's own handling, which would close
// the dialog.
BOOL CPageSetupDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // A value that does not validate keeps the dialog open.
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
        return !UpdateData(true);
    return FALSE;
}

BOOL CPageSetupDialog::OnDrawPage(HDC, UINT, const RECT&)
{
    return FALSE;
}

UINT_PTR CALLBACK CPageSetupDialog::SetupHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_INITDIALOG) {
            auto* dialog = reinterpret_cast<CPageSetupDialog*>(reinterpret_cast<PAGESETUPDLGA*>(lParam)->lCustData);
            SetPropA(window, kDialogProperty, dialog);
            dialog->m_hWnd = window;
            return dialog->OnInitDialog();
        }
        // Messages that arrive before WM_INITDIALOG find no property and are left to the system.
        auto* dialog = static_cast<CPageSetupDialog*>(GetPropA(window, kDialogProperty));
        if (!dialog)
            return FALSE;
        if (message == WM_DESTROY) {
            RemovePropA(window, kDialogProperty);
            return FALSE;
        }
        if (message == WM_COMMAND)
            return dialog->OnCommand(wParam, lParam);
    } catch (...) {
        return FALSE;
    }
    return FALSE;
}

UINT_PTR CALLBACK CPageSetupDialog::PaintHook(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_PSD_PAGESETUPDLG) {
            // This message comes ahead of the drawing messages; FALSE lets the system go on to
            // them.
            t_painting = reinterpret_cast<CPageSetupDialog*>(reinterpret_cast<PAGESETUPDLGA*>(lParam)->lCustData);
            return FALSE;
        }
        if (message >= WM_PSD_FULLPAGERECT && message <= WM_PSD_ENVSTAMPRECT && t_painting && lParam)
            return t_painting->OnDrawPage(reinterpret_cast<HDC>(wParam), message,
                                          *reinterpret_cast<const RECT*>(lParam));
    } catch (...) {
        return FALSE;
    }
    return FALSE;
}
