/*
 * Implements the COM side of an embeddable control: activation inside a host's window, drawing,
 * persistence, events and type information. The host supplies a client site; a verb then leads to
 * OnActivateInPlace, which obtains the in-place site, the frame and a child window, and
 * InPlaceDeactivate gives them back in reverse dependency order. Window messages reach the object
 * through StaticWindowProc, and WM_PAINT and Draw share OnDraw. Both persistence interfaces end in
 * Exchange, which runs DoPropExchange over a property bag. Exceptions from overridable hooks such
 * as OnDraw and DoPropExchange are turned into failure codes before they can reach the COM caller.
 */
#include "ole_control.h"

#include "dispatch_exception.h"
#include "ole_factory.h"
#include "ole_registration.h"
#include "stream_property_bag.h"
#include "variant_text.h"

#include <oleauto.h>

namespace {

const char kWindowClass[] = "LumenoControlWindow";

// Does not clear the caller's pointer; a member that stays in use has to be reset or replaced
// right after.
void ReleaseHeld(IUnknown* object)
{
    if (object)
        object->Release();
}

}  // namespace

// The control's one connection point: its event interface, any number of sinks.
class COleControl::EventPoint final : public IConnectionPoint {
public:
    explicit EventPoint(COleControl* owner) : m_owner(owner) {}
    ~EventPoint()
    {
        for (IDispatch* sink : m_sinks)
            ReleaseHeld(sink);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
            *object = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The point has no count of its own: references to it are references to the control, which
    // deletes it in its destructor. A client holding only the connection point therefore keeps the
    // whole control alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->ExternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner->ExternalRelease(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = *m_owner->m_eventIid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        if (!container)
            return E_POINTER;
        *container = static_cast<IConnectionPointContainer*>(m_owner);
        m_owner->ExternalAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = 0;
        IDispatch* dispatch = nullptr;
        // A sink may implement the event interface itself or just IDispatch. Either query returns
        // a counted pointer, and m_sinks owns that reference until Unadvise or destruction.
        if (FAILED(sink->QueryInterface(*m_owner->m_eventIid, reinterpret_cast<void**>(&dispatch))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        // A cookie is the slot index plus one, so 0 is never valid. Emptied slots are reused
        // rather than erased, which keeps other cookies correct: with cookies 1, 2 and 3 given
        // out, Unadvise(2) empties index 1 and the next Advise returns 2 again.
        for (size_t i = 0; i < m_sinks.size(); ++i)
            if (!m_sinks[i]) {
                m_sinks[i] = dispatch;
                *cookie = static_cast<DWORD>(i + 1);
                return S_OK;
            }
        try {
            m_sinks.push_back(dispatch);
        } catch (...) {
            // The query already added a reference, which would leak if the sink could not be
            // stored.
            dispatch->Release();
            return E_OUTOFMEMORY;
        }
        *cookie = static_cast<DWORD>(m_sinks.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        IDispatch* sink = m_sinks[cookie - 1];
        // The slot is emptied before Release, since releasing the sink can run foreign code that
        // calls back into this object.
        m_sinks[cookie - 1] = nullptr;
        sink->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Handlers may disconnect or release the control: each sink is held for its call.
    void Fire(DISPID id)
    {
        // The loop runs over a copy because a handler may call Advise or Unadvise and change
        // m_sinks. If the copy cannot be allocated, this event is dropped.
        std::vector<IDispatch*> sinks;
        try {
            sinks = m_sinks;
        } catch (...) {
            return;
        }
        m_owner->ExternalAddRef();
        // All sinks are held before the first call, so a handler that disconnects a later sink
        // cannot destroy it during the round. That later sink still receives this event.
        for (IDispatch* sink : sinks)
            if (sink)
                sink->AddRef();
        for (IDispatch* sink : sinks) {
            if (!sink)
                continue;
            DISPPARAMS none = {nullptr, nullptr, 0, 0};
            sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
            sink->Release();
        }
        // This may be the last reference and destroy the control together with this point, so no
        // member may be touched afterwards.
        m_owner->ExternalRelease();
    }

private:
    COleControl* m_owner;
    std::vector<IDispatch*> m_sinks;
};

IMPLEMENT_DYNAMIC(COleControl, CCmdTarget)

COleControl::COleControl() : m_events(new EventPoint(this))
{
    EnableAutomation();
}

COleControl::~COleControl()
{
    // Deleting the point releases the sinks still connected. The pointers released below may be
    // null, which ReleaseHeld accepts.
    delete m_events;
    ReleaseHeld(m_viewSink);
    ReleaseHeld(m_inPlaceFrame);
    ReleaseHeld(m_inPlaceSite);
    ReleaseHeld(m_clientSite);
}

void COleControl::InitializeIIDs(const IID* dispatch, const IID* events, REFCLSID clsid, REFGUID libId, WORD major,
                                 WORD minor)
{
    // The two interface ids are kept as pointers, so the caller's IID objects must outlive the
    // control. The class and library ids are copied.
    m_dispatchIid = dispatch;
    m_eventIid = events;
    m_clsid = clsid;
    m_libId = libId;
    m_libMajor = major;
    m_libMinor = minor;
}

void COleControl::OnFinalRelease()
{
    // Deactivation happens here rather than in the destructor, where virtual calls such as
    // WindowProc would no longer reach a derived class while the window is being destroyed.
    InPlaceDeactivate();
    CCmdTarget::OnFinalRelease();
}

void COleControl::InternalSetReadyState(long state)
{
    if (state == m_readyState)
        return;
    // The new state is stored before the event goes out, so a handler that reads ReadyState sees
    // it. Setting the current state again fires nothing.
    m_readyState = state;
    FireEvent(DISPID_READYSTATECHANGE);
}

void COleControl::FireEvent(DISPID id)
{
    // An event raised while events are frozen is dropped, not queued for later.
    if (!AreEventsFrozen() && m_eventIid)
        m_events->Fire(id);
}

// Asks the client site's IDispatch for the property and converts the answer to the wanted type. It
// returns false without a site, without IDispatch, or when the call or the conversion fails, and
// callers then use their own default. On success the caller owns the value and must clear it if
// the type holds a string or an object.
bool COleControl::GetAmbientProperty(DISPID id, VARTYPE type, VARIANT* value)
{
    VariantInit(value);
    IDispatch* ambient = nullptr;
    if (!m_clientSite || FAILED(m_clientSite->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient))))
        return false;
    VARIANT raw;
    VariantInit(&raw);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    HRESULT status = ambient->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &raw, nullptr,
                                     nullptr);
    ambient->Release();
    if (SUCCEEDED(status))
        status = VariantChangeType(value, &raw, 0, type);
    VariantClear(&raw);
    return SUCCEEDED(status);
}

bool COleControl::AmbientUserMode()
{
    VARIANT mode;
    // A host that does not answer is taken to be in user mode. A VT_BOOL value owns nothing, so it
    // needs no VariantClear.
    if (!GetAmbientProperty(DISPID_AMBIENT_USERMODE, VT_BOOL, &mode))
        return true;
    return mode.boolVal != VARIANT_FALSE;
}

OLE_COLOR COleControl::AmbientBackColor()
{
    VARIANT color;
    // The high bit marks the low part as a system colour index: COLOR_WINDOW is 5, so the fallback
    // is 0x80000005, which TranslateColor resolves to an actual RGB value.
    if (!GetAmbientProperty(DISPID_AMBIENT_BACKCOLOR, VT_I4, &color))
        return 0x80000000 | COLOR_WINDOW;
    return static_cast<OLE_COLOR>(color.lVal);
}

COLORREF COleControl::TranslateColor(OLE_COLOR color)
{
    // Starts out as white, the result when the colour cannot be translated, because the status is
    // not looked at.
    COLORREF out = RGB(255, 255, 255);
    OleTranslateColor(color, nullptr, &out);
    return out;
}

ITypeLib* COleControl::LoadTypeLibrary() const
{
    return AfxLoadTypeLib(m_libId, m_libMajor, m_libMinor);
}

void COleControl::DoPropExchange(CPropExchange* px)
{
    (void)px;
}

// Default drawing fills the whole bounds with the host's background colour. Both the window and
// the windowless Draw call come here, so an override must use the given context and bounds and not
// rely on m_hWnd.
void COleControl::OnDraw(HDC dc, const RECT& bounds, const RECT& invalid)
{
    (void)invalid;
    HBRUSH brush = CreateSolidBrush(TranslateColor(AmbientBackColor()));
    FillRect(dc, &bounds, brush);
    DeleteObject(brush);
}

LRESULT COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        RECT client;
        GetClientRect(m_hWnd, &client);
        OnDraw(dc, client, paint.rcPaint);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK COleControl::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // CreateWindowExA passes the control as its last argument, which arrives here as
    // lpCreateParams. Storing it in the window's user data and setting m_hWnd now lets WindowProc
    // use both from this first message on.
    if (message == WM_NCCREATE) {
        auto* created = static_cast<COleControl*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->m_hWnd = window;
    }
    auto* control = reinterpret_cast<COleControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages outside the span from WM_NCCREATE to WM_NCDESTROY have no control attached and get
    // default handling.
    if (!control)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = control->WindowProc(message, wParam, lParam);
    } catch (...) {
        // A C++ exception must not pass through the system's callback. For WM_CREATE the answer is
        // -1, which makes window creation fail; other messages fall back to default handling.
        result = message == WM_CREATE ? -1 : DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets, so the link is cut in both directions
        // here. This also covers windows that the parent destroys.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        control->m_hWnd = nullptr;
    }
    return result;
}

bool COleControl::CreateControlWindow(HWND parent, const RECT& position)
{
    HMODULE module = AfxGetModuleHandle();
    WNDCLASSA windowClass = {};
    // The class is registered once per module, by the first control that needs a window; later
    // controls find it already there.
    if (!::GetClassInfoA(module, kWindowClass, &windowClass)) {
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = StaticWindowProc;
        windowClass.hInstance = module;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassA(&windowClass);
    }
    // Remembered so that RecreateControlWindow can build a new window in the same place.
    m_parent = parent;
    m_position = position;
    CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left,
                    position.top, position.right - position.left, position.bottom - position.top, parent, nullptr,
                    module, this);
    // The returned handle is not needed: WM_NCCREATE has set m_hWnd, and if creation failed after
    // that, WM_NCDESTROY has cleared it again.
    return m_hWnd != nullptr;
}

void COleControl::DestroyControlWindow()
{
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

void COleControl::RecreateControlWindow()
{
    if (!m_hWnd)
        return;
    HWND parent = m_parent;
    RECT position = m_position;
    DestroyControlWindow();
    CreateControlWindow(parent, position);
}

// Brings the control up in steps, each skipped when already done: in-place site, child window,
// then user interface activation. Calling it on a control that is active in place but not UI
// active performs just the last step.
HRESULT COleControl::OnActivateInPlace(bool uiActivate, MSG*)
{
    if (!m_clientSite)
        return E_UNEXPECTED;
    if (!m_inPlaceSite) {
        IOleInPlaceSite* site = nullptr;
        if (FAILED(m_clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))))
            return E_NOINTERFACE;
        if (site->CanInPlaceActivate() != S_OK) {
            site->Release();
            return E_FAIL;
        }
        site->OnInPlaceActivate();
        // The reference from QueryInterface moves into the member. While it is held, a further
        // call does not announce OnInPlaceActivate again; InPlaceDeactivate sends the matching
        // notice and releases it.
        m_inPlaceSite = site;
    }
    if (!m_hWnd) {
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT position = {};
        RECT clip = {};
        OLEINPLACEFRAMEINFO info = {};
        info.cb = sizeof info;
        HWND parent = nullptr;
        if (FAILED(m_inPlaceSite->GetWindowContext(&frame, &document, &position, &clip, &info)) ||
            FAILED(m_inPlaceSite->GetWindow(&parent))) {
            // GetWindowContext may have succeeded before GetWindow failed, so both pointers can
            // hold references here.
            ReleaseHeld(frame);
            ReleaseHeld(document);
            return E_FAIL;
        }
        ReleaseHeld(document);
        ReleaseHeld(m_inPlaceFrame);
        // The frame reference is kept because UIDeactivate needs it to withdraw the active object;
        // the document window is not used and was released at once.
        m_inPlaceFrame = frame;
        if (!CreateControlWindow(parent, position))
            return E_FAIL;
    }
    if (uiActivate && !m_uiActive) {
        // Set before calling the host, so that a nested activation from inside OnUIActivate does
        // not repeat these notifications.
        m_uiActive = true;
        m_inPlaceSite->OnUIActivate();
        if (m_inPlaceFrame)
            m_inPlaceFrame->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"");
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::QueryInterface(REFIID iid, void** object)
{
    return GetIDispatch(false)->QueryInterface(iid, object);
}

// Maps an interface id to the matching base subobject and returns it with a reference added, or
// null when the id is not listed. The casts matter: each interface has its own vtable pointer
// inside the object, so returning plain this would give callers the wrong one. Base interfaces
// such as IOleWindow and IPersist are answered by an interface derived from them.
void* COleControl::GetInterface(REFIID iid)
{
    IUnknown* found = nullptr;
    if (IsEqualIID(iid, IID_IOleObject))
        found = static_cast<IOleObject*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject))
        found = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
        found = static_cast<IOleInPlaceActiveObject*>(this);
    else if (IsEqualIID(iid, IID_IOleControl))
        found = static_cast<IOleControl*>(this);
    else if (IsEqualIID(iid, IID_IViewObject) || IsEqualIID(iid, IID_IViewObject2))
        found = static_cast<IViewObject2*>(this);
    else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistPropertyBag))
        found = static_cast<IPersistPropertyBag*>(this);
    else if (IsEqualIID(iid, IID_IPersistStreamInit))
        found = static_cast<IPersistStreamInit*>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
        found = static_cast<IConnectionPointContainer*>(this);
    else if (IsEqualIID(iid, IID_IProvideClassInfo) || IsEqualIID(iid, IID_IProvideClassInfo2))
        found = static_cast<IProvideClassInfo2*>(this);
    else if (IsEqualIID(iid, IID_ISpecifyPropertyPages))
        found = static_cast<ISpecifyPropertyPages*>(this);
    if (found)
        ExternalAddRef();
    return found;
}

bool COleControl::IsDispatchInterface(REFIID iid) const
{
    return m_dispatchIid && IsEqualIID(iid, *m_dispatchIid);
}

// Finds the description of the dispatch interface in the type library; the caller must release it.
// The result is null when no interface id was set or the library or entry cannot be found.
ITypeInfo* COleControl::GetDispatchTypeInfo()
{
    if (!m_dispatchIid)
        return nullptr;
    ITypeLib* library = LoadTypeLibrary();
    ITypeInfo* info = nullptr;
    if (library) {
        library->GetTypeInfoOfGuid(*m_dispatchIid, &info);
        library->Release();
    }
    return info;
}

HRESULT COleControl::GetDispatchId(const wchar_t* name, DISPID* id) const
{
    // ReadyState is resolved here, ignoring case, and InvokeMember answers its id; other names go
    // to the base class.
    if (name && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, L"ReadyState", -1) == CSTR_EQUAL) {
        *id = DISPID_READYSTATE;
        return S_OK;
    }
    return CCmdTarget::GetDispatchId(name, id);
}

HRESULT COleControl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                  UINT* argumentError)
{
    if (id != DISPID_READYSTATE)
        return CCmdTarget::InvokeMember(id, flags, params, result, exception, argumentError);
    // ReadyState can only be read. An attempt to set it fills in the exception record, when the
    // caller passed one, and DISP_E_EXCEPTION tells the caller to look there.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (exception) {
            *exception = EXCEPINFO{};
            exception->scode = CTL_E_SETNOTSUPPORTED;
            exception->bstrSource = AllocSysString(GetRuntimeClass()->m_lpszClassName);
            exception->bstrDescription = AllocSysString("Property is read-only.");
        }
        return DISP_E_EXCEPTION;
    }
    if (params && params->cArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = m_readyState;
    }
    return S_OK;
}

// IOleObject

HRESULT STDMETHODCALLTYPE COleControl::SetClientSite(IOleClientSite* site)
{
    // Losing the site ends activation first, while the old client site is still held.
    if (!site)
        InPlaceDeactivate();
    // The new site is counted before the old one is released, so setting the same site twice
    // cannot drop its last reference in between.
    if (site)
        site->AddRef();
    ReleaseHeld(m_clientSite);
    m_clientSite = site;
    try {
        OnSetClientSite();
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetClientSite(IOleClientSite** site)
{
    if (!site)
        return E_POINTER;
    *site = m_clientSite;
    if (m_clientSite)
        m_clientSite->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::Close(DWORD)
{
    return InPlaceDeactivate();
}

HRESULT STDMETHODCALLTYPE COleControl::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker)
        *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControl::GetClipboardData(DWORD, IDataObject** data)
{
    if (data)
        *data = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControl::DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG, HWND,
                                              LPCRECT)
{
    // A site passed with the verb is adopted only when none is set; an existing one is not
    // replaced.
    if (site && !m_clientSite)
        SetClientSite(site);
    try {
        switch (verb) {
        case OLEIVERB_INPLACEACTIVATE:
            return OnActivateInPlace(false, message);
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
            return OnActivateInPlace(true, message);
        // Hiding keeps the window and the in-place site; only the user interface activation is
        // given up.
        case OLEIVERB_HIDE:
            UIDeactivate();
            if (m_hWnd)
                ShowWindow(m_hWnd, SW_HIDE);
            return S_OK;
        default:
            // This is a success code: the verb is unknown to the control, but the call itself did
            // not fail.
            return OLEOBJ_S_INVALIDVERB;
        }
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE COleControl::EnumVerbs(IEnumOLEVERB** verbs)
{
    return OleRegEnumVerbs(m_clsid, verbs);
}

HRESULT STDMETHODCALLTYPE COleControl::GetUserClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetUserType(DWORD form, LPOLESTR* type)
{
    return OleRegGetUserType(m_clsid, form, type);
}

HRESULT STDMETHODCALLTYPE COleControl::SetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!size)
        return E_POINTER;
    // Only remembered for GetExtent; the child window takes its size from activation and
    // SetObjectRects.
    m_extent = *size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetExtent(DWORD aspect, SIZEL* size)
{
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!size)
        return E_POINTER;
    *size = m_extent;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::Advise(IAdviseSink*, DWORD* connection)
{
    if (connection)
        *connection = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControl::EnumAdvise(IEnumSTATDATA** advise)
{
    if (advise)
        *advise = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControl::GetMiscStatus(DWORD, DWORD* status)
{
    if (!status)
        return E_POINTER;
    *status = GetControlMiscStatus();
    return S_OK;
}

// In-place object

HRESULT STDMETHODCALLTYPE COleControl::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

// Undoes OnActivateInPlace and does nothing harmful when the control is inactive, so Close,
// SetClientSite and OnFinalRelease can call it at any stage. UIDeactivate has to come first
// because it still needs the frame and the site.
HRESULT STDMETHODCALLTYPE COleControl::InPlaceDeactivate()
{
    UIDeactivate();
    DestroyControlWindow();
    if (m_inPlaceSite) {
        IOleInPlaceSite* site = m_inPlaceSite;
        // Cleared before the host is notified, so a nested deactivation from that call finds no
        // site and does not notify twice.
        m_inPlaceSite = nullptr;
        site->OnInPlaceDeactivate();
        site->Release();
    }
    ReleaseHeld(m_inPlaceFrame);
    m_inPlaceFrame = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::UIDeactivate()
{
    if (!m_uiActive)
        return S_OK;
    // Cleared first, so a nested call from the frame or the site returns at once.
    m_uiActive = false;
    if (m_inPlaceFrame)
        m_inPlaceFrame->SetActiveObject(nullptr, nullptr);
    if (m_inPlaceSite)
        m_inPlaceSite->OnUIDeactivate(FALSE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (!position)
        return E_POINTER;
    // Stored even without a window. MoveWindow wants a size rather than an edge, so left 10 and
    // right 110 give a width of 100.
    m_position = *position;
    if (m_hWnd)
        MoveWindow(m_hWnd, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::TranslateAccelerator(LPMSG message)
{
    if (!message)
        return S_FALSE;
    try {
        // S_OK tells the host that the message was consumed; S_FALSE, also used after an
        // exception, lets it go on processing the key.
        return PreTranslateMessage(message) ? S_OK : S_FALSE;
    } catch (...) {
        return S_FALSE;
    }
}

// IOleControl

HRESULT STDMETHODCALLTYPE COleControl::GetControlInfo(CONTROLINFO* info)
{
    if (!info)
        return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::OnAmbientPropertyChange(DISPID id)
{
    try {
        OnAmbientPropertyChanged(id);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::FreezeEvents(BOOL freeze)
{
    // Freezes nest: after two TRUE calls and one FALSE the count is 1 and events stay frozen. A
    // FALSE without a matching TRUE leaves the count at 0.
    if (freeze)
        ++m_freezeCount;
    else if (m_freezeCount > 0)
        --m_freezeCount;
    try {
        OnFreezeEvents(m_freezeCount > 0);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

// IViewObject2

HRESULT STDMETHODCALLTYPE COleControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc,
                                            LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                            ULONG_PTR)
{
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!dc || !bounds)
        return E_INVALIDARG;
    // The caller gives no invalid area, so the full bounds serve as both rectangles.
    RECT r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    try {
        OnDraw(dc, r, r);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set)
{
    if (set)
        *set = nullptr;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE COleControl::SetAdvise(DWORD, DWORD, IAdviseSink* sink)
{
    // One view sink is held at a time and a null sink removes it. Counting the new one first keeps
    // a repeated call with the same sink valid.
    if (sink)
        sink->AddRef();
    ReleaseHeld(m_viewSink);
    m_viewSink = sink;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink)
{
    if (aspects)
        *aspects = DVASPECT_CONTENT;
    if (flags)
        *flags = 0;
    if (sink) {
        *sink = m_viewSink;
        if (m_viewSink)
            m_viewSink->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size)
{
    return GetExtent(aspect, size);
}

// Persistence

HRESULT COleControl::Exchange(IPropertyBag* bag, bool loading)
{
    if (!bag)
        return E_POINTER;
    try {
        CPropExchange px(bag, loading);
        DoPropExchange(&px);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetClassID(CLSID* clsid)
{
    return GetUserClassID(clsid);
}

HRESULT STDMETHODCALLTYPE COleControl::InitNew()
{
    try {
        OnResetState();
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::Load(IPropertyBag* bag, IErrorLog*)
{
    return Exchange(bag, true);
}

HRESULT STDMETHODCALLTYPE COleControl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL)
{
    HRESULT status = Exchange(bag, false);
    // The modified mark is cleared only after a successful save, and only when the caller asks for
    // it.
    if (SUCCEEDED(status) && clearDirty)
        m_modified = false;
    return status;
}

HRESULT STDMETHODCALLTYPE COleControl::Load(LPSTREAM stream)
{
    // The stream is first read into a temporary bag, so a derived class needs just one
    // DoPropExchange for both formats.
    CStreamPropertyBag bag;
    if (!bag.ReadFrom(stream))
        return E_FAIL;
    return Exchange(&bag, true);
}

HRESULT STDMETHODCALLTYPE COleControl::Save(LPSTREAM stream, BOOL clearDirty)
{
    CStreamPropertyBag bag;
    // Properties are collected in the bag before the stream is touched, so a failing exchange
    // writes nothing to it.
    HRESULT status = Exchange(&bag, false);
    if (FAILED(status))
        return status;
    if (!bag.WriteTo(stream))
        return STG_E_CANTSAVE;
    if (clearDirty)
        m_modified = false;
    return S_OK;
}

// Events, class information, pages

HRESULT STDMETHODCALLTYPE COleControl::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE COleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!m_eventIid || !IsEqualIID(iid, *m_eventIid))
        return CONNECT_E_NOCONNECTION;
    *point = m_events;
    // The reference is counted on the control, which owns the point.
    m_events->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetClassInfo(ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    ITypeLib* library = LoadTypeLibrary();
    if (!library)
        return TYPE_E_CANTLOADLIBRARY;
    // Looks up the class itself by its CLSID, whereas GetDispatchTypeInfo looks up its dispatch
    // interface.
    HRESULT status = library->GetTypeInfoOfGuid(m_clsid, info);
    library->Release();
    return status;
}

HRESULT STDMETHODCALLTYPE COleControl::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !m_eventIid) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = *m_eventIid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COleControl::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    // The result is made empty first, so the error returns below leave the caller nothing to free.
    pages->cElems = 0;
    pages->pElems = nullptr;
    std::vector<CLSID> ids;
    try {
        ids = GetPropPageIDs();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (ids.empty())
        return S_OK;
    // The caller frees this array with CoTaskMemFree, so it has to come from the COM allocator.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(ids.size() * sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < ids.size(); ++i)
        pages->pElems[i] = ids[i];
    pages->cElems = static_cast<ULONG>(ids.size());
    return S_OK;
}
