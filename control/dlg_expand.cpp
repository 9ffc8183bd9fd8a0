/*
 * Switches a dialog between its full height and a height cut at the divider, and enables or
 * disables the controls outside the divider to match. The toggle button goes through SetExpanded,
 * which asks the derived class first and reports the change afterwards, while Expand does the bare
 * work. The first collapse, made from OnInitDialog, records the full size that later expansions
 * restore.
 */
#include "dlg_expand.h"

namespace {

struct EnableOutside {
    RECT divider;
    BOOL enable;
};

BOOL CALLBACK EnableIfOutside(HWND child, LPARAM data)
{
    const EnableOutside& e = *reinterpret_cast<const EnableOutside*>(data);
    RECT rect;
    RECT overlap;
    GetWindowRect(child, &rect);
    // A child that only shares an edge with the divider has no overlap and counts as outside.
    if (!IntersectRect(&overlap, &rect, &e.divider))
        EnableWindow(child, e.enable);
    return TRUE;
}

// Brings the dialog back into the screen's working area.
const UINT kRepositionMessage = 0x0402;

}  // namespace

CDlgExpand::CDlgExpand(UINT templateId, HWND parent, int dividerId, int toggleId, const char* collapsedCaption,
                       const char* expandedCaption, bool toggleStays)
    : CDialog(templateId, parent),
      m_collapsedCaption(collapsedCaption),
      m_expandedCaption(expandedCaption),
      m_toggleStays(toggleStays ? 1 : 0),
      m_dividerId(dividerId),
      m_toggleId(toggleId)
{
}

CDlgExpand::~CDlgExpand()
{
    delete m_fullSize;
}

void CDlgExpand::Expand(bool expand)
{
    HWND divider = GetDlgItem(m_dividerId);
    HWND toggle = GetDlgItem(m_toggleId);
    // m_expanded starts at 1, matching the full template, so the first Expand(false) is not
    // skipped here.
    if ((m_expanded != 0) == expand || !divider || !toggle)
        return;
    RECT d;
    GetWindowRect(divider, &d);
    // Only direct children: the controls of the dialog itself.
    EnableOutside e = {d, expand ? TRUE : FALSE};
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        EnableIfOutside(child, reinterpret_cast<LPARAM>(&e));
    RECT dialog;
    GetWindowRect(m_hWnd, &dialog);
    if (!expand) {
        if (!m_fullSize) {
            // Taken once, while the window still has its full size; a later expansion relies on it
            // being set.
            m_fullSize = new SIZE{dialog.right - dialog.left, dialog.bottom - dialog.top};
            ShowWindow(divider, SW_HIDE);
        }
        // Both values are screen coordinates: a divider bottom at 340 and a dialog top at 100 give
        // a height of 240.
        SetWindowPos(m_hWnd, nullptr, 0, 0, m_fullSize->cx, d.bottom - dialog.top, SWP_NOMOVE | SWP_NOZORDER);
        SetWindowTextA(toggle, m_collapsedCaption);
        m_expanded = 0;
        return;
    }
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_fullSize->cx, m_fullSize->cy, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(m_hWnd, kRepositionMessage, 0, 0);
    if (m_toggleStays)
        SetWindowTextA(toggle, m_expandedCaption);
    else
        EnableWindow(toggle, FALSE);
    m_expanded = 1;
}

bool CDlgExpand::SetExpanded(bool expand)
{
    if ((m_expanded != 0) == expand)
        return true;
    if (!CanChangeExpansion(m_expanded != 0))
        return false;
    Expand(expand);
    // Focus moves on from the toggle, which Expand may just have disabled.
    if (HWND toggle = GetDlgItem(m_toggleId))
        SetFocus(GetNextDlgTabItem(m_hWnd, toggle, FALSE));
    OnExpansionChanged(m_expanded != 0);
    // Expand changes nothing when the divider or toggle is missing, so the state is read again.
    return (m_expanded != 0) == expand;
}

BOOL CDlgExpand::OnInitDialog()
{
    BOOL result = CDialog::OnInitDialog();
    Expand(false);
    return result;
}

BOOL CDlgExpand::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == m_toggleId && HIWORD(wParam) == BN_CLICKED)
        ToggleExpanded();
    return CDialog::OnCommand(wParam, lParam);
}
