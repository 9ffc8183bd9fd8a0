#include "view.h"

#include "document.h"

IMPLEMENT_DYNAMIC(CView, CCmdTarget)

CView::~CView()
{
    if (m_document)
        m_document->RemoveView(this);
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
