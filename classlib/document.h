// CDocument: the data behind one or more views; opens its file, hands it to
// Serialize and tells its views of changes. Commands the views do not handle
// reach it through their routing.
#pragma once

#include "afx_ids.h"
#include "archive.h"
#include "cmd_target.h"
#include "collections.h"
#include "exceptions.h"
#include "narrow_string.h"

class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    virtual bool IsModified() { return m_modified; }
    virtual void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    const CString& GetPathName() const { return m_pathName; }
    // The path and, as title, its file name.
    virtual void SetPathName(const char* path);
    const CString& GetTitle() const { return m_title; }
    virtual void SetTitle(const char* title) { m_title = title; }

    // Empties the document; true.
    virtual bool OnNewDocument();
    // Opens the file for reading (others may read it too), empties the
    // document and, unless the file is empty, loads it through Serialize.
    // A failure is reported through ReportSaveLoadException and answers
    // false with the document emptied.
    virtual bool OnOpenDocument(const char* path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& archive) { (void)archive; }
    // A message box with the exception's text, or the default message.
    virtual void ReportSaveLoadException(const char* path, const CException* error, bool saving, UINT defaultId);

    // The views, in the order they were added; a view is in at most one document.
    void AddView(CView* view);
    void RemoveView(CView* view);
    int GetViewCount() const { return m_views.GetSize(); }
    CView* GetView(int index) const { return index >= 0 && index < m_views.GetSize() ? m_views[index] : nullptr; }
    // OnUpdate of every view but the sender.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // OnInitialUpdate of every view.
    void SendInitialUpdate();

private:
    CString m_pathName;
    CString m_title;
    bool m_modified = false;
    CArrayOf<CView*> m_views;
};
