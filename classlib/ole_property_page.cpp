/*
 * Hosts a property page as a child dialog and moves text between its edit controls and the
 * properties of the selected objects through IDispatch. The frame supplies a site and the objects,
 * then Activate creates the dialog and loads it through DoDataExchange(false); Apply sends the
 * edits back through DoDataExchange(true). DialogProc finds its page through a pointer stored in
 * the dialog, marks it dirty on an edit change and tells the site. SetObjects has to come before
 * Activate for the loaded text to come from the objects.
 */
#include "ole_property_page.h"

#include "app_state.h"
#include "ole_factory.h"
#include "variant_text.h"

#include <new>

namespace {

LPOLESTR TaskText(const CString& text)
{
    // The length includes the terminator, because -1 passes the text as null-terminated: "Help"
    // gives 5, so ten bytes are allocated. A failed conversion gives 0 and still yields an empty
    // string. The memory comes from the COM task allocator since the caller of GetPageInfo frees
    // it.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(OLECHAR) * (length > 0 ? length : 1)));
    if (!out)
        return nullptr;
    out[0] = L'\0';
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, length);
    return out;
}

DISPID PropertyId(IDispatch* object, const char* name)
{
    BSTR wide = AllocSysString(name);
    DISPID id = DISPID_UNKNOWN;
    if (wide)
        object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
    SysFreeString(wide);
    return id;
}

}  // namespace

COlePropertyPage::COlePropertyPage(UINT dialogId, UINT captionId) : m_dialogId(dialogId), m_captionId(captionId)
{
    // The page is not a CCmdTarget, so the live object count does not include it; this lock, held
    // until the destructor, is what keeps the module loaded meanwhile.
    AfxOleLockApp();
}

COlePropertyPage::~COlePropertyPage()
{
    // The window goes first, while the members that DialogProc reaches through its stored pointer
    // still exist.
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    ReleaseObjects();
    if (m_site)
        m_site->Release();
    AfxOleUnlockApp();
}

void COlePropertyPage::SetHelpInfo(const char* docString, const char* helpFile, DWORD helpContext)
{
    m_docString = docString;
    m_helpFile = helpFile;
    m_helpContext = helpContext;
}

void COlePropertyPage::ReleaseObjects()
{
    for (ULONG i = 0; i < m_count; ++i)
        if (m_objects[i])
            m_objects[i]->Release();
    delete[] m_objects;
    m_objects = nullptr;
    m_count = 0;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
        *object = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE COlePropertyPage::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE COlePropertyPage::Release()
{
    // The result is kept in a local because m_references is gone once the object deletes itself.
    LONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::SetPageSite(IPropertyPageSite* site)
{
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot destroy it in between. A null site just detaches the page.
    if (site)
        site->AddRef();
    if (m_site)
        m_site->Release();
    m_site = site;
    return S_OK;
}

INT_PTR CALLBACK COlePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        return TRUE;
    }
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, and throughout
    // for the probe dialog of GetPageInfo, which passes 0; such messages get the default handling.
    auto* page = reinterpret_cast<COlePropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
    if (page && message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        page->m_dirty = true;
        if (page->m_site)
            page->m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
        return TRUE;
    }
    return FALSE;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL)
{
    if (m_hWnd)
        return E_UNEXPECTED;
    m_hWnd = CreateDialogParamA(AfxGetModuleHandle(), MAKEINTRESOURCEA(m_dialogId), parent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (!m_hWnd)
        return E_FAIL;
    try {
        DoDataExchange(false);
    } catch (...) {
        return E_FAIL;
    }
    // Filling the edit controls can itself raise EN_CHANGE, which DialogProc records as an edit,
    // so the flag is cleared only after the load.
    m_dirty = false;
    if (rect)
        Move(rect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::Deactivate()
{
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::GetPageInfo(PROPPAGEINFO* info)
{
    if (!info)
        return E_POINTER;
    CString caption;
    caption.LoadString(m_captionId);
    info->cb = sizeof *info;
    info->pszTitle = TaskText(caption);
    info->pszDocString = TaskText(m_docString);
    info->pszHelpFile = TaskText(m_helpFile);
    info->dwHelpContext = m_helpContext;
    // This size stands only when the probe dialog below cannot be created.
    info->size.cx = 250;
    info->size.cy = 62;
    // Creates the dialog briefly just to measure it, since the frame may ask for the size before
    // Activate. It is separate from m_hWnd, and its null page pointer keeps it from changing the
    // dirty state.
    HWND probe = CreateDialogParamA(AfxGetModuleHandle(), MAKEINTRESOURCEA(m_dialogId), GetDesktopWindow(),
                                    DialogProc, 0);
    if (probe) {
        RECT r;
        GetWindowRect(probe, &r);
        info->size.cx = r.right - r.left;
        info->size.cy = r.bottom - r.top;
        DestroyWindow(probe);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::SetObjects(ULONG count, IUnknown** objects)
{
    if (count && !objects)
        return E_POINTER;
    // The previous objects are released even when count is 0, which is how the frame detaches the
    // page from its objects.
    ReleaseObjects();
    if (count == 0)
        return S_OK;
    m_objects = new (std::nothrow) IDispatch*[count];
    if (!m_objects)
        return E_OUTOFMEMORY;
    for (ULONG i = 0; i < count; ++i) {
        // A slot stays null when the caller passed no object or the object offers no IDispatch.
        // Indexes therefore still match the caller's array, and DDP_Text and ReleaseObjects skip
        // the empty slots.
        m_objects[i] = nullptr;
        if (objects[i])
            objects[i]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_objects[i]));
    }
    m_count = count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::Show(UINT show)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, show);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::Move(LPCRECT rect)
{
    if (!rect)
        return E_POINTER;
    if (m_hWnd)
        MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::Apply()
{
    if (!m_hWnd)
        return S_OK;
    try {
        DoDataExchange(true);
    } catch (...) {
        return E_FAIL;
    }
    m_dirty = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COlePropertyPage::TranslateAccelerator(MSG* message)
{
    // S_OK tells the frame the dialog used the key; S_FALSE leaves the message to the frame.
    return message && m_hWnd && IsDialogMessageA(m_hWnd, message) ? S_OK : S_FALSE;
}

void COlePropertyPage::DDP_Text(bool saving, int id, const char* name, CString& member)
{
    if (saving) {
        char text[2048] = "";
        GetDlgItemTextA(m_hWnd, id, text, sizeof text);
        member = text;
        // Saving writes the text to each selected object, whereas loading further down reads only
        // the first one. With three objects selected, the page shows the first one's text and
        // Apply gives it to all three.
        for (ULONG i = 0; i < m_count; ++i) {
            if (!m_objects[i])
                continue;
            DISPID property = PropertyId(m_objects[i], name);
            VARIANT value;
            value.vt = VT_BSTR;
            value.bstrVal = AllocSysString(member);
            // A property put must pass its new value as an argument named DISPID_PROPERTYPUT,
            // hence one argument and one named argument.
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS params = {&value, &named, 1, 1};
            m_objects[i]->Invoke(property, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
            SysFreeString(value.bstrVal);
        }
        return;
    }
    if (m_count && m_objects[0]) {
        DISPID property = PropertyId(m_objects[0], name);
        VARIANT value;
        VariantInit(&value);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        if (SUCCEEDED(m_objects[0]->Invoke(property, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                           nullptr)) &&
            value.vt == VT_BSTR)
            member = FromSysString(value.bstrVal);
        VariantClear(&value);
    }
    // When there is no first object, the call fails or the value is not a string, the member keeps
    // its earlier text and that is what the control shows.
    SetDlgItemTextA(m_hWnd, id, member);
}
