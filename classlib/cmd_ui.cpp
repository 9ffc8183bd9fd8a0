/*
 * Applies a command's state either to a menu item, addressed by position, or to the window of a
 * control; with neither, the setters do nothing. UpdateMenuItems walks a popup, fills in one
 * CCmdUI for each item and sends it through DoUpdate to the target's update handlers, which call
 * the setters back on it.
 */
#include "cmd_ui.h"

#include "cmd_target.h"
#include "wnd.h"

void CCmdUI::Enable(bool on)
{
    if (m_hMenu) {
        EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        EnableWindow(m_pOther->m_hWnd, on);
    }
}

void CCmdUI::SetCheck(int check)
{
    if (m_hMenu) {
        if (!m_hSubMenu)
            CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        SendMessageA(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

void CCmdUI::SetRadio(bool on)
{
    if (!m_hMenu) {
        SetCheck(on ? 1 : 0);
        return;
    }
    if (m_hSubMenu)
        return;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    // Type and state are read first so that the write below keeps their other bits, such as a
    // grayed state.
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    if (!GetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info))
        return;
    info.fType = on ? info.fType | MFT_RADIOCHECK : info.fType & ~MFT_RADIOCHECK;
    info.fState = on ? info.fState | MFS_CHECKED : info.fState & ~MFS_CHECKED;
    SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
}

void CCmdUI::SetText(const char* text)
{
    if (!text)
        text = "";
    if (m_hMenu) {
        if (m_hSubMenu)
            return;
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<char*>(text);
        SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
    } else if (m_pOther && m_pOther->m_hWnd) {
        SetWindowTextA(m_pOther->m_hWnd, text);
    }
}

bool CCmdUI::DoUpdate(CCmdTarget* target)
{
    return target && target->OnCmdUpdate(this);
}

void UpdateMenuItems(HMENU popup, CCmdTarget* target)
{
    const int count = GetMenuItemCount(popup);
    if (count <= 0)
        return;
    CCmdUI state;
    state.m_hMenu = popup;
    state.m_nIndexMax = static_cast<UINT>(count);
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = GetMenuItemID(popup, static_cast<int>(state.m_nIndex));
        // The same CCmdUI serves all items; a submenu left from the previous one would make
        // SetCheck, SetRadio and SetText skip this item.
        state.m_hSubMenu = nullptr;
        // Separators have identifier 0 and no command to update.
        if (state.m_nID == 0)
            continue;
        // GetMenuItemID answers -1 for an item that opens a popup. Its first item's command stands
        // in, and the popup is skipped if that item is a separator or another popup.
        if (state.m_nID == static_cast<UINT>(-1)) {
            state.m_hSubMenu = GetSubMenu(popup, static_cast<int>(state.m_nIndex));
            if (!state.m_hSubMenu)
                continue;
            state.m_nID = GetMenuItemID(state.m_hSubMenu, 0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
        }
        state.DoUpdate(target);
        // Items the handler deleted without saying so: step back to the
        // first item after the updated one.
        const int now = GetMenuItemCount(popup);
        // A negative count means the menu can no longer be read, for instance because the handler
        // destroyed it.
        if (now < 0)
            return;
        const UINT left = static_cast<UINT>(now);
        if (left < state.m_nIndexMax) {
            const UINT gone = state.m_nIndexMax - left;
            state.m_nIndex = state.m_nIndex >= gone ? state.m_nIndex - gone : 0;
            while (state.m_nIndex < left && GetMenuItemID(popup, static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = left;
    }
}
