/*
 * Parks a caption and a script in one shared slot, then lets a 20 ms thread timer search this
 * thread's windows while the message loop inside `open` dispatches it. The timer callback takes
 * the script out of the slot before running it. DriveModal reads the emptied slot as the sign that
 * the script ran.
 */
#include "modal_driver.h"

#include <utility>

namespace {

struct Pending {
    std::string caption;
    ModalScript script;
};
Pending g_pending;

struct Search {
    const std::string* caption;
    HWND found;
};

BOOL CALLBACK TakeWindow(HWND window, LPARAM out)
{
    auto* search = reinterpret_cast<Search*>(out);
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (IsWindowVisible(window) && *search->caption == caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    Search search = {&g_pending.caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), TakeWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    KillTimer(nullptr, timer);
    ModalScript script = std::move(g_pending.script);
    // A moved-from std::function has an unspecified value, so the slot is emptied explicitly for
    // DriveModal's test.
    g_pending.script = nullptr;
    if (script)
        script(search.found);
}

}  // namespace

bool DriveModal(const std::string& caption, const std::function<void()>& open, ModalScript script)
{
    g_pending = {caption, std::move(script)};
    UINT_PTR timer = SetTimer(nullptr, 0, 20, RunScript);
    open();
    KillTimer(nullptr, timer);
    bool ran = !g_pending.script;
    g_pending.script = nullptr;
    return ran;
}
