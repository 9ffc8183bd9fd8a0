// CMainFrame: the viewer's frame inside the control's window: the toolbar
// with its hidden buttons and tool tips, the picture window with the frame's
// scroll bars, and the control told of status texts and activation.
#pragma once

#include "cust_tool_bar.h"
#include "tool_frame_wnd.h"
#include "tool_tip_ctrl.h"

class CommLMCtrl;
class PictureWindowLink;

class CMainFrame : public CToolFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    // The bar style of a toolbar docked on each side: the alignment and the
    // border facing the client area.
    static constexpr DWORD kDockedLeft = 0x1400;
    static constexpr DWORD kDockedTop = 0x2800;
    static constexpr DWORD kDockedRight = 0x4100;
    static constexpr DWORD kDockedBottom = 0x8200;

    CMainFrame() = default;
    ~CMainFrame() override;

    // The control the frame shows (not owned); set before the window is made.
    void SetCtrl(CommLMCtrl* ctrl) { m_ctrl = ctrl; }
    CommLMCtrl* GetCtrl() const { return m_ctrl; }
    CCustToolBar& GetToolBar() { return m_toolBar; }

    // The frame's tool-tip control, made on first use (null when it cannot be).
    CToolTipCtrl* GetToolTip();
    // The button of the command, when there is one, becomes hidden and
    // disabled, with command and image -1.
    void HideToolButton(UINT command);
    // The toolbar reloaded with the red-liner buttons shown but disabled.
    void DisableRedLinerBar();
    // The toolbar reloaded with the red-liner buttons enabled.
    void EnableRedLinerBar();
    // The active view as a picture window; null without one.
    PictureWindowLink* GetPictureWindow() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTA* create) override;
    bool OnCreateClient(CREATESTRUCTA* create, CCreateContext* context) override;
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam) override;

private:
    // Buttons from the one of `first` to the one of `last` (and `extra`
    // entries after it) get command and image -1 and the added style.
    void ClearButtons(UINT first, UINT last, int extra, UINT addedStyle);
    void HideUnofferedButtons();
    void SaveDockSide();

    CommLMCtrl* m_ctrl = nullptr;
    CCustToolBar m_toolBar;
    CToolTipCtrl m_toolTip;
};
