/*
 * Moves single named values between a control's variables and a property bag. The typed functions
 * wrap the value in a VARIANT, and Exchange either writes it or reads and converts it. On a load
 * the variable is assigned after success, except for the version, which falls back to its default.
 */
#include "prop_exchange.h"

#include "variant_text.h"

#include <oleauto.h>

#include <string>

namespace {

std::wstring Wide(const char* name)
{
    // The length counts the terminator: "abc" gives 4 and is cut back to 3 below. A failed
    // conversion gives an empty name.
    int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::wstring out(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, name, -1, &out[0], length);
    out.resize(wcslen(out.c_str()));
    return out;
}

}  // namespace

bool CPropExchange::Exchange(const char* name, VARTYPE type, VARIANT& value)
{
    if (!m_bag)
        return false;
    std::wstring key = Wide(name);
    if (!m_loading)
        return SUCCEEDED(m_bag->Write(key.c_str(), &value));
    VARIANT read;
    VariantInit(&read);
    // VT_EMPTY asks the bag for the value as stored, so that the conversion happens below under
    // the fixed locale.
    read.vt = VT_EMPTY;
    if (FAILED(m_bag->Read(key.c_str(), &read, nullptr)))
        return false;
    // Page texts convert by the fixed locale, whatever the user's.
    HRESULT status = VariantChangeTypeEx(&value, &read, kDispatchLocale, 0, type);
    VariantClear(&read);
    return SUCCEEDED(status) && value.vt == type;
}

bool CPropExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion)
{
    // The casts keep the bits: 0x00010002 travels as 65538 and comes back the same. A failed save
    // also leaves the default in version.
    int32_t number = static_cast<int32_t>(m_loading ? defaultVersion : version);
    bool found = ExchangeLong("_Version", number);
    version = found ? static_cast<DWORD>(number) : defaultVersion;
    return found;
}

bool CPropExchange::ExchangeString(const char* name, CString& value)
{
    VARIANT v;
    VariantInit(&v);
    if (!m_loading) {
        v.vt = VT_BSTR;
        v.bstrVal = AllocSysString(value);
        if (!v.bstrVal)
            return false;
    }
    bool done = Exchange(name, VT_BSTR, v);
    if (done && m_loading)
        value = FromSysString(v.bstrVal);
    // Frees the BSTR, whether it was made for a save or received by a load.
    VariantClear(&v);
    return done;
}

bool CPropExchange::ExchangeLong(const char* name, int32_t& value)
{
    VARIANT v;
    VariantInit(&v);
    if (!m_loading) {
        v.vt = VT_I4;
        v.lVal = value;
    }
    bool done = Exchange(name, VT_I4, v);
    if (done && m_loading)
        value = v.lVal;
    return done;
}

bool CPropExchange::ExchangeFloat(const char* name, float& value)
{
    VARIANT v;
    VariantInit(&v);
    if (!m_loading) {
        v.vt = VT_R4;
        v.fltVal = value;
    }
    bool done = Exchange(name, VT_R4, v);
    if (done && m_loading)
        value = v.fltVal;
    return done;
}

bool PX_String(CPropExchange* px, const char* name, CString& value)
{
    return px->ExchangeString(name, value);
}

bool PX_Long(CPropExchange* px, const char* name, int32_t& value)
{
    return px->ExchangeLong(name, value);
}

bool PX_Float(CPropExchange* px, const char* name, float& value)
{
    return px->ExchangeFloat(name, value);
}
