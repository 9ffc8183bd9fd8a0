// An application structure attribute: its name, a text value, the owning
// structure and the decoded members of its structured data record.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "document/model_array.h"
#include "document/sdr_item.h"
#include "narrow_string.h"

class CLmAps;
class WebCGMAttr;

class CLmApsAttr : public CCmdTarget {
    DECLARE_DYNCREATE(CLmApsAttr)
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::LmApsAttr); }
    CLmApsAttr();
    ~CLmApsAttr() override;

    virtual void SetName(const CString& name) { m_name = name; }
    virtual CString GetName() const { return m_name; }
    virtual void SetValue(const CString& value) { m_value = value; }
    virtual CString GetValue() const { return m_value; }
    virtual void SetOwner(CLmAps* owner) { m_owner = owner; }
    virtual CLmAps* GetOwner() const { return m_owner; }
    virtual CLmSdrItemArray* GetItems() const { return m_items; }
    // Empties name and value and deletes the items.
    virtual void Reset();
    virtual void NotifyChanged(const CString& value);

    // Reset, then the name, the value and one fixed-string item holding it.
    void SetNameValue(const CString& name, const CString& value);
    // The first item's first text when the data is exactly one fixed-string
    // item with exactly one text value; false otherwise.
    bool GetSingleText(CString& text) const;
    // Made on the first call and kept; detached when the attribute goes.
    WebCGMAttr* GetScriptObject();

private:
    CString m_name;
    CString m_value;
    CLmAps* m_owner = nullptr;
    CLmSdrItemArray* m_items;
    WebCGMAttr* m_scriptObject = nullptr;
};

class CLmApsAttrArray : public ModelArrayOf<CLmApsAttr> {
    DECLARE_DYNCREATE(CLmApsAttrArray)
};
