/*
 * Fills the error dialog with its details text and clear-log choice, and shows the details
 * scrolled to their end in a fixed font.
 */
#include "dlg_error.h"

#include <cstring>

CDlgError::CDlgError(HWND parent)
    : CDlgExpand(kDialogError, parent, kErrorDivider, kErrorToggle, "Advanced >>", "Advanced <<", true)
{
}

void CDlgError::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kErrorDetails, m_details);
    DDX_Check(dx, kErrorClearLog, m_clearLog);
}

BOOL CDlgError::OnInitDialog()
{
    // The base class collapses the dialog here, so CenterWindow works with the collapsed size.
    CDlgExpand::OnInitDialog();
    CenterWindow();
    HWND details = GetDlgItem(kErrorDetails);
    // The end of the details is what matters: scroll it into view.
    LRESULT lines = SendMessageA(details, EM_GETLINECOUNT, 0, 0);
    // Scrolling by the full line count overshoots, but the edit control stops at its last line.
    SendMessageA(details, EM_LINESCROLL, 0, lines);
    LOGFONTA font = {};
    font.lfHeight = 10;
    font.lfCharSet = 0;
    font.lfOutPrecision = 0;
    font.lfClipPrecision = 18;
    font.lfQuality = 0;
    font.lfPitchAndFamily = 32;
    std::strcpy(font.lfFaceName, "Courier");
    // The control uses the font without copying it, so it is kept in a member.
    if (m_detailsFont.CreateFontIndirect(font))
        SendMessageA(details, WM_SETFONT, reinterpret_cast<WPARAM>(m_detailsFont.GetSafeHandle()), FALSE);
    return TRUE;
}
