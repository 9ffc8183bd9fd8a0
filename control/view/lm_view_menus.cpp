#include "view/lm_view.h"

#include "view/context_menu_ids.h"
#include "view/link_menu.h"
#include "view/main_frame_resources.h"
#include "view/popup_menu.h"

#include "document/lm_doc_cgm.h"

#include "cmd_ui.h"
#include "frame_wnd.h"
#include "resource_module.h"

#include <commctrl.h>

namespace {

// The first id of the link range an item belongs to; 0 for none.
UINT LinkRangeOf(UINT id)
{
    if (id >= ID_LINK_OPEN_FIRST && id <= ID_LINK_OPEN_LAST)
        return ID_LINK_OPEN_FIRST;
    if (id >= ID_LINK_NEW_WINDOW_FIRST && id <= ID_LINK_NEW_WINDOW_LAST)
        return ID_LINK_NEW_WINDOW_FIRST;
    return 0;
}

// The words of a link entry's status text: the line after the feed of the
// range's string.
CString LinkStatusWords(UINT first)
{
    CString text;
    if (!text.LoadString(first))
        return CString();
    const int feed = text.Find('\n');
    return feed < 0 ? text : text.Mid(feed + 1);
}

// The item at `position` takes the text; its command or submenu stays.
void RenameItem(HMENU menu, int position, const CString& text)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char*>(static_cast<const char*>(text));
    SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
}

}  // namespace

void CLmView::OnUpdateOpenLink(CCmdUI* cmdUI)
{
    CLmDocCgm* document = GetDocumentCgm();
    // Only an item of a menu is filled, not the popup that holds it.
    if (!document || !cmdUI->m_hMenu || cmdUI->m_hSubMenu)
        return;
    const CLmLinkUriArray& links = document->GetHotLinks();
    if (links.GetSize() == 1)
        return;
    const UINT first = LinkRangeOf(cmdUI->m_nID);
    const int count = FillLinkMenu(cmdUI->m_hMenu, first, links);
    if (count < 0)
        return;
    // The update loop goes on after the last link inserted.
    const int shown = links.GetSize() < kLinkMenuCapacity ? links.GetSize() : kLinkMenuCapacity;
    cmdUI->m_nIndex = cmdUI->m_nIndex + static_cast<UINT>(shown) - 1;
    cmdUI->m_nIndexMax = static_cast<UINT>(count);
}

void CLmView::OnUpdateLinkTitle(CCmdUI* cmdUI)
{
    CLmDocCgm* document = GetDocumentCgm();
    if (!document || !cmdUI->m_hMenu || cmdUI->m_hSubMenu)
        return;
    cmdUI->Enable(true);
    SetLinkTitleItem(cmdUI->m_hMenu, document->GetHotScreenTip());
}

bool CLmView::OnMenuSelect(UINT item, UINT flags, HMENU)
{
    // A popup's item is its position, not a command.
    if (flags == 0xFFFF || (flags & MF_POPUP))
        return false;
    CLmDocCgm* document = GetDocumentCgm();
    const UINT first = LinkRangeOf(item);
    if (!document || !first)
        return false;
    const CLmLinkUriArray& links = document->GetHotLinks();
    const int n = LinkIndexOfCommand(item, first, links.GetSize());
    const CLmLinkUri* link = n < 0 ? nullptr : links.GetAt(n);
    if (!link)
        return false;
    CString text;
    text.Format("%s '%s'", static_cast<const char*>(LinkStatusWords(first)),
                static_cast<const char*>(link->GetUri()));
    if (!text.IsEmpty() && m_frame && m_frame->m_hWnd)
        m_frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
    return true;
}

HMENU CLmView::LoadContextMenu(int linkCount)
{
    const UINT id = linkCount == 0 ? IDR_CONTEXT_MENU_NO_LINK
                    : linkCount == 1 ? IDR_CONTEXT_MENU_ONE_LINK
                                     : IDR_CONTEXT_MENU_LINKS;
    HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    DeleteMenu(menu, ID_RL_OPTIONS, MF_BYCOMMAND);
    DeleteMenu(menu, ID_FILE_INFO, MF_BYCOMMAND);
    m_menus.TranslateMenu(popup);
    if (id != IDR_CONTEXT_MENU_NO_LINK && m_menus.IsEnabled()) {
        // The entries that open the link (or its list) keep their commands
        // and submenus.
        const UINT entries[] = {ID_LINK_OPEN_FIRST, ID_LINK_NEW_WINDOW_FIRST};
        for (int position = 0; position < 2; ++position) {
            CString text = m_menus.GetText(entries[position]);
            if (!text.IsEmpty())
                RenameItem(popup, position, text);
        }
    }
    DeleteMenu(popup, ID_VIEW_OPTIONS, MF_BYCOMMAND);
    return menu;
}

void CLmView::OnContextMenu(POINT screen)
{
    HighlightAll(false);
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: at the cursor, or the window's corner when the
        // cursor is elsewhere.
        GetCursorPos(&screen);
        POINT client = screen;
        ScreenToClient(m_hWnd, &client);
        const RECT inside = GetClientRect();
        if (!PtInRect(&inside, client)) {
            screen = {0, 0};
            ClientToScreen(m_hWnd, &screen);
        }
    }
    switch (m_mode) {
    case kModeMagnify:
        SetMode(kModeNavigate);
        return;
    case kModeNavigate:
    case kModePan:
        break;
    default:
        return;
    }
    CLmDocCgm* document = GetDocumentCgm();
    HMENU menu = LoadContextMenu(document ? document->GetHotLinks().GetSize() : 0);
    if (!menu)
        return;
    HWND owner = m_frame && m_frame->m_hWnd ? m_frame->m_hWnd : m_hWnd;
    // The window may be gone when the menu returns: only the menu is used.
    ShowPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, screen, owner);
    DestroyMenu(menu);
}

bool CLmView::OnToolTipNeedText(NMHDR* header)
{
    if (!header || header->code != TTN_GETDISPINFOA)
        return false;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(m_hWnd, &cursor);
    const RECT inside = GetClientRect();
    CLmDocCgm* document = GetDocumentCgm();
    if (!document || !PtInRect(&inside, cursor))
        return false;
    m_toolTipText = document->GetHotScreenTip();
    m_toolTipText.Replace("&", "&&&");
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    info->lpszText = const_cast<char*>(static_cast<const char*>(m_toolTipText));
    info->hinst = nullptr;
    return true;
}

bool CLmView::OnMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_CONTEXTMENU:
        OnContextMenu({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return true;
    case WM_MENUSELECT:
        return OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    case WM_NOTIFY:
        if (!OnToolTipNeedText(reinterpret_cast<NMHDR*>(lParam)))
            return false;
        result = TRUE;
        return true;
    default:
        return false;
    }
}
