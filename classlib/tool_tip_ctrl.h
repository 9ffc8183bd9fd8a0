// CToolTipCtrl: the common tool-tip control. Tools are windows (TTF_IDISHWND)
// whose notifications go to the control's parent; a tool added with
// LPSTR_TEXTCALLBACK asks that parent for its text until a text is set.
#pragma once

#include "narrow_string.h"
#include "wnd.h"

#include <commctrl.h>
#include <windows.h>

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;

    // A pop-up tool-tip window owned by `parent` with the TTS_* style.
    bool Create(HWND parent, DWORD style);
    bool AddTool(HWND tool, const char* text = LPSTR_TEXTCALLBACKA);
    void UpdateTipText(const char* text, HWND tool);
    void DelTool(HWND tool);
    // The tool's text; empty for a tool the control does not have.
    CString GetText(HWND tool) const;
    void Activate(bool activate) { SendMessage(TTM_ACTIVATE, activate, 0); }
    void SetMaxTipWidth(int width) { SendMessage(TTM_SETMAXTIPWIDTH, 0, width); }
    // TTDT_AUTOPOP, TTDT_INITIAL or TTDT_RESHOW, in milliseconds.
    void SetDelayTime(DWORD which, int milliseconds) { SendMessage(TTM_SETDELAYTIME, which, MAKELONG(milliseconds, 0)); }
    int GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which, 0)); }

private:
    TOOLINFOA ToolInfo(HWND tool, char* text) const;
};
