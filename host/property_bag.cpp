/*
 * Gives a control its parameters through COM and takes back those it writes. Both directions
 * search the same list of UTF-8 pairs, so a written value is what the next read finds. The bag
 * counts its own references, starting with the creator's, and deletes itself at the last release.
 */
#include "property_bag.h"

#include "com_guard.h"
#include "host_text.h"

#include <oleauto.h>

HRESULT ParamBag::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyBag)) {
        *object = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ParamBag::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG ParamBag::Release()
{
    // The count is kept in a local, as the member is gone after the delete.
    LONG count = InterlockedDecrement(&m_references);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT ParamBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    return Guarded([&]() -> HRESULT {
        if (!name || !value)
            return E_POINTER;
        for (const auto& param : m_params) {
            std::wstring wide = WideFromUtf8(param.first);
            if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, wide.c_str(), -1, name, -1) != CSTR_EQUAL)
                continue;
            // The caller's type is the request and has to be read before the value is overwritten:
            // "42" asked for as VT_I4 comes back as the number 42.
            VARTYPE wanted = value->vt;
            VARIANT text;
            VariantInit(&text);
            text.vt = VT_BSTR;
            if (FAILED(PutBstr(param.second, &text.bstrVal)))
                return E_OUTOFMEMORY;
            // The string passes to the caller, who frees it; `text` is therefore not cleared on
            // this path.
            if (wanted == VT_EMPTY || wanted == VT_BSTR) {
                *value = text;
                return S_OK;
            }
            HRESULT status = VariantChangeType(value, &text, 0, wanted);
            VariantClear(&text);
            return status;
        }
        return E_INVALIDARG;
    });
}

HRESULT ParamBag::Write(LPCOLESTR name, VARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (!name || !value)
            return E_POINTER;
        VARIANT text;
        VariantInit(&text);
        HRESULT status = VariantChangeType(&text, value, 0, VT_BSTR);
        if (FAILED(status))
            return status;
        std::string key = Utf8FromWide(name, wcslen(name));
        std::string written = Utf8FromBstr(text.bstrVal);
        VariantClear(&text);
        for (auto& param : m_params) {
            std::wstring wide = WideFromUtf8(param.first);
            if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, wide.c_str(), -1, name, -1) == CSTR_EQUAL) {
                // Replaces the first match, the one Read would find, so a name given twice still
                // reads back as written.
                param.second = written;
                return S_OK;
            }
        }
        m_params.emplace_back(key, written);
        return S_OK;
    });
}
