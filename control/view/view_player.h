// ViewPlayer: the structure playback of the CGM view. On top of the
// structures' visibility and styles it moves each structure's drawing by
// the structure's own transform (in VDC units), conjugated with the map M
// from VDC onto the metafile's coordinates. The metafile's own window and
// viewport records change where its logical coordinates, in which the
// transform acts, lie on those: the map follows them.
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
    // The map onto the metafile's logical coordinates under its page mapping now.
    void UpdateMap();

    XFormF m_map;
    // M onto the metafile's device coordinates, as given.
    const XFormF m_device;
    int m_mapMode = MM_TEXT;
    POINT m_windowOrigin = {0, 0};
    SIZE m_windowExtent = {1, 1};
    POINT m_viewportOrigin = {0, 0};
    SIZE m_viewportExtent = {1, 1};
};
