// The viewer's frame under real messages: toolbar buttons and their states,
// the red-liner switches, status texts and tool tips, the frame's own scroll
// bars and size box as its layout places them, preview mode, link menu
// routing and the dock side the frame leaves behind.
#include "frame_support.h"
#include "main_frame_resources.h"
#include "main_frame_test_ids.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// ReadButtons reports this command for a button whose entry was cleared, so the expected lists can
// use it both for hidden places and for the cleared but shown ones after DisableRedLinerBar.
const int kNone = -1;

// The part of a TBBUTTON that the lists compare. The image index is left out;
// OffersTheViewingButtonsAndHidesTheRest looks at it separately for two entries.
struct ButtonState {
    int command;  // -1: cleared
    bool hidden;
    bool enabled;
    bool separator;
};

// Asks the toolbar control itself, so the result is what the window holds and not what the frame
// believes. The order is the bar's own, with hidden buttons and separators included. A null handle
// gives a count of 0 and an empty list, which ExpectButtons then reports as a wrong size.
std::vector<ButtonState> ReadButtons(HWND toolBar)
{
    std::vector<ButtonState> states;
    int count = static_cast<int>(SendMessageA(toolBar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button = {};
        // TB_GETBUTTON takes the position and not the command, so cleared entries, which share the
        // command -1, can still be read one by one.
        SendMessageA(toolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        states.push_back({button.idCommand, (button.fsState & TBSTATE_HIDDEN) != 0,
                          (button.fsState & TBSTATE_ENABLED) != 0, (button.fsStyle & TBSTYLE_SEP) != 0});
    }
    return states;
}

std::string Describe(const ButtonState& b)
{
    return std::to_string(b.command) + (b.separator ? " separator" : "") + (b.hidden ? " hidden" : " shown") +
           (b.enabled ? " enabled" : " disabled");
}

// Compares entry by entry and goes on after a mismatch, so one run lists the wrong entries
// together. The fatal size check ends this helper and not the calling test; it keeps the loop from
// indexing past a shorter list.
void ExpectButtons(HWND toolBar, const std::vector<ButtonState>& expected)
{
    std::vector<ButtonState> actual = ReadButtons(toolBar);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ButtonState& e = expected[i];
        const ButtonState& a = actual[i];
        // For a separator the command and the enabled flag do not count: at creation one separator
        // is listed as enabled and the other as disabled. Its kind and whether it is hidden must
        // still match.
        bool same = a.hidden == e.hidden && a.separator == e.separator &&
                    (e.separator || (a.command == e.command && a.enabled == e.enabled));
        EXPECT_TRUE(same) << "entry " << i << ": " << Describe(a) << ", expected " << Describe(e);
    }
}

// Entries of toolbar 132 as the frame offers them after creation.
std::vector<ButtonState> ButtonsAtCreation()
{
    // The list has 33 entries: 20 in the initializer, 10 from the loop, then a separator, a hidden
    // place and 57670. Hidden buttons keep their positions, so an index here means the same entry
    // in ButtonsAfterSwitch.
    const ButtonState hidden = {kNone, true, false, false};
    std::vector<ButtonState> b = {
        {33001, false, true, false}, {33202, false, true, false}, {33203, false, true, false},
        {33002, false, true, false}, {32785, false, true, false}, {33003, false, true, false},
        {32843, false, true, false}, {32844, false, true, false}, {32787, false, true, false},
        {32788, false, true, false}, {32789, false, true, false}, hidden,
        {33009, false, true, false}, hidden, hidden, hidden, hidden, hidden, hidden,
        {0, false, true, true}};
    for (int i = 0; i < 10; ++i)
        b.push_back(hidden);
    // Entry 30, the separator behind the ten hidden places. It is hidden with them at creation and
    // shown once either red-liner switch has been called.
    b.push_back({0, true, false, true});
    b.push_back(hidden);
    b.push_back({57670, false, true, false});
    return b;
}

// After the red-liner switches: everything but the seven buttons this
// viewer does not offer is shown; `redLinerEnabled` false leaves 32794 to
// 32823 shown, disabled and cleared.
std::vector<ButtonState> ButtonsAfterSwitch(bool redLinerEnabled)
{
    // Entry for entry the same 33 places as at creation. The seven that stay hidden are 11, 14 to
    // 18 and 31; 132 appears at 13 and 32803 at 20, whichever way the switch goes.
    const ButtonState hidden = {kNone, true, false, false};
    std::vector<ButtonState> b = {
        {33001, false, true, false}, {33202, false, true, false}, {33203, false, true, false},
        {33002, false, true, false}, {32785, false, true, false}, {33003, false, true, false},
        {32843, false, true, false}, {32844, false, true, false}, {32787, false, true, false},
        {32788, false, true, false}, {32789, false, true, false}, hidden,
        {33009, false, true, false}, {132, false, true, false}, hidden, hidden, hidden, hidden, hidden,
        {0, false, true, true}, {32803, false, true, false}};
    // These nine fill entries 21 to 29. Switched off, an entry loses its command but is not
    // hidden, unlike the cleared entries elsewhere in the list, so the bar keeps its length.
    for (int command : {32794, 32816, 32817, 32818, 32825, 32819, 32820, 32821, 32823})
        b.push_back(redLinerEnabled ? ButtonState{command, false, true, false} : ButtonState{kNone, false, false, false});
    b.push_back({0, false, true, true});
    b.push_back(hidden);
    b.push_back({57670, false, true, false});
    return b;
}

class MainFrameTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests may use the
    // frame without checking again that it was created.
    void SetUp() override { ASSERT_TRUE(bench.Create()); }

    // Moves the mouse over the button at `index` as the system would tell
    // the bar; the tip the frame's tool-tip control holds for the bar.
    std::string Hover(int index, WPARAM keys = 0)
    {
        // The rectangle is in the bar's client coordinates, which is also what WM_MOUSEMOVE
        // expects. The message is sent and not posted, so it has been handled by the time the tip
        // is read, and the real cursor plays no part.
        RECT item;
        EXPECT_TRUE(SendMessageA(bench.ToolBar(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)));
        SendMessageA(bench.ToolBar(), WM_MOUSEMOVE, keys,
                     MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
        CToolTipCtrl* tip = bench.Frame().GetToolTip();
        return tip ? tip->GetText(bench.ToolBar()).str() : std::string("<no tool tip>");
    }
    // Gives a negative index for a command that has no button, which includes one whose button was
    // cleared. Callers that pass such commands must check before they use the result as a
    // position.
    int IndexOf(UINT command) { return bench.Frame().GetToolBar().CommandToIndex(command); }

    FrameBench bench;
};

TEST_F(MainFrameTest, OffersTheViewingButtonsAndHidesTheRest)
{
    ASSERT_NE(bench.ToolBar(), nullptr);
    ExpectButtons(bench.ToolBar(), ButtonsAtCreation());
    // Cleared buttons carry image -1 as well.
    TBBUTTON button = {};
    // Entry 13 is the place 132 takes after a red-liner switch. Entry 12 is 33009, whose image
    // stays 12 although entry 11 before it is cleared: clearing a button does not shift the images
    // of the later ones.
    SendMessageA(bench.ToolBar(), TB_GETBUTTON, 13, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(button.iBitmap, -1);
    SendMessageA(bench.ToolBar(), TB_GETBUTTON, 12, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(button.iBitmap, 12);
}

// Off, on and off again, with the whole list compared after each call. The second step shows that
// cleared commands come back with their numbers, the third that switching on leaves nothing behind
// that a later switch off would miss.
TEST_F(MainFrameTest, RedLinerSwitches)
{
    bench.Frame().DisableRedLinerBar();
    ExpectButtons(bench.ToolBar(), ButtonsAfterSwitch(false));
    bench.Frame().EnableRedLinerBar();
    ExpectButtons(bench.ToolBar(), ButtonsAfterSwitch(true));
    bench.Frame().DisableRedLinerBar();
    ExpectButtons(bench.ToolBar(), ButtonsAfterSwitch(false));
}

TEST_F(MainFrameTest, HideToolButtonClearsOnlyAButtonThatExists)
{
    // 33202 is entry 1 and turns into a hidden, cleared place; 12345 has no button, so that call
    // must leave the bar as it is. The number of entries stays the same in both cases.
    bench.Frame().HideToolButton(33202);
    bench.Frame().HideToolButton(12345);
    std::vector<ButtonState> expected = ButtonsAtCreation();
    expected[1] = {kNone, true, false, false};
    ExpectButtons(bench.ToolBar(), expected);
}

// The two halves of a command's string resource, split at the line feed. The tip is wide because
// two of the tips hold a degree sign.
struct CommandText {
    UINT command;
    const char* status;
    const wchar_t* tip;
};

// 31 commands, among them seven without a button in either list: 33101, 57605, 57609, 57607,
// 32841, 33010 and 57664. Their strings are checked all the same, while the hover test passes over
// them.
const CommandText kCommandTexts[] = {
    {33001, "Hyperlink navigation mode", L"Hyperlink Navigation"},
    {33202, "Zoom in around center", L"Zoom In"},
    {33203, "Zoom out around center", L"Zoom Out"},
    {33002, "Magnify area zoom mode", L"Magnify Area"},
    {32785, "Interactive zoom mode", L"Interactive Zoom"},
    {33003, "Mouse panning mode", L"Pan"},
    {32843, "Rotate clockwise", L"Rotate -90\u00B0"},
    {32844, "Rotate counter clockwise", L"Rotate +90\u00B0"},
    {32787, "Fit drawing to window", L"Fit All"},
    {32788, "Fit drawing to window height", L"Fit to Height"},
    {32789, "Fit drawing to window width", L"Fit to Width"},
    {33101, "Show/hide BirdsEye view", L"BirdsEye"},
    {33009, "Highlight all hotspots", L"Highlight HotSpots"},
    {132, "Select & identify hotspots", L"Hotspot List"},
    {57605, "Display the page setup dialog", L"Page Setup"},
    {57609, "Show print preview of picture", L"Print Preview"},
    {57607, "Print the picture", L"Print"},
    {32841, "Image & hotspot properties dialog", L"Properties Dialog"},
    {33010, "Show options dialog", L"Options"},
    {32803, "Show/Hide Red Liner", L"Show/Hide Red Liner"},
    {32794, "Red liner options dialog", L"Red Line Options"},
    {32816, "Red liner line mode", L"Line"},
    {32817, "Red liner text mode", L"Text"},
    {32818, "Red liner ellipse mode", L"Ellipse"},
    {32825, "Red liner rectangle mode", L"Rectangle"},
    {32819, "Red liner freehand mode", L"Freehand"},
    {32820, "Red liner highlight mode", L"Highlight"},
    {32821, "Red liner edit mode", L"Edit"},
    {32823, "Red liner rotate mode", L"Rotate"},
    {57664, "Show About dialog box", L"About"},
    {57670, "Start help system", L"Help"},
};

// Converts to the system's ANSI code page so that a wide tip can be compared with the narrow text
// Hover returns. The length -1 makes the call copy the terminating null too, so the buffer ends as
// a C string.
std::string Ansi(const wchar_t* text)
{
    char buffer[256] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

TEST(MainFrameStrings, EveryToolbarCommandHasItsStatusTextAndTip)
{
    for (const CommandText& c : kCommandTexts) {
        // Starts empty so that a missing string compares as an empty text and fails with its
        // command number, instead of showing what the previous round loaded.
        wchar_t text[256] = L"";
        LoadStringW(GetModuleHandleA(nullptr), c.command, text, 256);
        // For 33003 the resource must read "Mouse panning mode", a line feed, then "Pan". Widening
        // the status text character by character works because these texts are plain ASCII.
        EXPECT_EQ(std::wstring(text), std::wstring(std::wstring(c.status, c.status + strlen(c.status)) + L"\n" + c.tip))
            << c.command;
    }
}

TEST_F(MainFrameTest, ThePreviewToolBarLoadsItsEightEntries)
{
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(bench.Frame().m_hWnd, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 0xE802));
    ASSERT_TRUE(bar.LoadToolBar(IDR_PREVIEW_TOOLBAR));
    // A zero stands for a separator. The five commands run downwards from 58116 to 58112 from left
    // to right, so their order on the bar is not their numeric order.
    const UINT commands[] = {58116, 0, 58115, 58114, 0, 58113, 0, 58112};
    ASSERT_EQ(bar.GetCount(), 8);
    // Counts images for the commands alone, since separators take none: 58116 has image 0, 58115
    // has 1, 58114 has 2, 58113 has 3 and 58112 has 4.
    int image = 0;
    for (int i = 0; i < 8; ++i) {
        UINT id, style;
        int bitmap;
        bar.GetButtonInfo(i, id, style, bitmap);
        EXPECT_EQ(bar.GetItemID(i), commands[i]) << i;
        EXPECT_EQ((style & TBBS_SEPARATOR) != 0, commands[i] == 0) << i;
        if (commands[i]) {
            EXPECT_EQ(bitmap, image++) << i;
        }
    }
    // The width is in the low word: 16 + 7 = 23 wide and 15 + 6 = 21 high. The next check wants
    // the bar laid out as a single row to be just as high as one button, with nothing added.
    EXPECT_EQ(bar.SendMessage(TB_GETBUTTONSIZE), MAKELONG(16 + 7, 15 + 6));
    EXPECT_EQ(bar.CalcFixedLayout(true).cy, 15 + 6);
}

TEST_F(MainFrameTest, HoveringAButtonShowsItsTipAndTellsTheControlItsStatusText)
{
    // Needed before the loop: at creation 132, 32803 and the nine drawing commands are cleared, so
    // IndexOf would not find them and they would be skipped.
    bench.Frame().EnableRedLinerBar();
    int hovered = 0;
    for (const CommandText& c : kCommandTexts) {
        int index = IndexOf(c.command);
        if (index < 0)
            continue;
        ++hovered;
        // Cleared in each round so that the two messages counted below belong to this command. The
        // size check is fatal because the lines after it read both entries.
        bench.Ctrl().messages.clear();
        EXPECT_EQ(Hover(index), Ansi(c.tip)) << c.command;
        EXPECT_EQ(bench.Frame().GetToolBar().GetLastCommand(), static_cast<int>(c.command));
        // The command first, then its status text, both to the control.
        ASSERT_EQ(bench.Ctrl().messages.size(), 2u) << c.command;
        EXPECT_EQ(bench.Ctrl().messages[0].message, static_cast<UINT>(WM_SETMESSAGESTRING));
        EXPECT_EQ(bench.Ctrl().messages[0].wParam, c.command);
        EXPECT_EQ(bench.Ctrl().messages[1].text, c.status) << c.command;
        EXPECT_EQ(bench.Frame().GetMessageText().str(), c.status);
    }
    // 31 commands in the table less the seven without a button. Without this count the test would
    // also pass if the lookup failed and the loop skipped them all.
    EXPECT_EQ(hovered, 24);
}

// The status text goes out when the command under the mouse changes. The first hover makes 33003
// the last command, so the second one finds it unchanged and sends the command alone.
TEST_F(MainFrameTest, HoveringTheSameButtonAgainKeepsTheTipAndSendsOnlyTheCommand)
{
    int index = IndexOf(33003);
    EXPECT_EQ(Hover(index), "Pan");
    bench.Ctrl().messages.clear();
    EXPECT_EQ(Hover(index), "Pan");
    ASSERT_EQ(bench.Ctrl().messages.size(), 1u);
    EXPECT_EQ(bench.Ctrl().messages[0].wParam, 33003u);
}

TEST_F(MainFrameTest, AwayFromTheButtonsOnlyTheMissingCommandIsSent)
{
    EXPECT_EQ(Hover(IndexOf(33003)), "Pan");
    RECT last;
    SendMessageA(bench.ToolBar(), TB_GETITEMRECT, IndexOf(57670), reinterpret_cast<LPARAM>(&last));
    RECT bar;
    GetClientRect(bench.ToolBar(), &bar);
    // The point five pixels right of the last button must still lie on the bar, or the move would
    // not test an empty stretch of it.
    ASSERT_LT(last.right + 5, bar.right);
    bench.Ctrl().messages.clear();
    SendMessageA(bench.ToolBar(), WM_MOUSEMOVE, 0, MAKELPARAM(last.right + 5, (last.top + last.bottom) / 2));
    ASSERT_EQ(bench.Ctrl().messages.size(), 1u);
    EXPECT_EQ(bench.Ctrl().messages[0].wParam, static_cast<WPARAM>(-1));
    // The empty stretch is sent to the control as -1 but does not replace the last command, which
    // is why the tip text also stays at "Pan".
    EXPECT_EQ(bench.Frame().GetToolBar().GetLastCommand(), 33003);
    EXPECT_EQ(bench.Frame().GetToolTip()->GetText(bench.ToolBar()).str(), "Pan");
}

TEST_F(MainFrameTest, ToolTipControlAsTheFrameMakesIt)
{
    CToolTipCtrl* tip = bench.Frame().GetToolTip();
    ASSERT_NE(tip, nullptr);
    // Asking again must give the same object: the frame keeps one tip control and does not make a
    // new one for each call.
    EXPECT_EQ(bench.Frame().GetToolTip(), tip);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(bench.ToolBar(), TB_GETTOOLTIPS, 0, 0)), tip->m_hWnd);
    EXPECT_TRUE(tip->GetStyle() & TTS_ALWAYSTIP);
    // 0x7FFF is 32767, the largest value a signed 16-bit number holds, so a tip stays up for over
    // half a minute. The initial and the reshow delay are 200 milliseconds each.
    EXPECT_EQ(tip->GetDelayTime(TTDT_AUTOPOP), 0x7FFF);
    EXPECT_EQ(tip->GetDelayTime(TTDT_INITIAL), 200);
    EXPECT_EQ(tip->GetDelayTime(TTDT_RESHOW), 200);
    EXPECT_EQ(tip->SendMessage(TTM_GETMAXTIPWIDTH), 0x7FFF);
    // The frame and the bar are its two tools.
    EXPECT_EQ(tip->SendMessage(TTM_GETTOOLCOUNT), 2);
}

TEST_F(MainFrameTest, AStringWithoutLineFeedIsBothTipAndStatusText)
{
    // Replaces the entries of the frame's own bar, so the plain command is at index 0 and Hover
    // works unchanged. Its string has no second half, so the whole text must serve for both uses.
    ASSERT_TRUE(bench.Frame().GetToolBar().LoadToolBar(IDR_PLAIN_TOOLBAR));
    bench.Ctrl().messages.clear();
    EXPECT_EQ(Hover(0), "Plain words");
    ASSERT_EQ(bench.Ctrl().messages.size(), 2u);
    EXPECT_EQ(bench.Ctrl().messages[0].wParam, static_cast<WPARAM>(ID_PLAIN_COMMAND));
    EXPECT_EQ(bench.Ctrl().messages[1].text, "Plain words");
}

TEST_F(MainFrameTest, HighlightAllLastsWhileItsButtonIsHeld)
{
    RecordingPictureWindow* view = bench.View();
    ASSERT_NE(view, nullptr);
    RECT item;
    SendMessageA(bench.ToolBar(), TB_GETITEMRECT, IndexOf(ID_HIGHLIGHT_ALL), reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM(item.left + 3, item.top + 3);
    // The release is posted before the press is sent, so it already waits in the queue if handling
    // the press looks for it. Otherwise PumpMessages delivers it afterwards.
    PostMessageA(bench.ToolBar(), WM_LBUTTONUP, 0, at);
    SendMessageA(bench.ToolBar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PumpMessages();
    EXPECT_EQ(view->presses, 1);
    // Moving with the button held keeps it; without, or releasing over the
    // frame, ends it.
    view->releases = 0;
    Hover(IndexOf(ID_HIGHLIGHT_ALL), MK_LBUTTON);
    SendMessageA(bench.Frame().m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 200));
    EXPECT_EQ(view->releases, 0);
    // Without MK_LBUTTON in the keys the move counts as a release. The releases are not tied to an
    // earlier press: the two messages to the frame that follow are counted as well, although the
    // highlight has already ended.
    Hover(IndexOf(ID_HIGHLIGHT_ALL));
    EXPECT_EQ(view->releases, 1);
    SendMessageA(bench.Frame().m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 200));
    EXPECT_EQ(view->releases, 2);
    SendMessageA(bench.Frame().m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 200));
    EXPECT_EQ(view->releases, 3);
    // Another button does not press it.
    SendMessageA(bench.ToolBar(), TB_GETITEMRECT, IndexOf(33003), reinterpret_cast<LPARAM>(&item));
    at = MAKELPARAM(item.left + 3, item.top + 3);
    PostMessageA(bench.ToolBar(), WM_LBUTTONUP, 0, at);
    SendMessageA(bench.ToolBar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PumpMessages();
    EXPECT_EQ(view->presses, 1);
}

TEST_F(MainFrameTest, LinkMenuItemsGoToThePictureWindow)
{
    struct Case {
        UINT item;
        bool toView;
    };
    // The cases stand at the edges of two ranges, 40000 to 40098 and 40100 to 40198. 40099 between
    // them and 40199 after them must stay with the frame, as must an ordinary command such as
    // 57607.
    const Case cases[] = {{39999, false}, {40000, true}, {40050, true}, {40098, true}, {40099, false},
                          {40100, true},  {40198, true}, {40199, false}, {57607, false}};
    RecordingPictureWindow* view = bench.View();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        view->received.clear();
        SendMessageA(bench.Frame().m_hWnd, WM_MENUSELECT, MAKEWPARAM(c.item, MF_STRING), 0);
        EXPECT_EQ(view->received.size(), c.toView ? 1u : 0u) << c.item;
        // A failed count above does not stop the test, so the entry may be missing here and must
        // not be read unchecked.
        if (!view->received.empty()) {
            EXPECT_EQ(view->received[0].message, static_cast<UINT>(WM_MENUSELECT));
            EXPECT_EQ(LOWORD(view->received[0].wParam), c.item);
        }
    }
}

// Two messages go in and one comes out: the deactivation is not passed on, and the plain WA_ACTIVE
// arrives as WA_CLICKACTIVE.
TEST_F(MainFrameTest, ActivationIsPassedToTheControlAsAClick)
{
    bench.Ctrl().messages.clear();
    SendMessageA(bench.Frame().m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
    SendMessageA(bench.Frame().m_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_EQ(bench.Ctrl().messages.size(), 1u);
    EXPECT_EQ(bench.Ctrl().messages[0].message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(bench.Ctrl().messages[0].wParam, static_cast<WPARAM>(WA_CLICKACTIVE));
}

// The layout's arithmetic, from the frame's client, the system's bar sizes
// and the toolbar's height.
struct Layout {
    // All in the frame's client coordinates, so they can be compared directly with child window
    // rectangles measured from the same origin.
    RECT inside, horizontal, vertical, sizeBox, toolBar;
};

// Example: a 400 by 300 client, buttons 21 high and bars 17 thick give a strip of 23 and an inside
// of (2,27)-(381,281). The horizontal bar is then (2,281)-(381,298), the vertical one
// (381,27)-(398,281) and the size box (381,281)-(398,298). With `bars` false the inside reaches
// (398,298).
Layout Expected(HWND frame, HWND toolBar, bool bars)
{
    RECT client;
    GetClientRect(frame, &client);
    int vw = GetSystemMetrics(SM_CXVSCROLL);
    int hh = GetSystemMetrics(SM_CYHSCROLL);
    int buttonHeight = HIWORD(SendMessageA(toolBar, TB_GETBUTTONSIZE, 0, 0));
    int strip = buttonHeight + 2;  // the bar's bottom border
    Layout l;
    l.toolBar = {0, 0, client.right, buttonHeight};
    l.inside = {2, 2 + strip + 2, client.right - 2 - (bars ? vw : 0), client.bottom - 2 - (bars ? hh : 0)};
    l.horizontal = {l.inside.left, l.inside.bottom, l.inside.right, l.inside.bottom + hh};
    l.vertical = {l.inside.right, l.inside.top, l.inside.right + vw, l.inside.bottom};
    l.sizeBox = {l.inside.right, l.inside.bottom, l.inside.right + vw, l.inside.bottom + hh};
    return l;
}

// RECT has no comparison operator, so EXPECT_RECT compares these texts instead. A failure then
// prints both rectangles whole.
std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

#define EXPECT_RECT(actual, expected) EXPECT_EQ(Text(actual), Text(expected))

TEST_F(MainFrameTest, LayoutPlacesToolBarViewScrollBarsAndSizeBox)
{
    // The frame is resized and measured in turn, so each layout starts from the one before it. At
    // 150 the bar is narrower than its row of buttons, and it must still be one button high
    // instead of wrapping.
    for (SIZE size : {SIZE{400, 300}, SIZE{640, 480}, SIZE{150, 120}}) {
        SetWindowPos(bench.Frame().m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout l = Expected(bench.Frame().m_hWnd, bench.ToolBar(), true);
        EXPECT_RECT(bench.RectOf(bench.ToolBar()), l.toolBar);
        EXPECT_RECT(bench.RectOf(bench.Child(0xE900)), l.inside);
        EXPECT_RECT(bench.RectOf(bench.Child(0xEA00)), l.horizontal);
        EXPECT_RECT(bench.RectOf(bench.Child(0xEA10)), l.vertical);
        EXPECT_RECT(bench.RectOf(bench.Child(0xEA20)), l.sizeBox);
    }
    for (UINT id : {0xEA00u, 0xEA10u, 0xEA20u}) {
        HWND control = bench.Child(id);
        EXPECT_TRUE(IsWindowVisible(control)) << id;
        EXPECT_FALSE(IsWindowEnabled(control)) << id;  // the view enables its bars
        EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & WS_BORDER, 0) << id;
    }
    // The view has no edge of its own because the frame paints the sunken border around it; both
    // together would give a double edge.
    EXPECT_EQ(GetWindowLongA(bench.Child(0xE900), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    // The frame itself has no window bars: its controls are its bars.
    EXPECT_EQ(bench.Frame().GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
    // A frame without a sizing border inside a parent whose corner it does
    // not reach: a plain, disabled size box.
    EXPECT_EQ(GetWindowLongA(bench.Child(0xEA20), GWL_STYLE) & SBS_SIZEGRIP, 0);
}

TEST_F(MainFrameTest, ThePictureWindowSeesOneSizePerLayout)
{
    RecordingPictureWindow* view = bench.View();
    ASSERT_NE(view, nullptr);
    // Drops what the view received while the frame was created. The single WM_SIZE expected
    // afterwards means that the view goes straight to its final size and is not first placed
    // without the bars and then shrunk.
    view->received.clear();
    SetWindowPos(bench.Frame().m_hWnd, nullptr, 0, 0, 333, 222, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(view->received.size(), 1u);
    EXPECT_EQ(view->received[0].message, static_cast<UINT>(WM_SIZE));
    Layout l = Expected(bench.Frame().m_hWnd, bench.ToolBar(), true);
    // WM_SIZE carries the client width in the low word and the height in the high word. They equal
    // the outer size here because the view has neither an edge nor window bars.
    EXPECT_EQ(view->received[0].lParam, MAKELPARAM(l.inside.right - l.inside.left, l.inside.bottom - l.inside.top));
}

TEST_F(MainFrameTest, AFrameSmallerThanItsBarsGivesNoWindowANegativeSize)
{
    // Here the plain arithmetic of Expected turns negative: with a client 5 wide and a bar 17
    // thick, the right side is 5 - 2 - 17 = -14, left of the left side at 2. The layout has to
    // clamp such sizes to zero, so the test checks signs and not exact places.
    for (SIZE size : {SIZE{30, 30}, SIZE{5, 5}, SIZE{0, 0}}) {
        SetWindowPos(bench.Frame().m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        for (UINT id : {0xE900u, 0xEA00u, 0xEA10u, 0xEA20u}) {
            RECT r = bench.RectOf(bench.Child(id));
            EXPECT_GE(r.right - r.left, 0) << size.cx << " " << id;
            EXPECT_GE(r.bottom - r.top, 0) << size.cx << " " << id;
        }
    }
}

TEST_F(MainFrameTest, ASunkenBorderAroundTheClientBelowTheToolBar)
{
    HWND frame = bench.Frame().m_hWnd;
    // The pixels are read back from the window further down, so the painting has to be finished
    // first: RDW_UPDATENOW paints within the call, and the pump handles what is still queued.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    RECT client;
    GetClientRect(frame, &client);
    int top = bench.RectOf(bench.ToolBar()).bottom + 2;  // below the bar's border
    struct Case {
        int x, y, colour;
    };
    // The border is two pixels wide. At the top and left the outer line is the shadow and the
    // inner one the dark shadow; at the bottom and right the outer line is the highlight and the
    // inner one the light colour.
    const Case cases[] = {
        {0, top, COLOR_BTNSHADOW},
        {client.right / 2, top, COLOR_BTNSHADOW},
        {0, client.bottom / 2, COLOR_BTNSHADOW},
        {1, top + 1, COLOR_3DDKSHADOW},
        {client.right / 2, top + 1, COLOR_3DDKSHADOW},
        {client.right - 1, client.bottom - 1, COLOR_BTNHIGHLIGHT},
        {client.right - 1, client.bottom / 2, COLOR_BTNHIGHLIGHT},
        {client.right / 2, client.bottom - 1, COLOR_BTNHIGHLIGHT},
        {client.right - 2, client.bottom - 2, COLOR_3DLIGHT},
        {client.right / 3, client.bottom - 2, COLOR_3DLIGHT},
    };
    HDC dc = GetDC(frame);
    for (const Case& c : cases)
        EXPECT_EQ(GetPixel(dc, c.x, c.y), GetSysColor(c.colour)) << c.x << "," << c.y;
    ReleaseDC(frame, dc);
}

TEST_F(MainFrameTest, TheSizeBoxIsAGripOnlyWhereItsCornerSizesAWindow)
{
    // The box is a grip when the frame has both a sizing border and the system's client edge. The
    // last case repeats the first to show that the grip comes back after it was lost.
    struct Case {
        bool thickFrame;
        bool clientEdge;
        bool grip;
    };
    // With the sunken border the box stops two pixels short of the corner.
    const Case cases[] = {
        {true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}, {true, true, true}};
    CMainFrame& frame = bench.Frame();
    for (const Case& c : cases) {
        // The arguments are the bits to remove, then the bits to add. Changing the styles is not
        // relied on to lay out the children, so RecalcLayout follows once both are set.
        frame.ModifyStyle(c.thickFrame ? 0 : WS_THICKFRAME, c.thickFrame ? WS_THICKFRAME : 0, SWP_NOREDRAW);
        frame.ModifyStyleEx(c.clientEdge ? 0 : WS_EX_CLIENTEDGE, c.clientEdge ? WS_EX_CLIENTEDGE : 0, SWP_NOREDRAW);
        frame.RecalcLayout();
        // Looked up again in each round, so the checks hold even if the layout has replaced the
        // window to change its style.
        HWND box = bench.Child(0xEA20);
        EXPECT_EQ((GetWindowLongA(box, GWL_STYLE) & SBS_SIZEGRIP) != 0, c.grip) << c.thickFrame << c.clientEdge;
        EXPECT_EQ(IsWindowEnabled(box) != 0, c.grip) << c.thickFrame << c.clientEdge;
        RECT client;
        GetClientRect(frame.m_hWnd, &client);
        RECT boxRect = bench.RectOf(box);
        // The system draws WS_EX_CLIENTEDGE outside the client area, so the box can reach the
        // client's corner. Otherwise the frame paints its two-pixel border inside the client and
        // the box ends before it.
        int inset = c.clientEdge ? 0 : 2;
        EXPECT_EQ(boxRect.right, client.right - inset);
        EXPECT_EQ(boxRect.bottom, client.bottom - inset);
    }
}

TEST_F(MainFrameTest, ScrollMessagesOfTheBarsReachThePictureWindow)
{
    HWND horizontal = bench.Child(0xEA00);
    HWND vertical = bench.Child(0xEA10);
    RecordingPictureWindow* view = bench.View();
    ASSERT_NE(view, nullptr);
    // Enabled as the view enables them, then clicked on an arrow.
    for (HWND bar : {horizontal, vertical}) {
        // Range 0 to 100, page 10 and position 0 leave room to scroll forward, so a click on the
        // right or lower arrow has something to do.
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        EnableWindow(bar, TRUE);
    }
    view->received.clear();
    RECT h = bench.RectOf(horizontal);
    LPARAM rightArrow = MAKELPARAM(h.right - h.left - 4, (h.bottom - h.top) / 2);
    // A scroll bar control runs its own message loop from the press until the release. With the
    // release already queued the sent press returns; without it the test would hang there.
    PostMessageA(horizontal, WM_LBUTTONUP, 0, rightArrow);
    SendMessageA(horizontal, WM_LBUTTONDOWN, MK_LBUTTON, rightArrow);
    PumpMessages();
    // The number of messages is left open because the system follows the line step with
    // SB_ENDSCROLL. The checks below look at the first one.
    ASSERT_FALSE(view->received.empty());
    EXPECT_EQ(view->received[0].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(LOWORD(view->received[0].wParam), SB_LINEDOWN);
    EXPECT_EQ(reinterpret_cast<HWND>(view->received[0].lParam), horizontal);

    view->received.clear();
    // 40000 does not fit a signed 16-bit number, so this shows that the frame hands on both words
    // of wParam unchanged, along with the handle of the bar.
    SendMessageA(bench.Frame().m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40000), reinterpret_cast<LPARAM>(vertical));
    ASSERT_EQ(view->received.size(), 1u);
    EXPECT_EQ(view->received[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(view->received[0].wParam, MAKEWPARAM(SB_THUMBTRACK, 40000));
    EXPECT_EQ(reinterpret_cast<HWND>(view->received[0].lParam), vertical);
}

TEST_F(MainFrameTest, PreviewHidesBarsAndSizeBoxAndLeavesTheirPlaces)
{
    // Taken before the preview starts, to compare with after the resize to 500 by 400: hidden bars
    // are left out of the layout and keep their old place.
    RECT horizontalBefore = bench.RectOf(bench.Child(0xEA00));
    bench.Frame().OnSetPreviewMode(true);
    EXPECT_TRUE(bench.Frame().IsPreviewMode());
    for (UINT id : {0xEA00u, 0xEA10u, 0xEA20u, 0xE800u})
        EXPECT_FALSE(IsWindowVisible(bench.Child(id))) << id;
    SetWindowPos(bench.Frame().m_hWnd, nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_RECT(bench.RectOf(bench.Child(0xEA00)), horizontalBefore);

    // No resize follows, so leaving the preview must itself show the windows again and lay them
    // out for the size the frame was given in the meantime.
    bench.Frame().OnSetPreviewMode(false);
    EXPECT_FALSE(bench.Frame().IsPreviewMode());
    for (UINT id : {0xEA00u, 0xEA10u, 0xEA20u, 0xE800u})
        EXPECT_TRUE(IsWindowVisible(bench.Child(id))) << id;
    Layout l = Expected(bench.Frame().m_hWnd, bench.ToolBar(), true);
    EXPECT_RECT(bench.RectOf(bench.Child(0xEA00)), l.horizontal);
}

TEST(MainFrameKinds, ToolBarAndBarsFollowTheControlsSettings)
{
    struct Case {
        const char* name;
        bool fixed;
        bool barsHidden;
        bool toolBar;
        bool scrollBars;
        bool enabled;
    };
    // A fixed control has neither toolbar nor scroll bars, whatever the other setting says, and
    // its frame is disabled. Switching the bars off removes the same windows but leaves the frame
    // enabled.
    const Case cases[] = {
        {"plain", false, false, true, true, true},
        {"bars switched off", false, true, false, false, true},
        {"fixed", true, false, false, false, false},
        {"fixed with bars switched off", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        FrameBench bench;
        // Both settings are made before Create, because the checks are about what the frame builds
        // from them.
        bench.Ctrl().SetFixed(c.fixed);
        bench.Ctrl().SetBarsHidden(c.barsHidden);
        ASSERT_TRUE(bench.Create()) << c.name;
        EXPECT_EQ(bench.ToolBar() != nullptr, c.toolBar) << c.name;
        EXPECT_EQ(IsWindowEnabled(bench.Frame().m_hWnd) != 0, c.enabled) << c.name;
        EXPECT_EQ(bench.Frame().HasHorizontalBar(), c.scrollBars) << c.name;
        EXPECT_EQ(bench.Frame().HasVerticalBar(), c.scrollBars) << c.name;
        // The three controls exist in all four cases; without scroll bars they are merely hidden.
        // Code that looks them up by id gets a window either way.
        for (UINT id : {0xEA00u, 0xEA10u, 0xEA20u}) {
            ASSERT_NE(bench.Child(id), nullptr) << c.name;
            EXPECT_EQ(IsWindowVisible(bench.Child(id)) != 0, c.scrollBars) << c.name << " " << id;
        }
        if (!c.scrollBars) {
            // Without bars and toolbar the view takes the client less the border.
            RECT client;
            GetClientRect(bench.Frame().m_hWnd, &client);
            RECT inside = {2, 2, client.right - 2, client.bottom - 2};
            EXPECT_RECT(bench.RectOf(bench.Child(0xE900)), inside);
            // A bar the frame never showed stays hidden after a preview.
            bench.Frame().OnSetPreviewMode(true);
            // Leaving the preview has to bring back the earlier visibility and not simply show the
            // three controls.
            bench.Frame().OnSetPreviewMode(false);
            for (UINT id : {0xEA00u, 0xEA10u, 0xEA20u})
                EXPECT_FALSE(IsWindowVisible(bench.Child(id))) << c.name << " " << id;
        }
    }
}

TEST(MainFrameDock, TheToolBarDocksWhereTheLastFrameLeftIt)
{
    struct Case {
        DWORD saved;
        DWORD stored;
    };
    // A saved 0 means that no side is known: the bar docks at the top and the frame leaves 0x2800.
    // The other four values come back as they were saved.
    const Case cases[] = {{0, 0x2800}, {0x2800, 0x2800}, {0x8200, 0x8200}, {0x1400, 0x1400}, {0x4100, 0x4100}};
    for (const Case& c : cases) {
        FrameBench bench;
        bench.App().m_toolbarPlacement = static_cast<int32_t>(c.saved);
        ASSERT_TRUE(bench.Create());
        RECT client;
        GetClientRect(bench.Frame().m_hWnd, &client);
        RECT bar = bench.RectOf(bench.ToolBar());
        // Chosen by the stored value, so the saved 0 and the saved 0x2800 share the default branch
        // for the top. 0x8200 is the bottom, 0x1400 the left side and 0x4100 the right side.
        switch (c.stored) {
        case 0x8200:
            EXPECT_EQ(bar.bottom, client.bottom) << c.saved;
            break;
        case 0x1400:
            EXPECT_EQ(bar.left, 0) << c.saved;
            EXPECT_EQ(bar.bottom, client.bottom) << c.saved;
            break;
        case 0x4100:
            EXPECT_EQ(bar.right, client.right) << c.saved;
            break;
        default:
            EXPECT_EQ(bar.top, 0) << c.saved;
            EXPECT_EQ(bar.right, client.right) << c.saved;
            break;
        }
        // Along a side the buttons stand in one column, else in one row.
        RECT first, second;
        SendMessageA(bench.ToolBar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        SendMessageA(bench.ToolBar(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
        if (c.stored == 0x1400 || c.stored == 0x4100) {
            EXPECT_EQ(second.left, first.left) << c.saved;
            EXPECT_GE(second.top, first.bottom) << c.saved;
            // A bar along a side may be at most four pixels wider than one button, which rules out
            // a second column as well as a bar left at its width for a row.
            EXPECT_LE(bar.right - bar.left, first.right - first.left + 4) << c.saved;
        } else {
            EXPECT_EQ(second.top, first.top) << c.saved;
            EXPECT_GE(second.left, first.right) << c.saved;
        }
        // The view keeps clear of the bar.
        RECT view = bench.RectOf(bench.Child(0xE900));
        RECT overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &view, &bar)) << c.saved;
        // The frame must be gone before the placement is read, since it is written as the frame
        // goes. The application object belongs to the bench and is still there afterwards.
        bench.DestroyFrame();
        EXPECT_EQ(static_cast<DWORD>(bench.App().m_toolbarPlacement), c.stored) << c.saved;
    }
}

TEST(MainFrameDock, AFrameWithoutToolBarLeavesNoDockSide)
{
    FrameBench bench;
    // Starts from a real side, so the 0 at the end shows that the frame overwrote the value and
    // did not just leave it alone.
    bench.App().m_toolbarPlacement = 0x8200;
    bench.Ctrl().SetBarsHidden(true);
    ASSERT_TRUE(bench.Create());
    bench.DestroyFrame();
    EXPECT_EQ(bench.App().m_toolbarPlacement, 0);
}

TEST(MainFrameLife, TheFrameGoesWithTheControlsWindow)
{
    // These three are declared before the frame, so they are destroyed after it and the frame can
    // still reach them while it goes.
    CommLMApp app;
    RecordingCtrl ctrl;
    CDocument document;
    // Hidden: a window never shown is destroyed at once.
    HWND control = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(control, nullptr);
    CMainFrame frame;
    frame.SetCtrl(&ctrl);
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(RecordingPictureWindow);
    context.m_pCurrentDoc = &document;
    RECT rect = {0, 0, 300, 200};
    ASSERT_TRUE(frame.Create("MainFrame", WS_CHILD | WS_CLIPSIBLINGS, rect, control, 0, &context));
    ASSERT_NE(frame.GetToolTip(), nullptr);
    EXPECT_EQ(document.GetViewCount(), 1);
    // Destroying the parent destroys the frame's window with it, while the CMainFrame object lives
    // on until the test ends. That is why its handles, its active view and the document's view
    // count can be checked here.
    DestroyWindow(control);
    EXPECT_EQ(frame.m_hWnd, nullptr);
    EXPECT_EQ(frame.GetToolBar().m_hWnd, nullptr);
    EXPECT_EQ(frame.GetActiveView(), nullptr);
    EXPECT_EQ(document.GetViewCount(), 0);
    EXPECT_EQ(app.m_toolbarPlacement, 0x2800);
}

// Returning TRUE keeps the enumeration going; FALSE would stop it after the first window and the
// count would be wrong.
BOOL CALLBACK CountWindow(HWND, LPARAM counter)
{
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

// Top-level windows of the thread (tool tips among them).
int ThreadWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(MainFrameLife, FramesLeaveNoWindowsBehind)
{
    { FrameBench warm; ASSERT_TRUE(warm.Create()); }
    // Counted after one bench has come and gone, so windows the thread creates once on first use
    // belong to the baseline and are not taken for leftovers.
    int before = ThreadWindows();
    for (int i = 0; i < 5; ++i) {
        FrameBench bench;
        ASSERT_TRUE(bench.Create());
        ASSERT_NE(bench.Frame().GetToolTip(), nullptr);
        // Shows that the count does notice a living frame; otherwise the equal numbers at the end
        // would prove nothing.
        EXPECT_GT(ThreadWindows(), before);
    }
    EXPECT_EQ(ThreadWindows(), before);
}

TEST_F(MainFrameTest, TheTipShowsUnderTheRealMouse)
{
    // The system's own mouse messages: the bar relays them to the frame's tip.
    RECT item;
    SendMessageA(bench.ToolBar(), TB_GETITEMRECT, IndexOf(33003), reinterpret_cast<LPARAM>(&item));
    POINT centre = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(bench.ToolBar(), &centre);
    SetForegroundWindow(bench.Host());
    // First one pixel to the left, then to the centre: setting the cursor where it already stands
    // might bring no mouse move, and this way the second call is a real one.
    SetCursorPos(centre.x - 1, centre.y);
    PumpMessages();
    SetCursorPos(centre.x, centre.y);
    // Every move restarts the tip's initial delay: wait without moving.
    CToolTipCtrl* tip = nullptr;
    DWORD start = GetTickCount();
    // Three seconds is an upper limit, well above the initial delay of 200 milliseconds, and the
    // loop ends as soon as the tip is visible. The unsigned difference stays right even if the
    // tick count wraps during the wait.
    while (GetTickCount() - start < 3000) {
        PumpMessages();
        tip = bench.Frame().GetToolTip();
        if (tip && IsWindowVisible(tip->m_hWnd))
            break;
        // Gives the tip's timer time to run between two pumps and keeps the loop from using up the
        // processor.
        Sleep(20);
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip->m_hWnd));
    EXPECT_EQ(bench.Frame().GetToolBar().GetLastCommand(), 33003);
    EXPECT_EQ(tip->GetText(bench.ToolBar()).str(), "Pan");
    char shown[64] = "";
    // Reads the window text of the visible tip, so it checks what the user sees as well as the
    // text registered for the bar.
    GetWindowTextA(tip->m_hWnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "Pan");
    // Takes the cursor off the bar again so that the real mouse does not rest on a button after
    // the test.
    SetCursorPos(0, 0);
    PumpMessages();
}

}  // namespace
