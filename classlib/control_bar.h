// CControlBar: a window docked on one side of its frame (a toolbar). The
// bar style (CBRS_*) is the bar's own: it says where the bar docks and which
// of its sides has a border, and none of it reaches the window's style.
#pragma once

#include "wnd.h"

#include <windows.h>

// Side the bar docks on.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
// Sides with a border of kBarBorder pixels.
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
// Tips over the buttons, their status texts as the mouse moves, a size
// that follows the dock side, a gripper.
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_GRIPPER 0x00400000L
// Every bit of a style argument that belongs to the bar, not the window.
#define CBRS_ALL 0x0040FFFFL

class CFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    static constexpr int kBarBorder = 2;

    CControlBar() = default;
    // Leaves the frame's list of bars.
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style & CBRS_ALL; }
    // The sides the bar may dock on (CBRS_ALIGN_* bits).
    void EnableDocking(DWORD dockStyle) { m_dwDockStyle = dockStyle & CBRS_ALIGN_ANY; }
    DWORD GetDockingStyle() const { return m_dwDockStyle; }
    CFrameWnd* GetDockSite() const { return m_pDockSite; }

    // The bar's extent without borders docked along a horizontal side
    // (horizontal true) or a vertical one; only the thickness is used.
    virtual SIZE CalcFixedLayout(bool horizontal) const = 0;
    // Lays the bar's contents out along a horizontal side or a vertical one.
    virtual void Orient(bool horizontal) { (void)horizontal; }
    // The borders the bar style asks for, as insets.
    RECT BorderInsets() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;

private:
    friend class CFrameWnd;
    CFrameWnd* m_pDockSite = nullptr;
};
