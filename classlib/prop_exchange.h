// CPropExchange: one load or save of a control's persisted properties
// through a property bag. A load leaves a value unchanged when the bag does
// not hold it or holds it in a form that does not convert; the exchange
// functions answer whether the property was exchanged.
#pragma once

#include "narrow_string.h"

#include <ocidl.h>

class CPropExchange {
public:
    CPropExchange(IPropertyBag* bag, bool loading) : m_bag(bag), m_loading(loading) {}
    CPropExchange(const CPropExchange&) = delete;
    CPropExchange& operator=(const CPropExchange&) = delete;

    bool IsLoading() const { return m_loading; }
    // The property-set version ("_Version", major in the high word); a
    // load keeps the version the bag holds.
    bool ExchangeVersion(DWORD& version, DWORD defaultVersion);
    bool ExchangeString(const char* name, CString& value);
    bool ExchangeLong(const char* name, int32_t& value);
    bool ExchangeFloat(const char* name, float& value);

private:
    bool Exchange(const char* name, VARTYPE type, VARIANT& value);

    IPropertyBag* m_bag;
    bool m_loading;
};

bool PX_String(CPropExchange* px, const char* name, CString& value);
bool PX_Long(CPropExchange* px, const char* name, int32_t& value);
bool PX_Float(CPropExchange* px, const char* name, float& value);
