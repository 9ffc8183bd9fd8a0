// Link menus: texts shown literally and bounded, the links of a hotspot
// filled into the menus of the resource, cut at the id range, and chosen
// items mapped back to their links.
#include "view/link_menu.h"
#include "view/link_menu_ids.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The buffer exceeds the longest text these tests expect, 128 escaped ampersands and three dots:
// 259 characters. It starts zeroed, so an item without text reads as an empty string.
std::string ItemText(HMENU menu, int position)
{
    char text[1024] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The expected text has each ampersand doubled, because a menu takes a single one as the mark of
// the next character's access key and does not draw it.
struct TextCase {
    const char* name;
    std::string text;
    std::string shown;
};

TEST(LinkMenuText, IsLiteralAndBounded)
{
    const std::string at128(128, 'x');
    const TextCase cases[] = {
        {"plain", "Pump", "Pump"},
        {"ampersand", "Pump & valve", "Pump && valve"},
        {"doubled ampersand", "A&&B", "A&&&&B"},
        {"leading ampersand", "&Open", "&&Open"},
        {"empty", "", ""},
        {"at the bound", at128, at128},
        {"one past the bound", at128 + "y", at128 + "..."},
        {"long", std::string(5000, 'q'), std::string(128, 'q') + "..."},
        // The cut counts characters before escaping, so no "&" loses its twin.
        {"ampersands past the bound", std::string(200, '&'), std::string(256, '&') + "..."},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(std::string(LinkMenuText(CString(c.text))), c.shown) << c.name;
}

// Numbers the links from 0 in address and title alike, so an item's text tells which link it came
// from. The default prefix holds an ampersand, so tests that read the titles check the escaping as
// well.
CLmLinkUriArray Links(int count, const std::string& prefix = "Link & part ")
{
    CLmLinkUriArray links;
    for (int i = 0; i < count; ++i)
        links.Add(new CLmLinkUri(CString(("sheet" + std::to_string(i) + ".cgm").c_str()),
                                 CString((prefix + std::to_string(i)).c_str()), CString("_replace")));
    return links;
}

// The first popup of a link menu resource, owned by the fixture.
class LinkMenus : public ::testing::Test {
protected:
    // Loads a new copy of the resource on each call and overwrites m_menu, so a test that calls it
    // in a loop must destroy the earlier menu first. The returned popup belongs to m_menu and goes
    // with it; it is null when the load failed.
    HMENU Popup(UINT resource)
    {
        m_menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource));
        EXPECT_NE(m_menu, nullptr);
        return m_menu ? GetSubMenu(m_menu, 0) : nullptr;
    }
    void TearDown() override
    {
        if (m_menu)
            DestroyMenu(m_menu);
    }
    HMENU m_menu = nullptr;
};

// Checks the layout the other tests build on: title at position 0, separator at 1, and at 2 one
// item with the first id of the range, where the links begin.
TEST_F(LinkMenus, ResourcesHoldTitleSeparatorAndFirstLink)
{
    struct Case {
        UINT resource;
        UINT first;
        const char* popup;
        const char* item;
    };
    for (const Case& c : {Case{IDR_LINK_MENU, ID_LINK_OPEN_FIRST, "Open", "Open"},
                          Case{IDR_LINK_MENU_NEW_WINDOW, ID_LINK_NEW_WINDOW_FIRST, "Open in New Window",
                               "Open in New Window"}}) {
        HMENU popup = Popup(c.resource);
        ASSERT_NE(popup, nullptr) << c.resource;
        EXPECT_EQ(ItemText(m_menu, 0), c.popup);
        ASSERT_EQ(GetMenuItemCount(popup), 3);
        EXPECT_EQ(GetMenuItemID(popup, 0), static_cast<UINT>(ID_LINK_TITLE));
        EXPECT_EQ(ItemText(popup, 0), "ScreenTip");
        EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_EQ(GetMenuItemID(popup, 2), c.first);
        EXPECT_EQ(ItemText(popup, 2), c.item);
        DestroyMenu(m_menu);
        // Cleared so that TearDown does not destroy the same menu a second time.
        m_menu = nullptr;
    }
}

struct FillCase {
    const char* name;
    UINT resource;
    UINT first;
    int links;
    int items;  // links the menu lists
};

// A range takes 99 links, and the title and separator add two to the returned item count: 120
// links give 101. With no links the resource's own link item goes too, leaving 2.
TEST_F(LinkMenus, FillListsTheLinksUpToTheRange)
{
    const FillCase cases[] = {
        {"three", IDR_LINK_MENU, ID_LINK_OPEN_FIRST, 3, 3},
        {"two, new window", IDR_LINK_MENU_NEW_WINDOW, ID_LINK_NEW_WINDOW_FIRST, 2, 2},
        {"exactly the range", IDR_LINK_MENU, ID_LINK_OPEN_FIRST, 99, 99},
        {"more than the range", IDR_LINK_MENU, ID_LINK_OPEN_FIRST, 120, 99},
        {"more than the range, new window", IDR_LINK_MENU_NEW_WINDOW, ID_LINK_NEW_WINDOW_FIRST, 250, 99},
        {"none", IDR_LINK_MENU, ID_LINK_OPEN_FIRST, 0, 0},
    };
    for (const FillCase& c : cases) {
        HMENU popup = Popup(c.resource);
        ASSERT_NE(popup, nullptr) << c.name;
        CLmLinkUriArray links = Links(c.links);
        EXPECT_EQ(FillLinkMenu(popup, c.first, links), 2 + c.items) << c.name;
        ASSERT_EQ(GetMenuItemCount(popup), 2 + c.items) << c.name;
        EXPECT_EQ(GetMenuItemID(popup, 0), static_cast<UINT>(ID_LINK_TITLE)) << c.name;
        // Ids follow the order of the links without gaps, which is what lets a chosen command be
        // turned back into an index: item n stands at position 2 + n with id first + n.
        for (int n = 0; n < c.items; ++n) {
            EXPECT_EQ(GetMenuItemID(popup, 2 + n), c.first + static_cast<UINT>(n)) << c.name << " item " << n;
            EXPECT_EQ(ItemText(popup, 2 + n), "Link && part " + std::to_string(n)) << c.name << " item " << n;
        }
        // No id past the range: the next range and other commands stay free.
        for (UINT id = c.first + 99; id < c.first + 300; ++id)
            EXPECT_EQ(GetMenuState(popup, id, MF_BYCOMMAND), static_cast<UINT>(-1)) << c.name << " id " << id;
        DestroyMenu(m_menu);
        m_menu = nullptr;
    }
}

// A single link leaves the resource's wording in place: the item reads "Open", not the link's
// title "Link && part 0".
TEST_F(LinkMenus, OneLinkKeepsTheSingleItem)
{
    HMENU popup = Popup(IDR_LINK_MENU);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(FillLinkMenu(popup, ID_LINK_OPEN_FIRST, Links(1)), 3);
    EXPECT_EQ(ItemText(popup, 2), "Open");
}

// The second fill must remove what the first one added: 101 items shrink to 2 + 2 = 4, and the
// texts are those of the new links.
TEST_F(LinkMenus, RefillReplacesTheEarlierLinks)
{
    HMENU popup = Popup(IDR_LINK_MENU);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(FillLinkMenu(popup, ID_LINK_OPEN_FIRST, Links(120)), 101);
    EXPECT_EQ(FillLinkMenu(popup, ID_LINK_OPEN_FIRST, Links(2, "Next ")), 4);
    EXPECT_EQ(ItemText(popup, 2), "Next 0");
    EXPECT_EQ(ItemText(popup, 3), "Next 1");
}

TEST_F(LinkMenus, LongTitlesAreCut)
{
    HMENU popup = Popup(IDR_LINK_MENU);
    ASSERT_NE(popup, nullptr);
    CLmLinkUriArray links;
    links.Add(new CLmLinkUri("a.cgm", CString(std::string(3000, 'w').c_str()), ""));
    links.Add(new CLmLinkUri("b.cgm", "R&D", ""));
    // A null entry still takes an item, with empty text and the third id. Skipping it would shift
    // the ids of later links away from their places in the array.
    links.Add(nullptr);
    ASSERT_EQ(FillLinkMenu(popup, ID_LINK_OPEN_FIRST, links), 5);
    EXPECT_EQ(ItemText(popup, 2), std::string(128, 'w') + "...");
    EXPECT_EQ(ItemText(popup, 3), "R&&D");
    EXPECT_EQ(ItemText(popup, 4), "");
    EXPECT_EQ(GetMenuItemID(popup, 4), static_cast<UINT>(ID_LINK_OPEN_FIRST + 2));
}

// A popup holding the link lists as submenus is not the list itself.
TEST(LinkMenuFill, PopupWithoutItemsOfTheRangeIsLeftAlone)
{
    // Windows looks an id up in submenus too, so a search by command on the outer menu can find
    // the nested "Open". The fill must still change neither menu, and returns the outer menu's two
    // items.
    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenuA(inner, MF_STRING, ID_LINK_OPEN_FIRST, "Open");
    AppendMenuA(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Open");
    AppendMenuA(outer, MF_STRING, ID_VIEW_NAVIGATE, "Navigate");
    EXPECT_EQ(FillLinkMenu(outer, ID_LINK_OPEN_FIRST, Links(5)), 2);
    EXPECT_EQ(GetSubMenu(outer, 0), inner);
    EXPECT_EQ(GetMenuItemCount(inner), 1);
    // Destroys the inner menu as well, since it is attached as a submenu.
    DestroyMenu(outer);
}

// The title item is disabled but not grayed: it cannot be chosen, yet is drawn like ordinary text.
// Its text is escaped and cut by the same rules as a link's.
TEST_F(LinkMenus, TitleItemShowsTheScreenTipLiterally)
{
    HMENU popup = Popup(IDR_LINK_MENU);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(SetLinkTitleItem(popup, "Pump & valve"));
    EXPECT_EQ(ItemText(popup, 0), "Pump && valve");
    UINT state = GetMenuState(popup, 0, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_DISABLED) << state;
    EXPECT_FALSE(state & MF_GRAYED) << state;
    ASSERT_TRUE(SetLinkTitleItem(popup, CString(std::string(400, 't').c_str())));
    EXPECT_EQ(ItemText(popup, 0), std::string(128, 't') + "...");

    // Without a title item there is nothing to set, and the call reports false, as it does for a
    // null menu. The fill answers a null menu with -1, which no item count can be.
    HMENU bare = CreatePopupMenu();
    AppendMenuA(bare, MF_STRING, ID_LINK_OPEN_FIRST, "Open");
    EXPECT_FALSE(SetLinkTitleItem(bare, "tip"));
    DestroyMenu(bare);
    EXPECT_FALSE(SetLinkTitleItem(nullptr, "tip"));
    EXPECT_EQ(FillLinkMenu(nullptr, ID_LINK_OPEN_FIRST, Links(3)), -1);
}

// An index of -1 means that the command is not one of the listed links.
struct IndexCase {
    UINT command;
    UINT first;
    int links;
    int index;
};

// The index is the command less the first id, accepted only below both the link count and 99. So
// 40098 gives 98, while 40099 is refused even with 120 links, and 40100 belongs to the new-window
// range alone. A command below the first id is refused however many links there are.
TEST(LinkMenuIndex, ChosenItemsMapBackInsideTheRange)
{
    const IndexCase cases[] = {
        {40000, ID_LINK_OPEN_FIRST, 3, 0},          {40002, ID_LINK_OPEN_FIRST, 3, 2},
        {40003, ID_LINK_OPEN_FIRST, 3, -1},         {40098, ID_LINK_OPEN_FIRST, 120, 98},
        {40099, ID_LINK_OPEN_FIRST, 120, -1},       {40100, ID_LINK_OPEN_FIRST, 120, -1},
        {39999, ID_LINK_OPEN_FIRST, 120, -1},       {40000, ID_LINK_OPEN_FIRST, 0, -1},
        {40100, ID_LINK_NEW_WINDOW_FIRST, 1, 0},    {40198, ID_LINK_NEW_WINDOW_FIRST, 200, 98},
        {40199, ID_LINK_NEW_WINDOW_FIRST, 200, -1}, {40050, ID_LINK_NEW_WINDOW_FIRST, 200, -1},
        {33001, ID_LINK_OPEN_FIRST, 100000, -1},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(LinkIndexOfCommand(c.command, c.first, c.links), c.index)
            << c.command << " from " << c.first << " with " << c.links;
}

}  // namespace
