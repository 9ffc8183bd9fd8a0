// The pages of the import options sheet: ImportOptPage fills its controls
// from an options record and stores them back; each of the eight pages
// edits its share of the record.
#pragma once

#include "color_button.h"
#include "import_options_store.h"
#include "property_page.h"

#include <cstddef>

// Page dialogs and controls.
namespace import_opt_ids {
// These numbers have to match the dialog templates in the resources, since pages and controls are
// found by them.
inline constexpr UINT kBasicPage = 102, kResourcesPage = 116, kPicturePage = 117, kTextPage = 118,
                      kPrimitivesPage = 119, kCgmPage = 120, kDialogsPage = 121, kHotspotsPage = 122;
// Control ids must be distinct within a page and fit the low word of WM_COMMAND's wParam, where
// the handlers read them.
inline constexpr int kBackgroundMode = 1007, kBackgroundSwatch = 1000, kSetColor = 1075;
inline constexpr int kResourceDirectory = 1011, kFontMap = 1012, kLogFile = 1015, kDiskFile = 1003,
                     kDiskFileName = 1016;
inline constexpr int kPicture = 1004, kRestrictSize = 1018, kPreserveRange = 10181, kClipHorizontal = 1090,
                     kClipVertical = 1091;
inline constexpr int kSimulateText = 1023, kOverrideCharSet = 1086, kRestrictedText = 1033,
                     kCgmCharSet = 1034, kWmfCharSet = 1035;
inline constexpr int kInsertWindow = 1024, kRectangles = 1028, kPaletteColors = 1088, kMapColors = 10881,
                     kPrintable = 10882, kPatternMode = 1022, kLineMode = 10681, kEdgeMode = 10691;
inline constexpr int kMetafileSource = 1037;
inline constexpr int kOptionDialog = 1036, kDisplay = 1019, kShowErrors = 1096;
inline constexpr int kActivateAll = 1104, kHighlightViewcontext = 1105, kSortByNumber = 1001, kSortById = 1002,
                     kDisplayId = 1106, kDisplayName = 1107, kDisplayNumbers = 1108;
}  // namespace import_opt_ids

// What the pages' help calls: WinHelpA unless a test replaces it.
using ImportHelpFunction = BOOL(WINAPI*)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
// Applies to pages that already exist as well, since the function is looked up at each help
// request.
void SetImportHelpFunction(ImportHelpFunction function);
// The help command the pages use: open the topic of a keyword.
inline constexpr UINT kImportHelpCommand = 260;
// Looked for in the install folder: OnHelp puts GetInstallPath() and a backslash in front.
inline constexpr char kImportHelpFile[] = "IMPORT_HELP.HLP";

// Derived pages supply the two transfer methods; this class decides when they run on the current
// record and offers the control helpers they are built from.
class ImportOptPage : public CPropertyPage {
    // Lets the sheet test at run time that its active page is an ImportOptPage before casting.
    // Derived pages inherit this and need no declaration of their own.
    DECLARE_DYNAMIC(ImportOptPage)
public:
    // A null keyword: the page has no help.
    ImportOptPage(UINT templateId, ImportOptions* current, const char* helpKeyword);

    // The record need not be m_current: the sheet also passes its default records. Changes the
    // controls only, and can be called repeatedly.
    virtual void FillControls(const ImportOptions& options) = 0;
    // Writes only the fields this page edits and leaves the rest of the record alone, so pages can
    // share one record.
    virtual void StoreControls(ImportOptions& options) = 0;

protected:
    BOOL OnInitDialog() override;
    bool OnApply() override;
    void OnHelp() override;

    // Takes and returns BST_ states, not bool, because a box may have a third state.
    void SetCheck(int id, int state) const;
    int GetCheck(int id) const;
    void Enable(int id, bool enabled) const;
    void Show(int id, bool shown) const;
    // The items in order; the selection is the field value.
    void FillCombo(int id, const char* const* items, int count, int selection) const;
    int GetComboSelection(int id) const;
    void SetText(int id, const char* text) const;
    // The control's text, cut to size bytes (zero included).
    void GetText(int id, char* out, size_t size) const;

    // Not owned; the record must outlive the page.
    ImportOptions* m_current;
    // Only the pointer is kept, so the text must outlive the page; the derived pages pass literals
    // or null.
    const char* m_helpKeyword;
};

// Background mode and colour. The colour controls are visible only while the mode is "Substitute".
class BasicOptPage : public ImportOptPage {
public:
    explicit BasicOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;
    // The page sets this colour with PALETTERGB; mask it with 0x00FFFFFF before comparing it with
    // a plain RGB value.
    COLORREF GetSwatchColor() const { return m_swatch.GetColor(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnDrawItem(int id, const DRAWITEMSTRUCT& item) override;

private:
    void ShowSwatch() const;
    void ChooseSwatchColor();
    // Holds the chosen colour until StoreControls; attached to its control in OnInitDialog.
    CColorButton m_swatch;
};

// Directory and file names, with a disk file name that can be edited only while its check box is
// set.
class ResourcesOptPage : public ImportOptPage {
public:
    explicit ResourcesOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Picture number, size options and clip adjustments; the numbers pass through edit boxes as text
// and are parsed when stored.
class PictureOptPage : public ImportOptPage {
public:
    explicit PictureOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;
};

// Text simulation and character sets. The simulation box can show a third state, which is stored
// as set.
class TextOptPage : public ImportOptPage {
public:
    explicit TextOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;
};

// Drawing options kept as flags, plus pattern, line and edge modes kept as list positions.
class PrimitivesOptPage : public ImportOptPage {
public:
    explicit PrimitivesOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// A single combo box for the metafile source; this page has no help topic.
class CGMOptPage : public ImportOptPage {
public:
    explicit CGMOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;
};

// When the options dialog appears, what is displayed and whether errors are shown; no help topic
// here either.
class DialogsOptPage : public ImportOptPage {
public:
    explicit DialogsOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;
};

// Hotspot activation and listing. The listing boxes depend on each other, so filling and clicks
// both end in ApplyListingRules.
class HotspotsOptPage : public ImportOptPage {
public:
    explicit HotspotsOptPage(ImportOptions* current);
    void FillControls(const ImportOptions& options) override;
    void StoreControls(ImportOptions& options) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The listing rules between the display boxes and the sort buttons.
    void ApplyListingRules() const;
};
