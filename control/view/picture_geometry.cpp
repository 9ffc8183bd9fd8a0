/*
 * Stores a picture rectangle as corner and size, and swaps the axes on request when the angle is a
 * quarter turn.
 */
#include "view/picture_geometry.h"

namespace {

bool IsUpright(int angle)
{
    return angle == 0 || angle == 180;
}

bool IsQuarterTurn(int angle)
{
    return angle == 90 || angle == 270;
}

}  // namespace

void PictureGeometry::Set(const RECT& picture, int angle)
{
    // Nothing is normalised: a reversed rectangle gives negative sides, and an angle such as 360
    // or -90 is stored but later yields zeros.
    m_origin = {picture.left, picture.top};
    m_size = {picture.right - picture.left, picture.bottom - picture.top};
    m_angle = angle;
}

int PictureGeometry::GetRotatedWidth() const
{
    return IsUpright(m_angle) ? m_size.cx : IsQuarterTurn(m_angle) ? m_size.cy : 0;
}

int PictureGeometry::GetRotatedHeight() const
{
    return IsUpright(m_angle) ? m_size.cy : IsQuarterTurn(m_angle) ? m_size.cx : 0;
}

POINT PictureGeometry::GetRotatedOrigin() const
{
    if (IsUpright(m_angle))
        return m_origin;
    if (IsQuarterTurn(m_angle))
        return {m_origin.y, m_origin.x};
    return {0, 0};
}
