// The commands whose menu texts and tool tips a language file may replace,
// each with the keyword that names it there (exact case).
#pragma once

#include <windows.h>

// The command is both the menu item's id and the key under which MenuTranslator stores the text.
struct MenuKeyword {
    const char* keyword;
    UINT command;
};

// KeywordOf compares whole strings from the top, so PRINT and PRINT_PREVIEW do not clash, and the
// order would matter only if a keyword were repeated. Being inline, the table is one object
// however many sources include it.
inline constexpr MenuKeyword kMenuKeywords[] = {
    {"NAVIGATE", 33001},
    {"PAN", 33003},
    {"ZOOM", 33002},
    {"ZOOM_IN", 33202},
    {"ZOOM_OUT", 33203},
    {"ZOOM_RECT", 32785},
    {"ORIGINAL_SIZE", 32790},
    {"SCALE_TO_FIT", 32787},
    {"FIT_TO_HEIGHT", 32788},
    {"FIT_TO_WIDTH", 32789},
    {"SAVE_AS", 57604},
    {"PAGE_SETUP", 57605},
    {"PRINT_PREVIEW", 57609},
    {"PRINT", 57607},
    {"BIRDSEYE", 33101},
    {"OPTIONS", 33010},
    {"ABOUT", 57664},
    {"OPEN", 40000},
    {"OPEN_IN_NEW_WINDOW", 40100},
    {"HIGHLIGHT", 33009},
    {"HIDE", 13000},
    {"VIEW_BIRDSEYE_POPUP", 33104},
    {"VIEW_BIRDSEYE_CHILD", 33103},
    {"RL_OPENDLG", 32794},
    {"RL_MODE", 32803},
    {"RL_LINE_MODE", 32816},
    {"RL_TEXT_MODE", 32817},
    {"RL_ELLIPSE_MODE", 32818},
    {"RL_RECT_MODE", 32825},
    {"RL_FREE_MODE", 32819},
    {"RL_HIGHLIGHT_MODE", 32820},
    {"RL_EDIT_MODE", 32821},
    {"RL_ROTATE_MODE", 32823},
    {"COMBO", 132},
    {"FILEINFO", 32841},
    {"HELP", 57670},
    {"ROTATE_MINUS", 32843},
    {"ROTATE_PLUS", 32844},
};

// Adding or removing an entry stops the build until this count is changed with it.
static_assert(sizeof kMenuKeywords / sizeof kMenuKeywords[0] == 38, "38 translatable commands");
