// CView: one view of a document, a child window of its frame. Commands it
// does not handle go on to its document.
#pragma once

#include "wnd.h"

class CDocument;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    // The view's window: a visible child of `parent` with the client edge;
    // with `deleteWithWindow` the object goes with its window.
    bool Create(HWND parent, UINT id, bool deleteWithWindow);

    CDocument* GetDocument() const { return m_document; }
    // Called with the sender and hint of CDocument::UpdateAllViews.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // OnUpdate with no sender and no hint.
    virtual void OnInitialUpdate();
    bool OnCmdMsg(UINT id) override;
    bool OnCmdUpdate(CCmdUI* ui) override;

protected:
    // WM_DESTROY: the frame no longer has this view as its active view.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CDocument;
    CDocument* m_document = nullptr;
};
