// WebCGMNodeList: an ordered list of the model's script objects, holding
// one reference on each. Lists hand out nodes; appendItem takes any object
// of this layer, so readers that walk a tree check what they get.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"

#include <vector>

class WebCGMNode;

class WebCGMNodeList : public CCmdTarget {
    DECLARE_DYNCREATE(WebCGMNodeList)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMNodeList); }
    WebCGMNodeList();
    ~WebCGMNodeList() override;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Borrowed; null outside the list.
    CCmdTarget* GetAt(int index) const;
    // The entry when it is a node; null for other objects and outside.
    WebCGMNode* NodeAt(int index) const;
    // Takes a new reference.
    void Append(CCmdTarget* item);
    // The position of that very object, -1 when absent.
    int IndexOf(const CCmdTarget* item) const;
    void Clear();
    // The entries of `current`, then this list's own entries that are not
    // model entries and not in `current`, in their order.
    void Follow(const WebCGMNodeList& current, bool (*fromModel)(const CCmdTarget*));

protected:
    long ScriptGetCount() { return GetCount(); }
    IDispatch* ScriptItem(double index);
    IDispatch* ScriptRemoveItem(double index);
    IDispatch* ScriptAppendItem(IDispatch* item);

private:
    // The index as a position of the list; raises the index error otherwise.
    size_t CheckedIndex(double index) const;

    std::vector<CCmdTarget*> m_items;
};
