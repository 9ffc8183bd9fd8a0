// The picture window's menus and tips with the control on a page: an S1000D
// drawing served over http, a hotspot of it given links, and the context
// menus, link lists, status texts and tool tips driven by the messages a
// user's mouse and keys would cause, the shown menus read back.
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "hosted_control.h"
#include "lm_ctrl.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "view/lm_view_cgm.h"
#include "view/main_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using hosted::PageUrl;

// One item of a shown menu: its command (-1 for a submenu, 0 for a
// separator), its text and state.
struct Item {
    int id;
    std::string text;
    // For an item that opens a submenu, GetMenuState puts the flags in the low byte and the
    // submenu's item count in the high byte, so compare single flags rather than the whole value.
    UINT state;
};

// Reads by position, because separators share the id 0 and submenus the id -1. The text buffer
// starts empty, so an item without a text gives an empty string, and a failed count of -1 gives an
// empty list.
std::vector<Item> ItemsOf(HMENU menu)
{
    std::vector<Item> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[512] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        items.push_back({static_cast<int>(GetMenuItemID(menu, i)), text, state});
    }
    return items;
}

std::vector<int> IdsOf(const std::vector<Item>& items)
{
    std::vector<int> ids;
    for (const Item& item : items)
        ids.push_back(item.id);
    return ids;
}

// What happened while a menu showed: each popup as it was once its
// WM_INITMENUPOPUP was handled, where the first one showed, and the status
// texts of the frame after each selection.
struct MenuRun {
    // In the order the popups opened: index 0 is the context menu itself, index 1 the link list
    // opened from it.
    std::vector<std::vector<Item>> popups;
    bool shown = false;
    // Top left corner of the menu window in screen coordinates, taken on the first tick that finds
    // it.
    POINT at = {0, 0};
    std::vector<std::string> statuses;
    // Set when Tick had to end the menu; a test that drives its menu properly finds it false.
    bool endedByWatchdog = false;
};

// Hook and timer procedures get no pointer of the caller's, so they reach the current run through
// this one global. DriveMenu, the hook and the timer all work on the same thread, so no lock is
// needed, but runs can't be nested.
struct Driver {
    MenuRun* run = nullptr;
    CFrameWnd* frame = nullptr;
    // Kept beside the frame pointer because IsWindow can test a handle after the frame object is
    // gone, while the pointer itself can't be tested.
    HWND frameWindow = nullptr;
    std::function<void(HWND)> act;
    bool acted = false;
    DWORD started = 0;
};
Driver g_driver;

// "#32768" is the system's window class for menus. Returning FALSE stops the enumeration at the
// first visible one. A longer class name is cut to 15 characters and still can't equal this one.
BOOL CALLBACK TakeMenuWindow(HWND window, LPARAM out)
{
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (std::string(cls) == "#32768" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
    }
    return TRUE;
}

// The thread's menu window on the screen; null when no menu shows.
HWND ShownMenuWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), TakeMenuWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// WH_CALLWNDPROCRET calls this after the window procedure has returned, so a popup is read with
// the changes its WM_INITMENUPOPUP handler made, and the status text is the one the selection led
// to. It sees sent messages, not posted ones.
LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && g_driver.run) {
        // Flags of 0xFFFF in WM_MENUSELECT mean that the menu closed. Leaving that message out
        // keeps the last recorded status that of the last selected item.
        if (sent->message == WM_INITMENUPOPUP)
            g_driver.run->popups.push_back(ItemsOf(reinterpret_cast<HMENU>(sent->wParam)));
        // The frame object goes with its window.
        if (sent->message == WM_MENUSELECT && HIWORD(sent->wParam) != 0xFFFF && g_driver.frame &&
            IsWindow(g_driver.frameWindow))
            g_driver.run->statuses.push_back(g_driver.frame->GetMessageText().str());
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The timer has no window, so its messages are dispatched by whatever loop the thread is in, here
// the menu's own modal loop. That is how code gets to run while the call that opened the menu has
// not yet returned.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND menu = ShownMenuWindow();
    if (!menu)
        return;
    if (!g_driver.acted) {
        // Set before act runs: act may itself cause messages to be dispatched, as closing the
        // control can, and a tick in between must not drive the menu twice.
        g_driver.acted = true;
        g_driver.run->shown = true;
        RECT place;
        GetWindowRect(menu, &place);
        g_driver.run->at = {place.left, place.top};
        g_driver.act(menu);
        return;
    }
    // A menu still up long after it was driven: end it so the test fails
    // instead of hanging.
    if (GetTickCount() - g_driver.started > 5000) {
        g_driver.run->endedByWatchdog = true;
        EndMenu();
    }
}

// Runs `open` (which shows a menu modally, or none) while `act` drives the
// menu once it shows.
MenuRun DriveMenu(CFrameWnd* frame, const std::function<void()>& open, std::function<void(HWND)> act)
{
    MenuRun run;
    // Filled before the hook and the timer exist, since both read it. The values follow the order
    // of Driver's fields, and the tick count starts the watchdog's time.
    g_driver = {&run, frame, frame ? frame->m_hWnd : nullptr, std::move(act), false, GetTickCount()};
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
    // Without a window the id passed in is ignored and SetTimer returns a new one, which KillTimer
    // needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick);
    // Returns when the menu has ended, or at once when none is shown; in that case act is never
    // called and run.shown stays false.
    open();
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    // Drops the pointer to the local run before it goes out of scope, and releases whatever act
    // captured.
    g_driver = {};
    return run;
}

// The keys are posted, not sent, so they wait in the queue and the menu's loop takes them one
// after another once the tick that posted them has returned.
void PressKeys(HWND menu, std::initializer_list<UINT> keys)
{
    for (UINT key : keys) {
        PostMessageA(menu, WM_KEYDOWN, key, 1);
        // A repeat count of 1 with bits 30 and 31 set, as the system marks a key that was down and
        // is now released.
        PostMessageA(menu, WM_KEYUP, key, 0xC0000001);
    }
}

// Escape leaves one menu level, which is enough for a context menu with no submenu open. This is
// what ContextMenu does with a menu unless told otherwise.
void Close(HWND menu)
{
    PressKeys(menu, {VK_ESCAPE});
}

// Each test gets a fresh control showing the drawing, with a hotspot already found. The test then
// sets the links with GiveLinks, opens the menu with ContextMenu and compares the returned
// MenuRun.
class ViewMenus : public hosted::ControlPageTest {
protected:
    ViewMenus() : ControlPageTest(true) {}
    void SetUp() override
    {
        ControlPageTest::SetUp();
        // The base class must be set up first, because the control is built on its page. The
        // control also keeps to the recording browser, so followed links end up in browser.calls.
        hosted = std::make_unique<hosted::HostedControl>(Page(), PageUrl(),
                                                         hosted::Params{{"src", "plain.cgm"}}, &browser);
        ASSERT_TRUE(hosted->Show());
        document = hosted->control->GetDocument();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(FindHotspot());
    }
    void TearDown() override
    {
        // The control goes before the page it stands on, the reverse of SetUp. The document and
        // hot pointers must not be used after this.
        hosted.reset();
        ControlPageTest::TearDown();
    }

    // A point on a hotspot of the drawing, in logical units, and the
    // hotspot a hit test there makes the document's hot structure.
    bool FindHotspot()
    {
        CLmPic* picture = document->GetCurrentPicture();
        if (!picture)
            return false;
        CLmApsArray& all = picture->GetAllAps();
        for (int i = 0; i < all.GetSize(); ++i) {
            CLmAps* aps = all.GetAt(i);
            RectF box;
            if (!aps || !aps->IsHotspot(document->AreAllHotspotsActive()) || !aps->GetBoundingBox(box))
                continue;
            // The middle of the box, so left 10 and right 30 give 20. The middle need not lie on
            // the hotspot's own shape, which is why the hit test below decides and the loop goes
            // on to the next hotspot when it finds nothing.
            PointF centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            // Bounding boxes are in normalized units while the hit test takes logical ones; the
            // point is converted in place.
            document->NormalizedToLogical(&centre, 1);
            if (document->HitTestHotspot(centre, 1) && document->GetHotAps()) {
                spot = centre;
                // Taken from the document rather than from the loop, since the hit test may answer
                // with another hotspot lying over the same point. Links must be given to the one
                // that is really hit.
                hot = document->GetHotAps();
                return true;
            }
        }
        return false;
    }
    // The hotspot's links become `count` links "u<n>.htm" titled "Part & <n>";
    // the hit test hands them to the document.
    void GiveLinks(int count, const char* screenTip = "Tip & top")
    {
        // Clears the links of the case before, so that the count is exact. A count of 3 gives
        // u0.htm to u2.htm, titled "Part & 0" to "Part & 2"; the ampersand is there to check the
        // escaping in menus.
        hot->RemoveLinks();
        for (int n = 0; n < count; ++n)
            hot->AddLink(("u" + std::to_string(n) + ".htm").c_str(), ("Part & " + std::to_string(n)).c_str(), "");
        hot->SetScreenTip(screenTip);
        // Must follow the changes above, as the document's link list is refreshed by the hit test.
        // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_EQ(document->HitTestHotspot(spot, 1), 1);
        ASSERT_EQ(document->GetHotLinks().GetSize(), count);
    }
    HWND View() const { return hosted->PictureWindow(); }
    CLmViewCgm* ViewObject() const { return hosted->View(); }
    POINT ScreenPoint(int x, int y) const
    {
        POINT at = {x, y};
        ClientToScreen(View(), &at);
        return at;
    }
    // SendMessage doesn't return before the menu has closed, so the whole life of the menu lies
    // inside this call. The point is in screen coordinates; -1 for both gives an lParam of -1,
    // which is how Windows marks a request from the keyboard.
    MenuRun ContextMenu(POINT screen, std::function<void(HWND)> act = Close)
    {
        return DriveMenu(hosted->Frame(), [&] {
            SendMessageA(View(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View()), MAKELPARAM(screen.x, screen.y));
        }, std::move(act));
    }

    // Declared before hosted, so it is destroyed after the control that holds its address.
    hosted::RecordingBrowser browser;
    std::unique_ptr<hosted::HostedControl> hosted;
    CLmDocCgm* document = nullptr;
    CLmAps* hot = nullptr;
    PointF spot;
};

// Expected commands from top to bottom, 0 standing for a separator. The positions used in the text
// cases count along this list: position 12 is 57604, just after the first separator at 11.
const std::vector<int> kNoLinkMenu = {33001, 33202, 33203, 33002, 32785, 33003, 32843, 32844, 32787, 32788, 32789,
                                      0,     57604, 0,     57605, 57609, 57607, 0,     33101, 0,     57664};
// The part below the link entries when the hotspot has links. Compared with the list above it
// lacks 32843 and 32844 and has 32790 in addition.
const std::vector<int> kViewItems = {33001, 33202, 33203, 33002, 32785, 33003, 32787, 32788, 32789, 32790, 0,
                                     57604, 0,     57605, 57609, 57607, 0,     33101, 0,     57664};

std::vector<int> Then(std::vector<int> head, const std::vector<int>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(ViewMenus, TheContextMenuByModeAndLinks)
{
    // One link puts two plain commands at the top, to open it here or in a new window. Several
    // links turn both into submenus, which have the id -1.
    const std::vector<int> oneLink = Then({40000, 40100, 0}, kViewItems);
    const std::vector<int> links = Then({-1, -1, 0}, kViewItems);
    // Modes 0 and 2 show a menu. Modes 4, 5 and 6 show none and stay as they are, while mode 1
    // shows none and falls back to 0.
    struct Case {
        int mode;
        int links;
        const std::vector<int>* items;  // null: no menu
        int modeAfter;  // -1: the toolbar's rules may leave pan while the picture is fitted
    } cases[] = {
        {0, 0, &kNoLinkMenu, 0}, {0, 1, &oneLink, 0}, {0, 3, &links, 0}, {2, 0, &kNoLinkMenu, -1},
        {2, 3, &links, -1},      {4, 1, nullptr, 4},  {5, 0, nullptr, 5}, {6, 3, nullptr, 6},
        {1, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", links " + std::to_string(c.links));
        ASSERT_NO_FATAL_FAILURE(GiveLinks(c.links));
        ViewObject()->SetMode(c.mode);
        // Pressed in every case, also those without a menu, because the request has to end the
        // highlighting either way.
        ViewObject()->PressHighlightAll();
        MenuRun run = ContextMenu(ScreenPoint(30, 40));
        EXPECT_FALSE(run.endedByWatchdog);
        EXPECT_FALSE(ViewObject()->IsHighlightAll()) << "a context menu request lets go of highlighting all";
        if (c.modeAfter >= 0)
            EXPECT_EQ(ViewObject()->GetMode(), c.modeAfter);
        if (!c.items) {
            EXPECT_FALSE(run.shown);
            continue;
        }
        ASSERT_TRUE(run.shown);
        ASSERT_FALSE(run.popups.empty());
        EXPECT_EQ(IdsOf(run.popups[0]), *c.items);
        // The menu's corner lies exactly on the requested point as long as the screen has room for
        // it there; Windows moves a menu that would not fit.
        EXPECT_EQ(run.at.x, ScreenPoint(30, 40).x);
        EXPECT_EQ(run.at.y, ScreenPoint(30, 40).y);
    }
    ViewObject()->SetMode(0);
}

TEST_F(ViewMenus, TheContextMenusTextsAndTheOnesLeftOut)
{
    struct Case {
        int links;
        // Counted from 0 with separators included. With links, two entries and a separator come
        // first, so position 12 is index 9 of kViewItems, command 32790.
        int position;
        // The raw menu text, with the ampersand that marks the access key. The octal escape 260 is
        // byte 0xB0, the degree sign in the Windows Western code page.
        const char* text;
    } cases[] = {
        {0, 0, "&Navigate"}, {0, 3, "&Magnifier"}, {0, 6, "Rotate -90\260"}, {0, 12, "&Save As..."},
        {0, 18, "&BirdsEye"}, {0, 20, "&About..."}, {1, 0, "Open"}, {1, 1, "Open in New Window"},
        {1, 12, "Original Size"}, {3, 0, "Open"}, {3, 1, "Open in New Window"}, {3, 20, "&BirdsEye"}, {3, 12, "Original Size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("links " + std::to_string(c.links) + ", item " + std::to_string(c.position));
        ASSERT_NO_FATAL_FAILURE(GiveLinks(c.links));
        MenuRun run = ContextMenu(ScreenPoint(30, 40));
        ASSERT_FALSE(run.popups.empty());
        ASSERT_LT(c.position, static_cast<int>(run.popups[0].size()));
        EXPECT_EQ(run.popups[0][c.position].text, c.text);
    }
}

TEST_F(ViewMenus, ALinkListShowsTheFirst99LinksAndAnEntryIsChosen)
{
    // More links than a list shows, so that the limit of 99 comes into play.
    ASSERT_NO_FATAL_FAILURE(GiveLinks(120));
    struct Case {
        bool newWindow;
        int entry;
    } cases[] = {{false, 0}, {false, 98}, {true, 5}, {true, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newWindow ? "new window" : "open") + " entry " + std::to_string(c.entry));
        MenuRun run = ContextMenu(ScreenPoint(30, 40), [c](HWND menu) {
            // Nothing is selected in a newly opened context menu, so the first Down lands on
            // "Open" and a second one on "Open in New Window".
            PressKeys(menu, {VK_DOWN});
            if (c.newWindow)
                PressKeys(menu, {VK_DOWN});
            // Right opens the submenu with its title line selected; that line is disabled but can
            // still be selected. The next Down skips the separator and reaches entry 0, so entry 5
            // takes six Downs.
            PressKeys(menu, {VK_RIGHT});
            // The title line, then past the separator to the entry.
            for (int n = 0; n <= c.entry; ++n)
                PressKeys(menu, {VK_DOWN});
            PressKeys(menu, {VK_RETURN});
        });
        EXPECT_FALSE(run.endedByWatchdog);
        // The context menu and the one list that was opened; the other submenu is never
        // initialised.
        ASSERT_EQ(run.popups.size(), 2u);
        const std::vector<Item>& list = run.popups[1];
        ASSERT_EQ(list.size(), 2u + 99u);
        EXPECT_EQ(list[0].id, 11400);
        // A single ampersand in a menu would underline the next character, so the screen tip's is
        // doubled to show as itself.
        EXPECT_EQ(list[0].text, "Tip && top");
        // Disabled but not grayed: the title can't be chosen, yet is drawn like normal text.
        EXPECT_NE(list[0].state & MF_DISABLED, 0u);
        EXPECT_EQ(list[0].state & MF_GRAYED, 0u);
        EXPECT_EQ(list[1].id, 0);
        // The two lists have ids 100 apart. With at most 99 entries they end at 40098 and 40198,
        // so they never overlap.
        const int first = c.newWindow ? 40100 : 40000;
        for (int n = 0; n < 99; ++n) {
            EXPECT_EQ(list[2 + n].id, first + n);
            EXPECT_EQ(list[2 + n].text, "Part && " + std::to_string(n));
        }
        const std::string uri = "u" + std::to_string(c.entry) + ".htm";
        ASSERT_FALSE(run.statuses.empty());
        // Moving through the menu records a status for each selection on the way; the last belongs
        // to the entry that Return chose.
        EXPECT_EQ(run.statuses.back(), std::string(c.newWindow ? "Open in New Window '" : "Open '") + uri + "'");
        // The chosen entry's command goes to the frame, which hands it to the
        // window: the link is followed, in a new window from that menu.
        MSG command;
        // The menu posts its command to the frame, so it is still in the queue here. Removing it
        // keeps it from being mistaken for the command of the next case.
        ASSERT_TRUE(PeekMessageA(&command, hosted->FrameWindow(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
        EXPECT_EQ(LOWORD(command.wParam), first + c.entry);
        // Emptied just before the command is dispatched, so the single call found below must come
        // from it.
        browser.calls.clear();
        DispatchMessageA(&command);
        ASSERT_EQ(browser.calls.size(), 1u);
        const hosted::RecordingBrowser::Navigation& call = browser.calls[0];
        // Looks for the file name alone, so the address may be given in full or relative to the
        // page.
        EXPECT_NE(call.url.find(uri), std::string::npos) << call.url;
        // Compares two booleans, so it also catches a plain "Open" that goes to a new window.
        EXPECT_EQ(call.target == "_blank", c.newWindow) << call.target;
    }
}

// Sends WM_MENUSELECT directly, without a menu on the screen, to reach ids that no shown menu
// contains: 40099 and 40199 just past the 99 entries, and 40003 with three links. With MF_POPUP
// the low word is an item's position and not a command, so 40001 must not be read as a link.
TEST_F(ViewMenus, StatusTextsOfLinkEntriesUpToTheLastId)
{
    struct Case {
        int links;
        UINT item;
        UINT flags;
        const char* status;  // null: the text before stays
    } cases[] = {
        {120, 40000, MF_STRING, "Open 'u0.htm'"},
        {120, 40098, MF_STRING, "Open 'u98.htm'"},
        {120, 40099, MF_STRING, nullptr},
        {120, 40100, MF_STRING, "Open in New Window 'u0.htm'"},
        {120, 40198, MF_STRING, "Open in New Window 'u98.htm'"},
        {120, 40199, MF_STRING, nullptr},
        {120, 40001, MF_POPUP, nullptr},
        {3, 40002, MF_STRING, "Open 'u2.htm'"},
        {3, 40003, MF_STRING, nullptr},
        {3, 40103, MF_STRING, nullptr},
        {0, 40000, MF_STRING, nullptr},
    };
    CMainFrame* frame = hosted->Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.links) + " links, item " + std::to_string(c.item));
        ASSERT_NO_FATAL_FAILURE(GiveLinks(c.links));
        // A known text to start from, so a selection that sets nothing can be told from one that
        // sets an empty text.
        frame->SetMessageText("before");
        HMENU menu = CreatePopupMenu();
        SendMessageA(frame->m_hWnd, WM_MENUSELECT, MAKEWPARAM(c.item, c.flags), reinterpret_cast<LPARAM>(menu));
        DestroyMenu(menu);
        EXPECT_EQ(frame->GetMessageText().str(), c.status ? c.status : "before");
    }
}

TEST_F(ViewMenus, TheKeyboardsMenuOpensAtTheCursorOrAtTheWindowsCorner)
{
    ASSERT_NO_FATAL_FAILURE(GiveLinks(0));
    const POINT inside = ScreenPoint(60, 50);
    // Has to be on the screen but outside the picture window.
    const POINT outside = {900, 700};
    struct Case {
        POINT cursor;
        POINT menu;
    } cases[] = {{inside, inside}, {outside, ScreenPoint(0, 0)}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCursorPos(c.cursor.x, c.cursor.y));
        POINT now;
        GetCursorPos(&now);
        // SetCursorPos keeps the cursor within the screen, so on a small screen it may stop short
        // of the point. Reading it back shows that at once instead of as a wrong menu position
        // later.
        ASSERT_EQ(now.x, c.cursor.x);
        ASSERT_EQ(now.y, c.cursor.y);
        MenuRun run = ContextMenu({-1, -1});
        ASSERT_TRUE(run.shown);
        EXPECT_EQ(run.at.x, c.menu.x);
        EXPECT_EQ(run.at.y, c.menu.y);
        EXPECT_EQ(IdsOf(run.popups[0]), kNoLinkMenu);
    }
}

TEST_F(ViewMenus, TheToolTipIsTheScreenTipWhileTheCursorIsInside)
{
    CToolTipCtrl* tips = hosted->Frame()->GetToolTip();
    ASSERT_NE(tips, nullptr);
    struct Case {
        const char* screenTip;
        POINT cursor;
        // Each ampersand of the screen tip is expected three times: one becomes three, and the two
        // of "&&" become six.
        const char* tip;  // null: none handed out
    } cases[] = {
        {"Valve & pump", ScreenPoint(20, 20), "Valve &&& pump"},
        {"&&", ScreenPoint(20, 20), "&&&&&&"},
        {"Plain", ScreenPoint(20, 20), "Plain"},
        {"Valve & pump", {900, 700}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenTip);
        // The hit test inside makes the hotspot hot at its own point, wherever the real cursor is.
        // The first and last cases therefore differ in the cursor position alone.
        ASSERT_NO_FATAL_FAILURE(GiveLinks(1, c.screenTip));
        ASSERT_TRUE(SetCursorPos(c.cursor.x, c.cursor.y));
        // As the frame's tool tip asks for the text of the window's tool.
        char unset[] = "unset";
        NMTTDISPINFOA info = {};
        info.hdr.hwndFrom = tips->m_hWnd;
        // The tool is identified by its window handle, as tools that stand for a whole window are.
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(View());
        info.hdr.code = TTN_GETDISPINFOA;
        // A marker: if the handler gives no text, the pointer still leads to "unset" afterwards.
        info.lpszText = unset;
        const LRESULT answered =
            SendMessageA(hosted->FrameWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(answered != 0, c.tip != nullptr);
        EXPECT_STREQ(info.lpszText, c.tip ? c.tip : "unset");
    }
}

TEST_F(ViewMenus, AMenuEndsWhenTheThreadIsToldToQuit)
{
    ASSERT_NO_FATAL_FAILURE(GiveLinks(3));
    // PostQuitMessage runs inside the menu's modal loop, which has to end the menu and still leave
    // the quit for the loop outside.
    MenuRun run = ContextMenu(ScreenPoint(30, 40), [](HWND) { PostQuitMessage(7); });
    EXPECT_TRUE(run.shown);
    EXPECT_FALSE(run.endedByWatchdog);
    MSG quit;
    // Also takes the quit off the queue, as it would otherwise end the next message loop on this
    // thread.
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit stays for the thread's loop";
    EXPECT_EQ(quit.wParam, 7u);
}

TEST_F(ViewMenus, AMenuEndsWhenTheControlIsClosedUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(GiveLinks(3));
    // Noted beforehand, because the window can't be asked for once the control is closed.
    const HWND view = View();
    hosted::HostedControl* control = hosted.get();
    // Closes the control from a tick inside the menu's loop, so the frame goes while the menu call
    // is still on the stack. The HostedControl object itself stays owned by the fixture until
    // TearDown.
    MenuRun run = ContextMenu(ScreenPoint(30, 40), [control](HWND) { control->Close(); });
    EXPECT_TRUE(run.shown);
    EXPECT_FALSE(run.endedByWatchdog);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(ShownMenuWindow(), nullptr);
}

// A language file in the install folder's language folder, named by the
// settings of a file of the test's own; both go at the end.
class MenuLanguage {
public:
    MenuLanguage(const std::string& install, const char* texts)
    {
        m_folder = install + "\\Language";
        // True only if the folder was created here; a folder that was already there makes the call
        // fail and is left in place at the end.
        m_madeFolder = CreateDirectoryA(m_folder.c_str(), nullptr) != 0;
        m_file = m_folder + "\\zz-menutest.str";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the settings naming it are opened.
        std::ofstream(m_file, std::ios::binary) << texts;
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        // GetTempPath ends its result with a backslash, so the name can follow directly. The
        // process id keeps test runs at the same time from sharing a file.
        m_settings = std::string(temp) + "view_menus_" + std::to_string(GetCurrentProcessId()) + ".ini";
        std::ofstream(m_settings, std::ios::binary)
            << "<ActiveX>\n<Add-Ons>\nUseMenuLanguage=1\nMenuLanguage=zz-menutest\n</Add-Ons>\n</ActiveX>\n";
        opened = IniOpen(m_settings.c_str());
    }
    ~MenuLanguage()
    {
        // Goes back to the usual settings first, so the temporary file is no longer the current
        // one when it is deleted.
        IniOpen(GetIniFilePath().c_str());
        DeleteFileA(m_settings.c_str());
        DeleteFileA(m_file.c_str());
        if (m_madeFolder)
            RemoveDirectoryA(m_folder.c_str());
    }
    // Whether the settings could be opened. A constructor can't use ASSERT, so the test checks
    // this itself.
    bool opened = false;

private:
    std::string m_folder;
    std::string m_file;
    std::string m_settings;
    bool m_madeFolder = false;
};

TEST_F(ViewMenus, TheMenuLanguageNamesTheLinkEntriesAndTheItems)
{
    // "Oeffnen" for both link entries' OPEN, "Neu" for the new window's,
    // "Drucken" for printing.
    MenuLanguage language(hosted->control->GetInstallPath().str(),
                          "OPEN=4F 65 66 66 6E 65 6E\nOPEN_IN_NEW_WINDOW=4E 65 75\nPRINT=44 72 75 63 6B 65 6E\n");
    ASSERT_TRUE(language.opened);
    struct Case {
        int links;
        // "&Navigate" has no text in the language file, so it keeps the resource's wording.
        std::vector<std::pair<int, std::string>> items;  // id and text from the top
    } cases[] = {
        {3, {{-1, "Oeffnen"}, {-1, "Neu"}}},
        {1, {{40000, "Oeffnen"}, {40100, "Neu"}}},
        {0, {{33001, "&Navigate"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("links " + std::to_string(c.links));
        ASSERT_NO_FATAL_FAILURE(GiveLinks(c.links));
        MenuRun run = ContextMenu(ScreenPoint(30, 40));
        ASSERT_FALSE(run.popups.empty());
        const std::vector<Item>& menu = run.popups[0];
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(menu[i].id, c.items[i].first) << i;
            EXPECT_EQ(menu[i].text, c.items[i].second) << i;
        }
        // Counted so that a menu without the printing item fails instead of passing with nothing
        // compared.
        int printing = 0;
        for (const Item& item : menu)
            if (item.id == 57607) {
                EXPECT_EQ(item.text, "Drucken");
                ++printing;
            }
        EXPECT_EQ(printing, 1);
    }
    // Switched off, the resource's words come back.
    long off = 0;
    // Changes the settings while the language file is still in place, so the English words below
    // come from the switch alone, and in the same running control.
    ASSERT_TRUE(IniSetLong(kIniKeyUseMenuLanguage, &off, kIniSectionAddOns));
    ASSERT_NO_FATAL_FAILURE(GiveLinks(3));
    MenuRun run = ContextMenu(ScreenPoint(30, 40));
    ASSERT_FALSE(run.popups.empty());
    EXPECT_EQ(run.popups[0][0].text, "Open");
    EXPECT_EQ(run.popups[0][1].text, "Open in New Window");
}

}  // namespace
