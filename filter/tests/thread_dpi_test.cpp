// The import's pinned DPI awareness: the awareness seen inside the scope is
// the thread's own, and afterwards the thread has its own setting again
// (following the process, or the value it had set), whatever was set inside.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "filter/thread_dpi.h"

namespace {
using GetContext = HANDLE(WINAPI*)();
using SetContext = HANDLE(WINAPI*)(HANDLE);
using Awareness = int(WINAPI*)(HANDLE);
using SetProcessContext = BOOL(WINAPI*)(HANDLE);

template <class Function>
Function user32(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("user32.dll"), name)));
}

const HANDLE Unaware = reinterpret_cast<HANDLE>(-1);
const HANDLE SystemAware = reinterpret_cast<HANDLE>(-2);
const HANDLE PerMonitorAware = reinterpret_cast<HANDLE>(-3);

int awarenessNow()
{
    const HANDLE context = user32<GetContext>("GetThreadDpiAwarenessContext")();
    return user32<Awareness>("GetAwarenessFromDpiAwarenessContext")(context);
}

// Inside the scope the thread sees its own awareness; whatever the import's
// callbacks set meanwhile, the thread's setting is back when it ends.
void pinAndChangeInside(HANDLE changedTo, int expected)
{
    auto set = user32<SetContext>("SetThreadDpiAwarenessContext");
    {
        const PinnedThreadDpi pin;
        EXPECT_EQ(awarenessNow(), expected);
        set(changedTo);
    }
    EXPECT_EQ(awarenessNow(), expected);
}

TEST(ThreadDpi, AnExplicitSettingIsSeenInsideAndBackAfter)
{
    auto set = user32<SetContext>("SetThreadDpiAwarenessContext");
    ASSERT_TRUE(set);
    std::thread([&] {
        const struct {
            HANDLE setting;
            int awareness;
            HANDLE changedTo;
        } cases[] = {{SystemAware, 1, Unaware}, {Unaware, 0, PerMonitorAware}, {PerMonitorAware, 2, SystemAware}};
        for (const auto& c : cases) {
            set(c.setting);
            pinAndChangeInside(c.changedTo, c.awareness);
        }
    }).join();
}

TEST(ThreadDpi, AThreadFollowingItsProcessFollowsItAgainAfter)
{
    ASSERT_TRUE(user32<SetContext>("SetThreadDpiAwarenessContext"));
    std::thread([&] {
        const int process = awarenessNow();
        pinAndChangeInside(process == 0 ? SystemAware : Unaware, process);
    }).join();
}
}  // namespace
