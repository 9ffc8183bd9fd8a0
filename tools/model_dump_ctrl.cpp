/*
 * Generates hotspots by default, copies the viewport values and prefers an install folder set by
 * the caller to the registry's.
 */
#include "model_dump_ctrl.h"

#include "settings_file.h"

ModelDumpCtrl::ModelDumpCtrl()
{
    m_spotgen = 1;
}

void ModelDumpCtrl::SetViewport(const float viewport[4], const int32_t percent[4])
{
    for (int i = 0; i < 4; ++i) {
        m_viewport[i] = viewport[i];
        m_viewportPercent[i] = percent[i];
    }
}

CString ModelDumpCtrl::GetInstallPath()
{
    // The leading :: calls the free function; without it this method would call itself.
    return m_installPath.IsEmpty() ? CString(::GetInstallPath()) : m_installPath;
}
