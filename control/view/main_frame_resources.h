// Resources of the viewer's frame: its toolbar and the commands on it (each
// command's string holds its status text, a line feed and its tool tip), and
// the toolbar the print preview shows in the frame.
#pragma once

#define IDR_MAINFRAME_TOOLBAR 132
#define IDR_PREVIEW_TOOLBAR 130

#define ID_VIEW_NAVIGATE 33001
#define ID_VIEW_ZOOM_IN 33202
#define ID_VIEW_ZOOM_OUT 33203
#define ID_VIEW_MAGNIFY 33002
#define ID_VIEW_ZOOM_RECT 32785
#define ID_VIEW_PAN 33003
#define ID_VIEW_ROTATE_MINUS 32843
#define ID_VIEW_ROTATE_PLUS 32844
#define ID_VIEW_FIT_ALL 32787
#define ID_VIEW_FIT_HEIGHT 32788
#define ID_VIEW_FIT_WIDTH 32789
#define ID_VIEW_BIRDSEYE 33101
#define ID_HIGHLIGHT_ALL 33009
#define ID_HOTSPOT_LIST 132
#define ID_FILE_PAGE_SETUP 57605
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_FILE_PRINT 57607
#define ID_FILE_INFO 32841
#define ID_VIEW_OPTIONS 33010
#define ID_RL_MODE 32803
#define ID_RL_OPENDLG 32794
#define ID_RL_LINE_MODE 32816
#define ID_RL_TEXT_MODE 32817
#define ID_RL_ELLIPSE_MODE 32818
#define ID_RL_RECT_MODE 32825
#define ID_RL_FREE_MODE 32819
#define ID_RL_HIGHLIGHT_MODE 32820
#define ID_RL_EDIT_MODE 32821
#define ID_RL_ROTATE_MODE 32823
#define ID_APP_ABOUT 57664
#define ID_HELP_FINDER 57670

// Link items of the picture window's menus: "open" and "open in a new
// window", at most 99 links each.
#define ID_LINK_OPEN_FIRST 40000
#define ID_LINK_OPEN_LAST 40098
#define ID_LINK_NEW_WINDOW_FIRST 40100
#define ID_LINK_NEW_WINDOW_LAST 40198

// The print preview's buttons.
#define ID_PREVIEW_CLOSE 58112
#define ID_PREVIEW_NUMPAGE 58113
#define ID_PREVIEW_NEXT 58114
#define ID_PREVIEW_PREV 58115
#define ID_PREVIEW_PRINT 58116
