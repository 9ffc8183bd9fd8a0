#include "view/view_player.h"

#include "document/aps.h"

#include <cmath>

ViewPlayer::ViewPlayer(CLmPic& picture, const XFormF& map)
    : ApsPlayer(picture), m_map(map), m_baseDx(map.eDx), m_baseDy(map.eDy)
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
    // Each origin record sets the origin anew; it does not add to the last.
    if (record && record->iType == EMR_SETWINDOWORGEX && record->nSize >= sizeof(EMRSETWINDOWORGEX)) {
        const auto* origin = reinterpret_cast<const EMRSETWINDOWORGEX*>(record);
        m_map.eDx = static_cast<float>(static_cast<double>(m_baseDx) + origin->ptlOrigin.x);
        m_map.eDy = static_cast<float>(static_cast<double>(m_baseDy) + origin->ptlOrigin.y);
    }
    return ApsPlayer::PlayRecord(dc, table, record, handles);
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
