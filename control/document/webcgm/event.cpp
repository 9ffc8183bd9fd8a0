/*
 * Carries the data of one mouse event to scripts as automation properties. SetTarget and a
 * script's own write both end in ScriptSetTarget, which swaps the one reference held; the
 * destructor calls it with null to let go.
 */
#include "document/webcgm/event.h"

IMPLEMENT_DYNCREATE(WebCGMEvent, CCmdTarget)

BEGIN_DISPATCH_MAP(WebCGMEvent)
DISP_PROPERTY_EX("target", &WebCGMEvent::ScriptGetTarget, &WebCGMEvent::ScriptSetTarget)
DISP_PROPERTY("ctrlKey", &WebCGMEvent::ctrlKey)
DISP_PROPERTY("clientX", &WebCGMEvent::clientX)
DISP_PROPERTY("clientY", &WebCGMEvent::clientY)
DISP_PROPERTY("shiftKey", &WebCGMEvent::shiftKey)
DISP_PROPERTY("altKey", &WebCGMEvent::altKey)
DISP_PROPERTY("metaKey", &WebCGMEvent::metaKey)
DISP_PROPERTY("numPressed", &WebCGMEvent::numPressed)
DISP_PROPERTY("button", &WebCGMEvent::button)
DISP_PROPERTY("type", &WebCGMEvent::type)
END_DISPATCH_MAP(WebCGMEvent, CCmdTarget)

WebCGMEvent::WebCGMEvent()
{
    EnableAutomation();
}

WebCGMEvent::~WebCGMEvent()
{
    ScriptSetTarget(nullptr);
}

void WebCGMEvent::SetTarget(CCmdTarget* target)
{
    ScriptSetTarget(target ? target->GetIDispatch(false) : nullptr);
}

IDispatch* WebCGMEvent::ScriptGetTarget()
{
    if (m_target)
        m_target->AddRef();
    return m_target;
}

void WebCGMEvent::ScriptSetTarget(IDispatch* target)
{
    // The new target is referenced before the old one is released, so setting the same object
    // again cannot drop its last reference.
    if (target)
        target->AddRef();
    if (m_target)
        m_target->Release();
    m_target = target;
}
