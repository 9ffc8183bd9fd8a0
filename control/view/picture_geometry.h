// PictureGeometry: the logical picture rectangle of a view and the view's
// rotation angle, with the picture's size and corner as shown turned.
// Angles other than 0, 90, 180 and 270 give zero sides and a zero corner.
#pragma once

#include <windows.h>

class PictureGeometry {
public:
    void Set(const RECT& picture, int angle);

    // Width for 0 and 180 degrees, height for 90 and 270.
    int GetRotatedWidth() const;
    // Height for 0 and 180 degrees, width for 90 and 270.
    int GetRotatedHeight() const;
    SIZE GetRotatedSize() const { return {GetRotatedWidth(), GetRotatedHeight()}; }
    // The top-left corner, its coordinates swapped for 90 and 270.
    POINT GetRotatedOrigin() const;

    POINT Origin() const { return m_origin; }
    SIZE Size() const { return m_size; }
    int Angle() const { return m_angle; }

private:
    POINT m_origin = {0, 0};
    SIZE m_size = {0, 0};
    int m_angle = 0;
};
