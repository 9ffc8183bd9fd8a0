#include "filter/thread_dpi.h"

PinnedThreadDpi::PinnedThreadDpi()
{
    // Bound by name: systems before these calls have no awareness to pin.
    HMODULE user = GetModuleHandleA("user32.dll");
    if (!user)
        return;
    using GetContext = HANDLE(WINAPI*)();
    auto bound = [user](const char* name) { return reinterpret_cast<void*>(GetProcAddress(user, name)); };
    auto get = reinterpret_cast<GetContext>(bound("GetThreadDpiAwarenessContext"));
    set_ = reinterpret_cast<SetContext>(bound("SetThreadDpiAwarenessContext"));
    if (get && set_)
        previous_ = set_(get());
}

PinnedThreadDpi::~PinnedThreadDpi()
{
    // The previous value also restores following the process.
    if (previous_)
        set_(previous_);
}
