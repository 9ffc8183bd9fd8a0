// Collections: arrays whose Add answers the new element's index, a list of
// texts, and ordered maps. Standard containers underneath; indexes are
// checked (std::out_of_range) rather than trusted.
#pragma once

#include "narrow_string.h"
#include "object.h"

#include <algorithm>
#include <cstddef>
#include <list>
#include <map>
#include <stdexcept>
#include <vector>

template <typename T>
class CArrayOf {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }
    int Add(const T& item)
    {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    const T& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    T& ElementAt(int index) { return m_items.at(static_cast<size_t>(index)); }
    void SetAt(int index, const T& item) { m_items.at(static_cast<size_t>(index)) = item; }
    const T& operator[](int index) const { return GetAt(index); }
    T& operator[](int index) { return ElementAt(index); }
    // Index 0 to GetSize() inclusive; a larger index appends.
    void InsertAt(int index, const T& item)
    {
        size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), m_items.size());
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
    }
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || count < 0 || index + count > GetSize())
            throw std::out_of_range("CArrayOf::RemoveAt");
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() { m_items.clear(); }
    // Room for that many elements, so adding up to them does not move the array.
    void Reserve(int count) { m_items.reserve(count > 0 ? static_cast<size_t>(count) : 0); }

private:
    std::vector<T> m_items;
};

// Pointer arrays do not own what they hold.
using CPtrArray = CArrayOf<void*>;
using CObArray = CArrayOf<CObject*>;
using CStringArray = CArrayOf<CString>;

// A list of texts in insertion order.
class CStringList {
public:
    using const_iterator = std::list<CString>::const_iterator;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void AddTail(const CString& text) { m_items.push_back(text); }
    void AddHead(const CString& text) { m_items.push_front(text); }
    // The first element equal to text removed; false when there is none.
    bool Remove(const CString& text);
    bool Contains(const CString& text) const;
    void RemoveAll() { m_items.clear(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::list<CString> m_items;
};

// Ordered maps, keys compared byte-wise.
template <typename Key, typename Value>
class CMapOf {
public:
    using const_iterator = typename std::map<Key, Value>::const_iterator;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    bool Lookup(const Key& key, Value& value) const
    {
        auto found = m_items.find(key);
        if (found == m_items.end())
            return false;
        value = found->second;
        return true;
    }
    void SetAt(const Key& key, const Value& value) { m_items[key] = value; }
    // The value of key, created default when absent.
    Value& operator[](const Key& key) { return m_items[key]; }
    bool RemoveKey(const Key& key) { return m_items.erase(key) != 0; }
    void RemoveAll() { m_items.clear(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::map<Key, Value> m_items;
};

using CMapStringToPtr = CMapOf<CString, void*>;
using CMapStringToString = CMapOf<CString, CString>;
using CMapStringToOb = CMapOf<CString, CObject*>;
