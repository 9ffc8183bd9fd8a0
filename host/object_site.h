// Where an object of the page lives: its client site (in-place site,
// ambient properties, services) and the page window's in-place frame.
#pragma once

#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>
#include <servprov.h>

#include <string>

// The page window's side of in-place activation. It has no menus, toolbars or status bar to share,
// so most methods just decline or accept without effect; the state that matters is which object is
// UI-active.
class InPlaceFrame final : public IOleInPlaceFrame {
public:
    // The window is borrowed: the frame neither destroys it nor checks that it still exists.
    explicit InPlaceFrame(HWND window) : m_window(window) {}
    virtual ~InPlaceFrame();
    // Gives a key message to the UI-active object first; true when it
    // took it as an accelerator.
    bool TranslateKey(MSG* message);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Tells an object that no room can be had for its toolbars, so it should not try to place them
    // on the frame.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    // Accepted without effect, since the window has no menu bar.
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE hands the key back to the object as unused. Keys travel the other way through
    // TranslateKey.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    // Starts at 1 for the creator, who must call Release rather than delete.
    LONG m_references = 1;
    HWND m_window;
    // Holds a reference while set; null when no object is UI-active.
    IOleInPlaceActiveObject* m_active = nullptr;
};

// One site serves one object on the page. The container keeps the creator's reference, and the
// object may hold more of its own, so the site can outlive the page that made it.
class ObjectSite final : public IOleClientSite,
                         public IOleInPlaceSite,
                         public IOleControlSite,
                         public IDispatch,
                         public IServiceProvider {
public:
    // Keeps references to the frame and the browser until Detach. The
    // page's URL names the container's moniker, which objects resolve
    // their own URLs against.
    ObjectSite(HWND window, const RECT& position, InPlaceFrame* frame, IWebBrowser2* browser,
               const std::wstring& pageUrl);
    virtual ~ObjectSite();
    // To be called when the page closes, before the container drops its reference, so that an
    // object which still holds the site no longer reaches the window, frame or browser.
    void Detach();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    // Objects cannot ask for a new size this way; positions come from the page's layout.
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_FALSE after Detach refuses activation, as there is no window left to activate in.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return m_window ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    // The page does not scroll, so a request to bring part of an object into view is declined.
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
    // The site uses no keys itself, so the object goes on handling them.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Controls ask for ambient properties by their fixed DISPIDs through Invoke, so no names need
    // to be looked up.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override;

    // IServiceProvider: the browser.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override;

private:
    // Starts at 1 for the creator, as in the frame.
    LONG m_references = 1;
    HWND m_window;
    // In client coordinates of the page window; set at creation and changed by OnPosRectChange.
    RECT m_position;
    // Referenced from the constructor until Detach, and null afterwards, like the browser below.
    // Methods that use either must test for null.
    InPlaceFrame* m_frame;
    IWebBrowser2* m_browser;
    // A copy, so it stays valid after the container has moved on to another URL.
    std::wstring m_pageUrl;
};
