/*
 * Loads three option records, the current ones, the user's defaults and the built-in ones, and
 * shows a sheet whose pages edit the first. The added buttons act on the page shown: they fill its
 * controls from one of the default records, or store them into the user's defaults, which are
 * saved at once. Filled controls reach the current record when the page is applied, and that
 * record is saved after IDOK.
 */
#include "import_opt_dlg.h"

#include <initializer_list>

namespace {
constexpr int kWidening = 105;
constexpr int kButtonLeft = 370;
// Entry i of the tops, texts and ids together describes one button.
constexpr int kButtonTops[] = {40, 70, 100};
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 20;
constexpr int kButtonPoints = 8;
constexpr const char* kButtonTexts[] = {"Reset to Default", "Save As Default", "Original Defaults"};
constexpr int kButtonIds[] = {kResetToDefault, kSaveAsDefault, kOriginalDefaults};
}  // namespace

// The pages keep the address of m_current, which is therefore declared ahead of them in the class.
// Index 7 must stay the place of m_hotspots in the AddPage list.
ImportOptDlg::ImportOptDlg(HWND parent)
    : CPropertySheet("Import Options", parent, kHotspotsPageIndex),
      m_basic(&m_current),
      m_resources(&m_current),
      m_picture(&m_current),
      m_text(&m_current),
      m_primitives(&m_current),
      m_cgm(&m_current),
      m_dialogs(&m_current),
      m_hotspots(&m_current)
{
    m_flags = PSH_NOAPPLYNOW | PSH_HASHELP;
    LoadImportOptions(&m_current, kCurrentOptionsSubkey);
    LoadImportOptions(&m_userDefault, kUserDefaultSubkey);
    LoadImportOptions(&m_builtIn, nullptr);
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{
             &m_basic, &m_resources, &m_picture, &m_text, &m_primitives, &m_cgm, &m_dialogs, &m_hotspots})
        AddPage(page);
}

void ImportOptDlg::OnInitSheet()
{
    RECT bounds;
    GetWindowRect(m_hWnd, &bounds);
    SetWindowPos(m_hWnd, nullptr, 0, 0, bounds.right - bounds.left + kWidening, bounds.bottom - bounds.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    LOGFONTA font = {};
    HDC screen = GetDC(nullptr);
    // A negative height asks for character height: 8 points at 96 dpi give -11.
    font.lfHeight = -MulDiv(kButtonPoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    // WM_SETFONT does not copy the font, so a member keeps it alive while the buttons use it.
    m_buttonFont.CreateFontIndirect(font);

    for (int i = 0; i < 3; ++i) {
        HWND button = CreateWindowExA(0, "BUTTON", kButtonTexts[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                      kButtonLeft, kButtonTops[i], kButtonWidth, kButtonHeight, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIds[i])),
                                      GetModuleHandleA(nullptr), nullptr);
        if (button && m_buttonFont.GetSafeHandle())
            SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_buttonFont.GetSafeHandle()), TRUE);
    }
}

// The runtime class check makes the cast valid; null means no options page is active.
ImportOptPage* ImportOptDlg::ActiveOptPage() const
{
    CPropertyPage* page = GetActivePage();
    return page && page->IsKindOf(RUNTIME_CLASS(ImportOptPage)) ? static_cast<ImportOptPage*>(page) : nullptr;
}

BOOL ImportOptDlg::OnCommand(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    int id = LOWORD(wParam);
    if (id != kResetToDefault && id != kSaveAsDefault && id != kOriginalDefaults)
        return FALSE;
    ImportOptPage* page = ActiveOptPage();
    if (!page)
        return TRUE;
    switch (id) {
    case kResetToDefault: page->FillControls(m_userDefault); break;
    case kSaveAsDefault:
        // Only the fields of the page shown change, but the record is saved whole.
        page->StoreControls(m_userDefault);
        SaveImportOptions(&m_userDefault, kUserDefaultSubkey);
        break;
    default: page->FillControls(m_builtIn); break;
    }
    return TRUE;
}

INT_PTR RunImportOptionsDialog(HWND parent)
{
    ImportOptDlg sheet(parent);
    INT_PTR result = sheet.DoModal();
    // Only what OK accepted reaches the options the next import reads.
    if (result == IDOK)
        SaveImportOptions(&sheet.m_current, kCurrentOptionsSubkey);
    return result;
}
