/*
 * Shortens paths for display, places dialogs and replaces message boxes while an import is
 * unattended. CenterDialog gathers the screen, dialog and parent sizes and leaves the arithmetic
 * to CenterDialogOrigin, which touches no window. FilterMessageBox stores unshown text in
 * g_lastNotice, a single buffer that the next unshown notice overwrites.
 */
#include "filter/dialog_util.h"

#include <cstring>
#include <string>

#include "filter/imp_trace.h"
#include "filter/import_options.h"

namespace {
void copyCut(char* out, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char g_lastNotice[512] = "";
}

void ShortenPathName(const char* path, char* out, int32_t limit, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    std::string whole = path ? path : "";
    size_t length = whole.size();
    // With limit 44 a path of 45 characters is still kept whole. Below 10 the text is cut to
    // limit, and a negative limit leaves it uncut; outSize bounds the result either way.
    if (limit < 10 || length <= static_cast<size_t>(limit) + 1) {
        copyCut(out, outSize, limit < 10 && limit >= 0 ? whole.substr(0, static_cast<size_t>(limit)) : whole);
        return;
    }
    size_t lastSep = whole.find_last_of("\\/");
    char separator = lastSep == std::string::npos ? '\\' : whole[lastSep];
    std::string name = lastSep == std::string::npos ? whole : whole.substr(lastSep + 1);
    size_t nameLength = name.size();
    // limit is at least 10 here, so the unsigned subtractions cannot wrap.
    if (nameLength > static_cast<size_t>(limit) - 3) {
        // A name of 38 or more characters becomes 10 + 3 + 24 = 37. nameLength is then set to
        // limit - 7 whatever the real length, so the loop below keeps folders only up to a
        // separator at index 7.
        if (name.size() > 37)
            name = name.substr(0, 10) + "..." + name.substr(name.size() - 24);
        nameLength = static_cast<size_t>(limit) - 7;
    }
    // With limit 20, C:\docs\drawings\pump\part.cgm has separators at 7 and 16: 7 + 8 fits, 16 + 8
    // does not, so leading is 8 and the result is C:\docs\...\part.cgm.
    size_t leading = 3;
    for (size_t i = 3; i < static_cast<size_t>(limit) && i < length; ++i) {
        if (!isSeparator(whole[i]))
            continue;
        if (i + nameLength > static_cast<size_t>(limit))
            break;
        leading = i + 1;
    }
    copyCut(out, outSize, whole.substr(0, leading) + "..." + separator + name);
}

POINT CenterDialogOrigin(SIZE screen, SIZE dialog, const POINT* parentClientOrigin, SIZE parentClient)
{
    POINT p;
    if (parentClientOrigin) {
        p.x = parentClientOrigin->x + (parentClient.cx - dialog.cx) / 2;
        p.y = parentClientOrigin->y + (parentClient.cy - dialog.cy) / 2;
    } else {
        p.x = (screen.cx - dialog.cx) / 2;
        p.y = (screen.cy - dialog.cy) / 2;
    }
    if (p.x + dialog.cx > screen.cx)
        p.x = screen.cx - dialog.cx;
    if (p.y + dialog.cy > screen.cy)
        p.y = screen.cy - dialog.cy;
    // Last, so a dialog larger than the screen keeps its top-left corner on it.
    if (p.x < 0)
        p.x = 0;
    if (p.y < 0)
        p.y = 0;
    return p;
}

void CenterDialog(HWND dialog)
{
    RECT window;
    if (!GetWindowRect(dialog, &window))
        return;
    SIZE screen = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SIZE size = {window.right - window.left, window.bottom - window.top};
    HWND parent = GetParent(dialog);
    POINT p;
    RECT client;
    if (parent && parent != GetDesktopWindow() && GetClientRect(parent, &client)) {
        POINT origin = {0, 0};
        // GetClientRect reports left and top as 0, so right and bottom are the size and the
        // position has to come from here.
        ClientToScreen(parent, &origin);
        p = CenterDialogOrigin(screen, size, &origin, SIZE{client.right, client.bottom});
    } else {
        p = CenterDialogOrigin(screen, size, nullptr, SIZE{0, 0});
    }
    SetWindowPos(dialog, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int FilterMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    if (!ImportIsUnattended(*CurrentOptions()))
        return MessageBoxA(owner, text, caption, type);
    std::string notice = std::string(caption ? caption : "Error") + ": " + (text ? text : "");
    copyCut(g_lastNotice, sizeof g_lastNotice, notice);
    TraceFormat("%s\n", g_lastNotice);
    return 0;
}

const char* LastUnshownNotice() { return g_lastNotice; }
