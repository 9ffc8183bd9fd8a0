/*
 * Keeps a private copy of an XML node's value for script nodes, made in the constructor and
 * cleared in the destructor.
 */
#include "document/webcgm/companion_nodes.h"

#include "variant_text.h"

#include <new>

IMPLEMENT_DYNAMIC(WebCGMMetadata, WebCGMNode)
IMPLEMENT_DYNAMIC(WebCGMText, WebCGMNode)

const DispatchMap WebCGMMetadata::dispatchMap = {&WebCGMNode::dispatchMap, nullptr, 0, nullptr};
const DispatchMap WebCGMText::dispatchMap = {&WebCGMNode::dispatchMap, nullptr, 0, nullptr};

WebCGMCompanionNode::WebCGMCompanionNode(const CString& name, const VARIANT& value) : m_name(name)
{
    // VariantCopy clears its destination first, so m_value must already be a valid empty VARIANT.
    VariantInit(&m_value);
    if (FAILED(VariantCopy(&m_value, const_cast<VARIANT*>(&value))))
        throw std::bad_alloc();
}

WebCGMCompanionNode::~WebCGMCompanionNode()
{
    VariantClear(&m_value);
}

CString WebCGMCompanionNode::GetNodeValue()
{
    return m_value.vt == VT_BSTR ? FromSysString(m_value.bstrVal) : CString();
}
