// CLmEvent: the object behind the control's "event" property. The picture
// window fills it before it fires a mouse event; scripts read it. Every
// script write is refused.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"

class CommLMCtrl;

class CLmEvent : public CCmdTarget {
    DECLARE_DYNCREATE(CLmEvent)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::LmEvent); }
    CLmEvent();
    ~CLmEvent() override;

    virtual void SetSink(CommLMCtrl* sink) { m_sink = sink; }
    // The sink's FireEvent without parameters, unless there is no sink or
    // events are frozen.
    virtual void Fire(DISPID id);
    virtual void SetFrozen(int frozen) { m_frozen = frozen; }
    // Holds a reference to the element until the next Reset or element,
    // so a structure deleted with its document is not read afterwards.
    virtual void SetSrcElement(IDispatch* element);
    virtual IDispatch* GetSrcElement() const { return m_srcElement; }
    virtual void SetClientXY(int x, int y);
    virtual POINT GetClientXY() const { return POINT{m_clientX, m_clientY}; }
    virtual void SetButton(int button) { m_button = button; }
    virtual int GetButton() const { return m_button; }
    virtual int GetAltKey() const { return m_altKey; }
    virtual void SetAltKey(int state) { m_altKey = state; }
    virtual int GetCtrlKey() const { return m_ctrlKey; }
    virtual void SetCtrlKey(int state) { m_ctrlKey = state; }
    virtual int GetShiftKey() const { return m_shiftKey; }
    virtual void SetShiftKey(int state) { m_shiftKey = state; }
    // Element null, button 0, position (-1, -1), keys 0; sink and frozen stay.
    virtual void Reset();

protected:
    IDispatch* ScriptGetSrcElement();
    short ScriptGetClientX() { return static_cast<short>(m_clientX); }
    short ScriptGetClientY() { return static_cast<short>(m_clientY); }
    short ScriptGetButton() { return static_cast<short>(m_button); }
    bool ScriptGetAltKey() { return m_altKey != 0; }
    bool ScriptGetCtrlKey() { return m_ctrlKey != 0; }
    bool ScriptGetShiftKey() { return m_shiftKey != 0; }

private:
    CommLMCtrl* m_sink = nullptr;
    IDispatch* m_srcElement = nullptr;
    int32_t m_clientX = -1;
    int32_t m_clientY = -1;
    int32_t m_altKey = 0;
    int32_t m_ctrlKey = 0;
    int32_t m_shiftKey = 0;
    int32_t m_frozen = 0;
    int32_t m_button = 0;
};
