/*
 * Runs at most one hover timer, with m_running deciding whether a timer message still counts.
 */
#include "view/hotspot_timer.h"

void HotspotTimer::Enter(const CLmAps* hotspot)
{
    if (hotspot && hotspot == m_lastHotspot)
        return;
    Stop();
    m_lastHotspot = hotspot;
    if (hotspot)
        m_running = SetTimer(m_window, kTimerId, kDelayMs, nullptr);
}

void HotspotTimer::Stop()
{
    if (m_running)
        KillTimer(m_window, kTimerId);
    m_running = 0;
    m_lastHotspot = nullptr;
}

bool HotspotTimer::Expire(UINT_PTR timerId)
{
    if (timerId != kTimerId || !m_running)
        return false;
    KillTimer(m_window, kTimerId);
    // m_lastHotspot stays set, so Enter with the same hotspot does not start the timer again.
    m_running = 0;
    return true;
}
