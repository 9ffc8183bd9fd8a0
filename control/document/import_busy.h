// The process-wide count of running imports: at most one ImportGR at a time
// for all documents of the process, whatever thread they run on.
#pragma once

#include <windows.h>

// Raises the count from 0 to 1 in one atomic step, polling every 100 ms
// while another import holds it; false when it stayed held for `limit`
// milliseconds.
bool RaiseImportBusy(DWORD limit);
// Lowers the count raised by RaiseImportBusy.
void LowerImportBusy();
// The count now: 0 or 1.
LONG ImportBusyCount();
