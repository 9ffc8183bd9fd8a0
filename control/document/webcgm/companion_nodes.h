// Nodes read from an XML companion file: WebCGMMetadata for elements,
// comments and the like, WebCGMText for text nodes. Both keep the XML
// node's name and value.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "document/webcgm/node.h"

#include <oaidl.h>

class WebCGMCompanionNode : public WebCGMNode {
public:
    WebCGMCompanionNode(const CString& name, const VARIANT& value);
    ~WebCGMCompanionNode() override;

    CString GetNodeName() override { return m_name; }
    // The value when it is a text, else empty.
    CString GetNodeValue() override;

private:
    VARIANT m_value;
    CString m_name;
};

class WebCGMMetadata : public WebCGMCompanionNode {
    DECLARE_DYNAMIC(WebCGMMetadata)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMMetadata); }
    using WebCGMCompanionNode::WebCGMCompanionNode;
    short GetNodeType() override { return kNodeMetadata; }
};

class WebCGMText : public WebCGMCompanionNode {
    DECLARE_DYNAMIC(WebCGMText)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMText); }
    using WebCGMCompanionNode::WebCGMCompanionNode;
    short GetNodeType() override { return kNodeText; }
};
