/*
 * Serves page scripts as the entry to the loaded drawing and delivers mouse events to their
 * listeners. FireWebCGMEvent clears the cancel flag in the site, lets DispatchWebCGMEvent call the
 * listeners and reads the flag back. Document data is fetched through m_site on each call, so
 * after Detach the getters answer empty values. A src written during a delivery waits until the
 * outermost delivery ends. A thread-local list lets RedrawDocument find the object that belongs to
 * a document.
 */
#include "document/webcgm/metafile.h"

#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/webcgm/app_structure.h"
#include "document/webcgm/event.h"
#include "document/webcgm/picture.h"
#include "document/webcgm/site.h"
#include "document/webcgm/view_requests.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(WebCGMMetafile, CCmdTarget)

BEGIN_DISPATCH_MAP(WebCGMMetafile)
DISP_PROPERTY_IGNORE_SET("metafileDescription", &WebCGMMetafile::ScriptGetMetafileDescription)
DISP_PROPERTY_IGNORE_SET("firstPicture", &WebCGMMetafile::ScriptGetFirstPicture)
DISP_PROPERTY_IGNORE_SET("metafileID", &WebCGMMetafile::ScriptGetMetafileId)
DISP_PROPERTY_IGNORE_SET("metafileVersion", &WebCGMMetafile::ScriptGetMetafileVersion)
DISP_PROPERTY_EX("src", &WebCGMMetafile::ScriptGetSrc, &WebCGMMetafile::ScriptSetSrc)
DISP_FUNCTION("addEventListener", &WebCGMMetafile::ScriptAddEventListener)
DISP_FUNCTION("removeEventListener", &WebCGMMetafile::ScriptRemoveEventListener)
DISP_FUNCTION("setRedraw", &WebCGMMetafile::ScriptSetRedraw)
END_DISPATCH_MAP(WebCGMMetafile, CCmdTarget)

namespace {

// The metafile objects of the controls of this thread: every script call
// of a control arrives on its own apartment's thread.
thread_local std::vector<WebCGMMetafile*> threadMetafiles;

// The object's identity; null when it gives none.
IUnknown* Identity(IDispatch* object)
{
    // COM promises one IUnknown pointer per object, while its IDispatch pointers may differ, so
    // listeners are compared by this one. Its reference is given back at once; a listener entry
    // holds its own through the IDispatch.
    IUnknown* identity = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return nullptr;
    identity->Release();
    return identity;
}

// One reference for a scope.
class Hold {
public:
    explicit Hold(CCmdTarget* object) : m_object(object) { m_object->ExternalAddRef(); }
    ~Hold() { m_object->ExternalRelease(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CCmdTarget* m_object;
};

}  // namespace

WebCGMMetafile::WebCGMMetafile(WebCGMSite* site) : m_site(site)
{
    EnableAutomation();
    // The list belongs to the thread, so the object must be destroyed on the thread that made it,
    // or its entry would stay behind.
    threadMetafiles.push_back(this);
}

WebCGMMetafile::~WebCGMMetafile()
{
    Detach();
    threadMetafiles.erase(std::remove(threadMetafiles.begin(), threadMetafiles.end(), this), threadMetafiles.end());
}

void WebCGMMetafile::Detach()
{
    m_site = nullptr;
    // The list is emptied before the first release, because releasing a listener can run code that
    // comes back to this object.
    std::vector<Listener> listeners;
    listeners.swap(m_listeners);
    for (const Listener& entry : listeners)
        entry.listener->Release();
}

CLmDocCgm* WebCGMMetafile::Document() const
{
    return m_site ? m_site->GetWebCGMDocument() : nullptr;
}

void WebCGMMetafile::RedrawDocument(const CLmDocCgm* document)
{
    // A detached metafile has a null document too, so without this test null would match it.
    if (!document)
        return;
    for (WebCGMMetafile* metafile : threadMetafiles)
        if (metafile->Document() == document) {
            metafile->RedrawView();
            return;
        }
}

void WebCGMMetafile::RedrawView()
{
    CLmDocCgm* document = Document();
    // A request made while redraw is off is dropped, not queued; ScriptSetRedraw repaints once
    // when it is turned on again.
    if (m_redraw && document)
        document->UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
}

bool WebCGMMetafile::IsRegistered(const CString& type, const IUnknown* identity) const
{
    for (const Listener& entry : m_listeners)
        if (entry.type == type && entry.identity == identity)
            return true;
    return false;
}

void WebCGMMetafile::Remove(const CString& type, const IUnknown* identity)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (it->type == type && it->identity == identity) {
            IDispatch* listener = it->listener;
            it = m_listeners.erase(it);
            listener->Release();
        } else {
            ++it;
        }
    }
}

void WebCGMMetafile::ScriptAddEventListener(CString type, IDispatch* listener)
{
    IUnknown* identity = Identity(listener);
    if (!identity || !m_site)
        return;
    // Adding a listener twice for one type leaves one entry, moved to the end of the calling
    // order. The caller's reference keeps the listener alive between this release and the AddRef
    // below.
    Remove(type, identity);
    m_listeners.push_back(Listener{type, listener, identity});
    listener->AddRef();
}

void WebCGMMetafile::ScriptRemoveEventListener(CString type, IDispatch* listener)
{
    if (IUnknown* identity = Identity(listener))
        Remove(type, identity);
}

void WebCGMMetafile::DispatchWebCGMEvent(const CString& type, IDispatch* target, short button, long numPressed,
                                         float clientX, float clientY, bool ctrlKey, bool shiftKey, bool altKey,
                                         bool metaKey)
{
    CCmdTarget* object = FromIDispatch(target);
    WebCGMAppStructure* structure = dynamic_cast<WebCGMAppStructure*>(object);
    // The target may be the script object itself or a CLmAps, which is exchanged for its script
    // object.
    if (CLmAps* aps = dynamic_cast<CLmAps*>(object))
        structure = aps->GetScriptObject();
    if (!structure)
        return;
    // A listener may make the control let go of this object.
    const Hold self(this);
    // The listeners share this one event, so a property written by one is seen by the next. A
    // script that keeps the event needs its own reference past the release below.
    WebCGMEvent* event = new WebCGMEvent;
    event->type = type;
    event->SetTarget(structure);
    event->ctrlKey = ctrlKey;
    event->clientX = clientX;
    event->clientY = clientY;
    event->shiftKey = shiftKey;
    event->altKey = altKey;
    event->metaKey = metaKey;
    event->numPressed = numPressed;
    event->button = button;

    // Listeners may add or remove entries while they run, so the calls go over a copy with its own
    // references. One added meanwhile is not called for this event.
    std::vector<Listener> snapshot;
    for (const Listener& entry : m_listeners)
        if (entry.type == type) {
            snapshot.push_back(entry);
            entry.listener->AddRef();
        }
    ++m_deliveries;
    for (const Listener& entry : snapshot) {
        // With A and B registered, a B that A removes is not called any more; Detach empties the
        // list and so ends the calls as well.
        if (!IsRegistered(type, entry.identity))
            continue;
        VARIANT argument;
        argument.vt = VT_DISPATCH;
        argument.pdispVal = event->GetIDispatch(false);
        DISPPARAMS params = {&argument, nullptr, 1, 0};
        // A listener's failure is its own: the error stays here and the
        // next listener is called.
        EXCEPINFO error{};
        entry.listener->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &error, nullptr);
        // The caller of Invoke owns these strings. Where none was filled in, the zeroed structure
        // leaves null, which SysFreeString accepts.
        SysFreeString(error.bstrSource);
        SysFreeString(error.bstrDescription);
        SysFreeString(error.bstrHelpFile);
    }
    --m_deliveries;
    for (const Listener& entry : snapshot)
        entry.listener->Release();
    event->ExternalRelease();
    // A listener that loaded another file did it once the delivery was over,
    // so no listener ran on a document that had gone.
    if (m_deliveries == 0 && m_srcPending) {
        m_srcPending = false;
        if (m_site)
            m_site->SetSrc(m_pendingSrc);
    }
}

bool WebCGMMetafile::FireWebCGMEvent(const CString& type, IDispatch* target, short button, long numPressed,
                                     float clientX, float clientY, bool ctrlKey, bool shiftKey, bool altKey,
                                     bool metaKey)
{
    if (!m_site)
        return false;
    // Keeps the object alive for the read of m_site after the hold inside DispatchWebCGMEvent has
    // ended.
    const Hold self(this);
    // Each event decides afresh: one listener's cancel does not carry over
    // to the next, unrelated event.
    m_site->SetDefaultPrevented(false);
    // The window procedure calls this: nothing may escape to it.
    bool prevented = false;
    try {
        DispatchWebCGMEvent(type, target, button, numPressed, clientX, clientY, ctrlKey, shiftKey, altKey,
                            metaKey);
        // A listener may have caused Detach, so m_site is tested again; without a site the event
        // counts as not cancelled.
        prevented = m_site && m_site->IsDefaultPrevented();
    } catch (...) {
        prevented = false;
    }
    return prevented;
}

CString WebCGMMetafile::ScriptGetMetafileDescription()
{
    CLmDocCgm* document = Document();
    return document ? document->GetDescription() : CString();
}

IDispatch* WebCGMMetafile::ScriptGetFirstPicture()
{
    CLmDocCgm* document = Document();
    CLmPic* picture = document ? document->GetCurrentPicture() : nullptr;
    // Passing true adds the reference that the script will release; the picture's script object is
    // not given away.
    return picture ? picture->GetScriptObject()->GetIDispatch(true) : nullptr;
}

CString WebCGMMetafile::ScriptGetMetafileId()
{
    CLmDocCgm* document = Document();
    return document ? document->GetDocTitle() : CString();
}

short WebCGMMetafile::ScriptGetMetafileVersion()
{
    CLmDocCgm* document = Document();
    return document ? static_cast<short>(document->GetMetafileVersion()) : 0;
}

CString WebCGMMetafile::ScriptGetSrc()
{
    return m_site ? m_site->GetSourceUrl() : CString();
}

void WebCGMMetafile::ScriptSetSrc(CString src)
{
    if (!m_site)
        return;
    if (m_deliveries > 0) {
        m_srcPending = true;
        // A later write replaces an earlier one: "a.cgm" then "b.cgm" in one delivery loads only
        // "b.cgm".
        m_pendingSrc = src;
        return;
    }
    m_site->SetSrc(src);
}

void WebCGMMetafile::ScriptSetRedraw(CString mode)
{
    if (mode == "enableAll") {
        // Set before RedrawView, which does nothing while the flag is off. A mode other than the
        // two names changes nothing.
        m_redraw = true;
        RedrawView();
    } else if (mode == "disableAll") {
        m_redraw = false;
    }
}
