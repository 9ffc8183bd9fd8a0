// Update handlers: a popup about to show has each item's handler run
// through the frame, the active view and its document, and the handler's
// CCmdUI sets the item's state; id ranges reach one handler.
#include "cmd_ui.h"
#include "document.h"
#include "frame_wnd.h"
#include "view.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Shared log of the handlers in this file, in call order. Each test clears it before the message
// it looks at.
std::vector<std::string> updates;

void Record(const char* who, const CCmdUI* ui)
{
    // m_hSubMenu is set when the item opens a popup; the suffix tells such a call from one for a
    // plain item with the same command.
    updates.push_back(std::string(who) + " " + std::to_string(ui->m_nID) + (ui->m_hSubMenu ? " sub" : ""));
}

class UpdatedDocument : public CDocument {
    DECLARE_COMMAND_MAP()
public:
    void DeleteContents() override {}
    void Serialize(CArchive&) override {}
    void OnUpdateDocument(CCmdUI* ui)
    {
        Record("document", ui);
        ui->Enable(false);
    }
};

// 800 has a handler in the document, the view and the frame. The document and the frame would gray
// the item while the view checks it, so the item's final state shows who answered.
BEGIN_COMMAND_MAP(UpdatedDocument)
ON_UPDATE_COMMAND_UI(UpdatedDocument, 600, OnUpdateDocument)
ON_UPDATE_COMMAND_UI(UpdatedDocument, 800, OnUpdateDocument)
END_COMMAND_MAP(UpdatedDocument, CDocument)

class UpdatedView : public CView {
    DECLARE_COMMAND_MAP()
public:
    void OnUpdateDisable(CCmdUI* ui)
    {
        Record("view", ui);
        ui->Enable(false);
    }
    void OnUpdateCheck(CCmdUI* ui)
    {
        Record("view", ui);
        // The range 200 to 202 shares this handler, so it has to look at m_nID: 201 is unchecked,
        // 200 is checked. 800 arrives here too and is checked.
        ui->SetCheck(ui->m_nID == 201 ? 0 : 1);
    }
    void OnUpdateRadio(CCmdUI* ui)
    {
        Record("view", ui);
        ui->SetRadio(true);
    }
    void OnUpdateRename(CCmdUI* ui)
    {
        Record("view", ui);
        ui->SetText("Renamed");
    }
    // Replaces its one item by three, as a list of entries does.
    void OnUpdateExpand(CCmdUI* ui)
    {
        Record("view", ui);
        // For an item that opens a popup, the steps below would delete the popup itself, so it is
        // left as it is.
        if (ui->m_hSubMenu)
            return;
        // The placeholder goes first, so that the entries take its position: with index 6 they
        // land at 6, 7 and 8.
        DeleteMenu(ui->m_hMenu, ui->m_nIndex, MF_BYPOSITION);
        for (UINT i = 0; i < 3; ++i) {
            const std::string label = "Entry " + std::to_string(i);
            InsertMenuA(ui->m_hMenu, ui->m_nIndex + i, MF_BYPOSITION | MF_STRING, 500 + i, label.c_str());
        }
        // One item became three, so the position moves on to the last new entry and the item count
        // grows by two. Without the first step the new entries would be offered in turn; without
        // the second the last two items would be missed.
        ui->m_nIndex += 2;
        ui->m_nIndexMax += 2;
    }
    void OnRange(UINT id) { updates.push_back("command " + std::to_string(id)); }
};

BEGIN_COMMAND_MAP(UpdatedView)
ON_UPDATE_COMMAND_UI(UpdatedView, 100, OnUpdateDisable)
ON_UPDATE_COMMAND_UI_RANGE(UpdatedView, 200, 202, OnUpdateCheck)
ON_UPDATE_COMMAND_UI(UpdatedView, 300, OnUpdateRadio)
ON_UPDATE_COMMAND_UI(UpdatedView, 400, OnUpdateRename)
ON_UPDATE_COMMAND_UI(UpdatedView, 500, OnUpdateExpand)
ON_UPDATE_COMMAND_UI(UpdatedView, 800, OnUpdateCheck)
ON_COMMAND_RANGE(UpdatedView, 900, 909, OnRange)
END_COMMAND_MAP(UpdatedView, CView)

class UpdatedFrame : public CFrameWnd {
    DECLARE_COMMAND_MAP()
public:
    void OnUpdateFrame(CCmdUI* ui)
    {
        Record("frame", ui);
        ui->Enable(false);
    }
};

BEGIN_COMMAND_MAP(UpdatedFrame)
ON_UPDATE_COMMAND_UI(UpdatedFrame, 700, OnUpdateFrame)
ON_UPDATE_COMMAND_UI(UpdatedFrame, 800, OnUpdateFrame)
END_COMMAND_MAP(UpdatedFrame, CFrameWnd)

std::string ItemText(HMENU menu, int index)
{
    // The buffer starts empty, so an item without text, or a failed call, gives "". Longer text is
    // cut to 63 characters.
    char text[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
    return text;
}

struct Item {
    UINT id;  // 0: separator
    const char* text;
};

struct Expected {
    UINT id;
    const char* text;
    bool grayed;
    bool checked;
    bool radio;
};

TEST(CmdUi, APopupAboutToShowRunsEachItemsHandlerThroughTheRoute)
{
    UpdatedDocument doc;
    UpdatedView view;
    // The route runs from the frame to its active view and from there to the view's document. Both
    // this link and SetActiveView below are needed for the document's handler to be reached.
    doc.AddView(&view);
    UpdatedFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.SetActiveView(&view);

    const Item items[] = {{100, "Off"},   {200, "Checked"}, {201, "Unchecked"}, {0, ""},
                          {300, "Radio"}, {400, "Old"},     {500, "List"},      {600, "Document"},
                          {700, "Frame"}, {800, "Shared"},  {999, "Nobody"}};
    HMENU popup = CreatePopupMenu();
    for (const Item& item : items)
        AppendMenuA(popup, item.id ? MF_STRING : MF_SEPARATOR, item.id, item.text);
    // A popup item takes its first item's command; its own text stays.
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 400, "Inner");
    // With MF_POPUP the identifier argument carries the submenu's handle, so this item has no
    // command of its own.
    AppendMenuA(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), "Submenu");

    updates.clear();
    // Sent rather than posted, so the handlers have run when the call returns. The high word of
    // lParam is 0, which marks an ordinary popup and not the window menu.
    SendMessageA(frame.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);

    // Twelve items went in and "List" became three, which makes fourteen rows. The last row has -1
    // because GetMenuItemID answers that for an item that opens a popup.
    const Expected expected[] = {
        {100, "Off", true, false, false},        {200, "Checked", false, true, false},
        {201, "Unchecked", false, false, false}, {0, "", false, false, false},
        {300, "Radio", false, true, true},       {400, "Renamed", false, false, false},
        {500, "Entry 0", false, false, false},   {501, "Entry 1", false, false, false},
        {502, "Entry 2", false, false, false},   {600, "Document", true, false, false},
        {700, "Frame", true, false, false},      {800, "Shared", false, true, false},
        {999, "Nobody", false, false, false},    {static_cast<UINT>(-1), "Submenu", false, false, false},
    };
    // An ASSERT, because the loop below indexes expected by the menu's own count and would run
    // past the array if the two differed.
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(sizeof expected / sizeof expected[0]));
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        // The radio mark and the separator flag are part of the item's type; grayed and checked
        // are part of its state. Both have to be asked for.
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
        ASSERT_TRUE(GetMenuItemInfoA(popup, static_cast<UINT>(i), TRUE, &info));
        EXPECT_EQ(GetMenuItemID(popup, i), e.id);
        if (e.id == 0) {
            EXPECT_NE(info.fType & MFT_SEPARATOR, 0u);
            continue;
        }
        EXPECT_EQ(ItemText(popup, i), e.text);
        EXPECT_EQ((info.fState & MFS_GRAYED) != 0, e.grayed);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, e.checked);
        EXPECT_EQ((info.fType & MFT_RADIOCHECK) != 0, e.radio);
    }
    // The inserted entries are not offered again; the view comes before
    // the document, the document before the frame.
    EXPECT_EQ(updates, (std::vector<std::string>{"view 100", "view 200", "view 201", "view 300", "view 400",
                                                 "view 500", "document 600", "frame 700", "view 800",
                                                 "view 400 sub"}));
    // Opening the outer popup changes nothing inside the submenu: the inner item 400 keeps its
    // text, although the handler for 400 renames.
    EXPECT_EQ(ItemText(sub, 0), "Inner");
    // DestroyMenu also destroys the submenus attached to the menu, so sub needs no call of its
    // own.
    DestroyMenu(popup);
}

TEST(CmdUi, ARangeHandlerGetsTheCommandItWasSent)
{
    UpdatedView view;
    UpdatedFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.SetActiveView(&view);
    updates.clear();
    // 899 and 910 lie just outside the range 900 to 909 and must leave no entry; 900 and 909 show
    // that both ends belong to it.
    for (UINT id : {899u, 900u, 905u, 909u, 910u})
        SendMessageA(frame.GetSafeHwnd(), WM_COMMAND, id, 0);
    EXPECT_EQ(updates, (std::vector<std::string>{"command 900", "command 905", "command 909"}));
    // False means that nobody on the route took the command.
    EXPECT_FALSE(frame.OnCmdMsg(910));
}

TEST(CmdUi, ASystemMenuIsLeftAlone)
{
    UpdatedView view;
    UpdatedFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.SetActiveView(&view);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 100, "Off");
    updates.clear();
    // TRUE in the high word of lParam marks the window menu. The view's handler for 100 would gray
    // the item, so an ungrayed item and an empty log show that no handler ran.
    SendMessageA(frame.GetSafeHwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(0, TRUE));
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    DestroyMenu(popup);
}

}  // namespace
