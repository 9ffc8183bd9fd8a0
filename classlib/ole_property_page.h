// COlePropertyPage: a property page for the objects a property frame hands
// it: a child dialog from a template, its caption from a string resource,
// and the exchange of the page's controls with the objects' properties
// through their IDispatch.
#pragma once

#include "narrow_string.h"

#include <ocidl.h>
#include <olectl.h>

class COlePropertyPage : public IPropertyPage {
public:
    COlePropertyPage(UINT dialogId, UINT captionId);
    virtual ~COlePropertyPage();
    COlePropertyPage(const COlePropertyPage&) = delete;
    COlePropertyPage& operator=(const COlePropertyPage&) = delete;

    void SetHelpInfo(const char* docString, const char* helpFile, DWORD helpContext);
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The page's controls from the object (loading) or into it (saving).
    virtual void DoDataExchange(bool saving) = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT show) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

protected:
    // Edit control `id` and text property `name` of the first object.
    void DDP_Text(bool saving, int id, const char* name, CString& member);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ReleaseObjects();

    LONG m_references = 1;
    UINT m_dialogId;
    UINT m_captionId;
    HWND m_hWnd = nullptr;
    IPropertyPageSite* m_site = nullptr;
    IDispatch** m_objects = nullptr;
    ULONG m_count = 0;
    bool m_dirty = false;
    CString m_docString;
    CString m_helpFile;
    DWORD m_helpContext = 0;
};
