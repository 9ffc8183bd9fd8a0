// Text across the automation boundary: BSTRs are made from and read into
// 8-bit text through the thread's ANSI code page.
#pragma once

#include "narrow_string.h"

#include <oleauto.h>

// A new BSTR, or null when memory runs out.
BSTR AllocSysString(const CString& text);
// The text of a BSTR (null is empty).
CString FromSysString(BSTR text);
// The locale under which arguments are coerced, whatever the thread's:
// "2.5" must stay 2.5 under a comma-decimal locale.
inline constexpr LCID kDispatchLocale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
