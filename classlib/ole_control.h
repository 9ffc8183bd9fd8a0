// COleControl: the base of an ActiveX control. It answers the container's
// interfaces (object, in-place activation, control, view, both persistence
// routes, events, class information, property pages), owns the control
// window and hands the container's requests to virtual operations that the
// control class overrides.
#pragma once

#include "cmd_target.h"
#include "prop_exchange.h"

#include <ocidl.h>
#include <oleidl.h>
#include <olectl.h>

#include <vector>

class COleControl : public CCmdTarget,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IOleControl,
                    public IViewObject2,
                    public IPersistPropertyBag,
                    public IPersistStreamInit,
                    public IConnectionPointContainer,
                    public IProvideClassInfo2,
                    public ISpecifyPropertyPages {
    DECLARE_DYNAMIC(COleControl)
public:
    COleControl();
    ~COleControl() override;

    // The control's identity: class, dispatch and event interfaces and the
    // type library that describes them.
    void InitializeIIDs(const IID* dispatch, const IID* events, REFCLSID clsid, REFGUID libId, WORD major,
                        WORD minor);

    HWND GetSafeHwnd() const { return m_hWnd; }
    IOleClientSite* GetClientSite() const { return m_clientSite; }

    // The stock ready state; a change fires ReadyStateChange (-609).
    long GetReadyState() const { return m_readyState; }
    void InternalSetReadyState(long state);
    // Calls every connected sink's event; nothing while events are frozen.
    void FireEvent(DISPID id);
    bool AreEventsFrozen() const { return m_freezeCount > 0; }

    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool IsModified() const { return m_modified; }

    // Ambient properties of the container; false when it has none.
    bool GetAmbientProperty(DISPID id, VARTYPE type, VARIANT* value);
    // True unless the container says it is in design mode.
    bool AmbientUserMode();
    OLE_COLOR AmbientBackColor();
    static COLORREF TranslateColor(OLE_COLOR color);

    // Destroys the control window and creates it again in the same place.
    void RecreateControlWindow();
    // Activates the control in place, with user-interface activation when asked.
    HRESULT OnActivateInPlace(bool uiActivate, MSG* message);
    // The type library (registered, else the module's own); new reference or null.
    ITypeLib* LoadTypeLibrary() const;

    // Operations the control overrides.
    virtual void DoPropExchange(CPropExchange* px);
    virtual void OnResetState() {}
    virtual void OnFreezeEvents(bool frozen) { (void)frozen; }
    virtual void OnAmbientPropertyChanged(DISPID id) { (void)id; }
    virtual void OnSetClientSite() {}
    virtual void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid);
    virtual DWORD GetControlMiscStatus() const { return 0; }
    virtual UINT GetUserTypeNameID() const { return 0; }
    // The property pages the control names.
    virtual std::vector<CLSID> GetPropPageIDs() const { return {}; }
    // Messages of the control window; the base answers with the default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Keys before the container handles them; true when taken.
    virtual bool PreTranslateMessage(MSG* message) { (void)message; return false; }

    // IUnknown, one for every interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ExternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ExternalRelease(); }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent,
                                     LPCRECT position) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                   HDC targetInfo, HDC dc, LPCRECTL bounds, LPCRECTL windowBounds,
                                   BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR), ULONG_PTR contArgument) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** set) override;
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;

    // IPersist, IPersistPropertyBag, IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE InitNew() override;
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override { return m_modified ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

protected:
    void* GetInterface(REFIID iid) override;
    bool IsDispatchInterface(REFIID iid) const override;
    ITypeInfo* GetDispatchTypeInfo() override;
    HRESULT GetDispatchId(const wchar_t* name, DISPID* id) const override;
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                         UINT* argumentError) override;
    // Deactivates before the object goes, so the window's handlers still
    // see the whole control.
    void OnFinalRelease() override;

private:
    class EventPoint;
    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateControlWindow(HWND parent, const RECT& position);
    void DestroyControlWindow();
    HRESULT Exchange(IPropertyBag* bag, bool loading);

    HWND m_hWnd = nullptr;
    HWND m_parent = nullptr;
    RECT m_position{0, 0, 0, 0};
    IOleClientSite* m_clientSite = nullptr;
    IOleInPlaceSite* m_inPlaceSite = nullptr;
    IOleInPlaceFrame* m_inPlaceFrame = nullptr;
    IAdviseSink* m_viewSink = nullptr;
    bool m_uiActive = false;
    bool m_modified = false;
    long m_readyState = READYSTATE_UNINITIALIZED;
    long m_freezeCount = 0;
    SIZEL m_extent{5080, 5080};
    const IID* m_dispatchIid = nullptr;
    const IID* m_eventIid = nullptr;
    CLSID m_clsid = CLSID_NULL;
    GUID m_libId = GUID_NULL;
    WORD m_libMajor = 1;
    WORD m_libMinor = 0;
    EventPoint* m_events = nullptr;
};
