/*
 * Ties a view's window to its document and its parent frame. Commands and their user-interface
 * updates are tried on the view first and go to the document only when the view does not take
 * them. The end of the window clears the frame's active view, and the end of the object is
 * reported to the document through RemoveView.
 */
#include "view.h"

#include "document.h"
#include "frame_wnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::~CView()
{
    DestroyWindow();
    if (m_document)
        m_document->RemoveView(this);
}

bool CView::Create(HWND parent, UINT id, bool deleteWithWindow)
{
    RECT none = {0, 0, 0, 0};
    if (!CreateEx(WS_EX_CLIENTEDGE, nullptr, "", WS_CHILD | WS_VISIBLE, none, parent, id))
        return false;
    // Set only after success: a window that dies during creation already runs PostNcDestroy, which
    // must not delete the object while CreateEx still writes to its members.
    m_autoDelete = deleteWithWindow;
    return true;
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

bool CView::OnCmdMsg(UINT id)
{
    if (CCmdTarget::OnCmdMsg(id))
        return true;
    return m_document && m_document->OnCmdMsg(id);
}

bool CView::OnCmdUpdate(CCmdUI* ui)
{
    if (CCmdTarget::OnCmdUpdate(ui))
        return true;
    return m_document && m_document->OnCmdUpdate(ui);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(GetParent(m_hWnd)));
        // The frame may have another view active, whose entry must stay.
        if (frame && frame->GetActiveView() == this)
            frame->SetActiveView(nullptr);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
