// Attribute nodes: WebCGMAttr stands for one attribute of a structure and
// is its script object; WebCGMTextAttr lives only in the script model (a
// picture's "pictid", companion-file and script-set attributes).
#pragma once

#include "document/webcgm/script_type_info.h"
#include "document/webcgm/node.h"

class CLmApsAttr;

class WebCGMAttr : public WebCGMNode {
    DECLARE_DYNCREATE(WebCGMAttr)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMAttr); }
    WebCGMAttr() = default;
    explicit WebCGMAttr(CLmApsAttr* attribute);

    CString GetNodeName() override;
    // The attribute's text: its one fixed string, else its value.
    CString GetNodeValue() override;
    short GetNodeType() override { return kNodeAttribute; }
    WebCGMNode* GetOwnerPicture() override;
    void Detach() override;

    CLmApsAttr* GetAttribute() const { return m_attribute; }

private:
    CLmApsAttr* m_attribute = nullptr;
};

class WebCGMTextAttr : public WebCGMAttr {
    DECLARE_DYNCREATE(WebCGMTextAttr)
    DECLARE_DISPATCH_MAP()
public:
    WebCGMTextAttr() = default;
    WebCGMTextAttr(const CString& name, const CString& value, const CString& namespaceUri,
                   const CString& localName, const CString& prefix);

    CString GetNodeName() override { return m_name; }
    CString GetNodeValue() override { return m_value; }
    // The qualified name it was made with; setAttributeNS compares it.
    CString GetName() const { return m_name; }
    void SetValue(const CString& value) { m_value = value; }

private:
    CString m_name;
    CString m_value;
};
