/*
 * Looks up a scroll command in a fixed table and returns its packed code for both directions.
 * Horizontal and Vertical build the entries at compile time, each filling the unused byte with
 * kNoScroll.
 */
#include "view/scroll_commands.h"

#include "view/view_commands.h"

namespace {

constexpr UINT kNoScroll = 0xFF;

constexpr UINT Horizontal(UINT code)
{
    // SB_LINERIGHT (1) gives 0xFF01; Vertical turns SB_LINEDOWN (1) into 0x01FF.
    return kNoScroll << 8 | code;
}

constexpr UINT Vertical(UINT code)
{
    return code << 8 | kNoScroll;
}

struct ScrollCommand {
    UINT command;
    UINT code;
};

const ScrollCommand kScrollCommands[] = {
    {ID_VIEW_LINE_LEFT, Horizontal(SB_LINELEFT)},   {ID_VIEW_LINE_UP, Vertical(SB_LINEUP)},
    {ID_VIEW_LINE_RIGHT, Horizontal(SB_LINERIGHT)}, {ID_VIEW_LINE_DOWN, Vertical(SB_LINEDOWN)},
    {ID_VIEW_PAGE_LEFT, Horizontal(SB_PAGELEFT)},   {ID_VIEW_PAGE_UP, Vertical(SB_PAGEUP)},
    {ID_VIEW_PAGE_RIGHT, Horizontal(SB_PAGERIGHT)}, {ID_VIEW_PAGE_DOWN, Vertical(SB_PAGEDOWN)},
};

}  // namespace

bool ScrollCodeOfCommand(UINT command, UINT* code)
{
    for (const ScrollCommand& entry : kScrollCommands)
        if (entry.command == command) {
            *code = entry.code;
            return true;
        }
    // The caller's code is left unchanged here.
    return false;
}
