// The import options sheet under the X server, driven by messages from a
// timer inside its modal loop: page changes, combo selections, clicks, OK
// and Cancel, with the registry read back afterwards.
#include "document/lm_doc_cgm.h"
#include "import_opt_dlg.h"
#include "install_path_scope.h"
#include "modal_driver.h"
#include "options_registry.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace import_opt_ids;

// The expected font map, log file and help file paths below start with this folder, and
// kBuiltInValues spells it out again in two literals, so a change here needs the same change
// there.
constexpr char kInstall[] = "C:\\lumeno-opt";
constexpr int kIdHelp = 9;
constexpr int kIdApply = 0x3021;

using Script = ModalScript;

// Runs `open` (which opens the sheet modally) while the script drives it;
// false when no sheet opened for the script.
bool DriveAny(const std::function<void()>& open, Script script)
{
    return DriveModal("Import Options", open, std::move(script));
}

// Wraps DriveAny for a dialog that returns a result. The result starts at -1, which is neither
// IDOK nor IDCANCEL, so a sheet that never opened can't pass for one that was closed. The
// expectation isn't fatal: the caller goes on and makes its own checks.
INT_PTR Drive(const std::function<INT_PTR()>& run, Script script)
{
    INT_PTR result = -1;
    EXPECT_TRUE(DriveAny([&] { result = run(); }, std::move(script))) << "the sheet did not open";
    return result;
}

// For tests that need nothing but the result and the registry. A test that reads the dialog's
// members makes its own ImportOptDlg and calls Drive.
INT_PTR DriveDialog(Script script)
{
    return Drive([] { return RunImportOptionsDialog(); }, std::move(script));
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Switches the page first and then asks the sheet which page is current, so the handle belongs to
// the page now showing. A property sheet creates a page's window when the page is first shown, so
// go through here before reaching for a page's controls.
HWND ShowPage(HWND sheet, int index)
{
    SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return CurrentPage(sheet);
}

// BM_CLICK is sent, not posted, so the click handler has finished when this returns, including any
// modal dialog it opens. An id that isn't in the window gives a null handle and no click, which
// shows up only in a later expectation.
void Click(HWND window, int id)
{
    SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

// CB_SETCURSEL changes the selection without telling the parent. The CBN_SELCHANGE a user's choice
// would cause is therefore sent by hand; without it the page's handler for the change would not
// run.
void Select(HWND page, int id, int index)
{
    HWND combo = GetDlgItem(page, id);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Gives the zero-based index, or CB_ERR (-1) when nothing is selected.
int Selection(HWND page, int id)
{
    return static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0));
}

// Gives BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE, for check boxes and radio buttons alike.
int Check(HWND page, int id)
{
    return static_cast<int>(SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0));
}

// The buffer starts zeroed, so a window without text gives an empty string. Text beyond 511
// characters is cut off.
std::string Text(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A single-line edit control sends its parent EN_CHANGE itself when its text is set, so no
// notification has to be added as in Select.
void SetText(HWND page, int id, const char* text)
{
    SetDlgItemTextA(page, id, text);
}

class ImportOptDlgTest : public testing::Test {
protected:
    // Cleared before the test as well as after it, so values left by a run that was broken off
    // can't reach this one.
    void SetUp() override { ClearImportOptionsKey(); }
    void TearDown() override { ClearImportOptionsKey(); }
    // Built with the fixture, so it is in place before SetUp and stays until after TearDown. Paths
    // that default to the install folder then come out under kInstall.
    InstallPathScope m_install{kInstall};
};

// The full set of names and exact texts that OK writes when nothing was stored. The comparison is
// by text, so the spelling counts: some switches are Yes/No, some On/Off, some True/False, and
// fractions carry six decimals. A new option needs a row here and a matching kWrittenOptionCount.
const RegistryValues kBuiltInValues = {
    {"PatternMode", "Normal"}, {"SimulateText", "False"}, {"LineMode", "Conditional"},
    {"EdgeMode", "Conditional"}, {"OverrideCGMCharSet", "No"}, {"DefaultCharSet", "ISOLatin1"},
    {"MapCharSet", "ANSI"}, {"RestrictedTextFit", "BoxCap"}, {"Picture", "1"},
    {"HorizontalClipAdjust", "0.000000"}, {"VerticalClipAdjust", "0.000000"}, {"ResourceDirectory", kInstall},
    {"FontMap", "C:\\lumeno-opt\\lm_font.cfg"}, {"WMFFileName", "*.wmf"}, {"WMFToDisk", "False"},
    {"LogFile", "C:\\lumeno-opt\\lm_errs.log"}, {"Display", "All"}, {"BackgroundMode", "Insert"},
    {"BackGroundRed", "255"}, {"BackGroundGreen", "255"}, {"BackGroundBlue", "255"}, {"InsertWindow", "True"},
    {"Rectangles", "Off"}, {"UsePaletteColors", "False"}, {"MapColors", "True"}, {"UseCGMColors", "False"},
    {"Printable", "False"}, {"ShowResources", "False"}, {"ShowErrors", "False"}, {"ShowOptionsDialog", "Yes"},
    {"SaveOptions", "On"}, {"ShowDirectory", "False"}, {"FitToPage", "False"}, {"PreserveVDC", "False"},
    {"ActivateAllHotspots", "True"}, {"HighlightViewcontext", "True"}, {"HotspotSortByNumber", "False"},
    {"HotspotDisplayID", "True"}, {"HotspotDisplayName", "False"}, {"HotspotDisplayNumbers", "False"},
    {"FastCellArray", "True"}, {"MetafileSource", "Default"},
};

TEST_F(ImportOptDlgTest, OkOnAnEmptyRegistryWritesTheFortyTwoDefaults)
{
    // Checked first, so that a name left out or entered twice in the table is reported as a wrong
    // count rather than as a long map difference.
    ASSERT_EQ(kBuiltInValues.size(), static_cast<size_t>(kWrittenOptionCount));
    INT_PTR result = DriveDialog([](HWND sheet) { Click(sheet, IDOK); });
    EXPECT_EQ(result, IDOK);
    // Whole maps are compared, so an extra value fails as surely as a missing or wrong one.
    EXPECT_EQ(ReadImportOptionValues(kCurrentOptionsSubkey), kBuiltInValues);
}

// Visits all eight pages in one run and changes something on each, so it also shows that edits on
// a page survive leaving it. The clicks toggle, so their outcome rests on the defaults an empty
// registry gives: InsertWindow starts True and one click makes it False.
TEST_F(ImportOptDlgTest, OkWritesWhatEveryPageWasSetTo)
{
    INT_PTR result = DriveDialog([](HWND sheet) {
        HWND page = ShowPage(sheet, 0);
        Select(page, kBackgroundMode, 2);
        page = ShowPage(sheet, 1);
        SetText(page, kResourceDirectory, "D:\\fonts");
        SetText(page, kFontMap, "D:\\fonts\\map.cfg");
        SetText(page, kLogFile, "D:\\log.txt");
        // The file name box is disabled until this box is checked, so the script keeps the order a
        // user would have to follow.
        Click(page, kDiskFile);
        SetText(page, kDiskFileName, "D:\\out\\*.wmf");
        page = ShowPage(sheet, 2);
        SetText(page, kPicture, "3");
        Click(page, kRestrictSize);
        Click(page, kPreserveRange);
        // Both numbers are exact in binary, so writing them with six decimals gives 0.500000 and
        // 2.250000 with no rounding to allow for.
        SetText(page, kClipHorizontal, "0.5");
        SetText(page, kClipVertical, "2.25");
        page = ShowPage(sheet, 3);
        Click(page, kSimulateText);
        Click(page, kOverrideCharSet);
        Select(page, kRestrictedText, 3);
        Select(page, kCgmCharSet, 1);
        Select(page, kWmfCharSet, 1);
        page = ShowPage(sheet, 4);
        Click(page, kInsertWindow);
        Click(page, kRectangles);
        Click(page, kPaletteColors);
        Click(page, kMapColors);
        Click(page, kPrintable);
        Select(page, kPatternMode, 3);
        Select(page, kLineMode, 0);
        Select(page, kEdgeMode, 1);
        page = ShowPage(sheet, 5);
        Select(page, kMetafileSource, 8);
        page = ShowPage(sheet, 6);
        Select(page, kOptionDialog, 1);
        Select(page, kDisplay, 3);
        Click(page, kShowErrors);
        page = ShowPage(sheet, 7);
        Click(page, kActivateAll);
        Click(page, kHighlightViewcontext);
        Click(page, kDisplayName);
        // With the defaults the list is already sorted by ID, so HotspotSortByNumber is expected
        // to stay False. The order matters for the next click: the numbers box can be changed only
        // while sorting by ID, as HotspotListingRules shows.
        Click(page, kSortById);
        Click(page, kDisplayNumbers);
        Click(sheet, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Starts from the defaults and lays the changes over them, so options the script didn't touch,
    // such as UseCGMColors, must still be written with their default.
    RegistryValues expected = kBuiltInValues;
    const RegistryValues changed = {
        {"BackgroundMode", "Substitute"}, {"ResourceDirectory", "D:\\fonts"}, {"FontMap", "D:\\fonts\\map.cfg"},
        {"LogFile", "D:\\log.txt"}, {"WMFToDisk", "True"}, {"WMFFileName", "D:\\out\\*.wmf"}, {"Picture", "3"},
        {"FitToPage", "True"}, {"PreserveVDC", "True"}, {"HorizontalClipAdjust", "0.500000"},
        {"VerticalClipAdjust", "2.250000"}, {"SimulateText", "True"}, {"OverrideCGMCharSet", "Yes"},
        {"RestrictedTextFit", "Justified"}, {"DefaultCharSet", "OEM"}, {"MapCharSet", "OEM"},
        {"InsertWindow", "False"}, {"Rectangles", "On"}, {"UsePaletteColors", "True"}, {"MapColors", "False"},
        {"Printable", "True"}, {"PatternMode", "Exact"}, {"LineMode", "NeverSimulate"},
        {"EdgeMode", "AlwaysSimulate"}, {"MetafileSource", "Micrografx"}, {"ShowOptionsDialog", "No"},
        {"Display", "None"}, {"ShowErrors", "True"}, {"ActivateAllHotspots", "False"},
        {"HighlightViewcontext", "False"}, {"HotspotDisplayName", "True"}, {"HotspotSortByNumber", "False"},
        {"HotspotDisplayNumbers", "True"},
    };
    // A misspelt name would add an entry instead of replacing one, and the comparison below would
    // then fail.
    for (const auto& [name, text] : changed)
        expected[name] = text;
    EXPECT_EQ(ReadImportOptionValues(kCurrentOptionsSubkey), expected);
}

TEST_F(ImportOptDlgTest, CancelWritesNothing)
{
    // Just three values are stored, so Cancel must neither fill in the rest nor tidy these.
    // ResourceDirectory "c:" is a sharp case: the page shows the install folder for it, yet the
    // stored text has to stay "c:".
    const RegistryValues before = {{"Display", "Log"}, {"ResourceDirectory", "c:"}, {"PatternMode", "Fast"}};
    WriteImportOptionValues(kCurrentOptionsSubkey, before);
    INT_PTR result = DriveDialog([](HWND sheet) {
        HWND page = ShowPage(sheet, 6);
        Select(page, kDisplay, 0);
        page = ShowPage(sheet, 4);
        Click(page, kRectangles);
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(ReadImportOptionValues(kCurrentOptionsSubkey), before);
    // The user default key was never filled, so it has to be still empty.
    EXPECT_TRUE(ReadImportOptionValues(kUserDefaultSubkey).empty());
}

struct ShownRow {
    const char* name;
    const char* text;
    int page;
    int control;
    bool combo;  // else a check box or radio button
    // An index for a combo box, a BST_ state for a check box or radio button.
    int expected;
};

TEST_F(ImportOptDlgTest, PagesShowTheRegistryValues)
{
    // The rows mix spellings on purpose: Yes, On and True are all expected to show as checked, and
    // No, Off and False as clear, whichever pair the option itself is written with. The unknown
    // text "x" for HighlightViewcontext is expected to show as checked, the same as its built-in
    // True.
    const ShownRow rows[] = {
        {"BackgroundMode", "Suppress", 0, kBackgroundMode, true, 0},
        {"WMFToDisk", "Yes", 1, kDiskFile, false, BST_CHECKED},
        {"FitToPage", "On", 2, kRestrictSize, false, BST_CHECKED},
        {"PreserveVDC", "Off", 2, kPreserveRange, false, BST_UNCHECKED},
        {"OverrideCGMCharSet", "Yes", 3, kOverrideCharSet, false, BST_CHECKED},
        {"RestrictedTextFit", "Suppress", 3, kRestrictedText, true, 4},
        {"DefaultCharSet", "ANSI", 3, kCgmCharSet, true, 0},
        {"MapCharSet", "OEM", 3, kWmfCharSet, true, 1},
        {"Rectangles", "True", 4, kRectangles, false, BST_CHECKED},
        {"MapColors", "Off", 4, kMapColors, false, BST_UNCHECKED},
        {"PatternMode", "Correct", 4, kPatternMode, true, 2},
        {"LineMode", "AlwaysSimulate", 4, kLineMode, true, 1},
        {"EdgeMode", "NeverSimulate", 4, kEdgeMode, true, 0},
        {"MetafileSource", "Corel", 5, kMetafileSource, true, 6},
        {"ShowOptionsDialog", "No", 6, kOptionDialog, true, 1},
        {"ShowOptionsDialog", "Requested", 6, kOptionDialog, true, 2},
        {"Display", "Log", 6, kDisplay, true, 2},
        {"ShowErrors", "True", 6, kShowErrors, false, BST_CHECKED},
        {"ActivateAllHotspots", "No", 7, kActivateAll, false, BST_UNCHECKED},
        {"HighlightViewcontext", "x", 7, kHighlightViewcontext, false, BST_CHECKED},
        {"HighlightViewcontext", "False", 7, kHighlightViewcontext, false, BST_UNCHECKED},
        {"HotspotDisplayName", "On", 7, kDisplayName, false, BST_CHECKED},
    };
    // Rounds of rows with distinct names, one sheet run each.
    std::vector<bool> done(std::size(rows), false);
    // A registry value can hold one text at a time, so rows that share a name need separate runs.
    // ShowOptionsDialog and HighlightViewcontext each appear twice, so the first round takes 20 of
    // the 22 rows and the second the remaining two. Each round takes at least one pending row, so
    // the loop ends.
    for (size_t left = std::size(rows); left > 0;) {
        ClearImportOptionsKey();
        std::vector<size_t> round;
        RegistryValues values;
        // The done test has to come before emplace: a finished row would otherwise claim its name
        // again and keep the pending row with that name out. When emplace finds the name already
        // taken it returns false, and the row waits for a later round.
        for (size_t i = 0; i < std::size(rows); ++i)
            if (!done[i] && values.emplace(rows[i].name, rows[i].text).second)
                round.push_back(i);
        WriteImportOptionValues(kCurrentOptionsSubkey, values);
        std::vector<int> shown;
        DriveDialog([&](HWND sheet) {
            for (size_t i : round) {
                HWND page = ShowPage(sheet, rows[i].page);
                shown.push_back(rows[i].combo ? Selection(page, rows[i].control) : Check(page, rows[i].control));
            }
            Click(sheet, IDCANCEL);
        });
        // Fatal, because the loop below indexes shown by position in round and would read past its
        // end if the script had not run.
        ASSERT_EQ(shown.size(), round.size());
        for (size_t k = 0; k < round.size(); ++k) {
            const ShownRow& row = rows[round[k]];
            EXPECT_EQ(shown[k], row.expected) << row.name << " = '" << row.text << "'";
            done[round[k]] = true;
        }
        left -= round.size();
    }
}

TEST_F(ImportOptDlgTest, TextsAndNumbersShowAsStored)
{
    // FontMap and WMFToDisk are left out, so the page has to supply their defaults. The stored
    // "1.5" is expected as "1.500000", while "c:" gives way to the install folder.
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"Picture", "7"}, {"HorizontalClipAdjust", "1.5"},
                                                     {"ResourceDirectory", "c:"}, {"LogFile", "D:\\x.log"}});
    std::vector<std::string> shown;
    DriveDialog([&](HWND sheet) {
        HWND page = ShowPage(sheet, 2);
        shown.push_back(Text(GetDlgItem(page, kPicture)));
        shown.push_back(Text(GetDlgItem(page, kClipHorizontal)));
        page = ShowPage(sheet, 1);
        shown.push_back(Text(GetDlgItem(page, kResourceDirectory)));
        shown.push_back(Text(GetDlgItem(page, kFontMap)));
        shown.push_back(Text(GetDlgItem(page, kLogFile)));
        shown.push_back(IsWindowEnabled(GetDlgItem(page, kDiskFileName)) ? "enabled" : "disabled");
        // WMFToDisk isn't stored and defaults to False, so this click turns it on, and the second
        // reading must find the name box enabled.
        Click(page, kDiskFile);
        shown.push_back(IsWindowEnabled(GetDlgItem(page, kDiskFileName)) ? "enabled" : "disabled");
        Click(sheet, IDCANCEL);
    });
    const std::vector<std::string> expected = {"7", "1.500000", kInstall, "C:\\lumeno-opt\\lm_font.cfg",
                                               "D:\\x.log", "disabled", "enabled"};
    EXPECT_EQ(shown, expected);
}

// Needs two sheet runs, because the choice has to travel through the registry: the first run
// writes it with OK and the second fills its page from what was written.
TEST_F(ImportOptDlgTest, RequestedReadsBackAsRequested)
{
    DriveDialog([](HWND sheet) {
        Select(ShowPage(sheet, 6), kOptionDialog, kOptionsDialogRequested);
        Click(sheet, IDOK);
    });
    int shown = -1;
    DriveDialog([&](HWND sheet) {
        shown = Selection(ShowPage(sheet, 6), kOptionDialog);
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(shown, kOptionsDialogRequested);
}

TEST_F(ImportOptDlgTest, OpensOnHotspotsWithTheExtraButtonsAndNoApply)
{
    // Made here rather than through DriveDialog, since the script asks the object for its active
    // page and the page count is read after the sheet has closed.
    ImportOptDlg dialog(nullptr);
    // The starting values of active, apply and help are the opposite of what is expected, so a
    // script that never ran can't satisfy the checks.
    struct Seen {
        int active = -1;
        bool apply = true;
        bool help = false;
        std::vector<RECT> buttons;
        std::vector<std::string> texts;
        std::string face;
        RECT client = {};
        RECT tabs = {};
    } seen;
    INT_PTR result = Drive([&] { return dialog.DoModal(); },
                           [&](HWND sheet) {
                               // Read before any page change, which would hide the page the sheet
                               // opened on.
                               seen.active = dialog.GetActiveIndex();
                               HWND apply = GetDlgItem(sheet, kIdApply);
                               // Passes as "no Apply" both when the button doesn't exist and when
                               // it exists but is hidden.
                               seen.apply = apply && IsWindowVisible(apply);
                               seen.help = IsWindowVisible(GetDlgItem(sheet, kIdHelp));
                               GetClientRect(sheet, &seen.client);
                               HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
                               GetWindowRect(tabs, &seen.tabs);
                               // GetWindowRect gives screen coordinates. A null source window
                               // means the screen, and the count of 2 converts both corners of the
                               // rectangle to the sheet's client area, in which the expected
                               // positions are given.
                               MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&seen.tabs), 2);
                               for (int id : {kResetToDefault, kSaveAsDefault, kOriginalDefaults}) {
                                   HWND button = GetDlgItem(sheet, id);
                                   RECT r = {};
                                   GetWindowRect(button, &r);
                                   MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
                                   seen.buttons.push_back(r);
                                   seen.texts.push_back(Text(button));
                                   // Zeroed because WM_GETFONT returns null for a control that
                                   // uses the system font. GetObjectA then fills in nothing and
                                   // the face name stays empty.
                                   LOGFONTA font = {};
                                   GetObjectA(reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)),
                                              sizeof font, &font);
                                   seen.face = font.lfFaceName;
                               }
                               Click(sheet, IDCANCEL);
                           });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(seen.active, kHotspotsPageIndex);
    EXPECT_EQ(dialog.GetPageCount(), kImportOptPageCount);
    EXPECT_FALSE(seen.apply);
    EXPECT_TRUE(seen.help);
    ASSERT_EQ(seen.buttons.size(), 3u);
    // The buttons are 20 high and start 30 apart, which leaves gaps of 10: they cover 40 to 60, 70
    // to 90 and 100 to 120.
    const int tops[] = {40, 70, 100};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen.buttons[i].left, 370) << i;
        EXPECT_EQ(seen.buttons[i].top, tops[i]) << i;
        EXPECT_EQ(seen.buttons[i].right - seen.buttons[i].left, 90) << i;
        EXPECT_EQ(seen.buttons[i].bottom - seen.buttons[i].top, 20) << i;
    }
    // The buttons stand in the strip the widening added, beside the pages.
    EXPECT_LE(seen.tabs.right, 370);
    // 460 is the buttons' right edge, 370 + 90, so they must fit within the client area.
    EXPECT_GE(seen.client.right, 460);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"Reset to Default", "Save As Default", "Original Defaults"}));
    EXPECT_EQ(seen.face, "MS Sans Serif");
}

// The two keys hold different values for both options, so each reading tells which key it came
// from. The expected 3, 0, 1 are: Display "None" from the user default, Display "All" from the
// built-in values, then PatternMode "Fast" from the current options. That last one would be 3,
// "Exact", if the reset had reached another page.
TEST_F(ImportOptDlgTest, ButtonsActOnTheActivePageOnly)
{
    WriteImportOptionValues(kUserDefaultSubkey, {{"Display", "None"}, {"PatternMode", "Exact"}});
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"Display", "Progress"}, {"PatternMode", "Fast"}});
    std::vector<int> shown;
    INT_PTR result = DriveDialog([&](HWND sheet) {
        HWND page = ShowPage(sheet, 6);
        Click(sheet, kResetToDefault);
        shown.push_back(Selection(page, kDisplay));
        Click(sheet, kOriginalDefaults);
        shown.push_back(Selection(page, kDisplay));
        Select(page, kDisplay, 2);
        // Saves to the user default key at once, so the Cancel further down doesn't undo it.
        // Display is at 2, "Log", at this point.
        Click(sheet, kSaveAsDefault);
        page = ShowPage(sheet, 4);
        shown.push_back(Selection(page, kPatternMode));
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown, (std::vector<int>{3, 0, 1}));
    RegistryValues defaults = ReadImportOptionValues(kUserDefaultSubkey);
    // The key was seeded with two values, yet saving writes the full set. The size is checked
    // before the lookups below because operator[] would add an entry for a missing name.
    EXPECT_EQ(defaults.size(), static_cast<size_t>(kWrittenOptionCount));
    EXPECT_EQ(defaults["Display"], "Log");
    EXPECT_EQ(defaults["PatternMode"], "Exact") << "another page's value as the user default held it";
    // The reset, the original defaults and the saving all leave the current options alone. With
    // Cancel, Display is still what was stored at the start.
    EXPECT_EQ(ReadImportOptionValues(kCurrentOptionsSubkey)["Display"], "Progress");
}

TEST_F(ImportOptDlgTest, HotspotListingRules)
{
    // Both are off, the one combination in which the list can't be sorted by ID; the script
    // switches the ID on and off again from there.
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"HotspotDisplayID", "False"}, {"HotspotDisplayName", "False"}});
    struct State {
        int byNumber, byId, numbers;
        bool byIdEnabled, numbersEnabled;
    };
    std::vector<State> states;
    // Records the controls after a step. The checks are made once the sheet has closed, with
    // states[0] the page as opened and states[1] to states[4] following the four clicks.
    auto take = [&](HWND page) {
        // The comparison with 0 is needed: IsWindowEnabled returns an int, and a braced
        // initialiser doesn't allow narrowing it to bool.
        states.push_back({Check(page, kSortByNumber), Check(page, kSortById), Check(page, kDisplayNumbers),
                          IsWindowEnabled(GetDlgItem(page, kSortById)) != 0,
                          IsWindowEnabled(GetDlgItem(page, kDisplayNumbers)) != 0});
    };
    DriveDialog([&](HWND sheet) {
        // No ShowPage is needed, because the sheet opens on the hotspots page.
        HWND page = CurrentPage(sheet);
        take(page);
        Click(page, kDisplayId);
        take(page);
        Click(page, kSortById);
        take(page);
        Click(page, kDisplayNumbers);
        take(page);
        Click(page, kDisplayId);
        take(page);
        Click(sheet, IDCANCEL);
    });
    // Fatal, since the checks below index states directly.
    ASSERT_EQ(states.size(), 5u);
    // Neither ID nor name: by number, and numbers shown.
    EXPECT_EQ(states[0].byNumber, BST_CHECKED);
    EXPECT_EQ(states[0].byId, BST_UNCHECKED);
    EXPECT_FALSE(states[0].byIdEnabled);
    EXPECT_EQ(states[0].numbers, BST_CHECKED);
    EXPECT_FALSE(states[0].numbersEnabled);
    // ID on: sorting by ID may be chosen.
    EXPECT_TRUE(states[1].byIdEnabled);
    EXPECT_FALSE(states[1].numbersEnabled);
    // By ID: the numbers box is free.
    EXPECT_EQ(states[2].byId, BST_CHECKED);
    EXPECT_EQ(states[2].byNumber, BST_UNCHECKED);
    EXPECT_TRUE(states[2].numbersEnabled);
    // One click cleared the box, so it was still checked when it became free: leaving the forced
    // state doesn't reset it.
    EXPECT_EQ(states[3].numbers, BST_UNCHECKED);
    // ID off again: back to by number with numbers forced on.
    EXPECT_EQ(states[4].byNumber, BST_CHECKED);
    EXPECT_EQ(states[4].numbers, BST_CHECKED);
    EXPECT_FALSE(states[4].byIdEnabled);
}

// Ints changes how a stored SimulateText of "False" is shown: the box stands in its third state.
// OK without touching the box then writes "True", so anything but a clear box counts as on.
TEST_F(ImportOptDlgTest, SimulatedTextShowsTheThirdStateWithInts)
{
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"SimulateText", "False"}, {"Ints", "True"}});
    int state = -1;
    DriveDialog([&](HWND sheet) {
        state = Check(ShowPage(sheet, 3), kSimulateText);
        Click(sheet, IDOK);
    });
    EXPECT_EQ(state, BST_INDETERMINATE);
    EXPECT_EQ(ReadImportOptionValues(kCurrentOptionsSubkey)["SimulateText"], "True");
}

// Reads the colour actually painted in the middle of a window, so the window has to be visible.
COLORREF CentrePixel(HWND window)
{
    // Carries out a pending paint now. Without it GetPixel could read what was on the screen
    // before the control was drawn.
    UpdateWindow(window);
    RECT r;
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    COLORREF pixel = GetPixel(dc, (r.right) / 2, (r.bottom) / 2);
    ReleaseDC(window, dc);
    return pixel;
}

TEST_F(ImportOptDlgTest, BackgroundSwatchShowsOnlyForSubstitute)
{
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"BackgroundMode", "Substitute"}, {"BackGroundRed", "200"},
                                                     {"BackGroundGreen", "100"}, {"BackGroundBlue", "0"}});
    std::vector<bool> visible;
    COLORREF swatch = CLR_INVALID;
    DriveDialog([&](HWND sheet) {
        HWND page = ShowPage(sheet, 0);
        visible.push_back(IsWindowVisible(GetDlgItem(page, kBackgroundSwatch)) != 0);
        visible.push_back(IsWindowVisible(GetDlgItem(page, kSetColor)) != 0);
        swatch = CentrePixel(GetDlgItem(page, kBackgroundSwatch));
        // Index 1 is "Insert", which has no use for a colour, so the swatch and the button beside
        // it must both disappear.
        Select(page, kBackgroundMode, 1);
        visible.push_back(IsWindowVisible(GetDlgItem(page, kBackgroundSwatch)) != 0);
        visible.push_back(IsWindowVisible(GetDlgItem(page, kSetColor)) != 0);
        Click(sheet, IDOK);
    });
    EXPECT_EQ(visible, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(swatch, RGB(200, 100, 0));
    RegistryValues values = ReadImportOptionValues(kCurrentOptionsSubkey);
    EXPECT_EQ(values["BackgroundMode"], "Insert");
    // The colour is still written while the swatch is hidden, so going back to Substitute later
    // finds it again.
    EXPECT_EQ(values["BackGroundRed"], "200");
    EXPECT_EQ(values["BackGroundGreen"], "100");
    EXPECT_EQ(values["BackGroundBlue"], "0");
}

TEST_F(ImportOptDlgTest, SwatchHoldsColoursBeyondTheRangeAtItsEnds)
{
    // One component too high, one too low and one in range: 300 is held at 255, -5 at 0, and 128
    // stays as it is.
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"BackgroundMode", "Substitute"}, {"BackGroundRed", "300"},
                                                     {"BackGroundGreen", "-5"}, {"BackGroundBlue", "128"}});
    COLORREF swatch = CLR_INVALID;
    ImportOptDlg dialog(nullptr);
    Drive([&] { return dialog.DoModal(); },
          [&](HWND sheet) {
              swatch = CentrePixel(GetDlgItem(ShowPage(sheet, 0), kBackgroundSwatch));
              Click(sheet, IDCANCEL);
          });
    EXPECT_EQ(swatch, RGB(255, 0, 128));
    // Asks the page object after the sheet has closed. The mask keeps the red, green and blue
    // bytes and drops the top byte, which is no part of the colour compared.
    EXPECT_EQ(dialog.m_basic.GetSwatchColor() & 0xFFFFFF, RGB(255, 0, 128));
}

// Holds copies of the strings, so a record stays valid after the help call has returned.
struct HelpCall {
    std::string file;
    UINT command;
    std::string keyword;
};
// Global because RecordHelp is handed over as a plain function pointer and has no object to write
// to. It outlives a test, so clear it before use.
std::vector<HelpCall> g_helpCalls;

// Stands in for the Windows help call and opens nothing. The data argument is taken as a pointer
// to the keyword and copied into a string, so it must not be null.
BOOL WINAPI RecordHelp(HWND, LPCSTR file, UINT command, ULONG_PTR data)
{
    g_helpCalls.push_back({file, command, reinterpret_cast<const char*>(data)});
    return TRUE;
}

TEST_F(ImportOptDlgTest, EachPageWithHelpOpensItsOwnTopic)
{
    // In page order. A null entry marks a page without help, for which the Help button must be
    // disabled and a click on it must record nothing.
    const char* const keywords[kImportOptPageCount] = {"Background_Folder_Tab", "Resources_Folder_Tab",
                                                       "Picture_Folder_Tab",    "Text_Folder_Tab",
                                                       "Primitives_Folder_Tab", nullptr,
                                                       nullptr,                 nullptr};
    SetImportHelpFunction(RecordHelp);
    g_helpCalls.clear();
    std::vector<bool> enabled;
    DriveDialog([&](HWND sheet) {
        for (int i = 0; i < kImportOptPageCount; ++i) {
            ShowPage(sheet, i);
            // Read after the page change, because the button's state follows the page that is
            // showing.
            enabled.push_back(IsWindowEnabled(GetDlgItem(sheet, kIdHelp)) != 0);
            Click(sheet, kIdHelp);
        }
        Click(sheet, IDCANCEL);
    });
    // Takes the recorder out again before the checks, so later tests don't call it.
    SetImportHelpFunction(nullptr);
    std::vector<std::string> opened;
    for (const HelpCall& call : g_helpCalls) {
        opened.push_back(call.keyword);
        EXPECT_EQ(call.file, std::string(kInstall) + "\\IMPORT_HELP.HLP");
        EXPECT_EQ(call.command, 260u);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kImportOptPageCount; ++i) {
        EXPECT_EQ(enabled[static_cast<size_t>(i)], keywords[i] != nullptr) << "page " << i;
        if (keywords[i])
            expected.push_back(keywords[i]);
    }
    // Five topics from eight clicks, in page order: the clicks on the last three pages must leave
    // no trace.
    EXPECT_EQ(opened, expected);
}

// A document whose filter entry points are the test's own.
class OptionsDocument : public CLmDocCgm {
public:
    // Until this is called the document keeps whatever entry points its constructor set; the test
    // relies on that state for the run without a filter.
    void BindFilter()
    {
        m_setICGMReg = RecordKey;
        m_getFilterInfo = RecordInfo;
    }
    // Static, because the members it is assigned to are plain function pointers. The call is
    // therefore logged in a static list, not in the document.
    static int32_t WINAPI RecordKey(const char* keyPath)
    {
        s_calls.push_back(std::string("SetICGMReg ") + keyPath);
        return 0;
    }
    // Logs the version and the name and leaves the handle argument unfilled, which is enough for a
    // caller that just needs the call to return.
    static int32_t WINAPI RecordInfo(int16_t version, const char* iniName, HGLOBAL*, uint32_t)
    {
        s_calls.push_back("GetFilterInfo " + std::to_string(version) + " " + iniName);
        return 0;
    }
    static std::vector<std::string> s_calls;
};
std::vector<std::string> OptionsDocument::s_calls;

TEST_F(ImportOptDlgTest, TheDocumentOpensTheSheetOnlyWithTheFilter)
{
    OptionsDocument document;
    // The list is shared by all documents of this class, so it is emptied before use.
    OptionsDocument::s_calls.clear();
    // DriveAny rather than Drive: here no sheet is the right outcome, and Drive would report it as
    // a failure.
    EXPECT_FALSE(DriveAny([&] { document.ShowImportOptions(); }, [](HWND sheet) { Click(sheet, IDCANCEL); }))
        << "no sheet without the filter";
    EXPECT_TRUE(OptionsDocument::s_calls.empty());

    document.BindFilter();
    EXPECT_TRUE(DriveAny([&] { document.ShowImportOptions(); }, [](HWND sheet) {
        Select(ShowPage(sheet, 6), kDisplay, 2);
        Click(sheet, IDOK);
    }));
    // Exactly one call to each entry point, the registry key first and the filter information
    // after it.
    EXPECT_EQ(OptionsDocument::s_calls,
              (std::vector<std::string>{"SetICGMReg SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM",
                                        "GetFilterInfo 1 VUROZEV"}));
    EXPECT_EQ(ReadImportOptionValues(kCurrentOptionsSubkey)["Display"], "Log");
}

struct ModifiedRow {
    int page;
    // Run with the page already showing; makes a single change as a user would.
    std::function<void(HWND page)> change;
};

TEST_F(ImportOptDlgTest, ChangesMarkTheirPageModified)
{
    const ModifiedRow rows[] = {
        {0, [](HWND page) { Select(page, kBackgroundMode, 0); }},
        {1, [](HWND page) { Click(page, kDiskFile); }},
        {4, [](HWND page) { Click(page, kPrintable); }},
        {4, [](HWND page) { Select(page, kLineMode, 1); }},
        {7, [](HWND page) { Click(page, kDisplayName); }},
    };
    // A fresh dialog for each row, so a mark left by one change can't pass for the next. The two
    // flags start at the opposite of what is expected, so a script that didn't run fails both
    // checks.
    for (const ModifiedRow& row : rows) {
        ImportOptDlg dialog(nullptr);
        bool before = true;
        bool after = false;
        Drive([&] { return dialog.DoModal(); },
              [&](HWND sheet) {
                  HWND page = ShowPage(sheet, row.page);
                  // Read after the page is shown, so filling the controls from the registry must
                  // not itself count as a change.
                  before = dialog.GetPage(row.page)->IsModified();
                  row.change(page);
                  after = dialog.GetPage(row.page)->IsModified();
                  Click(sheet, IDCANCEL);
              });
        EXPECT_FALSE(before) << "page " << row.page;
        EXPECT_TRUE(after) << "page " << row.page;
    }
}

// The colour dialog's red edit.
constexpr int kRedEdit = 706;
// Tells that the hook met the colour dialog; set back to false before each use.
bool g_colourDialogSeen = false;

// Enters a red of 10 and presses OK: green and blue stay as the dialog opened.
LRESULT CALLBACK AnswerColourDialog(int code, WPARAM wParam, LPARAM lParam)
{
    // For this code wParam is the window about to be activated. Other windows can be activated
    // while the hook is in place, so the title decides whether to answer.
    if (code == HCBT_ACTIVATE) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        if (Text(dialog) == "Color") {
            g_colourDialogSeen = true;
            SetDlgItemTextA(dialog, kRedEdit, "10");
            // Posted, not sent: the dialog is still in the middle of being activated here, so OK
            // waits until its own message loop runs.
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
    }
    // Passes the call on and returns its result. A nonzero value of its own would stop the window
    // from being activated.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ImportOptDlgTest, SetColorTakesTheChosenColour)
{
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"BackgroundMode", "Substitute"}, {"BackGroundRed", "200"},
                                                     {"BackGroundGreen", "100"}, {"BackGroundBlue", "0"}});
    g_colourDialogSeen = false;
    COLORREF swatch = CLR_INVALID;
    bool modified = false;
    ImportOptDlg dialog(nullptr);
    Drive([&] { return dialog.DoModal(); },
          [&](HWND sheet) {
              HWND page = ShowPage(sheet, 0);
              // Set before the click, because the click doesn't return until the colour dialog has
              // closed. It covers this thread alone and is removed straight afterwards, so other
              // dialogs aren't answered.
              HHOOK hook = SetWindowsHookExA(WH_CBT, AnswerColourDialog, nullptr, GetCurrentThreadId());
              Click(page, kSetColor);
              UnhookWindowsHookEx(hook);
              modified = dialog.m_basic.IsModified();
              swatch = CentrePixel(GetDlgItem(page, kBackgroundSwatch));
              Click(sheet, IDOK);
          });
    EXPECT_TRUE(g_colourDialogSeen);
    EXPECT_TRUE(modified);
    // Just the red was typed in, so the 100 and 0 can come only from the colour the dialog was
    // opened with.
    EXPECT_EQ(swatch, RGB(10, 100, 0)) << "the dialog opened with the swatch's colour";
    EXPECT_EQ(dialog.m_current.BackgroundMode, 2);
    // The options hold each component as a fraction of 255, where the registry holds 0 to 255: a
    // red of 10 is about 0.0392 and a green of 100 about 0.392.
    EXPECT_FLOAT_EQ(dialog.m_current.BackGroundRed, 10 / 255.0f);
    EXPECT_FLOAT_EQ(dialog.m_current.BackGroundGreen, 100 / 255.0f);
    EXPECT_FLOAT_EQ(dialog.m_current.BackGroundBlue, 0.0f);
}

}  // namespace
