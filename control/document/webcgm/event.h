// WebCGMEvent: what a listener receives: the type, the structure under
// the mouse and the mouse state. Every member is a plain property.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "narrow_string.h"

class WebCGMAppStructure;

class WebCGMEvent : public CCmdTarget {
    DECLARE_DYNCREATE(WebCGMEvent)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMEvent); }
    WebCGMEvent();
    ~WebCGMEvent() override;

    // Holds a reference on the target while the event lives.
    void SetTarget(CCmdTarget* target);

    bool ctrlKey = false;
    float clientX = 0;
    float clientY = 0;
    bool shiftKey = false;
    bool altKey = false;
    bool metaKey = false;
    long numPressed = 0;
    short button = 0;
    CString type;

protected:
    IDispatch* ScriptGetTarget();
    void ScriptSetTarget(IDispatch* target);

private:
    // Any automation object a script writes; ours are kept as objects, a
    // foreign one by its interface.
    IDispatch* m_target = nullptr;
};
