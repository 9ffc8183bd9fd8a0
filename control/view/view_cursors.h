// The picture window's cursors: one table per process, loaded by the first
// view made and destroyed when the process ends. The arrow is the system's.
#pragma once

#include <windows.h>

class ViewCursorTable {
public:
    // The cursor resources, in the table's order after the arrow.
    static constexpr UINT kResources[] = {50, 51, 52, 619, 620, 621, 53, 54, 623, 624, 625, 632, 633, 634, 636, 637};
    static constexpr int kCount = 17;

    static ViewCursorTable& Instance();
    ~ViewCursorTable();
    ViewCursorTable(const ViewCursorTable&) = delete;
    ViewCursorTable& operator=(const ViewCursorTable&) = delete;

    // Loads the cursors not loaded yet from `module`; false when one is
    // missing (those loaded stay, the next call tries the rest again).
    bool Load(HINSTANCE module);
    bool IsLoaded() const { return m_loaded; }
    // The cursor of a resource id, the system arrow for 0; null when not loaded.
    HCURSOR Get(UINT id) const;

private:
    ViewCursorTable() = default;

    HCURSOR m_cursors[kCount] = {};
    bool m_loaded = false;
};
