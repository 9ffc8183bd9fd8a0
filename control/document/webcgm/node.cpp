/*
 * Presents document objects and companion XML nodes to scripts as one tree. The script getters go
 * through accessors such as ChildList and ParentNode, which ask the matching Get method and keep
 * the result with a reference; DispatchOf then adds the reference that the script receives. The
 * Append methods put nodes into the same lists and hand them to Own. An owned child and its parent
 * hold each other, so their counts do not reach zero by themselves; Detach breaks these rings.
 */
#include "document/webcgm/node.h"

#include "document/webcgm/attr.h"
#include "document/webcgm/companion_nodes.h"
#include "document/webcgm/node_list.h"

#include <new>

IMPLEMENT_DYNCREATE(WebCGMNode, CCmdTarget)

BEGIN_DISPATCH_MAP(WebCGMNode)
DISP_PROPERTY_IGNORE_SET("nodeName", &WebCGMNode::ScriptGetNodeName)
DISP_PROPERTY_IGNORE_SET("nodeValue", &WebCGMNode::ScriptGetNodeValue)
DISP_PROPERTY_IGNORE_SET("nodeType", &WebCGMNode::ScriptGetNodeType)
DISP_PROPERTY_IGNORE_SET("parentNode", &WebCGMNode::ScriptGetParentNode)
DISP_PROPERTY_IGNORE_SET("ownerPicture", &WebCGMNode::ScriptGetOwnerPicture)
DISP_PROPERTY_IGNORE_SET("childNodes", &WebCGMNode::ScriptGetChildNodes)
DISP_PROPERTY_IGNORE_SET("firstChild", &WebCGMNode::ScriptGetFirstChild)
DISP_PROPERTY_IGNORE_SET("lastChild", &WebCGMNode::ScriptGetLastChild)
DISP_PROPERTY_IGNORE_SET("previousSibling", &WebCGMNode::ScriptGetPreviousSibling)
DISP_PROPERTY_IGNORE_SET("nextSibling", &WebCGMNode::ScriptGetNextSibling)
DISP_PROPERTY_IGNORE_SET("namespaceURI", &WebCGMNode::ScriptGetNamespaceURI)
DISP_PROPERTY_IGNORE_SET("localName", &WebCGMNode::ScriptGetLocalName)
DISP_PROPERTY_IGNORE_SET("prefix", &WebCGMNode::ScriptGetPrefix)
DISP_PROPERTY_IGNORE_SET("attributes", &WebCGMNode::ScriptGetAttributes)
DISP_FUNCTION("hasChildNodes", &WebCGMNode::ScriptHasChildNodes)
DISP_FUNCTION("hasAttributes", &WebCGMNode::ScriptHasAttributes)
DISP_FUNCTION("getAttributeNS", &WebCGMNode::ScriptGetAttributeNS)
DISP_FUNCTION("setAttributeNS", &WebCGMNode::ScriptSetAttributeNS)
DISP_FUNCTION("getElementsByTagNameNS", &WebCGMNode::ScriptGetElementsByTagNameNS)
END_DISPATCH_MAP(WebCGMNode, CCmdTarget)

IDispatch* DispatchOf(CCmdTarget* object)
{
    return object ? object->GetIDispatch(true) : nullptr;
}

WebCGMNode::WebCGMNode()
{
    EnableAutomation();
}

WebCGMNode::~WebCGMNode()
{
    // The class is named because the derived parts are already gone here. After an earlier Detach
    // the members are empty and nothing is released twice.
    WebCGMNode::Detach();
}

void WebCGMNode::Detach()
{
    // Everything is taken out of the members first: a release may come
    // back here through a node that referred to this one.
    WebCGMNodeList* children = m_children;
    WebCGMNodeList* attributes = m_attributes;
    WebCGMNode* parent = m_parent;
    WebCGMNode* picture = m_ownerPicture;
    std::vector<WebCGMNode*> owned;
    owned.swap(m_owned);
    m_children = m_attributes = nullptr;
    m_parent = m_ownerPicture = nullptr;
    // What this node made goes with it, even when a script keeps it.
    for (WebCGMNode* node : owned)
        node->Detach();
    // Released only when every owned node is detached, so by now none of them still holds this
    // node as its parent.
    for (WebCGMNode* node : owned)
        node->ExternalRelease();
    for (CCmdTarget* held : {static_cast<CCmdTarget*>(children), static_cast<CCmdTarget*>(attributes),
                             static_cast<CCmdTarget*>(parent), static_cast<CCmdTarget*>(picture)})
        if (held)
            held->ExternalRelease();
}

void WebCGMNode::SetNames(const CString& namespaceUri, const CString& localName, const CString& prefix)
{
    m_namespaceUri = namespaceUri;
    m_localName = localName;
    m_prefix = prefix;
}

void WebCGMNode::SetParent(WebCGMNode* parent)
{
    // The new parent is referenced before the old one is released, so passing the current parent
    // again cannot drop its last reference. SetOwnerPicture keeps the same order.
    if (parent)
        parent->ExternalAddRef();
    if (m_parent)
        m_parent->ExternalRelease();
    m_parent = parent;
}

void WebCGMNode::SetOwnerPicture(WebCGMNode* picture)
{
    if (picture)
        picture->ExternalAddRef();
    if (m_ownerPicture)
        m_ownerPicture->ExternalRelease();
    m_ownerPicture = picture;
}

WebCGMNodeList* WebCGMNode::ChildList()
{
    // The first list obtained is kept, so scripts get the same list object each time. A null
    // answer is not remembered and GetChildNodes is asked again.
    if (!m_children)
        m_children = GetChildNodes();
    return m_children;
}

WebCGMNodeList* WebCGMNode::AttributeList()
{
    if (!m_attributes) {
        m_attributes = GetAttributes();
    } else {
        // A fresh list is fetched as the pattern that Follow applies to the kept one, and is then
        // released. An empty list stands in for null, since Follow is given an object, not a
        // pointer.
        WebCGMNodeList* current = GetAttributes();
        if (!current)
            current = new WebCGMNodeList;
        m_attributes->Follow(*current, &StandsForModel);
        current->ExternalRelease();
    }
    return m_attributes;
}

bool WebCGMNode::StandsForModel(const CCmdTarget* entry)
{
    // False for the WebCGMTextAttr entries that AppendTextAttribute adds, which lets Follow tell
    // them from the document's own attributes.
    return dynamic_cast<const WebCGMAttr*>(entry) && !dynamic_cast<const WebCGMTextAttr*>(entry);
}

WebCGMNode* WebCGMNode::ParentNode()
{
    if (!m_parent)
        SetParent(GetParentNode());
    return m_parent;
}

WebCGMNode* WebCGMNode::OwnerPicture()
{
    if (!m_ownerPicture) {
        WebCGMNode* picture = GetOwnerPicture();
        // A picture is its own owner; holding itself would keep it forever.
        if (picture == this)
            return this;
        SetOwnerPicture(picture);
    }
    return m_ownerPicture;
}

bool WebCGMNode::HasChildNodes()
{
    WebCGMNodeList* list = ChildList();
    return list && list->GetCount() > 0;
}

bool WebCGMNode::HasAttributes()
{
    WebCGMNodeList* list = AttributeList();
    return list && list->GetCount() > 0;
}

WebCGMNode* WebCGMNode::GetFirstChild()
{
    WebCGMNodeList* list = ChildList();
    return list ? list->NodeAt(0) : nullptr;
}

WebCGMNode* WebCGMNode::GetLastChild()
{
    WebCGMNodeList* list = ChildList();
    // An empty list gives index -1, so this relies on NodeAt answering null outside the list, as
    // Sibling does at both ends.
    return list ? list->NodeAt(list->GetCount() - 1) : nullptr;
}

WebCGMNode* WebCGMNode::Sibling(int step)
{
    WebCGMNode* parent = GetParentNode();
    WebCGMNodeList* list = parent ? parent->ChildList() : nullptr;
    if (!list)
        return nullptr;
    const int at = list->IndexOf(this);
    // A node missing from the list must stop here: -1 with step 1 would give 0 and name the first
    // child as its next sibling.
    return at < 0 ? nullptr : list->NodeAt(at + step);
}

WebCGMNode* WebCGMNode::GetNextSibling()
{
    return Sibling(1);
}

WebCGMNode* WebCGMNode::GetPreviousSibling()
{
    return Sibling(-1);
}

void WebCGMNode::SetAttributeNS(const CString&, const CString&, const CString&) {}

void WebCGMNode::Own(WebCGMNode* node)
{
    // Takes over the reference the node was created with and adds none; Detach releases it, so the
    // caller must not.
    m_owned.push_back(node);
}

WebCGMNode* WebCGMNode::AppendCompanion(WebCGMNode* node, const CString& namespaceUri, const CString& localName,
                                        const CString& prefix)
{
    node->SetNames(namespaceUri, localName, prefix);
    Own(node);
    // ChildList is asked first so that children from GetChildNodes come into the list. An empty
    // list put into m_children at once would hide them, because ChildList fetches nothing once it
    // is set.
    if (!ChildList())
        m_children = new WebCGMNodeList;
    m_children->Append(node);
    node->SetParent(this);
    node->SetOwnerPicture(OwnerPicture());
    return node;
}

WebCGMNode* WebCGMNode::AppendMetadata(const CString& name, const VARIANT& value, const CString& namespaceUri,
                                       const CString& localName, const CString& prefix)
{
    // The constructor copies the value and throws on failure, before the node is owned or listed,
    // so the tree stays as it was.
    return AppendCompanion(new WebCGMMetadata(name, value), namespaceUri, localName, prefix);
}

WebCGMNode* WebCGMNode::AppendText(const CString& name, const VARIANT& value, const CString& namespaceUri,
                                   const CString& localName, const CString& prefix)
{
    return AppendCompanion(new WebCGMText(name, value), namespaceUri, localName, prefix);
}

WebCGMTextAttr* WebCGMNode::AppendTextAttribute(const CString& name, const CString& value,
                                                const CString& namespaceUri, const CString& localName,
                                                const CString& prefix)
{
    WebCGMTextAttr* attribute = new WebCGMTextAttr(name, value, namespaceUri, localName, prefix);
    Own(attribute);
    // The document's attributes are fetched first, as with the children in AppendCompanion. Unlike
    // a child, the attribute gets no parent or owner picture here.
    if (!AttributeList())
        m_attributes = new WebCGMNodeList;
    m_attributes->Append(attribute);
    return attribute;
}

IDispatch* WebCGMNode::ScriptGetParentNode()
{
    return DispatchOf(ParentNode());
}

IDispatch* WebCGMNode::ScriptGetOwnerPicture()
{
    return DispatchOf(OwnerPicture());
}

IDispatch* WebCGMNode::ScriptGetChildNodes()
{
    return DispatchOf(ChildList());
}

IDispatch* WebCGMNode::ScriptGetFirstChild()
{
    return DispatchOf(GetFirstChild());
}

IDispatch* WebCGMNode::ScriptGetLastChild()
{
    return DispatchOf(GetLastChild());
}

IDispatch* WebCGMNode::ScriptGetPreviousSibling()
{
    return DispatchOf(GetPreviousSibling());
}

IDispatch* WebCGMNode::ScriptGetNextSibling()
{
    return DispatchOf(GetNextSibling());
}

IDispatch* WebCGMNode::ScriptGetAttributes()
{
    return DispatchOf(AttributeList());
}

VARIANT WebCGMNode::ScriptGetAttributeNS(CString namespaceUri, CString localName)
{
    VARIANT result;
    VariantInit(&result);
    // Null tells the script that there is no such attribute, while an attribute with an empty
    // value gives a string. The first match ends the search.
    result.vt = VT_NULL;
    WebCGMNodeList* list = AttributeList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        WebCGMAttr* attribute = dynamic_cast<WebCGMAttr*>(list->GetAt(i));
        if (attribute && attribute->GetNamespaceURI() == namespaceUri && attribute->GetLocalName() == localName) {
            BSTR text = AllocSysString(attribute->GetNodeValue());
            // A null BSTR would read as an empty string, so running out of memory is reported
            // instead.
            if (!text)
                throw std::bad_alloc();
            result.vt = VT_BSTR;
            result.bstrVal = text;
            break;
        }
    }
    return result;
}

IDispatch* WebCGMNode::ScriptGetElementsByTagNameNS(CString namespaceUri, CString localName)
{
    WebCGMNodeList* list = ChildList();
    if (!list)
        return nullptr;
    // Only direct children are compared and both names must be equal, so "*" is no wildcard. No
    // match gives an empty list; null means there is no child list at all.
    WebCGMNodeList* found = new WebCGMNodeList;
    for (int i = 0; i < list->GetCount(); ++i) {
        WebCGMNode* node = list->NodeAt(i);
        if (node && node->GetNamespaceURI() == namespaceUri && node->GetLocalName() == localName)
            found->Append(node);
    }
    // The list's creation reference passes to the caller; adding another would keep the list from
    // being freed.
    return found->GetIDispatch(false);
}
