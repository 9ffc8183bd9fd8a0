// The tests' probe object: loads caption, count and delay from the page's
// parameters, becomes ready `delay` ms after activation (firing Changed),
// and reaches the container's browser for the methods Go, Location and
// Element; Press posts a key down to its own window, Place tells where it
// is and ResizeFrame resizes the page window around it. Test scaffolding:
// only what the container's tests need.
#include <initguid.h>

#include <windows.h>

#include <cguid.h>
#include <exdisp.h>
#include <mshtml.h>
#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>
#include <servprov.h>

#include <string>

namespace {

// An in-process COM server for one control, Probe, offered under two class ids that differ in
// whether IObjectSafety is answered. DllGetClassObject hands out a factory, which creates a Probe;
// the container then sets a site, loads the parameters and activates it with DoVerb. Activation
// needs the site, creates the child window and starts the timer that completes the ready state.
// Script calls enter through Invoke, and events leave through the EventPoint inside the Probe,
// which shares its reference count. Live probes and server locks are counted in g_objects, which
// decides whether the DLL may unload.
DEFINE_GUID(kProbeClass, 0x5d3c8a10, 0x4b2e, 0x4f6a, 0x9e, 0x71, 0x2c, 0x8d, 0x0b, 0x4a, 0x6f, 0x04);
DEFINE_GUID(kProbeEvents, 0x5d3c8a10, 0x4b2e, 0x4f6a, 0x9e, 0x71, 0x2c, 0x8d, 0x0b, 0x4a, 0x6f, 0x03);
// The service id under which Browser() asks the site's service provider for the browser.
DEFINE_GUID(kWebBrowserApp, 0x0002df05, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// The same object without IObjectSafety: safe only by registered categories.
DEFINE_GUID(kQuietProbeClass, 0x5d3c8a10, 0x4b2e, 0x4f6a, 0x9e, 0x71, 0x2c, 0x8d, 0x0b, 0x4a, 0x6f, 0x05);
// Paths below HKEY_CLASSES_ROOT for the two class ids above. The text must match those GUIDs,
// since registering and unregistering both go by this list.
const wchar_t* const kClassKeys[] = {L"CLSID\\{5D3C8A10-4B2E-4F6A-9E71-2C8D0B4A6F04}",
                                     L"CLSID\\{5D3C8A10-4B2E-4F6A-9E71-2C8D0B4A6F05}"};

// Set in DllMain. It makes GetModuleFileNameW return this DLL's path and not that of the process
// that loaded it.
HMODULE g_module = nullptr;
// Counts living probes plus LockServer locks. Changes go through the interlocked functions.
LONG g_objects = 0;

// These numbers must agree with the type library: GetIDsOfNames takes the ids from there, and
// Invoke switches on the values here.
enum Member : DISPID { kCaption = 1, kCount = 2, kAdd = 3, kGo = 4, kLocation = 5, kElement = 6, kPress = 7, kPlace = 8, kResizeFrame = 9 };

// Reads the type library stored in this DLL anew on each call, without registering it. The caller
// owns the returned reference; null means that the library did not load or has no such GUID.
ITypeInfo* LoadInfo(const GUID& guid)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(g_module, path, MAX_PATH);
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library)))
        return nullptr;
    ITypeInfo* info = nullptr;
    library->GetTypeInfoOfGuid(guid, &info);
    library->Release();
    return info;
}

class Probe;

// A connection point for a single sink, living as a member of the Probe. It is a COM object of its
// own, so asking it for IUnknown returns the point and not the control.
class EventPoint final : public IConnectionPoint {
public:
    // The owner is stored without a reference. The point lives inside it, and a counted reference
    // would keep the Probe from ever reaching zero.
    explicit EventPoint(IConnectionPointContainer* owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
            *object = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counting on the owner means that a client holding just the connection point keeps the whole
    // Probe alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        *iid = kProbeEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        *container = m_owner;
        m_owner->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        // A second sink is refused until the first has left through Unadvise, so the fixed cookie
        // 1 is enough to name the connection.
        if (m_sink)
            return CONNECT_E_ADVISELIMIT;
        // The reference gained here is kept in m_sink until Unadvise or Drop. The events interface
        // is called through IDispatch, which is why the pointer has that type.
        if (FAILED(sink->QueryInterface(kProbeEvents, reinterpret_cast<void**>(&m_sink))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        if (cookie != 1 || !m_sink)
            return CONNECT_E_NOCONNECTION;
        m_sink->Release();
        m_sink = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Each event goes out as member 1 with a text and a number. The text tells the cases apart:
    // "count", "key" or "ReadyState".
    void Fire(const wchar_t* what, long value)
    {
        if (!m_sink)
            return;
        // COM wants arguments last first. For Changed("count", 5) the text goes to slot 1 and the
        // 5 to slot 0.
        VARIANT arguments[2];
        arguments[1].vt = VT_BSTR;
        arguments[1].bstrVal = SysAllocString(what);
        arguments[0].vt = VT_I4;
        arguments[0].lVal = value;
        DISPPARAMS params = {arguments, nullptr, 2, 0};
        // The handler may call Unadvise during the event, which clears m_sink. The local pointer
        // with its own reference keeps the sink valid until Invoke returns.
        IDispatch* sink = m_sink;
        sink->AddRef();
        sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        sink->Release();
        SysFreeString(arguments[1].bstrVal);
    }
    // Lets go of the sink when the Probe is destroyed. Unlike Unadvise it needs no cookie and
    // accepts that nobody is connected.
    void Drop()
    {
        if (m_sink)
            m_sink->Release();
        m_sink = nullptr;
    }

private:
    IConnectionPointContainer* m_owner;
    IDispatch* m_sink = nullptr;
};

// One object behind eight interfaces. Each base brings its own IUnknown, so a pointer handed out
// must first be cast to the particular base, while the single AddRef and Release below serve them
// all.
class Probe final : public IDispatch,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IPersistPropertyBag,
                    public IProvideClassInfo,
                    public IConnectionPointContainer,
                    public IObjectSafety {
public:
    explicit Probe(bool declaresSafety) : m_point(this), m_declaresSafety(declaresSafety)
    {
        InterlockedIncrement(&g_objects);
    }
    virtual ~Probe()
    {
        // The sink goes first, so nothing in the rest of the teardown can fire an event.
        // Deactivate then destroys the window, whose procedure holds a raw pointer to this object.
        m_point.Drop();
        Deactivate();
        if (m_site)
            m_site->Release();
        SysFreeString(m_caption);
        InterlockedDecrement(&g_objects);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // IUnknown is answered through the same base on each call, because COM compares these
        // pointers to tell whether two interfaces belong to one object. IOleWindow is a base of
        // both in-place interfaces, so one of them has to be picked below. IObjectSafety is
        // refused when the object was created for the quiet class.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch))
            *object = static_cast<IDispatch*>(this);
        else if (IsEqualIID(iid, IID_IOleObject))
            *object = static_cast<IOleObject*>(this);
        else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject))
            *object = static_cast<IOleInPlaceObject*>(this);
        else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
            *object = static_cast<IOleInPlaceActiveObject*>(this);
        else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistPropertyBag))
            *object = static_cast<IPersistPropertyBag*>(this);
        else if (IsEqualIID(iid, IID_IProvideClassInfo))
            *object = static_cast<IProvideClassInfo*>(this);
        else if (IsEqualIID(iid, IID_IConnectionPointContainer))
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (IsEqualIID(iid, IID_IObjectSafety) && m_declaresSafety)
            *object = static_cast<IObjectSafety*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied because the member no longer exists once the object has deleted
        // itself.
        LONG count = InterlockedDecrement(&m_references);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    // IDispatch over the type library's names.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    // Fits the count of 0 reported above: callers work by name through GetIDsOfNames and get no
    // type information here.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // Names are resolved by the type library, so a library that fails to load makes each name
        // lookup fail with E_FAIL.
        ITypeInfo* info = LoadInfo(DIID_Probe());
        if (!info)
            return E_FAIL;
        HRESULT status = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return status;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override
    {
        // Script engines often set the method and get flags together, so the two are treated
        // alike. A put matters for caption and count, and the ready state can only be read.
        bool get = (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0;
        bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        // The caller may pass no result. The spare variant lets the cases below write without
        // testing for null.
        VARIANT ignored;
        VARIANT* out = result ? result : &ignored;
        VariantInit(out);
        switch (id) {
        case DISPID_READYSTATE:
            if (!get)
                return DISP_E_MEMBERNOTFOUND;
            out->vt = VT_I4;
            out->lVal = m_readyState;
            return S_OK;
        case kCaption:
            if (put)
                return Text(params, 0, &m_caption);
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocString(m_caption ? m_caption : L"");
            return S_OK;
        case kCount:
            if (put)
                return Number(params, 0, &m_count);
            out->vt = VT_I4;
            out->lVal = m_count;
            return S_OK;
        case kAdd: {
            long amount = 0;
            HRESULT status = Number(params, 0, &amount);
            if (FAILED(status))
                return status;
            m_count += amount;
            // The handler runs inside this call, before the result is filled in. If it calls Add
            // again, the outer call returns the count that includes both amounts.
            m_point.Fire(L"count", m_count);
            out->vt = VT_I4;
            out->lVal = m_count;
            return S_OK;
        }
        case kGo:
            return Go(params);
        case kPlace:
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocString(Place().c_str());
            return S_OK;
        case kResizeFrame: {
            long width = 0;
            long height = 0;
            HRESULT status = Number(params, 0, &width);
            if (SUCCEEDED(status))
                status = Number(params, 1, &height);
            // Without a window the call still succeeds and changes nothing; Press behaves the same
            // way.
            if (SUCCEEDED(status) && m_window)
                ResizeFrame(width, height);
            return status;
        }
        case kPress: {
            long key = 0;
            HRESULT status = Number(params, 0, &key);
            if (SUCCEEDED(status) && m_window)
                PostMessageW(m_window, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
            return status;
        }
        case kLocation:
            out->vt = VT_BSTR;
            return Location(&out->bstrVal);
        case kElement: {
            long index = 0;
            HRESULT status = Number(params, 0, &index);
            if (FAILED(status))
                return status;
            out->vt = VT_BSTR;
            return Element(index, &out->bstrVal);
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override
    {
        // The new site is referenced before the old one is released, so setting the same site
        // again cannot destroy it in between. Null just detaches.
        if (site)
            site->AddRef();
        if (m_site)
            m_site->Release();
        m_site = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override
    {
        *site = m_site;
        if (m_site)
            m_site->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // The save option is ignored, because the probe has nothing to store.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override
    {
        Deactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT) override
    {
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
            return OLEOBJ_S_INVALIDVERB;
        // The three accepted verbs do the same thing. On an active probe they succeed without
        // creating a second window.
        return m_window ? S_OK : Activate(parent);
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    // Gives the same id for both classes, as GetClassID does; m_declaresSafety plays no part here.
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override
    {
        *clsid = kProbeClass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // The flags tell the container to activate the object as soon as it is visible and to let it
    // redraw itself when its size changes.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override
    {
        *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = m_window;
        // An inactive probe has no window, so the handle is null and the call fails.
        return m_window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Takes the same path as Close, and calling it again does no harm.
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override
    {
        Deactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override
    {
        // The rectangle is relative to the parent window, as MoveWindow expects for a child.
        // Before activation it is dropped, since Activate asks the site for the position.
        if (m_window)
            MoveWindow(m_window, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject: every key down on its window is an
    // accelerator, reported by Changed("key", code).
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override
    {
        // S_FALSE leaves the message to the container. The test for a missing window is needed
        // because messages posted to a thread have a null window, which would equal the null
        // m_window of an inactive probe.
        if (!message || message->message != WM_KEYDOWN || message->hwnd != m_window || !m_window)
            return S_FALSE;
        // Returning S_OK after the event claims the key, so the container should not process it
        // further.
        m_point.Fire(L"key", static_cast<long>(message->wParam));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IPersistPropertyBag
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        *clsid = kProbeClass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
    // A parameter the page does not give leaves the member at its earlier value, so count and
    // delay stay 0 on a new probe.
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override
    {
        VARIANT value;
        VariantInit(&value);
        // The variant is passed empty, which leaves the type to the bag; a caption that is not
        // text is therefore ignored.
        if (SUCCEEDED(bag->Read(L"caption", &value, log)) && value.vt == VT_BSTR) {
            SysFreeString(m_caption);
            // The string moves into the member without a copy, so the variant must not be cleared
            // on this path.
            m_caption = value.bstrVal;
        } else {
            VariantClear(&value);
        }
        ReadLong(bag, L"count", &m_count, log);
        ReadLong(bag, L"delay", &m_delay, log);
        // The state stays here until the window's timer fires, so a probe that is never activated
        // does not become ready.
        m_readyState = READYSTATE_LOADING;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override
    {
        *info = LoadInfo(kProbeClass);
        // The class description names the event interface, which lets a container find out what to
        // connect to.
        return *info ? S_OK : E_FAIL;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        *point = nullptr;
        if (!IsEqualIID(iid, kProbeEvents))
            return CONNECT_E_NOCONNECTION;
        *point = &m_point;
        // The reference is counted on the Probe, since the point forwards AddRef to its owner.
        m_point.AddRef();
        return S_OK;
    }

    // IObjectSafety: safe for scripting and for initialising.
    HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID, DWORD* supported, DWORD* enabled) override
    {
        *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
        *enabled = *supported;
        return S_OK;
    }
    // Accepts the request without storing it; the getter above reports the same two flags whatever
    // was set.
    HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID, DWORD, DWORD) override { return S_OK; }

private:
    // The dispatch interface whose names GetIDsOfNames looks up. It must match the type library
    // and differs from the class and event ids in its last byte.
    static const GUID& DIID_Probe()
    {
        static const GUID kInterface = {0x5d3c8a10, 0x4b2e, 0x4f6a, {0x9e, 0x71, 0x2c, 0x8d, 0x0b, 0x4a, 0x6f, 0x02}};
        return kInterface;
    }
    // Position 0 is the first argument as the caller wrote it, because COM stores them last first.
    // In Go(url, target) cArgs is 2, so 0 maps to slot 1 and 1 to slot 0. On success the caller
    // owns the converted copy.
    static HRESULT Argument(DISPPARAMS* params, UINT fromLast, VARTYPE type, VARIANT* value)
    {
        VariantInit(value);
        // Besides reporting a missing argument, this keeps the unsigned subtraction below from
        // wrapping round.
        if (!params || params->cArgs <= fromLast)
            return DISP_E_BADPARAMCOUNT;
        UINT index = params->cArgs - 1 - fromLast;
        // Converts where it can, so the text "5" serves as the number 5. The caller's own argument
        // is left unchanged.
        return VariantChangeType(value, &params->rgvarg[index], 0, type);
    }
    static HRESULT Text(DISPPARAMS* params, UINT position, BSTR* text)
    {
        VARIANT value;
        HRESULT status = Argument(params, position, VT_BSTR, &value);
        if (SUCCEEDED(status)) {
            // The old text is freed only after the conversion has worked, and the new string is
            // taken over, so the variant is not cleared.
            SysFreeString(*text);
            *text = value.bstrVal;
        }
        return status;
    }
    // Leaves the number untouched on failure. A long owns no memory, so there is nothing to clear.
    static HRESULT Number(DISPPARAMS* params, UINT position, long* number)
    {
        VARIANT value;
        HRESULT status = Argument(params, position, VT_I4, &value);
        if (SUCCEEDED(status))
            *number = value.lVal;
        return status;
    }
    static void ReadLong(IPropertyBag* bag, const wchar_t* name, long* number, IErrorLog* log)
    {
        VARIANT value;
        VariantInit(&value);
        // A preset type asks the bag to convert, since page parameters are text. If that fails,
        // the member keeps its value.
        value.vt = VT_I4;
        if (SUCCEEDED(bag->Read(name, &value, log)) && value.vt == VT_I4)
            *number = value.lVal;
        VariantClear(&value);
    }

    // Goes from the site to its service provider and on to the browser. Null means that one of
    // these steps failed; otherwise the caller must release the result.
    IWebBrowser2* Browser()
    {
        IServiceProvider* services = nullptr;
        if (!m_site || FAILED(m_site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))))
            return nullptr;
        IWebBrowser2* browser = nullptr;
        services->QueryService(kWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
        services->Release();
        return browser;
    }
    HRESULT Go(DISPPARAMS* params)
    {
        VARIANT url;
        VARIANT target;
        HRESULT status = Argument(params, 0, VT_BSTR, &url);
        if (SUCCEEDED(status))
            status = Argument(params, 1, VT_BSTR, &target);
        if (FAILED(status)) {
            // The target may fail to convert after the URL has become an allocated string, so that
            // string is freed here. The target owns nothing at this point.
            VariantClear(&url);
            return status;
        }
        IWebBrowser2* browser = Browser();
        if (browser) {
            VARIANT empty;
            VariantInit(&empty);
            // The empty variants stand for the flags, the post data and the headers, which leaves
            // them at their defaults.
            status = browser->Navigate(url.bstrVal, &empty, &target, &empty, &empty);
            browser->Release();
        } else {
            status = E_NOINTERFACE;
        }
        VariantClear(&url);
        VariantClear(&target);
        return status;
    }
    HRESULT Location(BSTR* url)
    {
        IWebBrowser2* browser = Browser();
        if (!browser)
            return E_NOINTERFACE;
        HRESULT status = browser->get_LocationURL(url);
        browser->Release();
        return status;
    }
    // "TAG outerHTML" of the page's element at `index`, through the
    // document model as a browser offers it; empty past the end.
    HRESULT Element(long index, BSTR* text)
    {
        *text = nullptr;
        IWebBrowser2* browser = Browser();
        if (!browser)
            return E_NOINTERFACE;
        // Starting from null lets the one loop at the end release whatever was obtained, wherever
        // the chain below stopped.
        IDispatch* page = nullptr;
        IHTMLDocument2* document = nullptr;
        IHTMLElementCollection* all = nullptr;
        IDispatch* item = nullptr;
        IHTMLElement* element = nullptr;
        std::wstring result;
        if (SUCCEEDED(browser->get_Document(&page)) && page &&
            SUCCEEDED(page->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) &&
            SUCCEEDED(document->get_all(&all))) {
            VARIANT position;
            VARIANT none;
            VariantInit(&none);
            // The index is passed as unsigned, so -1 from a script becomes 0xFFFFFFFF and is
            // simply past the end.
            position.vt = VT_UI4;
            position.ulVal = static_cast<ULONG>(index);
            // A successful call can still give a null item when the index is past the end, hence
            // the extra test.
            if (SUCCEEDED(all->item(position, none, &item)) && item &&
                SUCCEEDED(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)))) {
                BSTR tag = nullptr;
                BSTR html = nullptr;
                element->get_tagName(&tag);
                element->get_outerHTML(&html);
                result = std::wstring(tag ? tag : L"") + L" " + (html ? html : L"");
                SysFreeString(tag);
                SysFreeString(html);
            }
        }
        // Releases from the element outwards to the browser. A chain that broke off early leaves
        // the result empty, and the method still succeeds.
        for (IUnknown* held : {static_cast<IUnknown*>(element), static_cast<IUnknown*>(item),
                               static_cast<IUnknown*>(all), static_cast<IUnknown*>(document),
                               static_cast<IUnknown*>(page), static_cast<IUnknown*>(browser)})
            if (held)
                held->Release();
        *text = SysAllocString(result.c_str());
        return S_OK;
    }

    // "left,top widthxheight" of its window in the page window.
    std::wstring Place() const
    {
        if (!m_window)
            return std::wstring();
        RECT r;
        GetWindowRect(m_window, &r);
        // Treats the rectangle as two points and moves them from screen to parent coordinates.
        // With the parent's client area at 100,200 on the screen, a window at 110,220 gives 10,20.
        MapWindowPoints(HWND_DESKTOP, GetParent(m_window), reinterpret_cast<POINT*>(&r), 2);
        return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) +
               L"x" + std::to_wstring(r.bottom - r.top);
    }

    // Gives the top-level window around it a client area of that size.
    void ResizeFrame(long width, long height)
    {
        HWND top = GetAncestor(m_window, GA_ROOT);
        RECT outer;
        RECT inner;
        GetWindowRect(top, &outer);
        GetClientRect(top, &inner);
        // The frame's borders are the outer size less the client size. With an outer width of 816
        // and a client width of 800 they take 16, so a request for 400 sets 416. The zero position
        // is ignored because of SWP_NOMOVE.
        SetWindowPos(top, nullptr, 0, 0, width + (outer.right - outer.left) - inner.right,
                     height + (outer.bottom - outer.top) - inner.bottom, SWP_NOMOVE | SWP_NOZORDER);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        // Null for messages that arrive while the window is still being created, as the pointer is
        // stored afterwards; those get the default handling.
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_TIMER && self) {
            // Windows timers repeat, so this one is stopped at its first tick and the event fires
            // once per activation.
            KillTimer(window, 1);
            // Set before the event, so a handler that reads the ready state already finds it
            // complete.
            self->m_readyState = READYSTATE_COMPLETE;
            // The handler may drop the last outside reference. This one keeps the object alive
            // until the event has returned, and nothing uses self after the release.
            self->AddRef();
            self->m_point.Fire(L"ReadyState", READYSTATE_COMPLETE);
            self->Release();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    HRESULT Activate(HWND parent)
    {
        IOleInPlaceSite* site = nullptr;
        if (!m_site || FAILED(m_site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))))
            return E_NOINTERFACE;
        // A site refuses with S_FALSE, which counts as success to SUCCEEDED, so this chain
        // compares with S_OK. The order is the one OLE expects: ask, announce, then fetch the
        // window context.
        HRESULT status = site->CanInPlaceActivate();
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT position = {};
        RECT clip = {};
        OLEINPLACEFRAMEINFO info = {};
        info.cb = sizeof info;
        if (status == S_OK)
            status = site->OnInPlaceActivate();
        if (status == S_OK)
            status = site->GetWindowContext(&frame, &document, &position, &clip, &info);
        // Active in the user interface at once: the frame routes keys to it.
        if (status == S_OK && frame) {
            frame->SetActiveObject(this, L"probe");
            // The frame's reference is kept for Deactivate, which has to withdraw the active
            // object from the same frame.
            m_frame = frame;
        } else if (frame) {
            frame->Release();
        }
        if (document)
            document->Release();
        site->Release();
        if (status != S_OK)
            return E_FAIL;
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = g_module;
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
        windowClass.lpszClassName = L"HostProbeWindow";
        // The result is ignored because registering fails when an earlier probe has already done
        // so. A real problem shows up when the window is created.
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"HostProbeWindow", nullptr, WS_CHILD | WS_VISIBLE, position.left,
                                   position.top, position.right - position.left, position.bottom - position.top,
                                   parent, nullptr, g_module, nullptr);
        if (!m_window)
            return E_FAIL;
        // From here on the window procedure can reach the object. The timer is started after this,
        // so its tick finds the pointer.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // A delay of zero or less becomes 1 ms, so the event still arrives through the message
        // loop and not inside the activation call.
        SetTimer(m_window, 1, static_cast<UINT>(m_delay > 0 ? m_delay : 1), nullptr);
        return S_OK;
    }
    // Can be called repeatedly, since each part is skipped or harmless once its member is null.
    // Destroying the window also ends a pending timer, so a probe closed early does not report
    // that it is ready.
    void Deactivate()
    {
        // The frame forgets the object before the window goes, so it does not route keys to a
        // destroyed window.
        if (m_frame) {
            m_frame->SetActiveObject(nullptr, nullptr);
            m_frame->Release();
            m_frame = nullptr;
        }
        if (m_window)
            DestroyWindow(m_window);
        m_window = nullptr;
    }

    // Starts at 1 for the creator; CreateInstance gives that reference back.
    LONG m_references = 1;
    EventPoint m_point;
    bool m_declaresSafety;
    IOleClientSite* m_site = nullptr;
    HWND m_window = nullptr;
    IOleInPlaceFrame* m_frame = nullptr;
    // Owned by the probe and freed in the destructor. Null reads as an empty caption.
    BSTR m_caption = nullptr;
    long m_count = 0;
    long m_delay = 0;
    long m_readyState = READYSTATE_UNINITIALIZED;
};

// Exists as two static objects that differ in the flag they pass to new probes.
class Factory final : public IClassFactory {
public:
    explicit Factory(bool declaresSafety) : m_declaresSafety(declaresSafety) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts, because the factories are static and are not destroyed by a release. For
    // the same reason QueryInterface does not call AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* probe = new Probe(m_declaresSafety);
        HRESULT status = probe->QueryInterface(iid, object);
        // Creation gives one reference and a successful query a second, so this leaves the caller
        // with one. If the query failed, it deletes the probe.
        probe->Release();
        return status;
    }
    // A lock counts like a living probe, which keeps the DLL loaded while a client holds no
    // objects.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_objects);
        else
            InterlockedDecrement(&g_objects);
        return S_OK;
    }

private:
    bool m_declaresSafety;
};

Factory g_factory(true);
Factory g_quietFactory(false);

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // The class id picks the factory, and with it whether the new probes answer to IObjectSafety.
    if (IsEqualCLSID(clsid, kProbeClass))
        return g_factory.QueryInterface(iid, object);
    if (IsEqualCLSID(clsid, kQuietProbeClass))
        return g_quietFactory.QueryInterface(iid, object);
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // The DLL may go once no probe lives and no lock is held.
    return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    // An array and not a pointer, so that sizeof yields the bytes with the terminator: ten
    // characters, 20 bytes.
    const wchar_t apartment[] = L"Apartment";
    for (const wchar_t* classKey : kClassKeys) {
        std::wstring server = std::wstring(classKey) + L"\\InprocServer32";
        HKEY key = nullptr;
        // Also creates the missing class key above it. If the second class fails, the first stays
        // registered.
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return SELFREG_E_CLASS;
        // The registry wants the size in bytes with the terminator, while length leaves it out: a
        // path of 20 characters is written as 42 bytes.
        bool ok = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                                 (length + 1) * sizeof(wchar_t)) == ERROR_SUCCESS &&
                  RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(apartment),
                                 sizeof apartment) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (!ok)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    for (const wchar_t* classKey : kClassKeys) {
        // Deletes the class key together with its subkeys. A key that is not there counts as done,
        // so unregistering twice succeeds.
        LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}
