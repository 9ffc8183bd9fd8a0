// CView: one view of a document. Commands it does not handle go on to its
// document.
#pragma once

#include "cmd_target.h"

class CDocument;

class CView : public CCmdTarget {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_document; }
    // Called with the sender and hint of CDocument::UpdateAllViews.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // OnUpdate with no sender and no hint.
    virtual void OnInitialUpdate();
    bool OnCmdMsg(UINT id) override;

private:
    friend class CDocument;
    CDocument* m_document = nullptr;
};
