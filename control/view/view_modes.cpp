/*
 * Answers which cursor and status text belong to a mouse mode, from a constant table for the fixed
 * modes and by computation for navigate mode.
 */
#include "view/view_modes.h"

#include "view/view_mode_ids.h"

namespace {

struct ModeRow {
    int mode;
    ModeLook look;
};

const ModeRow kModeLooks[] = {
    {kModeMagnify, {CursorKind::Hidden, 0, 0, IDS_STATUS_MAGNIFY, false}},
    {kModePan, {CursorKind::Resource, IDC_PAN, IDC_PAN_DRAG, IDS_STATUS_PAN, false}},
    {kModeReserved, {CursorKind::Unchanged, 0, 0, 0, false}},
    {kModeZoomIn, {CursorKind::Resource, IDC_ZOOM_IN, 0, IDS_STATUS_ZOOM, false}},
    {kModeZoomOut, {CursorKind::Resource, IDC_ZOOM_OUT, 0, IDS_STATUS_ZOOM, false}},
    {kModeZoomRect, {CursorKind::Resource, IDC_ZOOM_RECT, 0, IDS_STATUS_ZOOM, false}},
};

}  // namespace

// Linear search; the returned pointer aims into the constant table, so it stays valid and must not
// be freed.
const ModeLook* FindModeLook(int mode)
{
    for (const ModeRow& row : kModeLooks)
        if (row.mode == mode)
            return &row.look;
    return nullptr;
}

ModeLook NavigateLook(bool hit, int linkCount)
{
    if (hit && linkCount == 1)
        return {CursorKind::Resource, IDC_LINK_ONE, 0, 0, true};
    if (hit && linkCount > 1)
        return {CursorKind::Resource, IDC_LINK_MANY, 0, IDS_STATUS_MANY_LINKS, false};
    // Also reached by a hit whose linkCount is 0 or less.
    return {CursorKind::Arrow, 0, 0, IDS_STATUS_DONE, false};
}
