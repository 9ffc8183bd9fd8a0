// The errors the script objects raise, as page scripts see them in e.number.
#pragma once

#include <windows.h>

// An index outside a list: the object model's INDEX_SIZE_ERR (code 1).
constexpr HRESULT kWebCGMIndexError = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1);
// An operation that has no defined answer for its operand (a singular matrix).
constexpr HRESULT kWebCGMInvalidAccess = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 7);

[[noreturn]] void ThrowWebCGMIndexError();
[[noreturn]] void ThrowWebCGMInvalidAccess(const char* description);
