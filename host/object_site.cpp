/*
 * Gives each control on a page its surroundings: a site that answers for window, position, ambient
 * properties and browser, and a frame shared by the sites of the window. Both are
 * reference-counted COM objects that delete themselves at zero. A control reaches the frame
 * through the site's GetWindowContext, then reports itself with SetActiveObject, and from there
 * TranslateKey can offer it keys. Detach cuts a site off from its page, after which the site may
 * live on in a control's hands but refuses requests for the window, frame or browser.
 */
#include "object_site.h"

#include <urlmon.h>

#include <olectl.h>

namespace {

// {0002DF05-0000-0000-C000-000000000046}
const GUID kWebBrowserApp = {0x0002df05, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace

HRESULT InPlaceFrame::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceUIWindow) ||
        IsEqualIID(iid, IID_IOleInPlaceFrame)) {
        *object = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    // COM requires the out pointer to be null on failure, so it is cleared before the refusal.
    return E_NOINTERFACE;
}

ULONG InPlaceFrame::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG InPlaceFrame::Release()
{
    // The count is kept in a local because the member is gone once delete has run.
    LONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

InPlaceFrame::~InPlaceFrame()
{
    // Drops the reference that SetActiveObject took, for a frame that ends with an object still
    // active.
    if (m_active)
        m_active->Release();
}

HRESULT InPlaceFrame::SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR)
{
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot drop its last reference in between. A null argument just clears the active
    // object.
    if (active)
        active->AddRef();
    if (m_active)
        m_active->Release();
    m_active = active;
    return S_OK;
}

bool InPlaceFrame::TranslateKey(MSG* message)
{
    // Mouse, paint and timer messages fall outside the key range and are never offered to the
    // object.
    if (!m_active || message->message < WM_KEYFIRST || message->message > WM_KEYLAST)
        return false;
    // The object may leave UI activity inside the call.
    IOleInPlaceActiveObject* active = m_active;
    active->AddRef();
    // Only S_OK means the key was used up. S_FALSE is a success code too, so SUCCEEDED would
    // swallow keys the object did not want.
    bool taken = active->TranslateAccelerator(message) == S_OK;
    active->Release();
    return taken;
}

HRESULT InPlaceFrame::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_window;
    return S_OK;
}

ObjectSite::ObjectSite(HWND window, const RECT& position, InPlaceFrame* frame, IWebBrowser2* browser,
                       const std::wstring& pageUrl)
    : m_window(window), m_position(position), m_frame(frame), m_browser(browser), m_pageUrl(pageUrl)
{
    m_frame->AddRef();
    m_browser->AddRef();
}

ObjectSite::~ObjectSite()
{
    Detach();
}

// Can run twice, first from ClosePage and again from the destructor, since the pointers are nulled
// after release. The page URL stays, so GetMoniker goes on working.
void ObjectSite::Detach()
{
    if (m_frame)
        m_frame->Release();
    if (m_browser)
        m_browser->Release();
    m_frame = nullptr;
    m_browser = nullptr;
    m_window = nullptr;
}

HRESULT ObjectSite::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Each interface has its own base subobject, so the cast picks the right vtable pointer.
    // IUnknown goes through IOleClientSite every time, because COM compares that pointer to tell
    // whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
        *object = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IOleControlSite))
        *object = static_cast<IOleControlSite*>(this);
    else if (IsEqualIID(iid, IID_IDispatch))
        *object = static_cast<IDispatch*>(this);
    else if (IsEqualIID(iid, IID_IServiceProvider))
        *object = static_cast<IServiceProvider*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG ObjectSite::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG ObjectSite::Release()
{
    LONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT ObjectSite::GetMoniker(DWORD, DWORD which, IMoniker** moniker)
{
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    // Only the container's own moniker can be given; the site has none to name the object itself.
    if (which != OLEWHICHMK_CONTAINER || m_pageUrl.empty())
        return E_NOTIMPL;
    return CreateURLMonikerEx(nullptr, m_pageUrl.c_str(), moniker, URL_MK_UNIFORM);
}

HRESULT ObjectSite::GetContainer(IOleContainer** container)
{
    if (container)
        *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT ObjectSite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : E_FAIL;
}

// The caller receives its own reference to the frame and must release it. The null document says
// that the frame window is also the document window, and the clip is the whole client area.
HRESULT ObjectSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                     LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    if (!frame || !document || !position || !clip || !info)
        return E_POINTER;
    *document = nullptr;
    *frame = m_frame;
    if (!m_frame)
        return E_FAIL;
    m_frame->AddRef();
    *position = m_position;
    GetClientRect(m_window, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = m_window;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT ObjectSite::OnPosRectChange(LPCRECT position)
{
    if (!position)
        return E_POINTER;
    // Only records the rectangle for a later GetWindowContext. Relayout, which also calls this,
    // sends SetObjectRects to the object itself.
    m_position = *position;
    return S_OK;
}

HRESULT ObjectSite::GetExtendedControl(IDispatch** control)
{
    if (control)
        *control = nullptr;
    return E_NOTIMPL;
}

HRESULT ObjectSite::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

// A browser shows a page: run mode, no design mode, the window's colours.
HRESULT ObjectSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*)
{
    // Ambient properties are read-only here, and the member-not-found answer leaves the control to
    // its own default.
    if (!(flags & DISPATCH_PROPERTYGET) || !result)
        return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    switch (id) {
    case DISPID_AMBIENT_USERMODE:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE;
        return S_OK;
    case DISPID_AMBIENT_BACKCOLOR:
        result->vt = VT_I4;
        // The high bit marks an OLE colour as a system colour index: COLOR_WINDOW is 5, giving
        // 0x80000005. The control can then follow the user's colour scheme.
        result->lVal = static_cast<LONG>(0x80000000 | COLOR_WINDOW);
        return S_OK;
    case DISPID_AMBIENT_FORECOLOR:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(0x80000000 | COLOR_WINDOWTEXT);
        return S_OK;
    case DISPID_AMBIENT_LOCALEID:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(GetUserDefaultLCID());
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT ObjectSite::QueryService(REFGUID service, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Any of the three service ids leads to the same browser object, and the interface asked for
    // decides what comes back. After Detach the browser is null and the request falls through to
    // the refusal.
    if ((IsEqualGUID(service, kWebBrowserApp) || IsEqualGUID(service, IID_IWebBrowserApp) ||
         IsEqualGUID(service, IID_IWebBrowser2)) &&
        m_browser)
        return m_browser->QueryInterface(iid, object);
    return E_NOINTERFACE;
}
