// Resources of the viewer's frame: its toolbar and the commands on it (each
// command's string holds its status text, a line feed and its tool tip), and
// the toolbar the print preview shows in the frame.
#pragma once

#include "view_commands.h"

#define IDR_MAINFRAME_TOOLBAR 132
#define IDR_PREVIEW_TOOLBAR 130

#define ID_HOTSPOT_LIST 132
#define ID_FILE_PAGE_SETUP 57605
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_FILE_PRINT 57607
#define ID_VIEW_OPTIONS 33010
#define ID_APP_ABOUT 57664

// The print preview's buttons.
#define ID_PREVIEW_CLOSE 58112
#define ID_PREVIEW_NUMPAGE 58113
#define ID_PREVIEW_NEXT 58114
#define ID_PREVIEW_PREV 58115
#define ID_PREVIEW_PRINT 58116
