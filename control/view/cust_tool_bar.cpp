/*
 * Follows the mouse over the viewer's toolbar to show each command's help and to drive the
 * highlight-all button. WindowProc looks at moves and left presses, then hands every message on to
 * the base, so the buttons keep their normal behaviour. Without an owner frame the bar acts as a
 * plain CToolBar.
 */
#include "cust_tool_bar.h"

#include "main_frame.h"
#include "main_frame_resources.h"
#include "menu_translator.h"
#include "picture_window_link.h"
#include "resource_module.h"

#include <windowsx.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CCustToolBar, CToolBar)

namespace {
// A command string holds at most this many bytes, the zero included.
const int kCommandStringSize = 512;
}

CCustToolBar::~CCustToolBar()
{
    // Done here, while the object is still a CCustToolBar; in a base destructor virtual calls
    // would no longer reach this class.
    DestroyWindow();
}

int CCustToolBar::CommandAt(POINT point) const
{
    int index = HitTestButton(point);
    return index < 0 ? -1 : static_cast<int>(GetItemID(index));
}

void CCustToolBar::OnMouseMove(WPARAM flags, POINT point)
{
    CToolTipCtrl* toolTip = m_frame->GetToolTip();
    int command = CommandAt(point);
    // Sent on every move, with -1 between buttons, whereas the tip below is rebuilt only when the
    // mouse reaches a different command.
    m_frame->SendMessage(WM_SETMESSAGESTRING, static_cast<WPARAM>(command), 0);
    if (command != -1 && command != m_lastCommand) {
        m_lastCommand = command;
        if (toolTip && toolTip->m_hWnd) {
            char text[kCommandStringSize] = "";
            LoadStringA(AfxGetResourceHandle(), static_cast<UINT>(command), text, sizeof text);
            CString status = text;
            CString tip = text;
            // The text before the line feed is for the status line, the rest for the tip; without
            // a line feed both get the whole string. An enabled translator replaces the tip only.
            if (char* feed = strchr(text, '\n')) {
                status = CString(text, static_cast<int>(feed - text));
                tip = feed + 1;
            }
            PictureWindowLink* view = m_frame->GetPictureWindow();
            MenuTranslator* translator = view ? view->GetMenuTranslator() : nullptr;
            if (translator && translator->IsEnabled())
                tip = translator->GetText(static_cast<UINT>(command));
            toolTip->UpdateTipText(tip, m_hWnd);
            m_frame->SetMessageText(status);
            toolTip->Activate(true);
        }
    }
    // This class does not handle the button's release; the first move without the left button ends
    // the highlighting.
    if (!(flags & MK_LBUTTON)) {
        if (PictureWindowLink* view = m_frame->GetPictureWindow())
            view->ReleaseHighlightAll();
    }
}

LRESULT CCustToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_frame) {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (message == WM_MOUSEMOVE) {
            OnMouseMove(wParam, point);
        } else if (message == WM_LBUTTONDOWN && CommandAt(point) == ID_HIGHLIGHT_ALL) {
            if (PictureWindowLink* view = m_frame->GetPictureWindow())
                view->PressHighlightAll();
        }
    }
    return CToolBar::WindowProc(message, wParam, lParam);
}
