// The link menus: a popup with the hotspot's screen tip, a separator and the
// hotspot's links, followed in place or in a new window.
#pragma once

#define IDR_LINK_MENU 646
#define IDR_LINK_MENU_NEW_WINDOW 647
