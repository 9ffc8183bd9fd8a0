/*
 * Keeps a document's path, title and changed flag together with the list of its views. Opening a
 * file runs through the overridable DeleteContents and Serialize, and a failure ends in
 * ReportSaveLoadException. AddView and RemoveView keep the list and each view's m_document in
 * step, which the update loops rely on.
 */
#include "document.h"

#include "view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument()
{
    // Each RemoveView shortens the list, which ends the loop. The views are detached, not deleted,
    // so none keeps a pointer to the dead document.
    while (!m_views.IsEmpty())
        RemoveView(m_views[0]);
}

void CDocument::SetPathName(const char* path)
{
    m_pathName = path;
    int cut = -1;
    for (int i = 0; i < m_pathName.GetLength(); ++i)
        if (m_pathName.GetAt(i) == '\\' || m_pathName.GetAt(i) == '/' || m_pathName.GetAt(i) == ':')
            cut = i;
    // For "C:\docs\a.txt" the last separator is at 7, so the title is "a.txt"; with no separator
    // cut stays -1 and the whole path is the title.
    SetTitle(m_pathName.Mid(cut + 1));
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const char* path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportSaveLoadException(path, &error, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        return false;
    }
    // Emptied only once the file is open, so a failed open leaves the old contents in place.
    DeleteContents();
    // A load that breaks off leaves a changed document.
    SetModifiedFlag(true);
    try {
        if (file.GetLength() != 0) {
            // The inner scope destroys the archive before file.Close(), while its file is still
            // open.
            CArchive archive(&file, CArchive::load);
            Serialize(archive);
        }
        file.Close();
    } catch (const CException& e) {
        ReportSaveLoadException(path, &e, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        DeleteContents();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}

void CDocument::ReportSaveLoadException(const char*, const CException* error, bool, UINT defaultId)
{
    if (error)
        error->ReportError(MB_ICONEXCLAMATION, defaultId);
    else {
        CString text;
        text.LoadString(defaultId);
        MessageBoxA(nullptr, text, nullptr, MB_ICONEXCLAMATION);
    }
}

void CDocument::AddView(CView* view)
{
    if (!view || view->m_document == this)
        return;
    // Leaving the old document first keeps a view from being listed in two documents.
    if (view->m_document)
        view->m_document->RemoveView(view);
    m_views.Add(view);
    view->m_document = this;
}

void CDocument::RemoveView(CView* view)
{
    for (int i = 0; i < m_views.GetSize(); ++i)
        if (m_views[i] == view) {
            m_views.RemoveAt(i);
            view->m_document = nullptr;
            return;
        }
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // A view may leave the document while it updates.
    CArrayOf<CView*> views = m_views;
    for (int i = 0; i < views.GetSize(); ++i)
        if (views[i] != sender && views[i]->m_document == this)
            views[i]->OnUpdate(sender, hint, hintObject);
}

void CDocument::SendInitialUpdate()
{
    // Loops over a copy because OnInitialUpdate may change m_views; a view added meanwhile is not
    // called here.
    CArrayOf<CView*> views = m_views;
    for (int i = 0; i < views.GetSize(); ++i)
        if (views[i]->m_document == this)
            views[i]->OnInitialUpdate();
}
