// The page-setup dialog on its template, driven by messages: the values it
// opens with, what OK stores and Cancel does not, the range checks, and the
// sample page's square.
#include "view/dlg_psd.h"
#include "view/dlg_psd_ids.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Opens the real page-setup dialog and plays the user from inside its modal loop. RunDriven
// installs a hook; when the dialog is activated the hook starts a timer, and each tick runs the
// next step of the Driver. Message boxes get a timer the same way, and their tick records the text
// and closes them. The callbacks reach the Driver through t_driver, which is set just for the run.
// A script has to end by clicking OK or Cancel, or RunPageSetup does not return. The sample-page
// tests at the end call the drawing code directly, with no dialog open.
std::string ItemText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Returns -1 (CB_ERR) when nothing is selected.
int Selection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

bool Checked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Setting the selection by message does not notify the parent, so the notification a user's choice
// would cause is sent by hand; without it the dialog would not learn of the change.
void Select(HWND dialog, int id, int index)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Returns after the dialog has handled the click. If the handler opens a message box, that box
// runs and closes inside this call.
void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Replaces the whole content of the field, so the old text needs no clearing.
void Type(HWND dialog, int id, const char* text)
{
    SetDlgItemTextA(dialog, id, text);
}

// Each step runs on a timer tick while the dialog is open.
using Step = std::function<void(HWND dialog)>;

// Holds the script and what came up while it ran. It must outlive the RunDriven call, since the
// callbacks use it through a pointer.
struct Driver {
    std::vector<Step> steps;
    size_t next = 0;
    std::vector<std::string> messages;  // message boxes seen, each closed with OK
    HHOOK hook = nullptr;
};
// The hook is set for the test's own thread, where the dialog runs too. While this is null the
// callbacks do nothing.
thread_local Driver* t_driver = nullptr;

void CALLBACK Tick(HWND window, UINT, UINT_PTR id, DWORD)
{
    if (!t_driver)
        return;
    // The alignment combo box tells the page-setup dialog from a message box, which has no such
    // control.
    if (!GetDlgItem(window, IDC_PSD_HALIGN)) {
        // A message box over the dialog.
        KillTimer(window, id);
        // Control 0xFFFF is the static text of a message box.
        t_driver->messages.push_back(ItemText(window, 0xFFFF));
        // Posted rather than sent, so the box closes after this tick has returned.
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return;
    }
    if (t_driver->next >= t_driver->steps.size()) {
        KillTimer(window, id);
        return;
    }
    // The index moves on before the step runs, because a step that clicks OK can open a message
    // box whose loop delivers further ticks while the step is still active.
    t_driver->steps[t_driver->next++](window);
}

LRESULT CALLBACK Activated(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_driver) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // Windows with neither control, such as helper windows of the controls, get no timer. When
        // the dialog is activated again after a message box, the same window and id restart the
        // existing timer instead of adding a second one.
        if (GetDlgItem(window, IDC_PSD_HALIGN) || GetDlgItem(window, 0xFFFF))
            SetTimer(window, 77, 30, Tick);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs the page setup on the values with the steps; the result of RunPageSetup.
bool RunDriven(PageSetupValues& values, Driver& driver)
{
    // Must be set before the hook, which ignores activations without a driver; a dialog that
    // missed its timer would wait for a user. The clean-up runs the other way round.
    t_driver = &driver;
    driver.hook = SetWindowsHookExA(WH_CBT, Activated, nullptr, GetCurrentThreadId());
    // The whole script runs inside this call, which returns once a step has closed the dialog.
    const bool ok = RunPageSetup(nullptr, values);
    UnhookWindowsHookEx(driver.hook);
    t_driver = nullptr;
    return ok;
}

PageSetupValues Start()
{
    PageSetupValues values;
    // Four different margins, so that two swapped ones would be noticed.
    values.margins = {500, 750, 1000, 1250};
    values.header = "Hdr &f";
    values.footer = "Ftr &p";
    values.fitPages = false;
    // The dialog shows the scale in percent, here "150".
    values.printScale = 1.5f;
    values.pagesAcross = 2;
    values.pagesDown = 3;
    values.hAlign = 1;
    values.vAlign = 3;
    return values;
}

TEST(PageSetup, OpensWithTheValuesAndOkStoresTheChanges)
{
    PageSetupValues values = Start();
    Driver driver;
    std::vector<std::string> seen;
    // Reads first, changes on the next tick and confirms on the third. The values seen are
    // gathered here and compared after the dialog has closed.
    driver.steps = {[&](HWND d) {
                        seen = {std::to_string(Selection(d, IDC_PSD_HALIGN)),
                                std::to_string(Selection(d, IDC_PSD_VALIGN)),
                                ItemText(d, IDC_PSD_HEADER),
                                ItemText(d, IDC_PSD_FOOTER),
                                Checked(d, IDC_PSD_FIT) ? "fit" : "",
                                Checked(d, IDC_PSD_ADJUST) ? "adjust" : "",
                                ItemText(d, IDC_PSD_SCALE),
                                ItemText(d, IDC_PSD_WIDE),
                                ItemText(d, IDC_PSD_TALL)};
                        // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest
                        // entry; "Justified" needs 10 bytes.
                        char item[32];
                        for (int i = 0; i < 4; ++i) {
                            SendDlgItemMessageA(d, IDC_PSD_HALIGN, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                            seen.push_back(item);
                        }
                        for (int i = 0; i < 4; ++i) {
                            SendDlgItemMessageA(d, IDC_PSD_VALIGN, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                            seen.push_back(item);
                        }
                        int low = 0, high = 0;
                        for (int spin : {IDC_PSD_WIDE_SPIN, IDC_PSD_TALL_SPIN, IDC_PSD_SCALE_SPIN}) {
                            // The message writes both limits through the two pointers.
                            SendDlgItemMessageA(d, spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                                                reinterpret_cast<LPARAM>(&high));
                            seen.push_back(std::to_string(low) + ".." + std::to_string(high));
                        }
                    },
                    [](HWND d) {
                        Select(d, IDC_PSD_HALIGN, 2);
                        Select(d, IDC_PSD_VALIGN, 0);
                        Type(d, IDC_PSD_HEADER, "&f&b&P");
                        Type(d, IDC_PSD_FOOTER, "page &p");
                        Type(d, IDC_PSD_SCALE, "250");
                        Type(d, IDC_PSD_WIDE, "3");
                        Type(d, IDC_PSD_TALL, "4");
                    },
                    [](HWND d) { Click(d, IDOK); }};
    ASSERT_TRUE(RunDriven(values, driver));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "3", "Hdr &f", "Ftr &p", "", "adjust", "150", "2", "3", "Left",
                                              "Centered", "Right", "Justified", "Top", "Centered", "Bottom",
                                              "Justified", "1..10", "1..10", "1..10000"}));
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(values.hAlign, 2);
    EXPECT_EQ(values.vAlign, 0);
    EXPECT_EQ(values.header, "&f&b&P");
    EXPECT_EQ(values.footer, "page &p");
    EXPECT_FALSE(values.fitPages);
    EXPECT_FLOAT_EQ(values.printScale, 2.5f);
    EXPECT_EQ(values.pagesAcross, 3);
    EXPECT_EQ(values.pagesDown, 4);
    // The steps leave the margins alone, and they come back unchanged.
    EXPECT_EQ(values.margins.left, 500);
    EXPECT_EQ(values.margins.bottom, 1250);
    // The printer the dialog chose is kept, as the caller's own copy.
    ASSERT_NE(values.devNames, nullptr);
    // The handles now belong to the caller, which has to free them; GlobalSize also confirms that
    // the block is a live one.
    EXPECT_GE(GlobalSize(values.devNames), sizeof(DEVNAMES));
    GlobalFree(values.devNames);
    if (values.devMode)
        GlobalFree(values.devMode);
}

TEST(PageSetup, FitToPagesIsChosenByItsButton)
{
    PageSetupValues values = Start();
    Driver driver;
    driver.steps = {[](HWND d) {
                        // The page counts are typed at both ends of their range, 10 and 1, which
                        // must still be accepted.
                        Click(d, IDC_PSD_FIT);
                        Type(d, IDC_PSD_WIDE, "10");
                        Type(d, IDC_PSD_TALL, "1");
                    },
                    [](HWND d) { Click(d, IDOK); }};
    ASSERT_TRUE(RunDriven(values, driver));
    EXPECT_TRUE(values.fitPages);
    EXPECT_EQ(values.pagesAcross, 10);
    EXPECT_EQ(values.pagesDown, 1);
    // The scale field was not touched, so the old scale survives the change to fitting.
    EXPECT_FLOAT_EQ(values.printScale, 1.5f);
    GlobalFree(values.devNames);
    GlobalFree(values.devMode);
}

TEST(PageSetup, CancelChangesNothing)
{
    PageSetupValues values = Start();
    Driver driver;
    driver.steps = {[](HWND d) {
                        Select(d, IDC_PSD_HALIGN, 3);
                        Type(d, IDC_PSD_HEADER, "changed");
                        Click(d, IDC_PSD_FIT);
                    },
                    [](HWND d) { Click(d, IDCANCEL); }};
    EXPECT_FALSE(RunDriven(values, driver));
    // A second set of starting values serves as the reference for what Cancel must leave alone.
    const PageSetupValues start = Start();
    EXPECT_EQ(values.hAlign, start.hAlign);
    EXPECT_EQ(values.header, start.header);
    EXPECT_EQ(values.fitPages, start.fitPages);
    // Cancel hands over no printer handles, so this test has nothing to free.
    EXPECT_EQ(values.devNames, nullptr);
    EXPECT_EQ(values.devMode, nullptr);
}

// Mean x of the black pixels in the dialog's sample page, and their count.
std::pair<double, int> SampleInk(HWND dialog)
{
    HWND sample = GetDlgItem(dialog, IDC_PSD_SAMPLE);
    // Repaints at once, so the pixels read below show the alignment just chosen and not the
    // previous one.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r;
    GetWindowRect(sample, &r);
    // Turns the rectangle from screen into dialog coordinates, the ones GetPixel uses below; a
    // RECT counts as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    HDC dc = GetDC(dialog);
    double sum = 0;
    int black = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((GetPixel(dc, x, y) & 0xFFFFFF) == 0) {
                sum += x - r.left;
                ++black;
            }
    ReleaseDC(dialog, dc);
    // Without black pixels the mean is given as 0 instead of dividing by zero; the count tells the
    // two cases apart.
    return {black ? sum / black : 0, black};
}

// The sample page shows the picture's square where the alignment puts it,
// and moves it when a combo box selection ends.
TEST(PageSetup, TheSamplePageFollowsTheAlignmentCombo)
{
    PageSetupValues values = Start();
    // Start justifies vertically, which stretches the shape over the full height; aligned to the
    // top it stays a square.
    values.vAlign = 0;
    Driver driver;
    std::vector<std::pair<double, int>> ink;
    // The first sample is taken before any selection, with the centred alignment from Start.
    driver.steps = {[&](HWND d) { ink.push_back(SampleInk(d)); },
                    [&](HWND d) {
                        Select(d, IDC_PSD_HALIGN, 0);
                        ink.push_back(SampleInk(d));
                    },
                    [&](HWND d) {
                        Select(d, IDC_PSD_HALIGN, 2);
                        ink.push_back(SampleInk(d));
                    },
                    [](HWND d) { Click(d, IDCANCEL); }};
    EXPECT_FALSE(RunDriven(values, driver));
    ASSERT_EQ(ink.size(), 3u);
    for (const auto& sample : ink)
        EXPECT_GT(sample.second, 200);
    // Centred, then left, then right.
    EXPECT_LT(ink[1].first + 5, ink[0].first);
    // The margin of 5 pixels on both sides keeps small differences in the hatch from counting as a
    // move.
    EXPECT_GT(ink[2].first, ink[0].first + 5);
}

struct RangeCase {
    int id;
    const char* bad;
    const char* message;
    const char* good;
};

class PageSetupRange : public testing::TestWithParam<RangeCase> {};

// A value out of its range keeps the dialog open with the message; a good
// one then closes it.
TEST_P(PageSetupRange, KeepsTheDialogOpenUntilTheValueFits)
{
    const RangeCase& c = GetParam();
    PageSetupValues values = Start();
    Driver driver;
    const int id = c.id;
    const char* bad = c.bad;
    const char* good = c.good;
    bool stillOpen = false;
    // The first OK meets the bad value and brings up the message box, which Tick closes. The third
    // step then finds the dialog still visible and enters the good value.
    driver.steps = {[id, bad](HWND d) { Type(d, id, bad); }, [](HWND d) { Click(d, IDOK); },
                    [&stillOpen, id, good](HWND d) {
                        stillOpen = IsWindowVisible(d) != 0;
                        Type(d, id, good);
                    },
                    [](HWND d) { Click(d, IDOK); }};
    ASSERT_TRUE(RunDriven(values, driver));
    EXPECT_TRUE(stillOpen);
    // Exactly one message: the second OK must pass without another.
    EXPECT_EQ(driver.messages, std::vector<std::string>{c.message});
    // The scale goes back to percent with rounding, since a stored fraction may lie just below its
    // exact value and a plain cast would lose one.
    const int stored = id == IDC_PSD_SCALE ? static_cast<int>(values.printScale * 100 + 0.5f)
                                           : (id == IDC_PSD_WIDE ? values.pagesAcross : values.pagesDown);
    EXPECT_EQ(stored, std::atoi(c.good));
    GlobalFree(values.devNames);
    GlobalFree(values.devMode);
}

// The bad numbers lie one step outside the limits and their good partners on a limit: 0 then 10,
// 11 then 1, 10001 then 10000. An empty field is refused with the same message as a number out of
// range.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSetupRange,
    testing::Values(RangeCase{IDC_PSD_WIDE, "0", "Enter an integer between 1 and 10.", "10"},
                    RangeCase{IDC_PSD_TALL, "11", "Enter an integer between 1 and 10.", "1"},
                    RangeCase{IDC_PSD_SCALE, "10001", "Enter an integer between 1 and 10000.", "10000"},
                    RangeCase{IDC_PSD_SCALE, "", "Enter an integer between 1 and 10000.", "1"}));

struct SquareCase {
    int h, v;
    RECT expected;
};

class SampleSquare : public testing::TestWithParam<SquareCase> {};

// On a 100 x 60 text area the square's side is 60 - 20 = 40.
TEST_P(SampleSquare, FollowsTheAlignment)
{
    const SquareCase& c = GetParam();
    // No window is created; the square is worked out from the two indices and the rectangle passed
    // in.
    CLmDlgPsd dialog(nullptr);
    dialog.hAlignIndex = c.h;
    dialog.vAlignIndex = c.v;
    const RECT r = dialog.PreviewSquare(RECT{10, 20, 110, 80});
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

// Across, 100 - 40 = 60 units are free, so the left edge is 10, 10 + 30 = 40 or 10 + 60 = 70 for
// indices 0 to 2. Down, 60 - 40 = 20 are free, giving a top of 20, 30 or 40. Index 3 stretches the
// side over the full width or height instead.
INSTANTIATE_TEST_SUITE_P(Cases, SampleSquare,
                         testing::Values(SquareCase{0, 0, {10, 20, 50, 60}}, SquareCase{1, 0, {40, 20, 80, 60}},
                                         SquareCase{2, 0, {70, 20, 110, 60}}, SquareCase{3, 0, {10, 20, 110, 60}},
                                         SquareCase{0, 1, {10, 30, 50, 70}}, SquareCase{0, 2, {10, 40, 50, 80}},
                                         SquareCase{1, 3, {40, 20, 80, 80}}));

// The square is drawn hatched in black inside its outline, nothing outside.
TEST(SamplePage, DrawsAHatchedSquare)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen context: a new memory context holds a monochrome bitmap, and a bitmap
    // compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all = {0, 0, 120, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CLmDlgPsd dialog(nullptr);
    // The vertical index keeps its initial value, and the square is expected at the top.
    dialog.hAlignIndex = 2;
    dialog.DrawPagePreview(dc, RECT{10, 20, 110, 80});
    int inside = 0, outside = 0, white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            // The place of the right-aligned square, 70, 20, 110, 60, without its right and bottom
            // edges.
            const bool in = x >= 70 && x < 110 && y >= 20 && y < 60;
            const bool ink = GetPixel(dc, x, y) == RGB(0, 0, 0);
            inside += in && ink;
            white += in && !ink;
            outside += !in && ink;
        }
    EXPECT_EQ(outside, 0);
    // An outline one pixel wide around a 40 x 40 square has 156 pixels, so more than 160 needs the
    // hatch as well.
    EXPECT_GT(inside, 40 * 4);  // the outline and the cross-hatch
    // At least half of the 1600 pixels must stay white, which a solid fill would not leave.
    EXPECT_GT(white, 40 * 20);  // the hatch leaves gaps
    // The bitmap has to be out of the context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
