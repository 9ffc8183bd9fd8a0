/*
 * Keeps cursor handles in a fixed array that Load fills and Get searches by resource id, with slot
 * i holding resource kResources[i - 1].
 */
#include "view/view_cursors.h"

ViewCursorTable& ViewCursorTable::Instance()
{
    static ViewCursorTable table;
    return table;
}

ViewCursorTable::~ViewCursorTable()
{
    // The arrow at index 0 is shared and stays.
    for (int i = 1; i < kCount; ++i)
        if (m_cursors[i])
            DestroyCursor(m_cursors[i]);
}

bool ViewCursorTable::Load(HINSTANCE module)
{
    if (m_loaded)
        return true;
    if (!m_cursors[0])
        m_cursors[0] = LoadCursorA(nullptr, IDC_ARROW);
    bool all = m_cursors[0] != nullptr;
    for (int i = 1; i < kCount; ++i) {
        // LoadImageA without LR_SHARED returns a cursor this table owns, hence the DestroyCursor
        // in the destructor; id 53, seventh in kResources, goes to slot 7.
        if (!m_cursors[i])
            m_cursors[i] = static_cast<HCURSOR>(
                LoadImageA(module, MAKEINTRESOURCEA(kResources[i - 1]), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
        all = all && m_cursors[i] != nullptr;
    }
    m_loaded = all;
    return all;
}

HCURSOR ViewCursorTable::Get(UINT id) const
{
    if (id == 0)
        return m_cursors[0];
    for (int i = 1; i < kCount; ++i)
        if (kResources[i - 1] == id)
            return m_cursors[i];
    return nullptr;
}
