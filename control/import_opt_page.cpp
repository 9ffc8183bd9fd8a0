/*
 * Moves import options between ImportOptions records and the controls of eight property pages.
 * FillControls shows the values of whichever record it is given, and StoreControls writes the
 * page's share into one; left to itself a page uses m_current for both, filling when its dialog
 * starts and storing when it is applied. The OnCommand handlers mark the page as modified and
 * bring dependent controls in step, without touching a record. The helpers of the base class
 * address controls through m_hWnd, so the page's window must exist before either direction is
 * used.
 */
#include "import_opt_page.h"

#include "property_sheet.h"
#include "settings_file.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace import_opt_ids;

namespace {

// One pointer for the whole process, shared by the pages.
ImportHelpFunction g_helpFunction = WinHelpA;

// The position of an item in these lists is the value kept in the record, so inserting or
// reordering entries would change what saved options mean. New items belong at the end.
constexpr const char* kBackgroundItems[] = {"Suppress", "Insert", "Substitute"};
// Index of "Substitute" in kBackgroundItems; the two have to change together.
constexpr int kSubstitute = 2;
constexpr const char* kRestrictedTextItems[] = {"BoxCap", "IsotropicCap", "Basic2", "Justified", "Suppress"};
constexpr const char* kCgmCharSetItems[] = {"ANSI", "OEM", "ISOLatin1"};
constexpr const char* kWmfCharSetItems[] = {"ANSI", "OEM"};
constexpr const char* kPatternItems[] = {"Normal", "Fast", "Correct", "Exact"};
constexpr const char* kSimulationItems[] = {"Never Simulate", "Always Simulate", "Conditional"};
constexpr const char* kSourceItems[] = {"Suppress", "Default", "Harvard Graphics", "GSS", "Lotus",
                                        "Freelance", "Corel", "HiJaak", "Micrografx"};
constexpr const char* kOptionDialogItems[] = {"Always", "Never", "Requested"};
constexpr const char* kDisplayItems[] = {"All", "Progress", "Log", "None"};

// Takes the array by reference, so the length comes from its type and passing a plain pointer does
// not compile.
template <size_t N>
constexpr int Count(const char* const (&)[N])
{
    return static_cast<int>(N);
}

// Any state but unchecked counts as set, so an indeterminate box also gives 1.
int16_t Flag(int state)
{
    return state != BST_UNCHECKED ? 1 : 0;
}

// A stored fraction as a colour byte, truncated; the registry may hold a
// value beyond 0..1, which the swatch shows at the nearer end.
BYTE ColourByte(float component)
{
    // For example 0.5 gives 127.5 and ends as 127, while 1.5 gives 382.5 and ends as 255.
    double value = static_cast<double>(component) * 255;
    // The negated test also catches NaN, for which every ordered comparison is false, before the
    // cast to BYTE.
    if (!(value > 0))
        return 0;
    return value >= 255 ? 255 : static_cast<BYTE>(value);
}

}  // namespace

// Null puts WinHelpA back, so g_helpFunction can be called without a check.
void SetImportHelpFunction(ImportHelpFunction function)
{
    g_helpFunction = function ? function : WinHelpA;
}

IMPLEMENT_DYNAMIC(ImportOptPage, CPropertyPage)

ImportOptPage::ImportOptPage(UINT templateId, ImportOptions* current, const char* helpKeyword)
    : CPropertyPage(templateId, helpKeyword != nullptr), m_current(current), m_helpKeyword(helpKeyword)
{
}

// FillControls is virtual, so this one handler fills whichever page is starting. TRUE leaves the
// initial focus to the dialog manager.
BOOL ImportOptPage::OnInitDialog()
{
    FillControls(*m_current);
    return TRUE;
}

// Takes the controls as they stand and does not refuse any input.
bool ImportOptPage::OnApply()
{
    StoreControls(*m_current);
    return true;
}

void ImportOptPage::OnHelp()
{
    if (!m_helpKeyword)
        return;
    std::string file = GetInstallPath() + "\\" + kImportHelpFile;
    // The sheet's window owns the help when there is one; otherwise the page's own window does.
    HWND owner = GetSheet() && GetSheet()->GetSafeHwnd() ? GetSheet()->GetSafeHwnd() : m_hWnd;
    // The keyword travels as a pointer inside the integer argument, so its characters must still
    // be valid during the call.
    g_helpFunction(owner, file.c_str(), kImportHelpCommand, reinterpret_cast<ULONG_PTR>(m_helpKeyword));
}

// The state is one of the BST_ values. BM_SETCHECK does not raise BN_CLICKED, so controls that
// depend on this one must be updated by the caller.
void ImportOptPage::SetCheck(int id, int state) const
{
    SendDlgItemMessageA(m_hWnd, id, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

int ImportOptPage::GetCheck(int id) const
{
    return static_cast<int>(SendDlgItemMessageA(m_hWnd, id, BM_GETCHECK, 0, 0));
}

void ImportOptPage::Enable(int id, bool enabled) const
{
    EnableWindow(GetDlgItem(id), enabled);
}

void ImportOptPage::Show(int id, bool shown) const
{
    ShowWindow(GetDlgItem(id), shown ? SW_SHOW : SW_HIDE);
}

// A selection outside the list leaves the combo with nothing selected. The index matches the field
// value only while the combo box does not sort its items.
void ImportOptPage::FillCombo(int id, const char* const* items, int count, int selection) const
{
    // The sheet's buttons fill a page that is already filled; without this reset the items would
    // appear twice.
    SendDlgItemMessageA(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
    SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// The zero-based index, or CB_ERR (-1) when nothing is selected.
int ImportOptPage::GetComboSelection(int id) const
{
    return static_cast<int>(SendDlgItemMessageA(m_hWnd, id, CB_GETCURSEL, 0, 0));
}

void ImportOptPage::SetText(int id, const char* text) const
{
    SetDlgItemTextA(m_hWnd, id, text);
}

// Reads the whole text into a temporary buffer and then copies what fits, ending it with a zero.
// With size 4, "abcdef" becomes "abc".
void ImportOptPage::GetText(int id, char* out, size_t size) const
{
    // Without room for the terminator nothing can be written, and size - 1 below would wrap
    // around.
    if (size == 0)
        return;
    int length = GetWindowTextLengthA(GetDlgItem(id));
    // The extra byte holds the terminator and keeps the buffer valid for an empty or missing
    // control, which then yields an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    GetDlgItemTextA(m_hWnd, id, text.data(), static_cast<int>(text.size()));
    // GetWindowTextLengthA may report more than the real length, so the copied text is measured
    // again.
    size_t n = std::strlen(text.data());
    if (n >= size)
        n = size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Background

BasicOptPage::BasicOptPage(ImportOptions* current)
    : ImportOptPage(kBasicPage, current, "Background_Folder_Tab")
{
}

BOOL BasicOptPage::OnInitDialog()
{
    // Attached before the base handler runs, because that one calls FillControls, which sets and
    // redraws the swatch.
    m_swatch.AttachDlgItem(m_hWnd, kBackgroundSwatch);
    return ImportOptPage::OnInitDialog();
}

void BasicOptPage::FillControls(const ImportOptions& options)
{
    FillCombo(kBackgroundMode, kBackgroundItems, Count(kBackgroundItems), options.BackgroundMode);
    // PALETTERGB marks the colour in its high byte so that a palette display uses the nearest
    // palette entry.
    m_swatch.SetColor(PALETTERGB(ColourByte(options.BackGroundRed), ColourByte(options.BackGroundGreen),
                                 ColourByte(options.BackGroundBlue)));
    // Reads the selection back from the combo box, so it has to follow FillCombo.
    ShowSwatch();
    m_swatch.Invalidate();
}

// The colour is stored in every mode, also while the swatch is hidden. Bytes become fractions of
// 255: 51 is stored as 0.2 and 255 as 1.
void BasicOptPage::StoreControls(ImportOptions& options)
{
    options.BackgroundMode = GetComboSelection(kBackgroundMode);
    COLORREF colour = m_swatch.GetColor();
    options.BackGroundRed = GetRValue(colour) / 255.0f;
    options.BackGroundGreen = GetGValue(colour) / 255.0f;
    options.BackGroundBlue = GetBValue(colour) / 255.0f;
}

// The swatch and its button matter only for "Substitute"; the mode comes from the control, not the
// record, so an unsaved choice counts.
void BasicOptPage::ShowSwatch() const
{
    bool substitute = GetComboSelection(kBackgroundMode) == kSubstitute;
    Show(kBackgroundSwatch, substitute);
    Show(kSetColor, substitute);
}

void BasicOptPage::ChooseSwatchColor()
{
    // Static, so custom colours the user mixes last until the process ends, across pages and
    // sheets.
    static COLORREF custom[16];
    CHOOSECOLORA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = m_hWnd;
    // Drops the PALETTERGB marker, since the colour dialog expects a plain RGB value.
    choice.rgbResult = m_swatch.GetColor() & 0x00FFFFFF;
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT;
    // Zero means cancelled or failed; swatch and modified state then stay as they were.
    if (!ChooseColorA(&choice))
        return;
    SetModified();
    m_swatch.SetColor(PALETTERGB(GetRValue(choice.rgbResult), GetGValue(choice.rgbResult),
                                 GetBValue(choice.rgbResult)));
    m_swatch.Invalidate();
}

// Handles a new background mode and a click on the colour button; FALSE leaves other commands
// unhandled.
BOOL BasicOptPage::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == kBackgroundMode && HIWORD(wParam) == CBN_SELCHANGE) {
        SetModified();
        ShowSwatch();
        return TRUE;
    }
    if (LOWORD(wParam) == kSetColor && HIWORD(wParam) == BN_CLICKED) {
        ChooseSwatchColor();
        return TRUE;
    }
    return FALSE;
}

// The swatch is owner-drawn, and its drawing request arrives here at the page.
bool BasicOptPage::OnDrawItem(int id, const DRAWITEMSTRUCT& item)
{
    if (id != kBackgroundSwatch)
        return false;
    m_swatch.DrawItem(item);
    return true;
}

// Resources

ResourcesOptPage::ResourcesOptPage(ImportOptions* current)
    : ImportOptPage(kResourcesPage, current, "Resources_Folder_Tab")
{
}

void ResourcesOptPage::FillControls(const ImportOptions& options)
{
    SetText(kResourceDirectory, options.ResourceDirectory);
    SetText(kFontMap, options.FontMap);
    SetText(kLogFile, options.LogFile);
    SetCheck(kDiskFile, options.WMFToDisk ? BST_CHECKED : BST_UNCHECKED);
    SetText(kDiskFileName, options.WMFFileName);
    // The name is filled in even when its box is disabled, so it is there again once the check box
    // is set.
    Enable(kDiskFileName, options.WMFToDisk != 0);
}

// The sizes come from the arrays of the record, so longer text is cut to fit. The disk file name
// is stored whether or not writing to disk is chosen.
void ResourcesOptPage::StoreControls(ImportOptions& options)
{
    GetText(kResourceDirectory, options.ResourceDirectory, sizeof options.ResourceDirectory);
    GetText(kFontMap, options.FontMap, sizeof options.FontMap);
    GetText(kLogFile, options.LogFile, sizeof options.LogFile);
    options.WMFToDisk = Flag(GetCheck(kDiskFile));
    GetText(kDiskFileName, options.WMFFileName, sizeof options.WMFFileName);
}

BOOL ResourcesOptPage::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) != kDiskFile || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    SetModified();
    // Follows the box as it stands after the click; the record is not consulted, as it still holds
    // the earlier value.
    Enable(kDiskFileName, GetCheck(kDiskFile) == BST_CHECKED);
    return TRUE;
}

// Picture

PictureOptPage::PictureOptPage(ImportOptions* current)
    : ImportOptPage(kPicturePage, current, "Picture_Folder_Tab")
{
}

void PictureOptPage::FillControls(const ImportOptions& options)
{
    // Enough for any finite float as "%f": sign, up to 39 digits, point and six decimals make 47
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%d", options.Picture);
    SetText(kPicture, text);
    SetCheck(kRestrictSize, options.FitToPage ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kPreserveRange, options.PreserveVDC ? BST_CHECKED : BST_UNCHECKED);
    std::snprintf(text, sizeof text, "%f", static_cast<double>(options.HorizontalClipAdjust));
    SetText(kClipHorizontal, text);
    std::snprintf(text, sizeof text, "%f", static_cast<double>(options.VerticalClipAdjust));
    SetText(kClipVertical, text);
}

void PictureOptPage::StoreControls(ImportOptions& options)
{
    char text[64];
    GetText(kPicture, text, sizeof text);
    // Reading stops at the first character that does not fit: "12abc" gives 12, and text without a
    // leading number gives 0. The same holds for strtof below.
    long value = std::strtol(text, nullptr, 10);
    options.Picture = static_cast<int32_t>(value);
    options.FitToPage = Flag(GetCheck(kRestrictSize));
    options.PreserveVDC = Flag(GetCheck(kPreserveRange));
    GetText(kClipHorizontal, text, sizeof text);
    options.HorizontalClipAdjust = std::strtof(text, nullptr);
    GetText(kClipVertical, text, sizeof text);
    options.VerticalClipAdjust = std::strtof(text, nullptr);
}

// Text

TextOptPage::TextOptPage(ImportOptions* current) : ImportOptPage(kTextPage, current, "Text_Folder_Tab") {}

void TextOptPage::FillControls(const ImportOptions& options)
{
    // Ints equal to 1 takes precedence and shows the third state whatever SimulateText holds;
    // otherwise SimulateText decides between checked and unchecked.
    int state = options.Ints == 1 ? BST_INDETERMINATE : (options.SimulateText ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kSimulateText, state);
    SetCheck(kOverrideCharSet, options.OverrideCGMCharSet ? BST_CHECKED : BST_UNCHECKED);
    FillCombo(kRestrictedText, kRestrictedTextItems, Count(kRestrictedTextItems), options.RestrictedTextFit);
    FillCombo(kCgmCharSet, kCgmCharSetItems, Count(kCgmCharSetItems), options.DefaultCharSet);
    FillCombo(kWmfCharSet, kWmfCharSetItems, Count(kWmfCharSetItems), options.MapCharSet);
}

void TextOptPage::StoreControls(ImportOptions& options)
{
    // The third state is stored as 1, and Ints itself is not written.
    options.SimulateText = Flag(GetCheck(kSimulateText));
    options.OverrideCGMCharSet = Flag(GetCheck(kOverrideCharSet));
    options.RestrictedTextFit = GetComboSelection(kRestrictedText);
    options.DefaultCharSet = GetComboSelection(kCgmCharSet);
    options.MapCharSet = GetComboSelection(kWmfCharSet);
}

// Primitives

// Its own topic: the Picture page's keyword would open the wrong one.
PrimitivesOptPage::PrimitivesOptPage(ImportOptions* current)
    : ImportOptPage(kPrimitivesPage, current, "Primitives_Folder_Tab")
{
}

void PrimitivesOptPage::FillControls(const ImportOptions& options)
{
    SetCheck(kInsertWindow, options.InsertWindow ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kRectangles, options.Rectangles ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kPaletteColors, options.UsePaletteColors ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kMapColors, options.MapColors ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kPrintable, options.Printable ? BST_CHECKED : BST_UNCHECKED);
    FillCombo(kPatternMode, kPatternItems, Count(kPatternItems), options.PatternMode);
    // Line and edge mode share one list, so a change to its order affects both fields.
    FillCombo(kLineMode, kSimulationItems, Count(kSimulationItems), options.LineMode);
    FillCombo(kEdgeMode, kSimulationItems, Count(kSimulationItems), options.EdgeMode);
}

void PrimitivesOptPage::StoreControls(ImportOptions& options)
{
    options.InsertWindow = Flag(GetCheck(kInsertWindow));
    options.Rectangles = Flag(GetCheck(kRectangles));
    options.UsePaletteColors = Flag(GetCheck(kPaletteColors));
    options.MapColors = Flag(GetCheck(kMapColors));
    options.Printable = Flag(GetCheck(kPrintable));
    options.PatternMode = GetComboSelection(kPatternMode);
    // These two fields are narrower than the combo result; the indices 0 to 2 and CB_ERR fit in 16
    // bits.
    options.LineMode = static_cast<int16_t>(GetComboSelection(kLineMode));
    options.EdgeMode = static_cast<int16_t>(GetComboSelection(kEdgeMode));
}

// Looks only at the notification code, so a click or new selection in any control marks the page.
// FALSE is returned even then, so the command does not count as handled here.
BOOL PrimitivesOptPage::OnCommand(WPARAM wParam, LPARAM)
{
    int code = HIWORD(wParam);
    if (code == BN_CLICKED || code == CBN_SELCHANGE)
        SetModified();
    return FALSE;
}

// CGM Options

CGMOptPage::CGMOptPage(ImportOptions* current) : ImportOptPage(kCgmPage, current, nullptr) {}

void CGMOptPage::FillControls(const ImportOptions& options)
{
    // The stored value is the position in kSourceItems, for example 2 for "Harvard Graphics".
    FillCombo(kMetafileSource, kSourceItems, Count(kSourceItems), options.MetafileSource);
}

void CGMOptPage::StoreControls(ImportOptions& options)
{
    options.MetafileSource = GetComboSelection(kMetafileSource);
}

// Dialogs

DialogsOptPage::DialogsOptPage(ImportOptions* current) : ImportOptPage(kDialogsPage, current, nullptr) {}

// Both combo boxes show list positions: ShowOptionsDialog 1 selects "Never", Display 1 selects
// "Progress".
void DialogsOptPage::FillControls(const ImportOptions& options)
{
    FillCombo(kOptionDialog, kOptionDialogItems, Count(kOptionDialogItems), options.ShowOptionsDialog);
    FillCombo(kDisplay, kDisplayItems, Count(kDisplayItems), options.Display);
    SetCheck(kShowErrors, options.ShowErrors ? BST_CHECKED : BST_UNCHECKED);
}

void DialogsOptPage::StoreControls(ImportOptions& options)
{
    options.ShowOptionsDialog = GetComboSelection(kOptionDialog);
    options.Display = GetComboSelection(kDisplay);
    options.ShowErrors = Flag(GetCheck(kShowErrors));
}

// Hotspots

HotspotsOptPage::HotspotsOptPage(ImportOptions* current) : ImportOptPage(kHotspotsPage, current, nullptr) {}

void HotspotsOptPage::FillControls(const ImportOptions& options)
{
    SetCheck(kActivateAll, options.ActivateAllHotspots ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kHighlightViewcontext, options.HighlightViewcontext ? BST_CHECKED : BST_UNCHECKED);
    // One flag drives both sort buttons in opposite ways, so exactly one is checked before the
    // rules run.
    SetCheck(kSortByNumber, options.HotspotSortByNumber ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kSortById, options.HotspotSortByNumber ? BST_UNCHECKED : BST_CHECKED);
    SetCheck(kDisplayId, options.HotspotDisplayID ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kDisplayName, options.HotspotDisplayName ? BST_CHECKED : BST_UNCHECKED);
    SetCheck(kDisplayNumbers, options.HotspotDisplayNumbers ? BST_CHECKED : BST_UNCHECKED);
    // Filling sends no clicks, so the rules are applied by hand once all boxes are set.
    ApplyListingRules();
}

void HotspotsOptPage::StoreControls(ImportOptions& options)
{
    options.ActivateAllHotspots = Flag(GetCheck(kActivateAll));
    options.HighlightViewcontext = Flag(GetCheck(kHighlightViewcontext));
    // The other sort button is the complement of this one and needs no field.
    options.HotspotSortByNumber = Flag(GetCheck(kSortByNumber));
    options.HotspotDisplayID = Flag(GetCheck(kDisplayId));
    options.HotspotDisplayName = Flag(GetCheck(kDisplayName));
    options.HotspotDisplayNumbers = Flag(GetCheck(kDisplayNumbers));
}

// Sorting by id needs the id or the name on display, and sorting by number needs the numbers. With
// id and name both off, sorting moves to number, the id button is disabled, and the numbers box is
// checked and locked. Showing the id again only enables the id button; the sort stays by number
// until the user picks it.
void HotspotsOptPage::ApplyListingRules() const
{
    if (GetCheck(kDisplayId) != BST_CHECKED && GetCheck(kDisplayName) != BST_CHECKED) {
        SetCheck(kSortByNumber, BST_CHECKED);
        SetCheck(kSortById, BST_UNCHECKED);
        Enable(kSortById, false);
    } else {
        Enable(kSortById, true);
    }
    // Read after the block above, which may just have switched the sort to number.
    bool byNumber = GetCheck(kSortByNumber) == BST_CHECKED;
    if (byNumber)
        SetCheck(kDisplayNumbers, BST_CHECKED);
    // Locked while sorting by number, so the numbers cannot be hidden; once unlocked the box keeps
    // its check.
    Enable(kDisplayNumbers, !byNumber);
}

BOOL HotspotsOptPage::OnCommand(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case kActivateAll:
    case kHighlightViewcontext:
    case kSortByNumber:
    case kSortById:
    case kDisplayId:
    case kDisplayName:
    case kDisplayNumbers:
        SetModified();
        // Run for the whole group of boxes; repeating the rules on settled controls changes
        // nothing.
        ApplyListingRules();
        return TRUE;
    default: return FALSE;
    }
}
