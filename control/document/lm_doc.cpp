/*
 * Sets up and clears the control's document and gives the default link handling, which derived
 * documents can override: no hotspots, and links passed straight to the control.
 */
#include "lm_doc.h"

#include "app_state.h"
#include "control_strings.h"

IMPLEMENT_DYNCREATE(CLmDoc, CDocument)

BEGIN_COMMAND_MAP(CLmDoc)
ON_COMMAND(CLmDoc, 32001, OnReimport)
ON_COMMAND(CLmDoc, 57604, OnFileSaveAs)
END_COMMAND_MAP(CLmDoc, CDocument)

CLmDoc::CLmDoc(CommLMCtrl* ctrl) : m_ctrl(ctrl)
{
    // A failed temporary file is only logged; construction goes on.
    if (!CreateTempFileName(m_localCopy, "lm4") && m_ctrl) {
        CString message;
        message.LoadString(IDS_CANNOT_CREATE_FILE);
        m_ctrl->Log().AddEntry("", nullptr, nullptr, message, 2);
    }
    CLmDoc::DeleteContents();
    EnableAutomation();
    // Paired with the unlock in the destructor, this keeps the OLE application alive while the
    // document exists.
    AfxOleLockApp();
}

CLmDoc::~CLmDoc()
{
    AfxOleUnlockApp();
    CLmDoc::DeleteContents();
}

int CLmDoc::HitTestHotspot(const PointF&, float)
{
    return 0;
}

void CLmDoc::FollowLink(CLmLinkUri* link)
{
    if (link)
        NavigateLink(link->GetUri(), link->GetBehaviour());
}

void CLmDoc::NavigateLink(const CString& url, const CString& target)
{
    if (m_ctrl)
        m_ctrl->NavigateTo(url, target);
}

void CLmDoc::DeleteContents()
{
    m_initialViewSet = 0;
    m_initialView = RECT{0, 0, 0, 0};
    m_pictureRect = RECT{0, 0, 0, 0};
    // The array owns its pictures, so pointers from GetCurrentPicture end here.
    m_pictures.RemoveAndDeleteAll();
}

void CLmDoc::OnReimport()
{
    CString path = GetPathName();
    OnOpenDocument(path);
}
