#include "view/view_player.h"

#include "document/aps.h"

#include <cmath>

ViewPlayer::ViewPlayer(CLmPic& picture, const XFormF& map)
    : ApsPlayer(picture), m_map(map), m_device(map)
{
}

bool ViewPlayer::Invertible(const XFormF& t)
{
    const float det = static_cast<float>(static_cast<double>(t.eM11) * t.eM22 - static_cast<double>(t.eM21) * t.eM12);
    if (det == 0 || !std::isfinite(det))
        return false;
    const XFormF inverse = t.Inverse();
    for (float v : {inverse.eM11, inverse.eM12, inverse.eM21, inverse.eM22, inverse.eDx, inverse.eDy})
        if (!std::isfinite(v))
            return false;
    return true;
}

int ViewPlayer::PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles)
{
    // Each page mapping record sets its part anew; it does not add to the last.
    if (record && record->nSize >= sizeof(EMRSETWINDOWORGEX)) {
        const auto* point = reinterpret_cast<const EMRSETWINDOWORGEX*>(record);
        const auto* size = reinterpret_cast<const EMRSETWINDOWEXTEX*>(record);
        bool mapping = true;
        if (record->iType == EMR_SETWINDOWORGEX)
            m_windowOrigin = {point->ptlOrigin.x, point->ptlOrigin.y};
        else if (record->iType == EMR_SETVIEWPORTORGEX)
            m_viewportOrigin = {point->ptlOrigin.x, point->ptlOrigin.y};
        else if (record->iType == EMR_SETWINDOWEXTEX)
            m_windowExtent = {size->szlExtent.cx, size->szlExtent.cy};
        else if (record->iType == EMR_SETVIEWPORTEXTEX)
            m_viewportExtent = {size->szlExtent.cx, size->szlExtent.cy};
        else
            mapping = false;
        if (mapping)
            UpdateMap();
    }
    if (record && record->iType == EMR_SETMAPMODE && record->nSize >= sizeof(EMRSETMAPMODE)) {
        m_mapMode = static_cast<int>(reinterpret_cast<const EMRSETMAPMODE*>(record)->iMode);
        UpdateMap();
    }
    return ApsPlayer::PlayRecord(dc, table, record, handles);
}

// Device to logical: scaled by window over viewport extent where the mode
// has extents (an extent of 0 counts as 1 to 1), then the window origin.
void ViewPlayer::UpdateMap()
{
    const bool scaled = m_mapMode == MM_ANISOTROPIC || m_mapMode == MM_ISOTROPIC;
    const double kx = scaled && m_viewportExtent.cx != 0 && m_windowExtent.cx != 0
                          ? static_cast<double>(m_windowExtent.cx) / m_viewportExtent.cx
                          : 1.0;
    const double ky = scaled && m_viewportExtent.cy != 0 && m_windowExtent.cy != 0
                          ? static_cast<double>(m_windowExtent.cy) / m_viewportExtent.cy
                          : 1.0;
    const double dx = kx * (static_cast<double>(m_device.eDx) - m_viewportOrigin.x) + m_windowOrigin.x;
    const double dy = ky * (static_cast<double>(m_device.eDy) - m_viewportOrigin.y) + m_windowOrigin.y;
    m_map = XFormF(static_cast<float>(kx * m_device.eM11), static_cast<float>(ky * m_device.eM12),
                   static_cast<float>(kx * m_device.eM21), static_cast<float>(ky * m_device.eM22), static_cast<float>(dx),
                   static_cast<float>(dy));
}

bool ViewPlayer::IsIdentity(const XFormF& t)
{
    return t.eM11 == 1 && t.eM12 == 0 && t.eM21 == 0 && t.eM22 == 1 && t.eDx == 0 && t.eDy == 0;
}

// A structure whose transform, or the map, has no inverse is drawn
// unmoved: the conjugation could not be undone at its end. An unmoved
// structure changes nothing, not even by the rounding of M and its inverse.
void ViewPlayer::Opened(CLmAps* aps)
{
    if (!IsIdentity(aps->m_transform) && Invertible(m_map) && Invertible(aps->m_transform))
        Modify(m_map.Multiply(aps->m_transform).Multiply(m_map.Inverse()));
}

void ViewPlayer::Closed(CLmAps* aps)
{
    if (!IsIdentity(aps->m_transform) && Invertible(m_map) && Invertible(aps->m_transform))
        Modify(m_map.Multiply(aps->m_transform.Inverse()).Multiply(m_map.Inverse()));
}

void ViewPlayer::Modify(const XFormF& transform)
{
    EMRMODIFYWORLDTRANSFORM record = {};
    record.emr.iType = EMR_MODIFYWORLDTRANSFORM;
    record.emr.nSize = sizeof record;
    record.xform = *transform.AsXForm();
    record.iMode = MWT_LEFTMULTIPLY;
    PlayAsIs(reinterpret_cast<const ENHMETARECORD*>(&record));
}
