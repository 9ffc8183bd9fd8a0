// WebCGMNode: the base of every object of the script tree (pictures,
// structures, attributes, companion data): navigation, attribute lookup,
// child search, and the companion data a node makes and owns.
//
// Parent and owner picture are cached with a reference each, so a node a
// script keeps never reads a freed one; Detach drops every link, which
// also ends the cycles that the caches make with the child lists.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "narrow_string.h"

#include <vector>

class WebCGMNodeList;
class WebCGMTextAttr;

enum WebCGMNodeType : short {
    kNodePicture = 1,
    kNodeAppStructure = 2,
    kNodeMetadata = 3,
    kNodeText = 4,
    kNodeAttribute = 5,
};

class WebCGMNode : public CCmdTarget {
    DECLARE_DYNCREATE(WebCGMNode)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMNode); }
    WebCGMNode();
    ~WebCGMNode() override;

    virtual CString GetNodeName() { return CString(); }
    virtual CString GetNodeValue() { return CString(); }
    virtual CString GetNamespaceURI() { return m_namespaceUri; }
    virtual CString GetLocalName() { return m_localName; }
    virtual CString GetPrefix() { return m_prefix; }
    virtual short GetNodeType() { return -1; }
    virtual bool HasChildNodes();
    // A new list with its only reference for the caller; null: no children.
    virtual WebCGMNodeList* GetChildNodes() { return nullptr; }
    // Borrowed nodes; null when there is none.
    virtual WebCGMNode* GetFirstChild();
    virtual WebCGMNode* GetLastChild();
    virtual WebCGMNode* GetNextSibling();
    virtual WebCGMNode* GetPreviousSibling();
    virtual bool HasAttributes();
    virtual WebCGMNodeList* GetAttributes() { return nullptr; }
    virtual WebCGMNode* GetOwnerPicture() { return m_ownerPicture; }
    virtual WebCGMNode* GetParentNode() { return m_parent; }
    virtual void SetAttributeNS(const CString& namespaceUri, const CString& qualifiedName, const CString& value);
    // Lets go of lists, owned nodes, parent and picture; the model calls it
    // when the object this node stands for goes.
    virtual void Detach();

    // The stored lists, built when missing; null when there is none. The
    // attribute list also follows the model: attributes set or removed since
    // it was built show, behind them what only the script model holds.
    WebCGMNodeList* ChildList();
    WebCGMNodeList* AttributeList();
    // The cached parent and picture, asked for when missing.
    WebCGMNode* ParentNode();
    WebCGMNode* OwnerPicture();

    // Companion data: a node made, owned and appended to the child list.
    WebCGMNode* AppendMetadata(const CString& name, const VARIANT& value, const CString& namespaceUri,
                               const CString& localName, const CString& prefix);
    WebCGMNode* AppendText(const CString& name, const VARIANT& value, const CString& namespaceUri,
                           const CString& localName, const CString& prefix);
    // An attribute made, owned and appended to the attribute list.
    WebCGMTextAttr* AppendTextAttribute(const CString& name, const CString& value, const CString& namespaceUri,
                                        const CString& localName, const CString& prefix);

protected:
    void SetNames(const CString& namespaceUri, const CString& localName, const CString& prefix);
    void SetParent(WebCGMNode* parent);
    void SetOwnerPicture(WebCGMNode* picture);

    CString ScriptGetNodeName() { return GetNodeName(); }
    CString ScriptGetNodeValue() { return GetNodeValue(); }
    short ScriptGetNodeType() { return GetNodeType(); }
    IDispatch* ScriptGetParentNode();
    IDispatch* ScriptGetOwnerPicture();
    IDispatch* ScriptGetChildNodes();
    IDispatch* ScriptGetFirstChild();
    IDispatch* ScriptGetLastChild();
    IDispatch* ScriptGetPreviousSibling();
    IDispatch* ScriptGetNextSibling();
    CString ScriptGetNamespaceURI() { return GetNamespaceURI(); }
    CString ScriptGetLocalName() { return GetLocalName(); }
    CString ScriptGetPrefix() { return GetPrefix(); }
    IDispatch* ScriptGetAttributes();
    bool ScriptHasChildNodes() { return HasChildNodes(); }
    bool ScriptHasAttributes() { return HasAttributes(); }
    VARIANT ScriptGetAttributeNS(CString namespaceUri, CString localName);
    void ScriptSetAttributeNS(CString namespaceUri, CString qualifiedName, CString value)
    {
        SetAttributeNS(namespaceUri, qualifiedName, value);
    }
    IDispatch* ScriptGetElementsByTagNameNS(CString namespaceUri, CString localName);

private:
    // The entry next to this node in its parent's child list.
    WebCGMNode* Sibling(int step);
    void Own(WebCGMNode* node);
    // An attribute node of the model, not one of the script model only.
    static bool StandsForModel(const CCmdTarget* entry);
    // A new companion node, owned and appended to the child list.
    WebCGMNode* AppendCompanion(WebCGMNode* node, const CString& namespaceUri, const CString& localName,
                                const CString& prefix);

    WebCGMNode* m_parent = nullptr;
    WebCGMNode* m_ownerPicture = nullptr;
    WebCGMNodeList* m_children = nullptr;
    WebCGMNodeList* m_attributes = nullptr;
    CString m_namespaceUri;
    CString m_localName;
    CString m_prefix;
    std::vector<WebCGMNode*> m_owned;
};

// The node's automation object with a new reference, or null.
IDispatch* DispatchOf(CCmdTarget* object);
