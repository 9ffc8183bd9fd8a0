// The picture window under real mouse messages: the control hosted on a
// shown page with an S1000D drawing, the cursor moved there and the
// messages posted to the picture window. A page script's listeners log the
// WebCGM events, the control's events are logged as the container hears
// them and a browser keeps the navigations.
#include "document/aps.h"
#include "document/link_uri.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "hosted_control.h"
#include "lm_ctrl.h"
#include "script_host.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"
#include "view/view_commands.h"
#include "view/view_cursors.h"
#include "view/view_modes.h"
#include "web_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using hosted::HttpBase;
using hosted::PageUrl;
using hosted::Pump;
using hosted::RecordingBrowser;

// The picture loaded is plain.cgm, named relative to PageUrl(). The owner goes on to the base
// control, which is how the navigations reach the fixture's recording browser.
class Hosted : public hosted::HostedControl {
public:
    Hosted(HWND page, BrowserOwner* owner)
        : HostedControl(page, PageUrl(), {{"src", "plain.cgm"}}, owner)
    {
    }
};

// Takes the items by reference because it empties them, so the next check sees just what came
// later. {"4 a 1", "5 a 1"} gives "4 a 1; 5 a 1", and no items give an empty string.
std::string Join(std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : "; ") + item;
    items.clear();
    return text;
}

// A test's input goes through Input, Drag or Key, which pump messages so that the control can
// react. Its results then stand in three records: events as the container heard them, the script's
// log, and browser.calls. Click empties the first two but not browser.calls, so a test that clicks
// twice must clear those itself.
class ViewMouseTest : public hosted::ControlPageTest {
protected:
    ViewMouseTest() : ControlPageTest(true) {}
    // The order matters: the script needs the control's dispatch object, and FindHotspots needs a
    // shown picture window to run hit tests in.
    void SetUp() override
    {
        ControlPageTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before the page is used.
        if (HasFatalFailure())
            return;
        hosted = new Hosted(Page(), &browser);
        ASSERT_TRUE(hosted->Show());
        hosted->OnEvent([this](DISPID id, DISPPARAMS*) { Heard(id); });
        ASSERT_TRUE(script.Start());
        ASSERT_TRUE(script.AddObject(L"c", hosted->Dispatch()));
        // Mouseover is left out here, so moves add nothing to the log unless a test registers for
        // it.
        ASSERT_TRUE(script.Run("var d = c.getWebCGMDocument(); var log = [];"
                               "function note(e) { log.push(e.type + ' ' + (e.target ? e.target.apsId : '-') +"
                               " ' ' + e.button + ' ' + e.numPressed); }"
                               "d.addEventListener('mousedown', note); d.addEventListener('mouseup', note);"
                               "d.addEventListener('click', note);"))
            << script.LastError();
        window = hosted->PictureWindow();
        ASSERT_NE(nullptr, window);
        FindHotspots();
    }
    // Runs even when SetUp stopped half way, hence the null check. The script closes first because
    // it holds the control and its document object. The event callback captures this fixture, so
    // it is dropped before the control is destroyed.
    void TearDown() override
    {
        script.Close();
        if (hosted)
            hosted->OnEvent(nullptr);
        delete hosted;
        ControlPageTest::TearDown();
    }
    // The control's events as the container hears them, with what the
    // event object holds then: "<number> <source id or -> <button>".
    void Heard(DISPID id)
    {
        // In the tests below 3 and 2 come on entering and leaving a hotspot, 1 on a move, 4 on a
        // click and 5 on a double click. Other ids are not recorded.
        if (id < 1 || id > 5)
            return;
        CLmEvent& event = hosted->control->Event();
        // Without a source structure the cast gives null, which is written as "-".
        auto* aps = dynamic_cast<CLmAps*>(CCmdTarget::FromIDispatch(event.GetSrcElement()));
        events.push_back(std::to_string(id) + " " + (aps ? aps->GetId().str() : std::string("-")) + " " +
                         std::to_string(event.GetButton()));
        // Called last, after the event has been recorded, because the callback may close the
        // control and the event object must not be read after that.
        if (onEvent)
            onEvent(id);
    }
    CLmViewCgm* View() const { return hosted->View(); }
    CLmDocCgm* Doc() const { return hosted->control->GetDocument(); }
    std::string ScriptLog()
    {
        // Reading and emptying happen in one script call. A caller that ignores the result uses
        // this to throw away what was logged before its own input.
        std::string text;
        script.EvaluateText("(function () { var t = log.join('; '); log = []; return t; })()", text);
        return text;
    }
    // A point of the client well inside a hotspot, by the window's own hit
    // test, and one far from every hotspot.
    void FindHotspots()
    {
        RECT client;
        GetClientRect(window, &client);
        for (int y = 4; y < client.bottom - 4 && oneLinkId.empty(); y += 3)
            for (int x = 4; x < client.right - 4 && oneLinkId.empty(); x += 3) {
                if (!View()->HitTestHotspot({x, y}))
                    continue;

                // Inside by the tolerance on every side: the spot is a hit
                // whichever way the cursor comes from.
                bool inner = true;
                // For the point (40, 31) this tries (38, 31), (42, 31), (40, 29) and (40, 33). All
                // four must hit the same structure, since a neighbour that hits another hotspot
                // would make the spot ambiguous.
                for (POINT d : {POINT{-2, 0}, POINT{2, 0}, POINT{0, -2}, POINT{0, 2}}) {
                    CLmAps* found = Doc()->GetHotAps();
                    inner = inner && View()->HitTestHotspot({x + d.x, y + d.y}) && Doc()->GetHotAps() == found;
                    // Puts the hit back on the middle point. The next round's found, and the id
                    // read after the loop, would otherwise come from a neighbour.
                    View()->HitTestHotspot({x, y});
                }
                if (!inner)
                    continue;
                oneLink = {x, y};
                oneLinkId = Doc()->GetHotAps()->GetId().str();
            }
        // The drawing's hotspots have no links: the page gives one a link,
        // as a script setting its "linkuri" would.
        if (CLmAps* aps = oneLinkId.empty() ? nullptr : Doc()->GetCurrentPicture()->FindApsById(oneLinkId.c_str())) {
            oneLinkUri = HttpBase() + "target.htm";
            // Removing links first leaves exactly one, so a click has a single target to follow.
            aps->RemoveLinks();
            aps->AddLink(oneLinkUri.c_str(), "Target", "");
        }
        // Searches upwards from the bottom edge and takes the first point whose 5 by 5 grid of
        // probes, 3 pixels apart and reaching 6 pixels each way, hits nothing.
        for (int y = client.bottom - 6; y > 4 && empty.x < 0; y -= 5)
            for (int x = 6; x < client.right - 6 && empty.x < 0; x += 5) {
                bool none = true;
                for (int dy = -6; dy <= 6 && none; dy += 3)
                    for (int dx = -6; dx <= 6 && none; dx += 3)
                        none = !View()->HitTestHotspot({x + dx, y + dy});
                if (none)
                    empty = {x, y};
            }
        // Ends the scan on the empty point, so that the last hit test before a test starts is not
        // one of the probes.
        View()->HitTestHotspot(empty);
    }
    // Real input: the cursor to the client point, or a button there.
    void Input(DWORD flags, POINT at)
    {
        POINT screen = at;
        ClientToScreen(window, &screen);
        INPUT input = {};
        input.type = INPUT_MOUSE;
        // Absolute input spans the screen in 65536 steps, and the 1 added keeps rounding from
        // landing a pixel short. On a screen 1920 wide, x = 100 gives 3413 + 1 = 3414, which maps
        // back to 100.02; 3413 would map back to 99.99, pixel 99.
        input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
        // The move flags go with button flags too, so a press or release happens at the given
        // point wherever the cursor was.
        input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        Pump(60);
    }
    void Move(POINT at) { Input(0, at); }
    // A drag through the points, queued at once: the drag's own loop takes
    // the moves and the release.
    void Drag(const std::vector<POINT>& path)
    {
        std::vector<INPUT> inputs;
        for (size_t i = 0; i < path.size(); ++i) {
            POINT screen = path[i];
            ClientToScreen(window, &screen);
            INPUT input = {};
            input.type = INPUT_MOUSE;
            input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
            input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
            input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                               (i == 0 ? MOUSEEVENTF_LEFTDOWN : i + 1 == path.size() ? MOUSEEVENTF_LEFTUP : 0);
            inputs.push_back(input);
        }
        // One call for the whole path: Input pumps after its event, so a press sent through it
        // would enter the drag's loop before the later moves were queued.
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Pump(300);
    }
    // Sends a real key rather than a message, so that the system's key state shows it as held when
    // the mouse messages are handled.
    void Key(WORD key, bool up)
    {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
        Pump(30);
    }
    // A press and release, far enough in time from the last one not to
    // make a double click.
    void Click(POINT at, bool shift = false)
    {
        Move(at);
        Sleep(GetDoubleClickTime() + 50);
        // Emptied after the move, so events from reaching the point do not count as the click's.
        events.clear();
        ScriptLog();
        if (shift)
            Key(VK_SHIFT, false);
        Input(MOUSEEVENTF_LEFTDOWN, at);
        Input(MOUSEEVENTF_LEFTUP, at);
        // Released after the button so that shift covers both press and release, and is not left
        // down for later input.
        if (shift)
            Key(VK_SHIFT, true);
    }

    RecordingBrowser browser;
    // Owned by the fixture: made in SetUp and deleted in TearDown.
    Hosted* hosted = nullptr;
    std::vector<std::string> events;
    // Optional hook for a test that must act while the control is still inside its event.
    std::function<void(DISPID)> onEvent;
    ScriptHost script;
    HWND window = nullptr;
    // In client pixels at the fitted zoom. After a zoom or scroll the hotspot lies elsewhere until
    // the picture is fitted again.
    POINT oneLink = {-1, -1};
    std::string oneLinkId;
    std::string oneLinkUri;
    POINT empty = {-1, -1};
};

TEST_F(ViewMouseTest, AClickOnAOneLinkHotspotFollowsItsLink)
{
    ASSERT_FALSE(oneLinkId.empty()) << "the drawing has a hotspot";
    ASSERT_GE(empty.x, 0);
    Click(oneLink);
    // The control numbers the left button 1 where the script's event says 0, so the two logs
    // differ for the same click.
    EXPECT_EQ(Join(events), "4 " + oneLinkId + " 1");
    EXPECT_EQ(ScriptLog(), "mousedown " + oneLinkId + " 0 1; mouseup " + oneLinkId + " 0 1; click " + oneLinkId +
                               " 0 1");
    ASSERT_EQ(browser.calls.size(), 1u);
    // A plain click's address only has to contain the link up to any '#', while the shift click
    // below must pass the link unchanged and ask for a new window.
    EXPECT_NE(browser.calls[0].url.find(oneLinkUri.substr(0, oneLinkUri.find('#'))), std::string::npos)
        << browser.calls[0].url << " / " << oneLinkUri;
    EXPECT_NE(browser.calls[0].target, "_blank");

    browser.calls.clear();
    Click(oneLink, true);
    ASSERT_EQ(browser.calls.size(), 1u);
    EXPECT_EQ(browser.calls[0].url, oneLinkUri);
    EXPECT_EQ(browser.calls[0].target, "_blank");
}

// In the second press of a double click the script gets a click with numPressed 2 in place of the
// mousedown, then the usual mouseup and click with 1. The container hears one 4 and one 5: the
// second release raises no further onclick.
TEST_F(ViewMouseTest, MiddleClicksAndDoubleClicksFireTheirEventsWithTheirButtons)
{
    ASSERT_FALSE(oneLinkId.empty());
    struct Case {
        const char* name;
        DWORD down;
        DWORD up;
        bool twice;
        std::string control;  // with "@" for the hotspot's id
        std::string script;
    };
    const Case cases[] = {
        {"middle click", MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, false, "4 @ 4",
         "mousedown @ 1 1; mouseup @ 1 1; click @ 1 1"},
        {"middle double click", MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, true, "4 @ 4; 5 @ 4",
         "mousedown @ 1 1; mouseup @ 1 1; click @ 1 1; click @ 1 2; mouseup @ 1 1; click @ 1 1"},
        {"left double click", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, true, "4 @ 1; 5 @ 1",
         "mousedown @ 0 1; mouseup @ 0 1; click @ 0 1; click @ 0 2; mouseup @ 0 1; click @ 0 1"},
    };
    // Puts the hotspot's id in for each "@". The search restarts from the beginning, so the id
    // itself must not contain one.
    auto named = [this](std::string text) {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, oneLinkId);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Move(oneLink);
        // Waits once per case and not between presses: the case must not join up with the one
        // before it, but its own two presses must fall within the double click time.
        Sleep(GetDoubleClickTime() + 50);
        events.clear();
        ScriptLog();
        for (int press = 0; press < (c.twice ? 2 : 1); ++press) {
            Input(c.down, oneLink);
            Input(c.up, oneLink);
        }
        // Only the presses' events: entering the hotspot may fire onmouseover.
        std::vector<std::string> presses;
        for (const std::string& event : events)
            if (event[0] == '4' || event[0] == '5')
                presses.push_back(event);
        events.clear();
        EXPECT_EQ(Join(presses), named(c.control));
        EXPECT_EQ(ScriptLog(), named(c.script));
    }
}

TEST_F(ViewMouseTest, AClickOnNoHotspotFiresOnclickWithoutASourceAndFollowsNothing)
{
    ASSERT_GE(empty.x, 0);
    Click(empty);
    EXPECT_EQ(Join(events), "4 - 1");
    // The document's listeners hear only events aimed at a structure.
    EXPECT_EQ(ScriptLog(), "");
    EXPECT_TRUE(browser.calls.empty());
}

TEST_F(ViewMouseTest, AListenerThatCancelsThePressStopsTheHitTestTheClickEventAndTheLink)
{
    ASSERT_FALSE(oneLinkId.empty());
    // The cancel is set on the control, not on the event. The script variable proves that the
    // listener ran, since the empty results below would also be seen if no press had arrived.
    ASSERT_TRUE(script.Run("var cancelled = false;"
                           "d.addEventListener('mousedown', function (e) {"
                           " c.preventDefaultBehavior = true; cancelled = true; })"));
    Click(oneLink);
    std::string cancelled;
    ASSERT_TRUE(script.EvaluateText("cancelled ? 'yes' : 'no'", cancelled));
    EXPECT_EQ(cancelled, "yes") << "the cancelling listener never heard the press";
    EXPECT_EQ(Join(events), "");
    EXPECT_TRUE(browser.calls.empty());
}

// Entering gives 3 then 1, the move inside gives 1, and leaving gives 2 then a 1 without a source.
// Over and out carry button -1, moves 0. The script's mouseover comes with both moves on the
// hotspot, not just with the entry.
TEST_F(ViewMouseTest, MovesAcrossAHotspotsEdgeFireOverAndOutOnceEach)
{
    ASSERT_FALSE(oneLinkId.empty());
    ASSERT_TRUE(script.Run("d.addEventListener('mouseover', note)"));
    // Starts from a known place off the hotspot, so the next move is sure to cross its edge.
    Move(empty);
    events.clear();
    ScriptLog();
    Move(oneLink);
    Move({oneLink.x + 1, oneLink.y});
    Move(empty);
    // The cursor is set before each move is handled, so the move's script
    // event already names the hotspot entered; the move off it has no target.
    EXPECT_EQ(ScriptLog(), "mouseover " + oneLinkId + " 0 0; mouseover " + oneLinkId + " 0 0");
    EXPECT_EQ(Join(events), "3 " + oneLinkId + " -1; 1 " + oneLinkId + " 0; 1 " + oneLinkId + " 0; 2 " +
                                   oneLinkId + " -1; 1 - 0");
    EXPECT_EQ(hosted->Frame()->GetMessageText().str(), "Done");
}

TEST_F(ViewMouseTest, TheScriptsPointIsThePictureCoordinateOfTheStructureUnderTheMouse)
{
    ASSERT_FALSE(oneLinkId.empty());
    ASSERT_TRUE(script.Run("d.addEventListener('mousedown', function (e) { at = [e.clientX, e.clientY]; })"));
    Click(oneLink);
    std::string x, y;
    ASSERT_TRUE(script.EvaluateText("at[0]", x));
    ASSERT_TRUE(script.EvaluateText("at[1]", y));
    PointF vdc(std::stof(x), std::stof(y));
    // Converts the point in place to the normalized units of the bounding box, so the two can be
    // compared.
    ASSERT_TRUE(Doc()->VdcToNormalized(&vdc, 1));
    CLmAps* aps = Doc()->GetCurrentPicture()->FindApsById(oneLinkId.c_str());
    ASSERT_NE(aps, nullptr);
    RectF box;
    ASSERT_TRUE(aps->GetBoundingBox(box));
    // Allows for rounding and for a hit slightly outside the box. The min and max below make the
    // check independent of which way the box's axes run.
    const float slack = 0.01f;
    EXPECT_GE(vdc.x, std::min(box.left, box.right) - slack);
    EXPECT_LE(vdc.x, std::max(box.left, box.right) + slack);
    EXPECT_GE(vdc.y, std::min(box.top, box.bottom) - slack);
    EXPECT_LE(vdc.y, std::max(box.top, box.bottom) + slack);
}

TEST_F(ViewMouseTest, ANewModeShowsItsCursorAndStatusWithoutAMove)
{
    // Zoomed in: a fitted picture leaves pan mode at the next idle update.
    View()->SetZoomAroundCenter(View()->GetZoom() * 2);
    // The cursor is placed before the mode changes and no input follows, so the new cursor and
    // text can only come from SetMode itself.
    Move({120, 100});
    View()->SetMode(kModePan);
    EXPECT_EQ(GetCursor(), ViewCursorTable::Instance().Get(53));
    EXPECT_EQ(hosted->Frame()->GetMessageText().str(), "Drag to pan picture.");
}

TEST_F(ViewMouseTest, AKeyOfTheFramesTableReachesTheViewsCommand)
{
    ASSERT_FALSE(oneLinkId.empty());
    ACCEL open = {FVIRTKEY | FNOINVERT, 'L', 40000};
    const HACCEL table = CreateAcceleratorTableA(&open, 1);
    hosted->Frame()->SetAccelTable(table);
    // The command acts on the hotspot under the mouse, so the cursor has to be there before the
    // key arrives.
    Move(oneLink);
    SetFocus(window);
    // Posted, not sent, because accelerators are translated in the message loop. K is not in the
    // table, so exactly one navigation shows that L alone ran the command.
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        PostMessageA(window, message, 'K', 0);
        PostMessageA(window, message, 'L', 0);
    }
    Pump(100);
    // Taken from the frame before it is destroyed, so the frame does not keep a dead handle.
    hosted->Frame()->SetAccelTable(nullptr);
    DestroyAcceleratorTable(table);
    ASSERT_EQ(browser.calls.size(), 1u);
    EXPECT_EQ(browser.calls[0].url.substr(0, oneLinkUri.size()), oneLinkUri);
}

// Close runs while the control is still handling the release. It does not delete the hosted
// object, so the picture window can be asked for afterwards and TearDown still does the deleting.
TEST_F(ViewMouseTest, AContainerClosingTheControlFromOnclickEndsThePress)
{
    ASSERT_FALSE(oneLinkId.empty());
    onEvent = [this](DISPID id) {
        if (id == 4)
            hosted->Close();
    };
    Click(oneLink);
    onEvent = nullptr;
    EXPECT_EQ(hosted->PictureWindow(), nullptr);
    EXPECT_TRUE(browser.calls.empty()) << "the link of a closed control is not followed";
}

// Uses the plain page fixture, because this check needs no script, cursor or hotspots and hosts
// its control with parameters of its own.
class ViewAlignmentTest : public hosted::ControlPageTest {};

TEST_F(ViewAlignmentTest, ThePictureWindowTakesTheControlsAlignment)
{
    hosted::HostedControl control(Page(), PageUrl(),
                                  {{"src", "plain.cgm"}, {"halign", "left"}, {"valign", "bottom"}});
    ASSERT_TRUE(control.Show());
    // Left is 0 for the horizontal alignment and bottom is 2 for the vertical one.
    EXPECT_EQ(control.View()->m_hAlign, 0);
    EXPECT_EQ(control.View()->m_vAlign, 2);
}

struct ModeRow {
    int mode;
    UINT cursor;  // resource id; 0: hidden
    const char* status;
};

TEST_F(ViewMouseTest, EachModeShowsItsCursorAndStatus)
{
    const ModeRow rows[] = {
        {kModeMagnify, 0, "Magnify mode."},
        {kModePan, 53, "Drag to pan picture."},
        {kModeZoomIn, 619, "Click or drag to zoom in.  Right button to zoom out."},
        {kModeZoomOut, 620, "Click or drag to zoom in.  Right button to zoom out."},
        {kModeZoomRect, 621, "Click or drag to zoom in.  Right button to zoom out."},
    };
    // Without loaded cursors Get might return null for a visible mode, and the comparison could
    // pass with no cursor shown.
    ASSERT_TRUE(ViewCursorTable::Instance().IsLoaded());
    // Zoomed in: a fitted picture leaves pan mode at the next idle update.
    View()->SetZoomAroundCenter(View()->GetZoom() * 2);
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(row.mode);
        View()->SetMode(row.mode);
        Move({120, 100});
        // The second point is one pixel off, so the cursor really moves even when the previous row
        // left it at the first point.
        Move({121, 101});
        // A hidden cursor reads back from GetCursor as null.
        const HCURSOR expected = row.cursor ? ViewCursorTable::Instance().Get(row.cursor) : nullptr;
        EXPECT_EQ(GetCursor(), expected);
        EXPECT_EQ(hosted->Frame()->GetMessageText().str(), row.status);
    }
    View()->SetMode(kModeNavigate);
    // Fitted again, the hotspot is where it was found.
    SendMessageA(hosted->FrameWindow(), WM_COMMAND, ID_VIEW_FIT_ALL, 0);
    // In navigate mode the hotspot shows cursor 50 and its link as the status text; off it, cursor
    // 0 and "Done" come back.
    Move(oneLink);
    EXPECT_EQ(GetCursor(), ViewCursorTable::Instance().Get(50));
    EXPECT_EQ(hosted->Frame()->GetMessageText().str(), oneLinkUri);
    Move(empty);
    EXPECT_EQ(GetCursor(), ViewCursorTable::Instance().Get(0));
    EXPECT_EQ(hosted->Frame()->GetMessageText().str(), "Done");
}

TEST_F(ViewMouseTest, AClickInAZoomModeZoomsByTheStepAboutThePoint)
{
    struct Row {
        int mode;
        bool right;
        float factor;
    } rows[] = {{kModeZoomIn, false, 1.1f}, {kModeZoomOut, false, 1 / 1.1f}, {kModeZoomRect, true, 1 / 1.1f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // Doubling in each row keeps the zoom well above the fitted size. From z the rows go 2z to
        // 2.2z, 4.4z to 4z, and 8z to about 7.27z, so the check uses the ratio to the zoom just
        // before the click.
        View()->SetZoomAroundCenter(View()->GetZoom() * 2);
        View()->SetMode(row.mode);
        const float before = View()->GetZoom();
        Move({150, 120});
        // The rows click the same point, so without the wait two presses could count as a double
        // click.
        Sleep(GetDoubleClickTime() + 50);
        Input(row.right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, {150, 120});
        Input(row.right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, {150, 120});
        EXPECT_NEAR(View()->GetZoom() / before, row.factor, 1e-4);
    }
}

TEST_F(ViewMouseTest, ADragInInteractiveZoomZoomsToTheRectangleAndATinyOneZoomsInByTheStep)
{
    View()->SetMode(kModeZoomRect);
    Move({100, 80});
    float before = View()->GetZoom();
    // One pixel each way is too small for a rectangle and counts as a click, so the zoom grows by
    // the 1.1 step.
    Drag({{100, 80}, {101, 81}});
    EXPECT_NEAR(View()->GetZoom() / before, 1.1f, 1e-4);

    before = View()->GetZoom();
    Sleep(GetDoubleClickTime() + 50);
    Drag({{100, 80}, {130, 100}, {160, 125}});
    // A 60 x 45 rectangle fills the window.
    RECT client;
    GetClientRect(window, &client);
    // The smaller ratio is the one that fits the whole rectangle. A client of 600 by 400 gives 600
    // / 60 = 10 and 400 / 45 = 8.89, so 8.89 is expected, within 5 percent.
    const float expected = std::min(client.right / 60.0f, client.bottom / 45.0f);
    EXPECT_NEAR(View()->GetZoom() / before, expected, expected * 0.05f);
}

TEST_F(ViewMouseTest, ADragInPanModeScrollsByTheDrag)
{
    // Enlarged enough to leave room to scroll; a fitted picture would have nowhere to go.
    View()->SetZoomAroundCenter(View()->GetZoom() * 4);
    View()->SetMode(kModePan);
    const POINT before = View()->GetDeviceScrollPosition();
    Move({200, 150});
    // The last point is repeated so that the release comes with the cursor already at its final
    // place. From (200, 150) to (150, 110) the picture follows the mouse left and up, which raises
    // the scroll position by 50 and 40.
    Drag({{200, 150}, {190, 140}, {150, 110}, {150, 110}});
    const POINT after = View()->GetDeviceScrollPosition();
    EXPECT_EQ(after.x - before.x, 50);
    EXPECT_EQ(after.y - before.y, 40);
    // The drag must give up the mouse capture at the release, or later input would still go to the
    // picture window.
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
