/*
 * Keeps an ordered list of script objects with one reference per entry, so an object stays alive
 * while a list holds it. C++ callers get borrowed pointers from GetAt and NodeAt, while the script
 * calls hand out dispatch pointers that carry a reference for the caller. Script indexes pass
 * through CheckedIndex, which throws before the vector is touched.
 */
#include "document/webcgm/node_list.h"

#include "document/webcgm/node.h"
#include "document/webcgm/script_errors.h"

#include <cmath>

IMPLEMENT_DYNCREATE(WebCGMNodeList, CCmdTarget)

BEGIN_DISPATCH_MAP(WebCGMNodeList)
DISP_PROPERTY_IGNORE_SET("count", &WebCGMNodeList::ScriptGetCount)
DISP_FUNCTION("item", &WebCGMNodeList::ScriptItem)
DISP_FUNCTION("removeItem", &WebCGMNodeList::ScriptRemoveItem)
DISP_FUNCTION("appendItem", &WebCGMNodeList::ScriptAppendItem)
END_DISPATCH_MAP(WebCGMNodeList, CCmdTarget)

WebCGMNodeList::WebCGMNodeList()
{
    EnableAutomation();
}

WebCGMNodeList::~WebCGMNodeList()
{
    Clear();
}

CCmdTarget* WebCGMNodeList::GetAt(int index) const
{
    return index < 0 || index >= GetCount() ? nullptr : m_items[static_cast<size_t>(index)];
}

WebCGMNode* WebCGMNodeList::NodeAt(int index) const
{
    return dynamic_cast<WebCGMNode*>(GetAt(index));
}

void WebCGMNodeList::Append(CCmdTarget* item)
{
    // Null is ignored, so entries are non-null and other methods use them unchecked. Duplicates
    // are allowed, each with its own reference.
    if (!item)
        return;
    m_items.push_back(item);
    item->ExternalAddRef();
}

int WebCGMNodeList::IndexOf(const CCmdTarget* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<int>(i);
    return -1;
}

void WebCGMNodeList::Clear()
{
    // Released after the list is empty: a release may run code that reads it.
    std::vector<CCmdTarget*> items;
    items.swap(m_items);
    for (CCmdTarget* item : items)
        item->ExternalRelease();
}

void WebCGMNodeList::Follow(const WebCGMNodeList& current, bool (*fromModel)(const CCmdTarget*))
{
    // References for the new contents are taken before the old ones are released, so an object in
    // both lists never drops to zero in between. With current [a, b] and own entries [a, x, c],
    // where only x is not from the model, the result is [a, b, x].
    std::vector<CCmdTarget*> items;
    for (CCmdTarget* item : current.m_items) {
        items.push_back(item);
        item->ExternalAddRef();
    }
    for (CCmdTarget* item : m_items)
        if (!fromModel(item) && current.IndexOf(item) < 0) {
            items.push_back(item);
            item->ExternalAddRef();
        }
    items.swap(m_items);
    for (CCmdTarget* item : items)
        item->ExternalRelease();
}

size_t WebCGMNodeList::CheckedIndex(double index) const
{
    // The range test runs on the double, before the cast, since casting NaN or a huge value would
    // be undefined. Fractions are cut: with three entries 2.9 gives position 2, while 3 and -0.5
    // raise the error.
    if (!std::isfinite(index) || index < 0 || index >= static_cast<double>(m_items.size()))
        ThrowWebCGMIndexError();
    return static_cast<size_t>(index);
}

IDispatch* WebCGMNodeList::ScriptItem(double index)
{
    return m_items[CheckedIndex(index)]->GetIDispatch(true);
}

IDispatch* WebCGMNodeList::ScriptRemoveItem(double index)
{
    const size_t at = CheckedIndex(index);
    CCmdTarget* item = m_items[at];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
    // The list's reference goes to the caller.
    return item->GetIDispatch(false);
}

IDispatch* WebCGMNodeList::ScriptAppendItem(IDispatch* item)
{
    CCmdTarget* object = FromIDispatch(item);
    // A foreign object, or one without automation, is refused with null and the list stays as it
    // was.
    if (!object || !object->GetIDispatch(false))
        return nullptr;
    Append(object);
    return object->GetIDispatch(true);
}
