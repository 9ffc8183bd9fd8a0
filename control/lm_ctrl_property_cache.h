// PropertyCache: for each parameter, the value a control saved last, so
// that a later control on the same page that omits the parameter takes it.
// Values are kept per page (the page's URL): a page never inherits another
// page's parameters. Process-wide; every control of the process runs on the
// thread that created the module's objects.
#pragma once

#include "narrow_string.h"
#include "prop_exchange.h"

namespace PropertyCache {

// The plain exchange first. Loading: true when the page gave the
// parameter; else the page's cached value, when there is one, with true;
// else false and the value unchanged. Saving: the value is cached for the
// page; true.
bool ExchangeFloat(CPropExchange* px, const CString& page, const char* name, float& value);
bool ExchangeLong(CPropExchange* px, const CString& page, const char* name, int32_t& value);
bool ExchangeString(CPropExchange* px, const CString& page, const char* name, CString& value);

// Empties all three maps.
void Clear();

}  // namespace PropertyCache
