// The "host" object that test scripts see: a log, identity of objects and
// the count of live automation objects.
#pragma once

#include "cmd_target.h"
#include "collections.h"

class HostObject : public CCmdTarget {
    DECLARE_DYNAMIC(HostObject)
    DECLARE_DISPATCH_MAP()
public:
    HostObject() { EnableAutomation(); }
    const CStringArray& Messages() const { return m_messages; }

private:
    void Log(CString text) { m_messages.Add(text); }
    // Whether both are the same COM object (IUnknown identity).
    bool Same(VARIANT a, VARIANT b);
    long LiveObjects() { return CCmdTarget::LiveObjects(); }

    CStringArray m_messages;
};
