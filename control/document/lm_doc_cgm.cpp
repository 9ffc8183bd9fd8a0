/*
 * Opens a metafile as a document. OnOpenDocument takes the busy flag, settles which picture is
 * wanted and runs the framework's open, which clears the old content through DeleteContents and
 * reads the file through Serialize. Serialize passes the path to the import, whose callbacks fill
 * the model, and then sizes the picture. A document queued meanwhile gets its turn once the flag
 * is released.
 */
#include "document/lm_doc_cgm.h"

#include "control_strings.h"
#include "frame_wnd.h"

IMPLEMENT_DYNCREATE(CLmDocCgm, CLmDoc)

CLmDocCgm::CLmDocCgm(CommLMCtrl* ctrl) : CLmDoc(ctrl)
{
    m_pictureRect = RECT{0, 0, 200, 100};
}

CLmDocCgm::~CLmDocCgm()
{
    // The base version is called by name because this class's own DeleteContents may load the
    // filter libraries again, just before they are unloaded below.
    CLmDoc::DeleteContents();
    m_hotAps = nullptr;
    m_hotDispatch = nullptr;
    if (m_metafile)
        DeleteEnhMetaFile(m_metafile);
    m_metafile = nullptr;
    UnloadFilterLibraries();
    if (m_options)
        GlobalFree(m_options);
}

void CLmDocCgm::DeleteContents()
{
    CLmDoc::DeleteContents();
    m_hotAps = nullptr;
    m_hotDispatch = nullptr;
    m_hotLinks.RemoveAndDeleteAll();
    m_hotScreenTip.Empty();
    ResetPicture();
    if (!AreLibrariesBound())
        LoadFilterLibraries();
}

void CLmDocCgm::ResetPicture()
{
    if (m_metafile)
        DeleteEnhMetaFile(m_metafile);
    m_metafile = nullptr;
    m_pictureRect = RECT{0, 0, 4000, 4000};
    m_unitsPerInch = 1000;
}

bool CLmDocCgm::OnOpenDocument(const char* path)
{
    CString own(path);
    SetPathName(own);
    CommLMApp* app = TheCommLMApp();
    // A second open during an import ends here with false. Its frame is queued and is woken later
    // by the command posted after the running import.
    if (app && app->IsImportBusy()) {
        SetModifiedFlag(false);
        // Only a frame can be told to import again.
        if (CObject* frame = m_ctrl ? m_ctrl->GetFrame() : nullptr)
            app->QueueDocument(frame);
        return false;
    }
    if (app)
        app->SetImportBusy(1);
    m_fragment.Parse(m_ctrl ? m_ctrl->GetUriFragment() : CString());
    const int seqNo = m_fragment.GetPictureSeqNo();
    const char* pictureId = m_fragment.GetPictureId();
    // A new number takes precedence and empties the id, so number 3 after number 0 leaves only 3
    // as the request. An id that differs, ignoring case, resets the number to 0, and
    // OnBeginPicture then searches by title.
    if (seqNo > 0 && seqNo != m_requestedNumber) {
        m_requestedNumber = seqNo;
        m_requestedId.Empty();
    } else if (pictureId && m_requestedId.CompareNoCase(pictureId) != 0) {
        m_requestedNumber = 0;
        m_requestedId = pictureId;
    }
    const bool opened = CDocument::OnOpenDocument(own);
    if (app) {
        app->SetImportBusy(0);
        CObject* next = app->PopQueuedDocument();
        if (next && next->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            PostMessageA(static_cast<CFrameWnd*>(next)->GetSafeHwnd(), WM_COMMAND, 32001, 0);
    }
    SendInitialUpdate();
    return opened;
}

void CLmDocCgm::Serialize(CArchive& archive)
{
    if (!archive.IsLoading())
        return;
    const CString path = archive.GetFile()->GetFilePath();
    if (ImportPicture(path) != 0)
        return;
    CString message;
    if (m_pictureBox.Width() == 0 && m_pictureBox.Height() == 0) {
        message.LoadString(IDS_PICTURE_EMPTY);
        if (m_ctrl)
            m_ctrl->Log().AddEntry(path, nullptr, nullptr, message, 2);
        return;
    }
    if (m_options && GlobalSize(m_options) > options_block::kSize - 1) {
        SetupPictureExtent();
        return;
    }
    message.LoadString(IDS_INCOMPATIBLE_FILTER);
    if (m_ctrl)
        m_ctrl->Log().AddEntry(path, nullptr, nullptr, message, 2);
}

CString CLmDocCgm::GetCallbackName(const CixCounted* counted)
{
    if (!counted || counted->length <= 0 || !counted->text)
        return CString();
    return CString(counted->text, counted->length);
}
