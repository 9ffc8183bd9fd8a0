// The exception a dispatch member raises to report a script error: it
// becomes DISP_E_EXCEPTION with an EXCEPINFO holding the code and text.
#pragma once

#include "exceptions.h"

class COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(HRESULT scode, const char* description);
    bool GetErrorMessage(char* buffer, UINT capacity) const override;

    HRESULT m_scError;
    CString m_strDescription;
};

[[noreturn]] void AfxThrowOleDispatchException(HRESULT scode, const char* description);
// Writes to a read-only property of the control and its event object.
[[noreturn]] void ThrowSetNotSupported();
