/*
 * Finds texts by equality from the head of the list; Remove erases one match, so later duplicates
 * stay.
 */
#include "collections.h"

#include <algorithm>

bool CStringList::Remove(const CString& text)
{
    auto found = std::find(m_items.begin(), m_items.end(), text);
    if (found == m_items.end())
        return false;
    m_items.erase(found);
    return true;
}

bool CStringList::Contains(const CString& text) const
{
    return std::find(m_items.begin(), m_items.end(), text) != m_items.end();
}
