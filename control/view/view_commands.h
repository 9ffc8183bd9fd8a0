// Command identifiers of the picture window: the toolbar, the menus, the
// keyboard table and the script methods send these as WM_COMMAND. Plain
// macros, so resource scripts can use them too.
#pragma once

// Mouse modes.
#define ID_VIEW_NAVIGATE 33001
#define ID_VIEW_MAGNIFY 33002
#define ID_VIEW_PAN 33003
#define ID_VIEW_MAGNIFIER 33004
#define ID_VIEW_ZOOM_IN_MODE 32786
#define ID_VIEW_ZOOM_OUT_MODE 32776
#define ID_VIEW_ZOOM_RECT 32785

// Zoom and fit.
#define ID_VIEW_HOME 33006
#define ID_VIEW_SCALE_TO_FIT 33007
#define ID_VIEW_SCALE_TO_FILL 33008
#define ID_VIEW_FIT_ALL 32787
#define ID_VIEW_FIT_HEIGHT 32788
#define ID_VIEW_FIT_WIDTH 32789
#define ID_VIEW_ORIGINAL_SIZE 32790
#define ID_VIEW_ZOOM_RESET 33201
#define ID_VIEW_ZOOM_IN 33202
#define ID_VIEW_ZOOM_OUT 33203

// Scrolling by lines and pages.
#define ID_VIEW_LINE_LEFT 33301
#define ID_VIEW_LINE_UP 33302
#define ID_VIEW_LINE_RIGHT 33303
#define ID_VIEW_LINE_DOWN 33304
#define ID_VIEW_PAGE_LEFT 33305
#define ID_VIEW_PAGE_UP 33306
#define ID_VIEW_PAGE_RIGHT 33307
#define ID_VIEW_PAGE_DOWN 33308

// Picture, highlights, overview, rotation, help.
#define ID_VIEW_REFRESH 33012
#define ID_HIGHLIGHT_ALL 33009
#define ID_VIEW_BIRDSEYE 33101
#define ID_VIEW_BIRDSEYE_TOGGLE 33102
#define ID_VIEW_ROTATE_MINUS 32843
#define ID_VIEW_ROTATE_PLUS 32844
#define ID_VIEW_HIGHLIGHT_CONTEXT 32847
#define ID_HELP_FINDER 57670

// Inert commands: the red liner's, the properties dialog, editing keys and
// the scroll bar item refresh the toolbar or do nothing at all.
#define ID_RL_OPENDLG 32794
#define ID_RL_OPTIONS 32835
#define ID_RL_MODE 32803
#define ID_RL_LINE_MODE 32816
#define ID_RL_TEXT_MODE 32817
#define ID_RL_ELLIPSE_MODE 32818
#define ID_RL_FREE_MODE 32819
#define ID_RL_HIGHLIGHT_MODE 32820
#define ID_RL_EDIT_MODE 32821
#define ID_RL_ROTATE_MODE 32823
#define ID_RL_RECT_MODE 32825
#define ID_RL_DELETE 32830
#define ID_RL_COPY 32831
#define ID_RL_PASTE 32832
#define ID_RL_UNDO 615
#define ID_FILE_INFO 32841
#define ID_VIEW_SCROLLBAR 59394

// Link items of the link menus, 99 each: link n has the id FIRST + n.
#define ID_LINK_OPEN_FIRST 40000
#define ID_LINK_OPEN_LAST 40098
#define ID_LINK_NEW_WINDOW_FIRST 40100
#define ID_LINK_NEW_WINDOW_LAST 40198
// The title line of a link menu: the hotspot's screen tip.
#define ID_LINK_TITLE 11400
