/*
 * Presents a browser automation object to COM callers and forwards navigation, document and
 * location requests to an owner object. Incoming VARIANTs are reduced to plain strings and numbers
 * first, and strings go back as newly allocated BSTRs. Methods that need the owner check it on
 * each call and fail with E_FAIL when it is null, while the busy and ready-state queries answer
 * with constants.
 */
#include "web_browser.h"

#include "com_guard.h"

namespace {

// Unwraps one level of VARIANT reference and accepts a BSTR held directly or by reference; null or
// any other type gives an empty string. SysStringLen keeps embedded null characters.
std::wstring Text(const VARIANT* value)
{
    if (!value)
        return std::wstring();
    const VARIANT* v = value->vt == (VT_VARIANT | VT_BYREF) ? value->pvarVal : value;
    if (v->vt == VT_BSTR && v->bstrVal)
        return std::wstring(v->bstrVal, SysStringLen(v->bstrVal));
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal && *v->pbstrVal)
        return std::wstring(*v->pbstrVal, SysStringLen(*v->pbstrVal));
    return std::wstring();
}

// Lets COM coerce the value, so the string "4" gives 4; a missing or unconvertible value gives 0.
// A VT_I4 result owns no memory, so nothing has to be cleared.
long Number(VARIANT* value)
{
    if (!value)
        return 0;
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, value, 0, VT_I4)))
        return 0;
    return number.lVal;
}

// Empty text still yields a non-null BSTR, so null means only that allocation failed. The caller
// frees the result.
HRESULT PutWide(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT WebBrowser::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // These interfaces form a single inheritance chain ending in IWebBrowser2, so one pointer
    // serves for every one of them.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IWebBrowser) ||
        IsEqualIID(iid, IID_IWebBrowserApp) || IsEqualIID(iid, IID_IWebBrowser2)) {
        *object = static_cast<IWebBrowser2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT WebBrowser::Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT*, VARIANT*)
{
    return Guarded([&]() -> HRESULT {
        if (!m_owner)
            return E_FAIL;
        if (!url)
            return E_INVALIDARG;
        m_owner->Navigate(std::wstring(url, SysStringLen(url)), Text(target), Number(flags));
        return S_OK;
    });
}

HRESULT WebBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT*, VARIANT*)
{
    return Guarded([&]() -> HRESULT {
        if (!m_owner)
            return E_FAIL;
        std::wstring text = Text(url);
        // Text also returns an empty string for unsupported types, so a numeric url is rejected
        // here as well. Navigate refuses only a null url and passes an empty one on.
        if (text.empty())
            return E_INVALIDARG;
        m_owner->Navigate(text, Text(target), Number(flags));
        return S_OK;
    });
}

HRESULT WebBrowser::get_Document(IDispatch** document)
{
    return Guarded([&]() -> HRESULT {
        if (!document)
            return E_POINTER;
        *document = m_owner ? m_owner->Document() : nullptr;
        // An owner without a document is reported like a missing owner: the result is null and the
        // call fails.
        return *document ? S_OK : E_FAIL;
    });
}

HRESULT WebBrowser::get_LocationName(BSTR* name)
{
    return Guarded([&]() -> HRESULT {
        return m_owner ? PutWide(m_owner->LocationName(), name) : E_FAIL;
    });
}

HRESULT WebBrowser::get_LocationURL(BSTR* url)
{
    return Guarded([&]() -> HRESULT {
        return m_owner ? PutWide(m_owner->LocationUrl(), url) : E_FAIL;
    });
}

HRESULT WebBrowser::get_Busy(VARIANT_BOOL* busy)
{
    if (!busy)
        return E_POINTER;
    *busy = VARIANT_FALSE;
    return S_OK;
}

HRESULT WebBrowser::get_HWND(SHANDLE_PTR* window)
{
    // The handle is set to 0 even when the call fails for lack of an owner, so the caller does not
    // read an uninitialised value.
    if (!window)
        return E_POINTER;
    *window = m_owner ? reinterpret_cast<SHANDLE_PTR>(m_owner->Window()) : 0;
    return m_owner ? S_OK : E_FAIL;
}

HRESULT WebBrowser::get_ReadyState(READYSTATE* state)
{
    if (!state)
        return E_POINTER;
    *state = READYSTATE_COMPLETE;
    return S_OK;
}
