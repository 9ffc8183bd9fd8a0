// What the print loop tells the scroll view's mapping about the page it
// prepares: the page number, whether only the visible area is printed, and
// whether printing goes on.
#pragma once

#include <windows.h>

struct PrintPageInfo {
    // Counts from 1.
    UINT currentPage = 1;
    bool selectionOnly = false;
    bool continuePrinting = true;
};
