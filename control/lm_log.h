// CLmLog: the messages of loading and importing as text, one line per
// entry ending in CR LF, with the numbers of errors and warnings.
#pragma once

#include "narrow_string.h"
#include "object.h"

class CLmLog : public CObject {
    DECLARE_DYNCREATE(CLmLog)
public:
    CLmLog() { Clear(); }

    // "file(context) : Error code: message" for severity 2, "Warning" for
    // 1; any other severity appends the message alone. A null or empty
    // context leaves out the brackets.
    virtual void AddEntry(const char* file, const char* context, const char* code, const char* message,
                          int severity);
    virtual void AddLine(const char* text);
    virtual void AddResourceLine(UINT id);
    virtual void Clear();
    virtual CString GetText() const { return m_text; }
    virtual int GetErrorCount() const { return m_errors; }
    virtual int GetWarningCount() const { return m_warnings; }

private:
    CString m_text;
    int32_t m_errors = 0;
    int32_t m_warnings = 0;
};
