// The hover timer on a real window: it fires once after entering a hotspot,
// and after leaving, a reload or the window's end nothing is left to act on.
#include "view/hotspot_timer.h"

#include "document/aps.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

class HoverWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "HotspotTimerTarget";
        RegisterClassA(&wc);
        m_window = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        if (m_window)
            DestroyWindow(m_window);
    }

    // Pumps the window's messages for `ms`; the hover timer messages seen.
    int HoverTicks(DWORD ms)
    {
        int ticks = 0;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            MSG msg;
            while (PeekMessageA(&msg, m_window, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_TIMER && msg.wParam == HotspotTimer::kTimerId)
                    ++ticks;
                DispatchMessageA(&msg);
            }
            Sleep(10);
        }
        return ticks;
    }

    HWND m_window = nullptr;
    CLmAps m_pump;
    CLmAps m_valve;
};

TEST_F(HoverWindow, EnteringAHotspotFiresOnce)
{
    HotspotTimer timer(m_window);
    timer.Enter(&m_pump);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.LastHotspot(), &m_pump);
    EXPECT_EQ(HoverTicks(300), 0);  // not before its delay
    EXPECT_GE(HoverTicks(1700), 1);
    EXPECT_TRUE(timer.Expire(HotspotTimer::kTimerId));
    EXPECT_FALSE(timer.IsRunning());
    // Still over the same hotspot: it neither fires again nor restarts.
    EXPECT_FALSE(timer.Expire(HotspotTimer::kTimerId));
    EXPECT_EQ(timer.LastHotspot(), &m_pump);
    timer.Enter(&m_pump);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(HoverTicks(800), 0);
}

TEST_F(HoverWindow, AnotherHotspotRestartsIt)
{
    HotspotTimer timer(m_window);
    timer.Enter(&m_pump);
    ASSERT_GE(HoverTicks(1700), 1);
    ASSERT_TRUE(timer.Expire(HotspotTimer::kTimerId));
    timer.Enter(&m_valve);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.LastHotspot(), &m_valve);
    EXPECT_GE(HoverTicks(1700), 1);
    EXPECT_TRUE(timer.Expire(HotspotTimer::kTimerId));
}

TEST_F(HoverWindow, OtherTimersAreNotItsExpiry)
{
    HotspotTimer timer(m_window);
    timer.Enter(&m_pump);
    EXPECT_FALSE(timer.Expire(1));
    EXPECT_FALSE(timer.Expire(HotspotTimer::kTimerId + 1));
    EXPECT_TRUE(timer.IsRunning());
}

// A reload stops the timer; an expiry arriving late finds no hotspot.
TEST_F(HoverWindow, StopLeavesNoStaleHotspot)
{
    HotspotTimer timer(m_window);
    timer.Enter(&m_pump);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.LastHotspot(), nullptr);
    PostMessageA(m_window, WM_TIMER, HotspotTimer::kTimerId, 0);
    EXPECT_EQ(HoverTicks(900), 1);  // only the late one
    EXPECT_FALSE(timer.Expire(HotspotTimer::kTimerId));
    // The same hotspot, or one at a reused address, starts afresh.
    timer.Enter(&m_pump);
    EXPECT_TRUE(timer.IsRunning());
}

TEST_F(HoverWindow, LeavingEveryHotspotStopsIt)
{
    HotspotTimer timer(m_window);
    timer.Enter(&m_pump);
    timer.Enter(nullptr);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.LastHotspot(), nullptr);
    EXPECT_EQ(HoverTicks(900), 0);
}

TEST_F(HoverWindow, EndsWithItsOwner)
{
    {
        HotspotTimer timer(m_window);
        timer.Enter(&m_pump);
    }
    EXPECT_EQ(HoverTicks(900), 0);
    // The window going first leaves the owner nothing to do harm with.
    auto* timer = new HotspotTimer(m_window);
    timer->Enter(&m_valve);
    DestroyWindow(m_window);
    m_window = nullptr;
    timer->Stop();
    EXPECT_FALSE(timer->IsRunning());
    delete timer;
}

}  // namespace
