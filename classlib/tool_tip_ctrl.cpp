/*
 * Wraps the messages of the common tool-tip window. ToolInfo builds the record that names a tool,
 * and adding, deleting, changing and reading a tool each send such a record to the control. A tool
 * is identified by the control's parent together with the tool's window handle, so later calls
 * must pass the handle given to AddTool.
 */
#include "tool_tip_ctrl.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {
// TTM_GETTEXTA writes at most this many bytes, the terminating zero included.
const int kTipTextSize = 1024;
}

bool CToolTipCtrl::Create(HWND parent, DWORD style)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    RECT none = {0, 0, 0, 0};
    return CreateEx(0, TOOLTIPS_CLASSA, "", WS_POPUP | style, none, parent, 0);
}

TOOLINFOA CToolTipCtrl::ToolInfo(HWND tool, char* text) const
{
    TOOLINFOA info = {};
    // The V1 size leaves out the last member of the structure, so that older releases of comctl32
    // accept the record too.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = GetParent(m_hWnd);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    return info;
}

bool CToolTipCtrl::AddTool(HWND tool, const char* text)
{
    TOOLINFOA info = ToolInfo(tool, const_cast<char*>(text));
    return SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::DelTool(HWND tool)
{
    TOOLINFOA info = ToolInfo(tool, nullptr);
    SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(const char* text, HWND tool)
{
    TOOLINFOA info = ToolInfo(tool, const_cast<char*>(text));
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

CString CToolTipCtrl::GetText(HWND tool) const
{
    // The result of the message is not looked at; the buffer starts empty so that an unanswered
    // request reads as no text.
    char text[kTipTextSize] = "";
    TOOLINFOA info = ToolInfo(tool, text);
    SendMessage(TTM_GETTEXTA, kTipTextSize, reinterpret_cast<LPARAM>(&info));
    text[kTipTextSize - 1] = '\0';
    return CString(text);
}
