// CToolBar: a control bar around the common toolbar control, filled from a
// toolbar resource (RT_TOOLBAR: version 1, image width, image height, item
// count, then one command per item with 0 for a separator; 16-bit words) and
// the bitmap of the same identifier, the images side by side.
//
// Button styles combine the control's button style (low word) with its
// state in the high word, enabled inverted: TBBS_DISABLED, TBBS_PRESSED and
// TBBS_HIDDEN below.
#pragma once

#include "control_bar.h"

#include <commctrl.h>
#include <windows.h>

#define TBBS_SEPARATOR 0x0001L
#define TBBS_PRESSED 0x00020000L
#define TBBS_DISABLED 0x00040000L
#define TBBS_HIDDEN 0x00080000L

// Sent to the bars when the commands' states may have changed: each button
// takes its state from its command's update handler.
#define WM_IDLEUPDATECMDUI 0x0363

class CCmdTarget;

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;

    // The control as a child of `parent` with the control style and the
    // window part of `style`; the CBRS bits of `style` become the bar style.
    bool CreateEx(HWND parent, DWORD controlStyle, DWORD style, UINT id);
    // Replaces every button by the resource's items and their images from
    // the resource module; false when either resource is missing or malformed.
    bool LoadToolBar(UINT id);

    int GetCount() const;
    // The command of the item, 0 for a separator and out of range.
    UINT GetItemID(int index) const;
    // The index of the first item with the command, -1 when none.
    int CommandToIndex(UINT id) const;
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    // The button under the client point: its index, or -1 over a separator,
    // a hidden button or no button.
    int HitTestButton(POINT point) const;
    // The tool-tip control that shows the bar's tips.
    void SetToolTips(HWND toolTip) { SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(toolTip), 0); }

    // Every button's enabled and checked state from its command's update
    // handler, routed through `target`; buttons without a handler keep theirs.
    void OnUpdateCmdUI(CCmdTarget* target);

    SIZE CalcFixedLayout(bool horizontal) const override;
    // Along a vertical side every button starts a new row: one column.
    void Orient(bool horizontal) override;

protected:
    // WM_IDLEUPDATECMDUI: the update through the frame the bar belongs to.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool GetButton(int index, TBBUTTON& button) const;
    HIMAGELIST m_images = nullptr;
};
