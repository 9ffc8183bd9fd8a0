#include "webcgm_page.h"

#include "document/webcgm/view_requests.h"

IMPLEMENT_DYNAMIC(PageControl, CCmdTarget)

BEGIN_DISPATCH_MAP(PageControl)
DISP_FUNCTION("getWebCGMDocument", &PageControl::ScriptGetWebCGMDocument)
DISP_PROPERTY("preventDefaultBehavior", &PageControl::m_prevented)
DISP_PROPERTY_EX("src", &PageControl::ScriptGetSrc, &PageControl::ScriptSetSrc)
DISP_FUNCTION("fire", &PageControl::ScriptFire)
DISP_FUNCTION("fireAt", &PageControl::ScriptFireAt)
DISP_FUNCTION("redraws", &PageControl::ScriptRedraws)
DISP_FUNCTION("requests", &PageControl::ScriptRequests)
DISP_FUNCTION("loads", &PageControl::ScriptLoads)
DISP_FUNCTION("shut", &PageControl::ScriptShut)
END_DISPATCH_MAP(PageControl, CCmdTarget)

std::string StagingFolder()
{
    return CGM_STAGING_DIR;
}

void RecordingView::OnUpdate(CView*, LPARAM hint, CObject* hintObject)
{
    // The hint value decides the type of hintObject, so each cast is valid only inside its own
    // branch; other hints are ignored.
    if (hint == kHintScriptRedraw) {
        ++redraws;
    } else if (hint == kHintScriptHighlight) {
        auto* request = static_cast<ScriptHighlightRequest*>(hintObject);
        std::string text = "highlight " + request->behaviour.str();
        for (int i = 0; i < request->structures.GetSize(); ++i)
            text += " " + request->structures.GetAt(i)->GetId().str();
        requests.push_back(text);
    } else if (hint == kHintScriptZoom) {
        const RECT& r = static_cast<ScriptZoomRequest*>(hintObject)->rect;
        requests.push_back("zoom " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                           std::to_string(r.right) + " " + std::to_string(r.bottom));
    }
}

PageControl::PageControl() : m_document(new CLmDocCgm(&m_ctrl)), m_view(new RecordingView)
{
    EnableAutomation();
    m_document->AddView(m_view);
}

PageControl::~PageControl()
{
    // Detaches the metafile object while the document and view still exist; the view then leaves
    // the document before either gives up its reference.
    Shut();
    m_document->RemoveView(m_view);
    m_view->ExternalRelease();
    m_document->ExternalRelease();
}

void PageControl::Shut()
{
    if (WebCGMMetafile* metafile = m_metafile) {
        // Clearing the member before Detach means a nested or later call, such as the destructor's
        // after a script's shut(), finds null and cannot release twice.
        m_metafile = nullptr;
        metafile->Detach();
        metafile->ExternalRelease();
    }
}

WebCGMMetafile* PageControl::Metafile()
{
    // After Shut the next call builds a fresh object, which the destructor's Shut then releases.
    if (!m_metafile)
        m_metafile = new WebCGMMetafile(this);
    return m_metafile;
}

bool PageControl::Open(const std::string& path, const std::string& location)
{
    // The URL is set before opening so it is already in place while the document loads.
    m_ctrl.SetDocumentUrl((location.empty() ? path : location).c_str());
    return m_document->OnOpenDocument(path.c_str()) && m_document->GetMetafile();
}

void PageControl::SetSrc(const CString& src)
{
    // Counts attempts, including failed ones; Open does not add to it.
    ++m_loads;
    m_document->OnOpenDocument(src);
}

IDispatch* PageControl::ScriptGetWebCGMDocument()
{
    // Passing true adds a reference for the script to release, while the page keeps its own.
    return Metafile()->GetIDispatch(true);
}

bool PageControl::ScriptFire(CString type, CString apsId, short button, long presses, float x, float y)
{
    CLmPic* picture = m_document->GetCurrentPicture();
    // An empty id, no current picture or an unknown id all leave a null target, and the event is
    // still fired.
    CLmAps* aps = picture && !apsId.IsEmpty() ? picture->FindApsById(apsId) : nullptr;
    return Metafile()->FireWebCGMEvent(type, aps ? aps->GetIDispatch(false) : nullptr, button, presses, x, y, false,
                                       false, false, false);
}

bool PageControl::ScriptFireAt(CString type, float x, float y)
{
    // The conversion overwrites point for the hit test, while the event still carries the original
    // x and y. If the conversion or the hit test fails, the target stays null.
    PointF point(x, y);
    IDispatch* target = nullptr;
    if (m_document->VdcToLogical(&point, 1) && m_document->HitTestHotspot(point, 0))
        target = m_document->GetHotDispatch();
    return Metafile()->FireWebCGMEvent(type, target, 0, 1, x, y, false, false, false, false);
}

CString PageControl::ScriptRequests()
{
    std::string text;
    for (const std::string& request : m_view->requests)
        text += (text.empty() ? "" : "; ") + request;
    // Emptying the list makes each call return only what arrived since the previous one, for
    // example "zoom 0 0 5 5; zoom 1 1 2 2" and then "".
    m_view->requests.clear();
    return text.c_str();
}

WebCGMScripts::WebCGMScripts(PageControl* page) : m_host(new HostObject)
{
    if (m_script.Start()) {
        m_script.AddObject(L"ctl", page->GetIDispatch(false));
        m_script.AddObject(L"host", m_host->GetIDispatch(false));
    }
}

WebCGMScripts::~WebCGMScripts()
{
    // The engine closes first because it was handed the host object without an extra reference.
    m_script.Close();
    m_host->ExternalRelease();
}

bool WebCGMScripts::Run(const std::string& code)
{
    return m_script.Run(code);
}

std::string WebCGMScripts::Eval(const std::string& expression)
{
    std::string text;
    if (!m_script.EvaluateText(expression, text))
        return "error: " + m_script.LastError();
    return text;
}
