// The scroll commands as the scroll view's scroll codes: the low byte the
// horizontal code, the high byte the vertical one, 0xFF for no scrolling in
// that direction (the scroll bar codes SB_LINEUP .. SB_PAGEDOWN otherwise).
#pragma once

#include <windows.h>

// False for a command that is not one of the eight scroll commands.
bool ScrollCodeOfCommand(UINT command, UINT* code);
