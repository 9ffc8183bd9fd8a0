/*
 * Runs the page setup dialog with added fields for header, footer, scaling, page counts and
 * alignment. RunPageSetup copies the caller's values into a CLmDlgPsd, shows it and copies them
 * back only after OK. In between, DoDataExchange moves values between members and controls, and
 * the two alignment indexes also steer the sample page, which is redrawn at each new choice. Those
 * indexes are positions in the combo lists, so the order of the texts and the cases in AlignSpan
 * belong together.
 */
#include "view/dlg_psd.h"

#include "view/dlg_psd_ids.h"

#include "system_utils.h"

#include <commctrl.h>

#include <cstdlib>

namespace {

void ExchangeComboIndex(CDataExchange* dx, int id, int& index)
{
    HWND combo = GetDlgItem(dx->m_hWndDialog, id);
    if (!combo)
        return;
    // With nothing selected CB_GETCURSEL gives -1, and setting -1 clears the selection.
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    else
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The index of the checked button of the group starting at `first`.
void ExchangeRadio(CDataExchange* dx, int first, int count, int& index)
{
    // The group's control ids must be consecutive, since button i is looked up as first + i. If
    // none is checked on saving, index keeps its value.
    for (int i = 0; i < count; ++i) {
        HWND button = GetDlgItem(dx->m_hWndDialog, first + i);
        if (!button)
            continue;
        if (dx->m_bSaveAndValidate) {
            if (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                index = i;
        } else {
            SendMessageA(button, BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

// An integer in [low, high]; anything else tells the user, selects the field
// and ends the exchange.
void ExchangeInt(CDataExchange* dx, int id, int& value, int low, int high)
{
    HWND edit = GetDlgItem(dx->m_hWndDialog, id);
    if (!edit)
        return;
    if (!dx->m_bSaveAndValidate) {
        SetDlgItemInt(dx->m_hWndDialog, id, static_cast<UINT>(value), TRUE);
        return;
    }
    char text[32] = "";
    GetWindowTextA(edit, text, sizeof text);
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // "12" and "12 " pass, while "12x" and an empty field do not. A number too large for long is
    // clamped by strtol and so falls outside the range.
    if (end == text || !end || *end || parsed < low || parsed > high) {
        CString lowText, highText, message;
        lowText.Format("%d", low);
        highText.Format("%d", high);
        AfxFormatString2(message, IDS_PARSE_INT_RANGE, lowText, highText);
        MessageBoxA(dx->m_hWndDialog, message, nullptr, MB_OK | MB_ICONEXCLAMATION);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        // Leaves value as it was and skips the fields that follow in DoDataExchange.
        throw CValidationFailure();
    }
    value = static_cast<int>(parsed);
}

void FillCombo(HWND dialog, int id, const UINT (&texts)[4], int selected)
{
    HWND combo = GetDlgItem(dialog, id);
    // Clearing the list also drops the selection, so it is set again at the end. The items must
    // stay in the order given, because their position is the stored index.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (UINT text : texts) {
        CString item;
        item.LoadString(text);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(item)));
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Places a side of `side` in [low, high] by the alignment index.
void AlignSpan(int index, int side, LONG low, LONG high, LONG& first, LONG& last)
{
    // A side of 60 in [10, 110] leaves room 40: index 0 gives 10 to 70, 1 gives 30 to 90, 2 gives
    // 50 to 110. Index 3 ignores the side and fills 10 to 110; other values act like 0.
    const int room = (high - low) - side;
    first = low;
    if (index == 1)
        first = low + room / 2;
    else if (index == 2)
        first = low + room;
    last = first + side;
    if (index == 3) {
        first = low;
        last = high;
    }
}

// A copy the caller owns, or the old handle kept when none was returned.
void ReplaceHandle(HGLOBAL& kept, HGLOBAL returned)
{
    if (!returned)
        return;
    // Copied before the old block is freed, so a failed copy leaves the caller's handle valid.
    HGLOBAL copy = CopyGlobalMemory(returned);
    if (!copy)
        return;
    if (kept)
        GlobalFree(kept);
    kept = copy;
}

}  // namespace

CLmDlgPsd::CLmDlgPsd(HWND parent)
    : CPageSetupDialog(PSD_MARGINS | PSD_ENABLEPAGESETUPTEMPLATE | PSD_ENABLEPAGEPAINTHOOK, parent)
{
    // Takes effect through PSD_ENABLEPAGESETUPTEMPLATE, as the page paint flag does for
    // OnDrawPage.
    m_templateId = IDD_PAGE_SETUP;
}

BOOL CLmDlgPsd::OnInitDialog()
{
    CPageSetupDialog::OnInitDialog();
    FillCombo(m_hWnd, IDC_PSD_HALIGN, {IDS_ALIGN_LEFT, IDS_ALIGN_CENTERED, IDS_ALIGN_RIGHT, IDS_ALIGN_JUSTIFIED},
              hAlignIndex);
    FillCombo(m_hWnd, IDC_PSD_VALIGN, {IDS_ALIGN_TOP, IDS_ALIGN_CENTERED, IDS_ALIGN_BOTTOM, IDS_ALIGN_JUSTIFIED},
              vAlignIndex);
    // The spin ranges match the limits in DoDataExchange, which are still needed for typed
    // numbers. Change both together.
    SendDlgItemMessageA(m_hWnd, IDC_PSD_WIDE_SPIN, UDM_SETRANGE32, 1, 10);
    SendDlgItemMessageA(m_hWnd, IDC_PSD_TALL_SPIN, UDM_SETRANGE32, 1, 10);
    SendDlgItemMessageA(m_hWnd, IDC_PSD_SCALE_SPIN, UDM_SETRANGE32, 1, 10000);
    return TRUE;
}

BOOL CLmDlgPsd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if ((id == IDC_PSD_HALIGN || id == IDC_PSD_VALIGN) && HIWORD(wParam) == CBN_SELENDOK) {
        // Only the two combos are read, not the whole dialog: a half-typed number in another field
        // would otherwise bring up the range message. The sample is then repainted from the new
        // indexes.
        CDataExchange dx(m_hWnd, true);
        ExchangeComboIndex(&dx, IDC_PSD_HALIGN, hAlignIndex);
        ExchangeComboIndex(&dx, IDC_PSD_VALIGN, vAlignIndex);
        InvalidateRect(GetDlgItem(m_hWnd, IDC_PSD_SAMPLE), nullptr, TRUE);
        return TRUE;
    }
    return CPageSetupDialog::OnCommand(wParam, lParam);
}

void CLmDlgPsd::DoDataExchange(CDataExchange* dx)
{
    ExchangeComboIndex(dx, IDC_PSD_HALIGN, hAlignIndex);
    ExchangeComboIndex(dx, IDC_PSD_VALIGN, vAlignIndex);
    DDX_Text(dx, IDC_PSD_FOOTER, footer);
    DDX_Text(dx, IDC_PSD_HEADER, header);
    ExchangeRadio(dx, IDC_PSD_FIT, 2, scaleChoice);
    ExchangeInt(dx, IDC_PSD_SCALE, scalePercent, 1, 10000);
    ExchangeInt(dx, IDC_PSD_WIDE, pagesWide, 1, 10);
    ExchangeInt(dx, IDC_PSD_TALL, pagesTall, 1, 10);
}

BOOL CLmDlgPsd::OnDrawPage(HDC dc, UINT part, const RECT& rect)
{
    // Only the area of the sample's text is drawn here; FALSE leaves the other parts to the
    // dialog, TRUE marks this one as done.
    if (part != WM_PSD_GREEKTEXTRECT)
        return FALSE;
    DrawPagePreview(dc, rect);
    return TRUE;
}

RECT CLmDlgPsd::PreviewSquare(const RECT& area) const
{
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    // An area of 120 by 200 gives a side of 100. Under 20 pixels the result would be negative and
    // turn the edges around, hence the 0. Justified alignment stretches the square to the full
    // width or height.
    LONG side = (width < height ? width : height) - 20;
    if (side < 0)
        side = 0;
    RECT square;
    AlignSpan(hAlignIndex, side, area.left, area.right, square.left, square.right);
    AlignSpan(vAlignIndex, side, area.top, area.bottom, square.top, square.bottom);
    return square;
}

void CLmDlgPsd::DrawPagePreview(HDC dc, const RECT& area)
{
    const RECT square = PreviewSquare(area);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, square.left, square.top, square.right, square.bottom);
    // Pen and brush must be out of the DC before they are deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

bool RunPageSetup(HWND parent, PageSetupValues& values)
{
    CLmDlgPsd dialog(parent);
    // Margins are exchanged in thousandths of an inch, so 1000 is one inch, both on the way in and
    // out.
    dialog.m_psd.Flags |= PSD_INTHOUSANDTHSOFINCHES;
    dialog.scalePercent = static_cast<int>(values.printScale * 100);
    dialog.pagesWide = values.pagesAcross;
    dialog.pagesTall = values.pagesDown;
    dialog.hAlignIndex = values.hAlign;
    dialog.vAlignIndex = values.vAlign;
    dialog.header = values.header;
    dialog.footer = values.footer;
    dialog.m_psd.rtMargin = values.margins;
    // The dialog works on copies, so whatever it does to its handles leaves the caller's blocks
    // alone.
    if (values.devMode)
        dialog.m_psd.hDevMode = CopyGlobalMemory(values.devMode);
    if (values.devNames)
        dialog.m_psd.hDevNames = CopyGlobalMemory(values.devNames);
    // Button 0 of the group is fit to pages and button 1 is scaling by percent; the reading back
    // below relies on the same numbering.
    dialog.scaleChoice = values.fitPages ? 0 : 1;
    // Any other result leaves values untouched.
    if (dialog.DoModal() != IDOK)
        return false;
    values.margins = dialog.m_psd.rtMargin;
    values.header = dialog.header;
    values.footer = dialog.footer;
    ReplaceHandle(values.devMode, dialog.m_psd.hDevMode);
    ReplaceHandle(values.devNames, dialog.m_psd.hDevNames);
    values.pagesAcross = dialog.pagesWide;
    values.pagesDown = dialog.pagesTall;
    // The field holds whole percents: 75 is stored as 0.75.
    values.printScale = static_cast<float>(dialog.scalePercent) / 100.0f;
    values.fitPages = dialog.scaleChoice == 0;
    values.hAlign = dialog.hAlignIndex;
    values.vAlign = dialog.vAlignIndex;
    return true;
}
