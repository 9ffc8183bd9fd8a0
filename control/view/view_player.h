// ViewPlayer: the structure playback of the CGM view. On top of the
// structures' visibility and styles it moves each structure's drawing by
// the structure's own transform (in VDC units), conjugated with the map M
// from VDC onto the metafile's coordinates, and keeps M's translation at
// the metafile's window origin.
#pragma once

#include "view/aps_player.h"
#include "view/xform_f.h"

class ViewPlayer : public ApsPlayer {
public:
    ViewPlayer(CLmPic& picture, const XFormF& map);

    int PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles) override;
    const XFormF& Map() const { return m_map; }

    // The transform has an inverse with finite elements.
    static bool Invertible(const XFormF& transform);
    static bool IsIdentity(const XFormF& transform);

protected:
    void Opened(CLmAps* aps) override;
    void Closed(CLmAps* aps) override;

private:
    // Left-multiplies the playback's world transform, through a record so
    // the enumeration keeps it.
    void Modify(const XFormF& transform);

    XFormF m_map;
    // M's translation before any window origin.
    float m_baseDx;
    float m_baseDy;
};
