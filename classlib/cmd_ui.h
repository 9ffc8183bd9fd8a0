// CCmdUI: the state of one command's menu item or control, handed to the
// update handlers of the command maps. For a menu it names the item by its
// position; a handler that inserts or deletes items moves m_nIndex and
// m_nIndexMax so that the update loop goes on with the next original item.
#pragma once

#include <windows.h>

class CCmdTarget;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true);
    // 0 unchecked, 1 checked, 2 indeterminate (shown as checked on a menu).
    virtual void SetCheck(int check = 1);
    // A radio mark instead of a check mark.
    virtual void SetRadio(bool on = true);
    virtual void SetText(const char* text);

    // Routes the update to `target` (frame, view, document); false when no
    // handler took it.
    bool DoUpdate(CCmdTarget* target);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    HMENU m_hMenu = nullptr;
    // The popup the item opens; its state is left alone then, except enabling.
    HMENU m_hSubMenu = nullptr;
    // The control of a command that is not a menu item.
    CWnd* m_pOther = nullptr;
};

// Runs the update handlers of every item of `popup` through `target`, one
// CCmdUI per item; a popup item is updated through its first item's command.
void UpdateMenuItems(HMENU popup, CCmdTarget* target);
