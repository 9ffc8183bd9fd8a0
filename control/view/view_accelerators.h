// The picture window's keyboard table, loaded into the control's frame.
#pragma once

#define IDR_VIEW_ACCELERATORS 3
// Entries in the table.
#define VIEW_ACCELERATOR_COUNT 35
