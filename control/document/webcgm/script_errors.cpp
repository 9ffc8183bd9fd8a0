/*
 * Raises the script errors as OLE dispatch exceptions; neither call returns to its caller.
 */
#include "document/webcgm/script_errors.h"

#include "dispatch_exception.h"

void ThrowWebCGMIndexError()
{
    AfxThrowOleDispatchException(kWebCGMIndexError, "Index out of range.");
}

void ThrowWebCGMInvalidAccess(const char* description)
{
    AfxThrowOleDispatchException(kWebCGMInvalidAccess, description);
}
