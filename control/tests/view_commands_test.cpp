// The picture window's commands through the control on a page: each command
// sent to the frame as its toolbar sends it, typed as keys, or posted by the
// control's script methods; its effect read back from the view, the frame's
// bars and the windows' pixels, and its state from the toolbar after the
// idle update.
#include "cmd_ui.h"
#include "document/highlight_visitor.h"
#include "document/lm_doc_cgm.h"
#include "hosted_control.h"
#include "import_options_store.h"
#include "lm_ctrl.h"
#include "modal_driver.h"
#include "view/birds_eye.h"
#include "view/lm_view.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "view/view_commands.h"
#include "view/view_modes.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using hosted::Image;
using hosted::PageUrl;
using hosted::Pump;
using hosted::PumpUntil;

// Sent to the toolbar to refresh its button states at once, without waiting for the message loop
// to become idle.
constexpr UINT kIdleUpdate = 0x0363;
// The import option that Ctrl+D flips in the test of that key.
constexpr char kOption[] = "HighlightViewcontext";

// A control on the test page that shows plain.cgm, with shorthands for what the tests do most:
// send a command to the frame, refresh the toolbar and measure the picture window.
class Hosted : public hosted::HostedControl {
public:
    explicit Hosted(HWND page, hosted::Params extra = {})
        : HostedControl(page, PageUrl(), WithSource(std::move(extra)))
    {
    }
    // The pointer isn't checked here, so the tests assert Show() before they use the view.
    CLmViewCgm& V() const { return *View(); }
    // Sent, not posted: the handler has finished when this returns, so the view can be read on the
    // next line.
    void Command(UINT id) const { SendMessageA(FrameWindow(), WM_COMMAND, id, 0); }
    void IdleUpdate() const { SendMessageA(Toolbar(), kIdleUpdate, TRUE, 0); }
    // A client rectangle starts at (0, 0), so its right and bottom serve as width and height.
    RECT Client() const
    {
        RECT client;
        GetClientRect(PictureWindow(), &client);
        return client;
    }

private:
    // Puts the source ahead of the test's own parameters. The list is taken by value, so the
    // caller's copy isn't changed.
    static hosted::Params WithSource(hosted::Params extra)
    {
        extra.insert(extra.begin(), {"src", "plain.cgm"});
        return extra;
    }
};

// What the commands change.
struct ViewState {
    int mode;
    float zoom;
    bool fit;
    bool fill;
    POINT scroll;
    // The whole picture's size in pixels at the current zoom, which can be larger than the window.
    // Same() doesn't compare it.
    SIZE device;
    int rotation;
    bool birdsEyeShown;
};

// Takes a snapshot by value, so a state read before a command stays as it was. The initialisers
// follow the field order of ViewState; swapping two of one type, such as fit and fill, would still
// compile.
ViewState Read(const CLmViewCgm& view)
{
    return {view.GetMode(),
            view.GetZoom(),
            view.IsFit(),
            view.IsFill(),
            view.GetDeviceScrollPosition(),
            view.GetDeviceSize(),
            view.GetRotationAngle(),
            view.IsBirdsEyeShown()};
}

// The zoom is compared exactly on purpose: a command that leaves the view alone has no reason to
// recompute it, so even a rounding difference counts as a change.
bool Same(const ViewState& a, const ViewState& b)
{
    return a.mode == b.mode && a.zoom == b.zoom && a.fit == b.fit && a.fill == b.fill && a.scroll.x == b.scroll.x &&
           a.scroll.y == b.scroll.y && a.rotation == b.rotation && a.birdsEyeShown == b.birdsEyeShown;
}

// An update handler's answer: -1 where it set nothing.
class RecordedUi : public CCmdUI {
public:
    void Enable(bool on) override { enabled = on; }
    void SetCheck(int check) override { mark = check; }
    // Radio and check marks land in one field, so a table row needs a single expected mark for
    // either kind.
    void SetRadio(bool on) override { mark = on ? 1 : 0; }
    int enabled = -1;
    int mark = -1;
};

// The state the frame's routing gives a command.
RecordedUi UpdateOf(const Hosted& hosted, UINT id)
{
    RecordedUi ui;
    // The id has to be set before DoUpdate, as the routing finds the handler by it.
    ui.m_nID = id;
    ui.DoUpdate(hosted.Frame());
    return ui;
}

// The toolbar's state of a button as the idle update left it.
LRESULT ButtonState(const Hosted& hosted, UINT id)
{
    // Refreshing first makes the state current, but it also runs the update handlers, and these
    // can change the view: in fit mode they end pan mode. Asking for a state is therefore not a
    // pure read.
    hosted.IdleUpdate();
    return SendMessageA(hosted.Toolbar(), TB_GETSTATE, id, 0);
}

// TB_GETSTATE answers -1 for a command that has no button. This function sends no idle update, so
// asking it can't change the view.
bool OnToolbar(const Hosted& hosted, UINT id)
{
    LRESULT state = SendMessageA(hosted.Toolbar(), TB_GETSTATE, id, 0);
    return state != -1 && !(state & TBSTATE_HIDDEN);
}

// From fitted to three times the fitted zoom, around the centre.
void ZoomIn(const Hosted& hosted)
{
    // Fitting first makes the result independent of the zoom before: a second call again ends at
    // three times the fitted zoom, not nine. The larger picture leaves room to scroll.
    hosted.Command(ID_VIEW_FIT_ALL);
    hosted.V().SetZoomAroundCenter(hosted.V().GetZoom() * 3.0f);
    Pump(20);
}

// The logical picture point at the window's centre, from the zoom and the
// scroll position alone (rotation 0).
POINT CentrePoint(const Hosted& hosted)
{
    // Half the window is added to the scroll position, then pixels are scaled to logical units.
    // With scroll 300, window width 400, device width 1200 and logical width 6000, x is (300 +
    // 200) * 6000 / 1200 = 2500. Dividing by 2.0 keeps the half pixel of an odd window size until
    // the final cast.
    const CLmViewCgm& view = hosted.V();
    const RECT c = hosted.Client();
    const POINT scroll = view.GetDeviceScrollPosition();
    const SIZE device = view.GetDeviceSize();
    const SIZE logical = view.GetLogicalSize();
    return {static_cast<LONG>((scroll.x + c.right / 2.0) * logical.cx / device.cx),
            static_cast<LONG>((scroll.y + c.bottom / 2.0) * logical.cy / device.cy)};
}

class ViewCommandsTest : public hosted::ControlPageTest {
protected:
    ViewCommandsTest() : ControlPageTest(true) {}
};

// ZoomedPan starts in pan mode, which gives the navigate command a mode to change; from Zoomed the
// view would already be in navigate mode.
enum class Start { Zoomed, ZoomedPan };

// One command with its expected result. The effect gets the snapshots from before and after, and
// the host for what ViewState doesn't hold, such as the window size or the dirty image.
struct CommandRow {
    UINT command;
    Start start;
    std::function<void(const Hosted&, const ViewState& before, const ViewState& after)> effect;
    int enabled;  // the update afterwards: 1 enabled, 0 disabled
    int mark;     // -1 none, else the check or radio mark
};

void ModeIs(int mode, const ViewState& after)
{
    EXPECT_EQ(mode, after.mode);
}

// The returned check captures the mode by value, since it runs from the table long after this call
// has returned.
auto Mode(int mode)
{
    return [mode](const Hosted&, const ViewState&, const ViewState& after) { ModeIs(mode, after); };
}

// For commands that must leave the view's state alone. It sees only the fields that Same()
// compares.
auto Unchanged()
{
    return [](const Hosted&, const ViewState& before, const ViewState& after) { EXPECT_TRUE(Same(before, after)); };
}

// Fit mode has to be on and the picture inside the window, touching it exactly on at least one
// axis: a square picture in a 400 x 300 window is 300 x 300.
auto Fitted()
{
    return [](const Hosted& h, const ViewState&, const ViewState& after) {
        EXPECT_TRUE(after.fit);
        RECT c = h.Client();
        // One side fills the window, the other fits inside it.
        EXPECT_TRUE(after.device.cx == c.right || after.device.cy == c.bottom);
        EXPECT_LE(after.device.cx, c.right);
        EXPECT_LE(after.device.cy, c.bottom);
    };
}

auto ZoomedBy(float factor)
{
    return [factor](const Hosted&, const ViewState& before, const ViewState& after) {
        // The tolerance is a ten-thousandth of the starting zoom, enough for float rounding and
        // far below one zoom step of a tenth.
        EXPECT_NEAR(before.zoom * factor, after.zoom, before.zoom * 1e-4);
    };
}

// dx, dy: the sign of the scroll; page: by about a window, else by a line.
auto Scrolled(int dx, int dy, bool page)
{
    return [=](const Hosted& h, const ViewState& before, const ViewState& after) {
        RECT c = h.Client();
        const int mx = after.scroll.x - before.scroll.x;
        const int my = after.scroll.y - before.scroll.y;
        // The difference of the two comparisons is the sign of the movement, -1, 0 or 1. A row
        // expecting 0 on an axis thus demands that the axis didn't move at all.
        EXPECT_EQ(dx, (mx > 0) - (mx < 0));
        EXPECT_EQ(dy, (my > 0) - (my < 0));
        // Only one axis moves, so the sum is the distance along that axis.
        const int moved = std::abs(mx) + std::abs(my);
        const int window = dx ? c.right : c.bottom;
        // The limits are loose so that the exact step sizes may change: in a window 400 pixels
        // wide a page must move more than 200 pixels and a line fewer than 100.
        if (page) {
            EXPECT_GT(moved, window / 2);
        } else {
            EXPECT_LT(moved, window / 4);
        }
        EXPECT_EQ(before.zoom, after.zoom);
    };
}

// Each row starts from the same zoomed view, sends its command, checks the effect at once and then
// asks the toolbar button and the update handler for the state they show afterwards. The end of
// the loop undoes a rotation and hides the overview, the two changes that the start of a row
// doesn't reset.
TEST_F(ViewCommandsTest, EachCommandHasItsEffectAndUpdateRule)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    CLmDocCgm* doc = hosted.control->GetDocument();
    ASSERT_NE(nullptr, doc);
    // Without a metric size the picture has no true scale to return to, so the original size
    // command is expected to fit it instead.
    const bool metric = !doc->IsMetricSizeMissing();
    // The last two columns describe the state after the command has run. Scale to fit, scale to
    // fill and zoom reset are then disabled, while home and fit all stay enabled in the same
    // fitted view.
    const CommandRow rows[] = {
        {ID_VIEW_NAVIGATE, Start::ZoomedPan, Mode(kModeNavigate), 1, 1},
        {ID_VIEW_MAGNIFY, Start::Zoomed, Mode(kModeMagnify), 1, 1},
        {ID_VIEW_PAN, Start::Zoomed, Mode(kModePan), 1, 1},
        {ID_VIEW_MAGNIFIER, Start::Zoomed, Unchanged(), 1, 0},
        {ID_VIEW_ZOOM_IN_MODE, Start::Zoomed, Mode(kModeZoomIn), 1, 1},
        {ID_VIEW_ZOOM_OUT_MODE, Start::Zoomed, Mode(kModeZoomOut), 1, 1},
        {ID_VIEW_ZOOM_RECT, Start::Zoomed, Mode(kModeZoomRect), 1, 1},
        // No initial view and the mapping "fit".
        {ID_VIEW_HOME, Start::Zoomed, Fitted(), 1, -1},
        {ID_VIEW_SCALE_TO_FIT, Start::Zoomed, Fitted(), 0, -1},
        {ID_VIEW_SCALE_TO_FILL, Start::Zoomed,
         [](const Hosted& h, const ViewState&, const ViewState& after) {
             RECT c = h.Client();
             EXPECT_TRUE(after.fill);
             EXPECT_FALSE(after.fit);
             // One side fills the window, the other reaches past it.
             EXPECT_GE(after.device.cx, c.right - 1);
             EXPECT_GE(after.device.cy, c.bottom - 1);
             // The smaller overhang belongs to the side that fills the window and may be a pixel
             // at most; the other side may reach far past the edge.
             EXPECT_LE(std::min(after.device.cx - c.right, after.device.cy - c.bottom), 1);
         },
         0, -1},
        {ID_VIEW_FIT_ALL, Start::Zoomed, Fitted(), 1, -1},
        {ID_VIEW_FIT_HEIGHT, Start::Zoomed,
         [](const Hosted& h, const ViewState&, const ViewState& after) {
             EXPECT_FALSE(after.fit);
             EXPECT_EQ(h.Client().bottom, after.device.cy);
         },
         1, -1},
        {ID_VIEW_FIT_WIDTH, Start::Zoomed,
         [](const Hosted& h, const ViewState&, const ViewState& after) {
             EXPECT_FALSE(after.fit);
             EXPECT_EQ(h.Client().right, after.device.cx);
         },
         1, -1},
        {ID_VIEW_ORIGINAL_SIZE, Start::Zoomed,
         [metric](const Hosted& h, const ViewState& before, const ViewState& after) {
             if (metric) {
                 EXPECT_EQ(1.0f, after.zoom);
             } else {
                 Fitted()(h, before, after);
             }
         },
         1, -1},
        {ID_VIEW_ZOOM_RESET, Start::Zoomed, Fitted(), 0, -1},
        {ID_VIEW_ZOOM_IN, Start::Zoomed, ZoomedBy(1.1f), 1, -1},
        {ID_VIEW_ZOOM_OUT, Start::Zoomed, ZoomedBy(1 / 1.1f), 1, -1},
        {ID_VIEW_LINE_LEFT, Start::Zoomed, Scrolled(-1, 0, false), 1, -1},
        {ID_VIEW_LINE_UP, Start::Zoomed, Scrolled(0, -1, false), 1, -1},
        {ID_VIEW_LINE_RIGHT, Start::Zoomed, Scrolled(1, 0, false), 1, -1},
        {ID_VIEW_LINE_DOWN, Start::Zoomed, Scrolled(0, 1, false), 1, -1},
        {ID_VIEW_PAGE_LEFT, Start::Zoomed, Scrolled(-1, 0, true), 1, -1},
        {ID_VIEW_PAGE_UP, Start::Zoomed, Scrolled(0, -1, true), 1, -1},
        {ID_VIEW_PAGE_RIGHT, Start::Zoomed, Scrolled(1, 0, true), 1, -1},
        {ID_VIEW_PAGE_DOWN, Start::Zoomed, Scrolled(0, 1, true), 1, -1},
        {ID_VIEW_REFRESH, Start::Zoomed,
         [](const Hosted& h, const ViewState& before, const ViewState& after) {
             EXPECT_TRUE(Same(before, after));
             // Refresh leaves mode, zoom and scroll alone and only marks the rendered image as out
             // of date.
             EXPECT_TRUE(h.V().GetImage().IsDirty());
         },
         1, -1},
        {ID_HIGHLIGHT_ALL, Start::Zoomed, Unchanged(), 1, -1},
        {ID_VIEW_BIRDSEYE, Start::Zoomed,
         [](const Hosted&, const ViewState& before, const ViewState& after) {
             EXPECT_FALSE(before.birdsEyeShown);
             EXPECT_TRUE(after.birdsEyeShown);
         },
         1, 1},
        {ID_VIEW_ROTATE_MINUS, Start::Zoomed,
         [](const Hosted&, const ViewState&, const ViewState& after) { EXPECT_EQ(270, after.rotation); }, 1, -1},
        {ID_VIEW_ROTATE_PLUS, Start::Zoomed,
         [](const Hosted&, const ViewState&, const ViewState& after) { EXPECT_EQ(90, after.rotation); }, 1, -1},
        {ID_RL_OPENDLG, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_OPTIONS, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_LINE_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_TEXT_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_ELLIPSE_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_FREE_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_HIGHLIGHT_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_EDIT_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_ROTATE_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_RECT_MODE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_DELETE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_COPY, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_PASTE, Start::Zoomed, Unchanged(), 1, -1},
        {ID_RL_UNDO, Start::Zoomed, Unchanged(), 1, -1},
        {ID_FILE_INFO, Start::Zoomed, Unchanged(), 1, -1},
        {ID_VIEW_SCROLLBAR, Start::Zoomed, Unchanged(), 1, -1},
    };
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.command);
        // Leaves whatever mode the previous row ended in, which ZoomIn alone wouldn't do.
        hosted.Command(ID_VIEW_NAVIGATE);
        ZoomIn(hosted);
        if (row.start == Start::ZoomedPan)
            hosted.Command(ID_VIEW_PAN);
        const ViewState before = Read(hosted.V());
        // A start that was still fitted would let the rows expecting a fitted view pass without
        // their command doing anything.
        ASSERT_FALSE(before.fit);
        hosted.Command(row.command);
        const ViewState after = Read(hosted.V());
        // Runs before any messages are pumped, because a repaint could clear the dirty mark that
        // the refresh row looks for.
        row.effect(hosted, before, after);
        Pump(20);
        // Not every command has a visible button; for the others the update handler's answer below
        // is the only check.
        if (OnToolbar(hosted, row.command)) {
            const LRESULT state = ButtonState(hosted, row.command);
            EXPECT_EQ(row.enabled, (state & TBSTATE_ENABLED) != 0);
            // A row with -1 expects no mark, which the button's checked bit can't express; the
            // handler's answer below covers that case.
            if (row.mark >= 0) {
                EXPECT_EQ(row.mark, (state & TBSTATE_CHECKED) != 0);
            }
        }
        const RecordedUi ui = UpdateOf(hosted, row.command);
        EXPECT_EQ(row.enabled, ui.enabled);
        EXPECT_EQ(row.mark, ui.mark);
        // Back to the start for the next row.
        while (hosted.V().GetRotationAngle() != 0)
            hosted.Command(ID_VIEW_ROTATE_PLUS);
        // The command toggles, so it is sent only while the overview is shown; otherwise it would
        // open it for the next row.
        if (hosted.V().IsBirdsEyeShown())
            hosted.Command(ID_VIEW_BIRDSEYE);
    }
}

TEST_F(ViewCommandsTest, HomeGoesToTheInitialViewElseFitsOrFillsAsTheMappingSays)
{
    for (const char* mapping : {"fit", "fill"}) {
        SCOPED_TRACE(mapping);
        // The mapping is a parameter of the page, so each value needs a control of its own.
        Hosted hosted(Page(), {{"mapping", mapping}});
        ASSERT_TRUE(hosted.Show());
        ZoomIn(hosted);
        hosted.Command(ID_VIEW_HOME);
        const bool fit = std::string(mapping) == "fit";
        EXPECT_EQ(fit, hosted.V().IsFit());
        EXPECT_EQ(!fit, hosted.V().IsFill());
        // An initial view: its centre comes to the window's centre, its
        // longer side (relative to the window) fills the window.
        CLmDocCgm* doc = hosted.control->GetDocument();
        const RECT picture = doc->GetPictureRect();
        const LONG w = picture.right - picture.left;
        const LONG h = picture.bottom - picture.top;
        // Spans from a quarter to half of each side: in a 400 x 200 picture at the origin it runs
        // from (100, 50) to (200, 100). Lying off the picture's centre, it can't be met by merely
        // centring the picture.
        const RECT initial = {picture.left + w / 4, picture.top + h / 4, picture.left + w / 2, picture.top + h / 2};
        doc->SetInitialView(initial, 1);
        hosted.Command(ID_VIEW_HOME);
        EXPECT_FALSE(hosted.V().IsFit());
        EXPECT_FALSE(hosted.V().IsFill());
        const POINT centre = CentrePoint(hosted);
        const SIZE device = hosted.V().GetDeviceSize();
        // Logical units per device pixel, used below to allow the centre two pixels of error and
        // to turn the rectangle's width into pixels.
        const double pixel = static_cast<double>(w) / device.cx;
        EXPECT_NEAR((initial.left + initial.right) / 2.0, centre.x, 2 * pixel);
        EXPECT_NEAR((initial.top + initial.bottom) / 2.0, centre.y, 2 * pixel);
        const RECT c = hosted.Client();
        const double shownW = (initial.right - initial.left) / pixel;
        const double shownH = (initial.bottom - initial.top) * static_cast<double>(device.cy) / h;
        // The larger ratio is the side that limits the zoom, and it must fill the window to within
        // two percent; the other side may be shorter.
        EXPECT_NEAR(1.0, std::max(shownW / c.right, shownH / c.bottom), 0.02);
    }
}

// Checks pan and zoom out while zoomed in first, so that their disabled state after fitting is
// known to be a change.
TEST_F(ViewCommandsTest, FitModeDisablesPanZoomOutAndScrollingAndEndsPanMode)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    ZoomIn(hosted);
    hosted.Command(ID_VIEW_PAN);
    ASSERT_EQ(kModePan, hosted.V().GetMode());
    const LRESULT panned = ButtonState(hosted, ID_VIEW_PAN);
    EXPECT_TRUE(panned & TBSTATE_ENABLED);
    EXPECT_TRUE(panned & TBSTATE_CHECKED);
    EXPECT_TRUE(ButtonState(hosted, ID_VIEW_ZOOM_OUT) & TBSTATE_ENABLED);
    hosted.Command(ID_VIEW_FIT_ALL);
    ASSERT_TRUE(hosted.V().IsFit());
    // The next idle update leaves pan mode.
    const LRESULT pan = ButtonState(hosted, ID_VIEW_PAN);
    EXPECT_FALSE(pan & TBSTATE_ENABLED);
    EXPECT_EQ(kModeNavigate, hosted.V().GetMode());
    // Another update, sent after the mode has changed, has to show the mark gone from pan; the
    // next line finds it on navigate.
    EXPECT_FALSE(ButtonState(hosted, ID_VIEW_PAN) & TBSTATE_CHECKED);
    EXPECT_TRUE(ButtonState(hosted, ID_VIEW_NAVIGATE) & TBSTATE_CHECKED);
    EXPECT_FALSE(ButtonState(hosted, ID_VIEW_ZOOM_OUT) & TBSTATE_ENABLED);
    // Zoom in is never disabled.
    EXPECT_TRUE(ButtonState(hosted, ID_VIEW_ZOOM_IN) & TBSTATE_ENABLED);
    // The loop relies on the ids of the scroll commands being consecutive, from line left to page
    // down.
    for (UINT id = ID_VIEW_LINE_LEFT; id <= ID_VIEW_PAGE_DOWN; ++id)
        EXPECT_EQ(0, UpdateOf(hosted, id).enabled) << id;
    EXPECT_EQ(0, UpdateOf(hosted, ID_VIEW_ZOOM_RESET).enabled);
    // Pan mode is refused while fitted.
    hosted.Command(ID_VIEW_PAN);
    // Either the command or this idle update may do the refusing; what counts is navigate mode
    // after both.
    ButtonState(hosted, ID_VIEW_PAN);
    EXPECT_EQ(kModeNavigate, hosted.V().GetMode());
}

// Keys typed into the picture window as a user types them, the container
// offering each to the control as it does.
class TypedKeys {
public:
    // Keeps only a reference, so the host must outlive this object.
    explicit TypedKeys(const Hosted& hosted) : m_hosted(hosted) {}
    // Injects the stroke with SendInput and pumps messages for up to two seconds, until arrived()
    // has held once and no key message is left in the queue. System input goes to the focused
    // window of the foreground thread, so the caller sets foreground and focus first. A modifier
    // of 0 means none.
    bool Type(WORD modifier, WORD key, const std::function<bool()>& arrived)
    {
        std::vector<INPUT> inputs;
        auto add = [&inputs](WORD vk, bool up) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        // The modifier goes down first and comes up last, so that it is held for the whole key
        // press: Ctrl+Left makes four inputs, a plain key two.
        if (modifier)
            add(modifier, false);
        add(key, false);
        add(key, true);
        if (modifier)
            add(modifier, true);
        // SendInput reports how many events it inserted; with fewer than asked the stroke is
        // incomplete and waiting for its effect would be pointless.
        if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
            return false;
        auto* active = static_cast<IOleInPlaceActiveObject*>(m_hosted.control);
        const DWORD end = GetTickCount() + 2000;
        bool done = false;
        while (GetTickCount() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
                // S_OK means that the control has used the key. Dispatching it as well would hand
                // it to the picture window, which could carry out the command a second time.
                if (key && active->TranslateAccelerator(&msg) == S_OK)
                    continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // Once seen, the effect is remembered and arrived() isn't asked again, so a later
            // change of the view can't take it back.
            if (!done && arrived())
                done = true;
            // Every key of this stroke handled, the key-up included.
            if (done && !GetQueueStatus(QS_KEY))
                return true;
            Sleep(5);
        }
        // When time runs out, an effect that was seen still counts, even if key messages remain.
        return done;
    }

private:
    const Hosted& m_hosted;
};

TEST_F(ViewCommandsTest, TypedKeysReachTheirCommands)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    const HWND view = hosted.PictureWindow();
    // Injected keys follow the real focus, so the test stops here if the picture window didn't get
    // it.
    SetForegroundWindow(Page());
    SetFocus(view);
    ASSERT_EQ(view, GetFocus());
    TypedKeys keys(hosted);
    struct Key {
        const char* name;
        WORD modifier;
        WORD key;
        bool zoomed;  // starts zoomed in, else fitted
        std::function<bool(const ViewState& before, const ViewState& after)> arrived;
    };
    // Starts are chosen so that the key has something to do: P needs a zoomed view because pan is
    // refused while fitted, and Home needs one because a fitted view would satisfy its check
    // before the key was typed.
    const Key table[] = {
        {"Num +", 0, VK_ADD, false, [](auto& b, auto& a) { return std::fabs(a.zoom - b.zoom * 1.1f) < b.zoom * 1e-4; }},
        {"Num -", 0, VK_SUBTRACT, true,
         [](auto& b, auto& a) { return std::fabs(a.zoom - b.zoom / 1.1f) < b.zoom * 1e-4; }},
        {"Right", 0, VK_RIGHT, true, [](auto& b, auto& a) { return a.scroll.x > b.scroll.x; }},
        {"Up", 0, VK_UP, true, [](auto& b, auto& a) { return a.scroll.y < b.scroll.y; }},
        {"PgDn", 0, VK_NEXT, true, [](auto& b, auto& a) { return a.scroll.y > b.scroll.y; }},
        {"Ctrl+Left", VK_CONTROL, VK_LEFT, true, [](auto& b, auto& a) { return a.scroll.x < b.scroll.x; }},
        {"Z", 0, 'Z', false, [](auto&, auto& a) { return a.mode == kModeMagnify; }},
        {"P", 0, 'P', true, [](auto&, auto& a) { return a.mode == kModePan; }},
        {"Num 2", 0, VK_NUMPAD2, false, [](auto&, auto& a) { return a.mode == kModeZoomRect; }},
        {"Home", 0, VK_HOME, true, [](auto&, auto& a) { return a.fit; }},
        {"Ctrl+Home", VK_CONTROL, VK_HOME, true, [](auto&, auto& a) { return a.fill; }},
    };
    for (const Key& k : table) {
        SCOPED_TRACE(k.name);
        // Mode and zoom are both reset, so that no row inherits them from the key before it.
        hosted.Command(ID_VIEW_NAVIGATE);
        hosted.Command(ID_VIEW_FIT_ALL);
        if (k.zoomed)
            ZoomIn(hosted);
        const ViewState before = Read(hosted.V());
        // The state is read anew at each poll and compared with the one snapshot taken before the
        // stroke.
        ASSERT_TRUE(keys.Type(k.modifier, k.key, [&] { return k.arrived(before, Read(hosted.V())); }));
    }
    // M and Esc in pan mode: M changes nothing, Esc goes back to navigate.
    ZoomIn(hosted);
    hosted.Command(ID_VIEW_PAN);
    const ViewState before = Read(hosted.V());
    // A condition that can't hold makes Type pump for its full two seconds, which gives an
    // unwanted effect time to appear. Its false result is expected and ignored.
    keys.Type(0, 'M', [] { return false; });
    EXPECT_TRUE(Same(before, Read(hosted.V())));
    EXPECT_TRUE(keys.Type(0, VK_ESCAPE, [&] { return hosted.V().GetMode() == kModeNavigate; }));
}

// A container that offers no keys to the control: the picture window hands
// its key-downs to the frame's keyboard table itself.
TEST_F(ViewCommandsTest, KeysTheContainerDoesNotOfferReachTheirCommandsThroughTheWindow)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    const HWND view = hosted.PictureWindow();
    ZoomIn(hosted);
    // Were the view still fitted, the wait below would succeed without the key.
    ASSERT_FALSE(hosted.V().IsFit());
    // Posted straight to the window, so neither keyboard focus nor TranslateAccelerator plays a
    // part.
    PostMessageA(view, WM_KEYDOWN, VK_HOME, 0);
    // The last argument is that of a real key-up: repeat count 1, with the previous-state and
    // transition bits set.
    PostMessageA(view, WM_KEYUP, VK_HOME, 0xC0000001);
    EXPECT_TRUE(hosted::PumpUntil([&] { return hosted.V().IsFit(); }, 2000));
    // A key of no entry changes nothing.
    ZoomIn(hosted);
    const ViewState before = Read(hosted.V());
    PostMessageA(view, WM_KEYDOWN, 'Q', 0);
    // There is no event to wait for when nothing should happen, so a fixed time is given instead.
    hosted::Pump(200);
    EXPECT_TRUE(Same(before, Read(hosted.V())));
}

TEST_F(ViewCommandsTest, FourRotationsReturnToZeroWithTheCentrePointKept)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    for (UINT command : {ID_VIEW_ROTATE_MINUS, ID_VIEW_ROTATE_PLUS}) {
        SCOPED_TRACE(command);
        ZoomIn(hosted);
        // Off the picture's centre.
        hosted.Command(ID_VIEW_PAGE_LEFT);
        hosted.Command(ID_VIEW_LINE_UP);
        const ViewState before = Read(hosted.V());
        const POINT centre = CentrePoint(hosted);
        // The size at angle 0 is the reference for all four turns below.
        const SIZE logical = hosted.V().GetLogicalSize();
        // A turn back by 90 degrees counts as 270, which keeps the expected angle between 0 and
        // 359: the third such turn gives 3 * 270 % 360 = 90.
        const int step = command == ID_VIEW_ROTATE_MINUS ? 270 : 90;
        for (int turn = 1; turn <= 4; ++turn) {
            hosted.Command(command);
            EXPECT_EQ(turn * step % 360, hosted.V().GetRotationAngle());
            const SIZE now = hosted.V().GetLogicalSize();
            // The sides swap with every quarter turn.
            EXPECT_EQ(turn % 2 ? logical.cy : logical.cx, now.cx);
            EXPECT_EQ(turn % 2 ? logical.cx : logical.cy, now.cy);
            // A turn swaps the sides but must not rescale the picture to suit the window.
            EXPECT_NEAR(before.zoom, hosted.V().GetZoom(), before.zoom * 1e-4);
        }
        const ViewState after = Read(hosted.V());
        EXPECT_EQ(0, after.rotation);
        // CentrePoint holds for rotation 0 only, so the centre is compared after the full circle
        // and not after each turn.
        const POINT kept = CentrePoint(hosted);
        // Within two device pixels.
        const double tolerance = 2.0 * logical.cx / after.device.cx;
        EXPECT_NEAR(centre.x, kept.x, tolerance);
        EXPECT_NEAR(centre.y, kept.y, tolerance);
        EXPECT_NEAR(before.scroll.x, after.scroll.x, 2);
        EXPECT_NEAR(before.scroll.y, after.scroll.y, 2);
    }
}

// The share of a's inked pixels that b shows inked within a pixel, a's
// pixel (x, y) taken to b's place(x, y) inside the square of side `side`
// around the centre.
double Matching(const Image& a, const Image& b, const std::function<POINT(int, int)>& place, int side)
{
    // Both images are addressed from their own centre, which lets them differ in size.
    const int cx = a.width / 2;
    const int cy = a.height / 2;
    int inked = 0;
    int matched = 0;
    // The square has to lie inside image a, since its pixels are read without a bounds check; the
    // caller picks the side to suit.
    for (int y = cy - side / 2; y < cy + side / 2; ++y)
        for (int x = cx - side / 2; x < cx + side / 2; ++x) {
            if (!a.Inked(x, y))
                continue;
            ++inked;
            const POINT p = place(x - cx, y - cy);
            bool found = false;
            // Looks at the 3 x 3 pixels around the target, because lines drawn again after a turn
            // may land a pixel off. Both loops end at the first hit.
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int bx = b.width / 2 + p.x + dx;
                    const int by = b.height / 2 + p.y + dy;
                    // The bounds come first in the condition, as a turned point near the edge can
                    // fall outside b.
                    found = bx >= 0 && by >= 0 && bx < b.width && by < b.height && b.Inked(bx, by);
                }
            matched += found;
        }
    // An image without ink gives 0.0 instead of a division by zero, and so fails the check for a
    // good match.
    return inked ? static_cast<double>(matched) / inked : 0.0;
}

TEST_F(ViewCommandsTest, EachRotationTurnsThePictureAboutTheWindowsCentre)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    ZoomIn(hosted);
    hosted.Redraw();
    const Image upright = hosted::CaptureWindow(hosted.PictureWindow());
    // The largest centred square that fits the window, less a margin of four pixels at each edge.
    // A square covers the same area after a quarter turn, so the pixels compared stay in view.
    const int side = std::min(upright.width, upright.height) - 8;
    // With only a few inked pixels the share of matches would say little.
    ASSERT_GT(upright.InkCount(), 500);
    // Where a point at (dx, dy) from the centre goes on the screen.
    struct Turn {
        int angle;
        std::function<POINT(int, int)> place;
    };
    // Screen y grows downwards: in the first row a point 10 pixels right of the centre, (10, 0),
    // goes to (0, -10), straight above it.
    const Turn turns[] = {
        {90, [](int dx, int dy) { return POINT{dy, -dx}; }},    // counter-clockwise
        {180, [](int dx, int dy) { return POINT{-dx, -dy}; }},
        {270, [](int dx, int dy) { return POINT{-dy, dx}; }},   // clockwise
        {0, [](int dx, int dy) { return POINT{dx, dy}; }},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.angle);
        // One more turn for each row. The angles add up, so the rows must keep the order 90, 180,
        // 270, 0.
        hosted.Command(ID_VIEW_ROTATE_PLUS);
        ASSERT_EQ(turn.angle, hosted.V().GetRotationAngle());
        hosted.Redraw();
        const Image turned = hosted::CaptureWindow(hosted.PictureWindow());
        EXPECT_GT(Matching(upright, turned, turn.place, side), 0.9);
        // After a quarter turn the unturned placement must match badly. Without this, a picture
        // that looks alike both ways would pass even if it had not been turned.
        if (turn.angle % 180) {
            EXPECT_LT(Matching(upright, turned, [](int dx, int dy) { return POINT{dx, dy}; }, side), 0.7);
        }
    }
}

// The overview's red frame in its client, from its pixels.
RECT RedFrame(HWND overview)
{
    const Image image = hosted::CaptureWindow(overview);
    // Starts inside out, so the first red pixel sets all four sides. Without any red pixel, right
    // and bottom stay at -1.
    RECT box = {image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if ((image.pixels[y * image.width + x] & 0xFFFFFF) == 0xFF0000) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // One past the pixel, because the right and bottom of a RECT are exclusive.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

SCROLLINFO Bar(const Hosted& hosted, UINT id)
{
    SCROLLINFO info = {};
    // GetScrollInfo needs the size filled in. If the call fails, the other numbers stay zero.
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // SB_CTL, since the bars are child controls of the frame and not part of a window's own
    // border.
    GetScrollInfo(hosted.FrameChild(id), SB_CTL, &info);
    return info;
}

// Carries the wanted owner into the enumeration callback and the result back out through its
// LPARAM.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    if (GetWindow(window, GW_OWNER) == search->owner)
        search->found = window;
    // Returning FALSE ends the enumeration, so the first match is the one kept.
    return search->found == nullptr;
}

// Finds the overview in either kind: first as a child of the frame by its id, then among this
// thread's top-level windows. The result is null if neither exists.
HWND Overview(const Hosted& hosted)
{
    const HWND child = hosted.FrameChild(CBirdsEye::kChildId);
    if (child)
        return child;
    // The pop-up kind is owned by the picture window.
    OwnedSearch search = {hosted.PictureWindow(), nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(ViewCommandsTest, TheOverviewShowsHidesAndSwitchesKind)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    // The window exists from the start and is merely hidden, so the first command only has to show
    // it.
    HWND overview = Overview(hosted);
    ASSERT_NE(nullptr, overview);
    EXPECT_FALSE(IsWindowVisible(overview));
    EXPECT_EQ(0, UpdateOf(hosted, ID_VIEW_BIRDSEYE).mark);
    hosted.Command(ID_VIEW_BIRDSEYE);
    EXPECT_TRUE(IsWindowVisible(overview));
    EXPECT_EQ(1, UpdateOf(hosted, ID_VIEW_BIRDSEYE).mark);
    // Child to pop-up and back; shown each time.
    hosted.Command(ID_VIEW_BIRDSEYE_TOGGLE);
    EXPECT_EQ(nullptr, hosted.FrameChild(CBirdsEye::kChildId));
    // Looked up again after each switch of kind, as the old handle may no longer be valid.
    overview = Overview(hosted);
    ASSERT_NE(nullptr, overview);
    // Comparing with the whole mask requires each bit of the pop-up style; a plain test for
    // non-zero would be content with one.
    EXPECT_EQ(static_cast<LONG>(CBirdsEye::kPopupStyle), GetWindowLongA(overview, GWL_STYLE) & CBirdsEye::kPopupStyle);
    EXPECT_FALSE(GetWindowLongA(overview, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(overview));
    EXPECT_EQ(1, UpdateOf(hosted, ID_VIEW_BIRDSEYE).mark);
    hosted.Command(ID_VIEW_BIRDSEYE_TOGGLE);
    overview = hosted.FrameChild(CBirdsEye::kChildId);
    ASSERT_NE(nullptr, overview);
    EXPECT_TRUE(GetWindowLongA(overview, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(overview));
    // A rotation re-creates it with its sides swapped, still shown.
    RECT upright;
    GetClientRect(overview, &upright);
    hosted.Command(ID_VIEW_ROTATE_PLUS);
    overview = hosted.FrameChild(CBirdsEye::kChildId);
    ASSERT_NE(nullptr, overview);
    RECT turned;
    GetClientRect(overview, &turned);
    // Width and height trade places, with a pixel allowed for rounding.
    EXPECT_NEAR(upright.right, turned.bottom, 1);
    EXPECT_NEAR(upright.bottom, turned.right, 1);
    EXPECT_TRUE(IsWindowVisible(overview));
    hosted.Command(ID_VIEW_BIRDSEYE);
    EXPECT_FALSE(IsWindowVisible(overview));
    EXPECT_EQ(0, UpdateOf(hosted, ID_VIEW_BIRDSEYE).mark);
}

TEST_F(ViewCommandsTest, TheOverviewsMenuNamesItsCommandsForEachKind)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    CBirdsEye* overview = hosted.V().GetBirdsEye();
    ASSERT_NE(nullptr, overview);
    struct Kind {
        UINT toggle;  // 0: as created
        const char* second;
    };
    // The kinds run on one control in this order: as created it is a child and offers to become a
    // pop-up, and after the toggle it offers the way back.
    for (const Kind& kind : {Kind{0, "Make Popup"}, Kind{ID_VIEW_BIRDSEYE_TOGGLE, "Make Child"}}) {
        SCOPED_TRACE(kind.second);
        if (kind.toggle)
            hosted.Command(kind.toggle);
        const HMENU menu = overview->CreateContextMenu(false);
        ASSERT_NE(nullptr, menu);
        char text[64] = "";
        GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ("Hide", text);
        EXPECT_EQ(static_cast<UINT>(ID_VIEW_BIRDSEYE), GetMenuItemID(menu, 0));
        GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(kind.second, text);
        EXPECT_EQ(static_cast<UINT>(ID_VIEW_BIRDSEYE_TOGGLE), GetMenuItemID(menu, 1));
        // The test created the menu, so it also has to destroy it.
        DestroyMenu(menu);
    }
}

TEST_F(ViewCommandsTest, TheOverviewFramesTheVisiblePartAndItsDragScrollsThere)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    hosted.Command(ID_VIEW_BIRDSEYE);
    const HWND overview = Overview(hosted);
    ASSERT_NE(nullptr, overview);
    // Zoomed in, the frame covers only part of the overview, and the two scrolls move it off the
    // centre, where a wrong mapping would show.
    ZoomIn(hosted);
    hosted.Command(ID_VIEW_PAGE_LEFT);
    hosted.Command(ID_VIEW_LINE_UP);
    hosted.Redraw();
    // Forces the pending paint now, since the frame is read from the window's pixels.
    UpdateWindow(overview);
    RECT client;
    GetClientRect(overview, &client);
    // What the main view's bars say is visible, in the overview's pixels.
    auto expected = [&] {
        const SCROLLINFO h = Bar(hosted, 0xEA00);
        const SCROLLINFO v = Bar(hosted, 0xEA10);
        // Scroll ranges include both ends, hence the added 1: nMin 0 and nMax 999 are 1000 units.
        // With nPos 250, nPage 500 and an overview 200 pixels wide, the frame should run from 50
        // to 150.
        const double w = h.nMax - h.nMin + 1.0;
        const double ht = v.nMax - v.nMin + 1.0;
        return RECT{static_cast<LONG>(h.nPos / w * client.right), static_cast<LONG>(v.nPos / ht * client.bottom),
                    static_cast<LONG>((h.nPos + h.nPage) / w * client.right),
                    static_cast<LONG>((v.nPos + v.nPage) / ht * client.bottom)};
    };
    RECT want = expected();
    RECT shown = RedFrame(overview);
    EXPECT_NEAR(want.left, shown.left, 2);
    EXPECT_NEAR(want.top, shown.top, 2);
    EXPECT_NEAR(want.right, shown.right, 2);
    EXPECT_NEAR(want.bottom, shown.bottom, 2);
    // Drag the frame 20 pixels right and 10 down: the nested loop takes
    // the posted move and release.
    const POINT from = {(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
    const POINT to = {from.x + 20, from.y + 10};
    const POINT scrollBefore = hosted.V().GetDeviceScrollPosition();
    // Move and release are queued before the press is sent, because that call returns only when
    // the drag is over; posted after it, they would come too late to end the drag.
    PostMessageA(overview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    PostMessageA(overview, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    SendMessageA(overview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    Pump(50);
    hosted.Redraw();
    UpdateWindow(overview);
    const POINT scrollAfter = hosted.V().GetDeviceScrollPosition();
    const SIZE device = hosted.V().GetDeviceSize();
    // A pixel in the overview stands for several in the view: with a device width of 1500 and an
    // overview of 150, a drag of 20 scrolls 200. The tolerance is one overview pixel plus one for
    // rounding, here 11.
    EXPECT_NEAR(20.0 * device.cx / client.right, scrollAfter.x - scrollBefore.x, device.cx / client.right + 1.0);
    EXPECT_NEAR(10.0 * device.cy / client.bottom, scrollAfter.y - scrollBefore.y, device.cy / client.bottom + 1.0);
    // Calling it again reads the scroll bars anew, so the frame is compared with the position
    // after the drag.
    want = expected();
    shown = RedFrame(overview);
    EXPECT_NEAR(want.left, shown.left, 2);
    EXPECT_NEAR(want.top, shown.top, 2);
}

TEST_F(ViewCommandsTest, CtrlDFlipsTheViewContextOptionAsEveryReaderSeesIt)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    CLmCtrl* control = hosted.control;
    // The options store reads the same option, so its old value is kept here and put back at the
    // end.
    const CString saved = control->GetImportOption(kOption);
    SetForegroundWindow(Page());
    SetFocus(hosted.PictureWindow());
    TypedKeys keys(hosted);
    struct Step {
        const char* start;
        const char* written;
        bool on;
    };
    // "Yes" counts as on, so it becomes off.
    const Step steps[] = {{"Yes", "False", false}, {"False", "True", true}, {"on", "False", false}, {"", "True", true}};
    // "on" counts as on and the empty text as off; whatever the old spelling, the flip writes
    // exactly "True" or "False".
    for (const Step& step : steps) {
        SCOPED_TRACE(step.start);
        control->SetImportOption(kOption, step.start);
        // Each written text differs from its start, so any change of the text shows that the key
        // has arrived.
        ASSERT_TRUE(keys.Type(VK_CONTROL, 'D', [&] { return control->GetImportOption(kOption) != step.start; }));
        EXPECT_STREQ(step.written, control->GetImportOption(kOption));
        // The view's frame drawing and the options store read it alike.
        EXPECT_EQ(step.on, CLmHighlightVisitor::IsOptionOn(control->GetImportOption(kOption)));
        ImportOptions options = {};
        // Read through the store's own loader, not the control, to prove that both take the text
        // to mean the same.
        LoadImportOptions(&options, kCurrentOptionsSubkey);
        EXPECT_EQ(step.on, options.HighlightViewcontext != 0);
    }
    control->SetImportOption(kOption, saved);
}

// Holds the file name as a string of its own, so that it stays valid after the call that passed
// it.
struct HelpCall {
    HWND window;
    std::string file;
    UINT command;
    ULONG_PTR data;
};
// Global because the help callback has no parameter for a context; the test clears it before use.
std::vector<HelpCall> helpCalls;

BOOL WINAPI RecordHelp(HWND window, const char* file, UINT command, ULONG_PTR data)
{
    // A null file name is recorded as empty text, since a std::string can't be built from null.
    helpCalls.push_back({window, file ? file : "", command, data});
    return TRUE;
}

TEST_F(ViewCommandsTest, HelpOpensTheInstalledHelpFilesContents)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    helpCalls.clear();
    // Takes the place of the real help call, so no help window opens during the test.
    const CLmView::HelpSystem previous = CLmView::SetHelpSystem(RecordHelp);
    hosted.Command(ID_HELP_FINDER);
    // Put back before the checks, as a failing ASSERT leaves the function at once and would skip
    // it.
    CLmView::SetHelpSystem(previous);
    ASSERT_EQ(1u, helpCalls.size());
    EXPECT_EQ(std::string(hosted.control->GetInstallPath()) + "\\Lumeno.hlp", helpCalls[0].file);
    EXPECT_EQ(static_cast<UINT>(HELP_CONTENTS), helpCalls[0].command);
    EXPECT_EQ(0u, helpCalls[0].data);
}

TEST_F(ViewCommandsTest, TheMaximumZoomIsConfirmedOrRefused)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    CString text;
    // The expected message comes from the same string resource, so rewording it doesn't break the
    // test.
    ASSERT_TRUE(text.LoadString(11101));
    for (int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        std::string shown;
        BOOL confirmed = -1;
        // ConfirmMaxZoom doesn't return until its box is closed, so the text is read and the
        // button pressed by the second function while the box is open.
        const bool driven = DriveModal(
            "Lumeno", [&] { confirmed = hosted.V().ConfirmMaxZoom(); },
            [&](HWND box) {
                char buffer[512] = {};
                // A system message box keeps its text in the static control with this id.
                GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
                shown = buffer;
                // Posted, so this function can return before the box handles its answer and
                // closes.
                PostMessageA(box, WM_COMMAND, answer, 0);
            });
        ASSERT_TRUE(driven);
        EXPECT_EQ(std::string(text), shown);
        EXPECT_EQ(answer == IDOK, confirmed != FALSE);
    }
}

TEST_F(ViewCommandsTest, TheHighlightAllButtonHighlightsWhileItIsHeld)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    const HWND bar = hosted.Toolbar();
    // TB_GETITEMRECT wants a button's index and not its command id. The index is -1 if the toolbar
    // lacks the button, which the next line rules out.
    const LRESULT index = SendMessageA(bar, TB_COMMANDTOINDEX, ID_HIGHLIGHT_ALL, 0);
    ASSERT_GE(index, 0);
    RECT button;
    ASSERT_TRUE(SendMessageA(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&button)));
    // The middle of the button, in the toolbar's own client coordinates as mouse messages carry
    // them.
    const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(hosted.V().IsHighlightAll());
    // Moving with the button held keeps it; without, it ends.
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, at);
    EXPECT_TRUE(hosted.V().IsHighlightAll());
    SendMessageA(bar, WM_LBUTTONUP, 0, at);
    // The move carries no button flag, which is the sign that the button is no longer held.
    SendMessageA(bar, WM_MOUSEMOVE, 0, at);
    EXPECT_FALSE(hosted.V().IsHighlightAll());
    // The magnify mode ends it too.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ASSERT_TRUE(hosted.V().IsHighlightAll());
    hosted.Command(ID_VIEW_MAGNIFY);
    EXPECT_FALSE(hosted.V().IsHighlightAll());
    SendMessageA(bar, WM_LBUTTONUP, 0, at);
    // Makes sure that no press above leaves the mouse captured for the tests that follow.
    ReleaseCapture();
}

// Each method is called as a page's script would call it. Its command is posted, so the view must
// be unchanged when the call returns and show the effect once messages are pumped.
TEST_F(ViewCommandsTest, ScriptMethodsPostTheirCommandsToThePictureWindow)
{
    Hosted hosted(Page());
    ASSERT_TRUE(hosted.Show());
    struct Method {
        const wchar_t* name;
        // Zoom out, reset and scrolling start zoomed in, because a fitted view leaves them nothing
        // to do; only zoom in starts fitted.
        bool zoomed;
        std::function<bool(const ViewState& before, const ViewState& after)> arrived;
    };
    const Method methods[] = {
        {L"zoomIn", false, [](auto& b, auto& a) { return std::fabs(a.zoom - b.zoom * 1.1f) < b.zoom * 1e-4; }},
        {L"zoomOut", true, [](auto& b, auto& a) { return std::fabs(a.zoom - b.zoom / 1.1f) < b.zoom * 1e-4; }},
        {L"zoomReset", true, [](auto&, auto& a) { return a.fit; }},
        {L"lineLeft", true, [](auto& b, auto& a) { return a.scroll.x < b.scroll.x; }},
        {L"lineRight", true, [](auto& b, auto& a) { return a.scroll.x > b.scroll.x; }},
        {L"lineUp", true, [](auto& b, auto& a) { return a.scroll.y < b.scroll.y; }},
        {L"lineDown", true, [](auto& b, auto& a) { return a.scroll.y > b.scroll.y; }},
        {L"pageLeft", true, [](auto& b, auto& a) { return a.scroll.x < b.scroll.x; }},
        {L"pageRight", true, [](auto& b, auto& a) { return a.scroll.x > b.scroll.x; }},
        {L"pageUp", true, [](auto& b, auto& a) { return a.scroll.y < b.scroll.y; }},
        {L"pageDown", true, [](auto& b, auto& a) { return a.scroll.y > b.scroll.y; }},
    };
    for (const Method& m : methods) {
        // Narrows the wide name one character at a time, which is enough for these plain ASCII
        // names.
        SCOPED_TRACE(std::string(m.name, m.name + wcslen(m.name)));
        hosted.Command(ID_VIEW_FIT_ALL);
        if (m.zoomed)
            ZoomIn(hosted);
        const ViewState before = Read(hosted.V());
        ASSERT_EQ(S_OK, hosted.Call(m.name));
        // Posted: nothing happens before the script call returns.
        EXPECT_TRUE(Same(before, Read(hosted.V())));
        EXPECT_TRUE(PumpUntil([&] { return m.arrived(before, Read(hosted.V())); }, 2000));
    }
    // viewRefresh renders the picture again.
    hosted.Redraw();
    // The image must be up to date first, or the wait below would succeed without the method doing
    // anything.
    ASSERT_FALSE(hosted.V().GetImage().IsDirty());
    ASSERT_EQ(S_OK, hosted.Call(L"viewRefresh"));
    EXPECT_TRUE(PumpUntil([&] { return hosted.V().GetImage().IsDirty(); }, 2000));
}

}  // namespace
