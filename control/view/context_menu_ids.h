// The picture window's context menus: for a place without links, with one
// link and with several.
#pragma once

#define IDR_CONTEXT_MENU_NO_LINK 501
#define IDR_CONTEXT_MENU_ONE_LINK 502
#define IDR_CONTEXT_MENU_LINKS 503

// The document's Save As, which only these menus offer.
#define ID_FILE_SAVE_AS 57604
