// CCustToolBar: the viewer's toolbar. The button under the mouse gives its
// command's status text to the frame (and so to the control) and its tool
// tip, in the menu language while menu languages are on; pressing the
// highlight-all button highlights every hotspot while it is held.
#pragma once

#include "tool_bar.h"

class CMainFrame;

class CCustToolBar : public CToolBar {
    DECLARE_DYNAMIC(CCustToolBar)
public:
    CCustToolBar() = default;
    ~CCustToolBar() override;

    // The frame whose tool tip and active view the bar uses.
    void SetOwnerFrame(CMainFrame* frame) { m_frame = frame; }
    void SetLastCommand(int command) { m_lastCommand = command; }
    int GetLastCommand() const { return m_lastCommand; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnMouseMove(WPARAM flags, POINT point);
    // The command of the button under the point; -1 when none.
    int CommandAt(POINT point) const;

    CMainFrame* m_frame = nullptr;
    int m_lastCommand = -1;
};
