/*
 * Keeps region shapes as defining points and a bounding box, and answers hit tests, outlines and
 * drawing from them. Normalize turns the coordinates into fractions of an extent, converting
 * points and box alike, and DevicePoint later scales the fractions to a cx by cy area. Hit tests
 * check the widened box first; shapes other than the rectangle then test their edges or segments.
 * Polygons and polygon sets share one even-odd ring test, and the ellipse is handled as a polygon
 * of computed points.
 */
#include "tracker.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest box around the points; (0, 0, 0, 0) for none.
RectF BoxAround(const CPolyArray& points)
{
    if (points.GetSize() == 0)
        return RectF(0, 0, 0, 0);
    // Starts from the first point, since starting from zero would pull the origin into every box.
    RectF box(points.GetAt(0)->x, points.GetAt(0)->y, points.GetAt(0)->x, points.GetAt(0)->y);
    for (int i = 1; i < points.GetSize(); ++i) {
        const PointF& p = *points.GetAt(i);
        box.Set(std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y));
    }
    return box;
}

void Fill(CPolyArray& list, int count, const PointF* points)
{
    // A null pointer leaves the list empty, whatever the count says.
    list.DeleteAll();
    list.Reserve(points ? count : 0);
    for (int i = 0; points && i < count; ++i)
        list.Add(points[i]);
}

// Even-odd crossings of the ring first..last (closed) with the horizontal
// through (x, y): true when the point is inside that ring.
bool InsideRing(const CPolyArray& points, int first, int last, float x, float y)
{
    bool inside = false;
    // Starting j at the last point brings in the closing edge first.
    for (int i = first, j = last; i <= last; j = i++) {
        const PointF& a = *points.GetAt(i);
        const PointF& b = *points.GetAt(j);
        // Each edge includes its lower y and excludes its upper one, so a crossing at a shared
        // corner is not counted twice. Horizontal edges fail the test, which also keeps b.y - a.y
        // from being zero. In the unit square, (0.5, 0.5) has only the edge at x = 1 to its right:
        // one crossing, inside.
        if (((y >= a.y && y < b.y) || (y >= b.y && y < a.y)) && x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

std::vector<POINT> DevicePoints(const CPolyArray& points, int cx, int cy, POINT offset)
{
    std::vector<POINT> device;
    for (int i = 0; i < points.GetSize(); ++i) {
        POINT p = DevicePoint(*points.GetAt(i), cx, cy);
        device.push_back(POINT{p.x + offset.x, p.y + offset.y});
    }
    return device;
}

}  // namespace

POINT DevicePoint(const PointF& p, int cx, int cy)
{
    // The cast drops the fraction, so adding 0.5 rounds coordinates from 0 upwards: 0.256 of 100
    // becomes 26.1 and then 26.
    return POINT{static_cast<LONG>(p.x * cx + 0.5), static_cast<LONG>(p.y * cy + 0.5)};
}

// --- CTracker

void CTracker::Normalize(const RectF& extent)
{
    float width = extent.Width();
    float height = extent.Height();
    // A flat extent would divide by zero, so the shape keeps its coordinates.
    if (width == 0 || height == 0)
        return;
    auto convert = [&](float& x, float& y) {
        x = (x - extent.left) / width;
        y = (y - extent.top) / height;
    };
    // GetPoint is overridden by the shapes, so this reaches the points they store. Indexes without
    // a point give null and are skipped.
    for (int i = 0; i < GetPointCount(); ++i)
        if (PointF* p = GetPoint(i))
            convert(p->x, p->y);
    convert(m_box.left, m_box.top);
    convert(m_box.right, m_box.bottom);
    // A negative width or height makes the corners change sides. InBox needs left <= right and top
    // <= bottom.
    m_box.Normalize();
}

PointF* CTracker::GetPoint(int)
{
    return nullptr;
}

void CTracker::DrawOutline(HDC, int, int) {}

int CTracker::HitTest(float, float, float)
{
    return kHitOutside;
}

void CTracker::SetPoints(int, const PointF*) {}

bool CTracker::InBox(float x, float y, float by) const
{
    // The border itself counts as inside, and the box grows by the same amount on all four sides.
    return m_box.left - by <= x && x <= m_box.right + by && m_box.top - by <= y && y <= m_box.bottom + by;
}

// --- CTrackerRect

CTrackerRect::CTrackerRect(int count, const PointF* points)
{
    m_pointCount = count;
    // Any two opposite corners will do, because the box is put in order afterwards.
    if (count >= 2 && points) {
        m_box.Set(points[0].x, points[0].y, points[1].x, points[1].y);
        m_box.Normalize();
    }
    CopyCorners();
}

void CTrackerRect::CopyCorners()
{
    // GetPoint hands out these copies, so they have to be renewed after each change of the box.
    m_corners[0] = PointF(m_box.left, m_box.top);
    m_corners[1] = PointF(m_box.right, m_box.bottom);
}

void CTrackerRect::Normalize(const RectF& extent)
{
    // The points are the box's corners: converting the box converts them.
    if (extent.Width() == 0 || extent.Height() == 0)
        return;
    m_box.Set((m_box.left - extent.left) / extent.Width(), (m_box.top - extent.top) / extent.Height(),
              (m_box.right - extent.left) / extent.Width(), (m_box.bottom - extent.top) / extent.Height());
    m_box.Normalize();
    // Copied after the reordering, so that index 0 remains the upper left corner.
    CopyCorners();
}

PointF* CTrackerRect::GetPoint(int index)
{
    return index == 0 || index == 1 ? &m_corners[index] : nullptr;
}

void CTrackerRect::DrawOutline(HDC dc, int cx, int cy)
{
    POINT a = DevicePoint(PointF(m_box.left, m_box.top), cx, cy);
    POINT b = DevicePoint(PointF(m_box.right, m_box.bottom), cx, cy);
    // Rectangle leaves out its right and bottom limits. From 20 to 50 the sides are therefore
    // drawn at 19 and 50.
    Rectangle(dc, a.x - 1, a.y - 1, b.x + 1, b.y + 1);
}

int CTrackerRect::HitTest(float x, float y, float tolerance)
{
    return InBox(x, y, tolerance + m_lineMargin) ? kHitInside : kHitOutside;
}

void CTrackerRect::GetOutline(std::vector<POINT>& points, int cx, int cy)
{
    PointF corners[5] = {{m_box.left, m_box.top},
                         {m_box.right, m_box.top},
                         {m_box.right, m_box.bottom},
                         {m_box.left, m_box.bottom},
                         {m_box.left, m_box.top}};
    points.clear();
    for (const PointF& c : corners)
        points.push_back(DevicePoint(c, cx, cy));
}

// --- CTrackerPolygon

CTrackerPolygon::CTrackerPolygon(int count, const PointF* points)
{
    m_pointCount = count;
    Fill(m_points, count, points);
    SetBoxAroundPoints();
}

void CTrackerPolygon::SetBoxAroundPoints()
{
    m_box = BoxAround(m_points);
}

void CTrackerPolygon::DrawOutline(HDC dc, int cx, int cy)
{
    std::vector<POINT> device = DevicePoints(m_points, cx, cy, m_outlineOffset);
    // GDI's Polygon joins the last point to the first itself; GetOutline has to add that point for
    // its callers.
    if (!device.empty())
        Polygon(dc, device.data(), static_cast<int>(device.size()));
}

int CTrackerPolygon::HitTest(float x, float y, float tolerance)
{
    // The empty list is ruled out here, because the ring test below would otherwise start at index
    // -1.
    if (!InBox(x, y, tolerance + m_lineMargin) || m_points.GetSize() == 0)
        return kHitOutside;
    return InsideRing(m_points, 0, m_points.GetSize() - 1, x, y) ? kHitInside : kHitOutside;
}

void CTrackerPolygon::GetOutline(std::vector<POINT>& points, int cx, int cy)
{
    points = DevicePoints(m_points, cx, cy, m_outlineOffset);
    if (!points.empty())
        points.push_back(points.front());
}

void CTrackerPolygon::SetPoints(int count, const PointF* points)
{
    Fill(m_points, count, points);
}

// --- CTrackerEllipse

CTrackerEllipse::CTrackerEllipse(int count, const PointF* points)
{
    m_pointCount = 3;
    // Three points are the centre and the ends of two conjugate diameters, which may be slanted.
    // The box is taken from the computed outline, so that has to be built first.
    if (count == 3 && points) {
        m_centre = points[0];
        m_diameter1 = points[1];
        m_diameter2 = points[2];
        BuildOutline();
        SetBoxAroundPoints();
    } else if (count == 2 && points) {
        // The second point is the pair of radii: lengths, not a position.
        float rx = std::fabs(points[1].x);
        float ry = std::fabs(points[1].y);
        m_centre = points[0];
        // The diameter ends go straight up and straight right from the centre, which lets one
        // outline routine serve both forms. The box follows exactly from the radii.
        m_diameter1 = PointF(m_centre.x, m_centre.y - ry);
        m_diameter2 = PointF(m_centre.x + rx, m_centre.y);
        m_box.Set(m_centre.x - rx, m_centre.y - ry, m_centre.x + rx, m_centre.y + ry);
        BuildOutline();
    }
}

void CTrackerEllipse::BuildOutline()
{
    m_points.DeleteAll();
    // The 64 points span 63 equal steps of a full turn. (u, v) starts at (1, 0), which yields the
    // first diameter end, and is rotated by one step each time, so sine and cosine are computed
    // only once.
    const float step = 6.2831855f / 63;
    const float c = std::cos(step);
    const float s = std::sin(step);
    float u = 1;
    float v = 0;
    for (int i = 0; i < 64; ++i) {
        if (i == 63) {
            u = 1;  // the last point repeats the first exactly
            v = 0;
        }
        m_points.Add(PointF(m_centre.x + u * (m_diameter1.x - m_centre.x) + v * (m_diameter2.x - m_centre.x),
                            m_centre.y + u * (m_diameter1.y - m_centre.y) + v * (m_diameter2.y - m_centre.y)));
        // The new u is held back because v still needs the old one.
        float nu = u * c - v * s;
        v = u * s + v * c;
        u = nu;
    }
}

PointF* CTrackerEllipse::GetPoint(int index)
{
    switch (index) {
    case 0: return &m_centre;
    case 1: return &m_diameter1;
    case 2: return &m_diameter2;
    default: return nullptr;
    }
}

void CTrackerEllipse::Normalize(const RectF& extent)
{
    // The base class converts the centre, both diameter ends and the box, but not the computed
    // points, which are rebuilt from them below.
    CTracker::Normalize(extent);
    if (extent.Width() != 0 && extent.Height() != 0 && m_points.GetSize() > 0)
        BuildOutline();  // the outline follows its defining points
}

void CTrackerEllipse::SetPoints(int, const PointF*)
{
    BuildOutline();
}

// --- CTrackerPolygonSet

CTrackerPolygonSet::CTrackerPolygonSet(int count, const PointF* points, const int32_t* edgeFlags)
{
    m_pointCount = count;
    Fill(m_points, count, points);
    // Without flags each point gets 1, a visible edge and no ring end, so all points form one
    // ring. The list stays as long as the point list, since both are read with the same index.
    for (int i = 0; i < m_points.GetSize(); ++i)
        m_edgeFlags.push_back(edgeFlags ? edgeFlags[i] : 1);
    m_box = BoxAround(m_points);
}

void CTrackerPolygonSet::DrawOutline(HDC dc, int cx, int cy)
{
    int n = m_points.GetSize();
    if (n == 0)
        return;
    // Bit 1 draws the edge leaving a point and bit 2 ends the ring there, with that edge going
    // back to the ring's start. The flags 1, 1, 3 give a move, two lines and a third line back to
    // the start.
    bool lineToNext = false;
    bool startsRing = true;
    POINT start = {0, 0};
    for (int i = 0; i < n; ++i) {
        POINT p = DevicePoint(*m_points.GetAt(i), cx, cy);
        p.x += m_outlineOffset.x;
        p.y += m_outlineOffset.y;
        if (lineToNext)
            LineTo(dc, p.x, p.y);
        else
            MoveToEx(dc, p.x, p.y, nullptr);
        if (startsRing)
            start = p;
        int32_t flags = m_edgeFlags[static_cast<size_t>(i)];
        if (flags & 2) {
            if (flags & 1)
                LineTo(dc, start.x, start.y);
            else
                MoveToEx(dc, start.x, start.y, nullptr);
        }
        // After a ring end the pen is only moved, so nothing joins one ring to the next.
        lineToNext = (flags & 1) && !(flags & 2);
        startsRing = (flags & 2) != 0;
    }
}

int CTrackerPolygonSet::HitTest(float x, float y, float tolerance)
{
    int n = m_points.GetSize();
    if (!InBox(x, y, tolerance + m_lineMargin) || n == 0)
        return kHitOutside;
    bool inside = false;
    int first = 0;
    for (int i = 0; i < n; ++i) {
        // A ring ends at a closing flag; the last point closes what is open.
        if ((m_edgeFlags[static_cast<size_t>(i)] & 2) || i == n - 1) {
            if (InsideRing(m_points, first, i, x, y))
                inside = !inside;
            first = i + 1;
        }
    }
    return inside ? kHitInside : kHitOutside;
}

void CTrackerPolygonSet::GetOutline(std::vector<POINT>& points, int cx, int cy)
{
    points = DevicePoints(m_points, cx, cy, m_outlineOffset);
    if (!points.empty())
        points.push_back(points.front());
}

void CTrackerPolygonSet::SetPoints(int count, const PointF* points)
{
    Fill(m_points, count, points);
    // Flags already there are kept and added points get 1, so each point still has a flag when the
    // rings are walked.
    m_edgeFlags.resize(static_cast<size_t>(m_points.GetSize()), 1);
}

// --- CTrackerPolyline

CTrackerPolyline::CTrackerPolyline(int count, const PointF* points)
{
    m_pointCount = count;
    Fill(m_points, count, points);
    m_box = BoxAround(m_points);
}

void CTrackerPolyline::DrawOutline(HDC dc, int cx, int cy)
{
    std::vector<POINT> device = DevicePoints(m_points, cx, cy, POINT{0, 0});
    if (!device.empty())
        Polyline(dc, device.data(), static_cast<int>(device.size()));
}

int CTrackerPolyline::HitTest(float x, float y, float tolerance)
{
    // The margin is spread over both sides of the line, so half of it counts towards the distance.
    float reach = tolerance + m_lineMargin / 2;
    if (!InBox(x, y, reach))
        return kHitOutside;
    for (int i = 0; i + 1 < m_points.GetSize(); ++i) {
        const PointF& a = *m_points.GetAt(i);
        const PointF& b = *m_points.GetAt(i + 1);
        double dx = b.x - a.x, dy = b.y - a.y;
        double length2 = dx * dx + dy * dy;
        // Two equal points have no direction, and their zero length would be divided by below.
        if (length2 == 0)
            continue;
        // t is where the foot of the perpendicular falls, 0 at a and 1 at b. Outside that range
        // the point lies beyond the segment's ends and is no hit, however near.
        double t = ((x - a.x) * dx + (y - a.y) * dy) / length2;
        if (t < 0 || t > 1)
            continue;
        // The cross product over the length is the distance to the line. From (0.1, 0.5) to (0.9,
        // 0.5), the point (0.5, 0.52) has t = 0.5 and the distance 0.8 * 0.02 / 0.8 = 0.02.
        if (std::fabs(dx * (a.y - y) - dy * (a.x - x)) / std::sqrt(length2) <= reach)
            return kHitInside;
    }
    return kHitOutside;
}

void CTrackerPolyline::GetOutline(std::vector<POINT>& points, int cx, int cy)
{
    points = DevicePoints(m_points, cx, cy, POINT{0, 0});
}

void CTrackerPolyline::SetPoints(int count, const PointF* points)
{
    Fill(m_points, count, points);
}
