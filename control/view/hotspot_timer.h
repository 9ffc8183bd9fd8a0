// HotspotTimer: the picture window's hover timer. Entering a new hotspot
// starts it (500 ms); it fires once. Leaving every hotspot, a document
// reload and the window's destruction stop it and forget the hotspot, so a
// timer message that was already queued finds nothing to act on.
#pragma once

#include <windows.h>

class CLmAps;

class HotspotTimer {
public:
    static constexpr UINT_PTR kTimerId = 12345;
    static constexpr UINT kDelayMs = 500;

    explicit HotspotTimer(HWND window) : m_window(window) {}
    ~HotspotTimer() { Stop(); }
    HotspotTimer(const HotspotTimer&) = delete;
    HotspotTimer& operator=(const HotspotTimer&) = delete;

    // A hit test found `hotspot`: a hotspot other than the last one restarts
    // the timer; the same one leaves it running.
    void Enter(const CLmAps* hotspot);
    // No hotspot under the mouse, a reload or the window going away.
    void Stop();
    // A WM_TIMER of the window: true when it is this timer's expiry, which
    // ends the timer; then the window clears stale highlights.
    bool Expire(UINT_PTR timerId);

    const CLmAps* LastHotspot() const { return m_lastHotspot; }
    bool IsRunning() const { return m_running != 0; }

private:
    HWND m_window;
    const CLmAps* m_lastHotspot = nullptr;
    UINT_PTR m_running = 0;  // what SetTimer answered; 0 when stopped
};
