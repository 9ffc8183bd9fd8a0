/*
 * Holds the state of one mouse event between the native setters that fill it and the read-only
 * getters that the dispatch map offers to scripts. Fire passes the sink an id and no parameters,
 * so the fields must be set before it for a handler to read them here.
 */
#include "lm_event.h"

#include "comm_lm.h"

IMPLEMENT_DYNCREATE(CLmEvent, CCmdTarget)

BEGIN_DISPATCH_MAP(CLmEvent)
DISP_PROPERTY_READONLY("srcElement", &CLmEvent::ScriptGetSrcElement)
DISP_PROPERTY_READONLY("clientX", &CLmEvent::ScriptGetClientX)
DISP_PROPERTY_READONLY("clientY", &CLmEvent::ScriptGetClientY)
DISP_PROPERTY_READONLY("button", &CLmEvent::ScriptGetButton)
DISP_PROPERTY_READONLY("altKey", &CLmEvent::ScriptGetAltKey)
DISP_PROPERTY_READONLY("ctrlKey", &CLmEvent::ScriptGetCtrlKey)
DISP_PROPERTY_READONLY("shiftKey", &CLmEvent::ScriptGetShiftKey)
END_DISPATCH_MAP(CLmEvent, CCmdTarget)

CLmEvent::CLmEvent()
{
    EnableAutomation();
    Reset();
}

CLmEvent::~CLmEvent()
{
    Reset();
}

void CLmEvent::Fire(DISPID id)
{
    if (m_sink && !m_frozen)
        m_sink->FireEvent(id, nullptr);
}

void CLmEvent::SetSrcElement(IDispatch* element)
{
    // The new element gains its reference before the old one loses its own, so setting the element
    // already held cannot destroy it in between.
    if (element)
        element->AddRef();
    if (m_srcElement)
        m_srcElement->Release();
    m_srcElement = element;
}

void CLmEvent::SetClientXY(int x, int y)
{
    m_clientX = x;
    m_clientY = y;
}

void CLmEvent::Reset()
{
    SetSrcElement(nullptr);
    m_button = 0;
    m_clientX = -1;
    m_clientY = -1;
    m_altKey = 0;
    m_ctrlKey = 0;
    m_shiftKey = 0;
}

IDispatch* CLmEvent::ScriptGetSrcElement()
{
    // The caller receives a reference of its own, unlike GetSrcElement, which returns the bare
    // pointer.
    if (m_srcElement)
        m_srcElement->AddRef();
    return m_srcElement;
}
