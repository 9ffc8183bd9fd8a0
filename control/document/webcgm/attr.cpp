/*
 * Gives scripts attribute nodes of two kinds: one reads name and value from a structure's
 * attribute whenever it is asked, the other holds its own texts. The first does not own its
 * attribute, and after Detach its name and value are empty and it has no owner picture.
 */
#include "document/webcgm/attr.h"

#include "document/aps.h"
#include "document/aps_attr.h"
#include "document/lm_doc.h"
#include "document/webcgm/picture.h"

IMPLEMENT_DYNCREATE(WebCGMAttr, WebCGMNode)
IMPLEMENT_DYNCREATE(WebCGMTextAttr, WebCGMAttr)

// Both maps are empty: their nodes answer the node members only.
const DispatchMap WebCGMAttr::dispatchMap = {&WebCGMNode::dispatchMap, nullptr, 0, nullptr};
const DispatchMap WebCGMTextAttr::dispatchMap = {&WebCGMNode::dispatchMap, nullptr, 0, nullptr};

WebCGMAttr::WebCGMAttr(CLmApsAttr* attribute) : m_attribute(attribute)
{
    // The attribute's whole name serves as local name, without namespace or prefix.
    if (attribute)
        SetNames(CString(), attribute->GetName(), CString());
}

CString WebCGMAttr::GetNodeName()
{
    return m_attribute ? m_attribute->GetName() : CString();
}

CString WebCGMAttr::GetNodeValue()
{
    CString text;
    if (!m_attribute)
        return text;
    return m_attribute->GetSingleText(text) ? text : m_attribute->GetValue();
}

WebCGMNode* WebCGMAttr::GetOwnerPicture()
{
    if (!m_attribute || !m_attribute->GetOwner())
        return nullptr;
    CLmDoc* document = dynamic_cast<CLmDoc*>(m_attribute->GetOwner()->GetDocument());
    CLmPic* picture = document ? document->GetCurrentPicture() : nullptr;
    return picture ? picture->GetScriptObject() : nullptr;
}

void WebCGMAttr::Detach()
{
    m_attribute = nullptr;
    WebCGMNode::Detach();
}

// The base is built without an attribute, so GetOwnerPicture gives null for these nodes.
WebCGMTextAttr::WebCGMTextAttr(const CString& name, const CString& value, const CString& namespaceUri,
                               const CString& localName, const CString& prefix)
    : m_name(name), m_value(value)
{
    SetNames(namespaceUri, localName, prefix);
}
