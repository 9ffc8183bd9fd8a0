// Region shapes of hotspots, in normalised picture coordinates (the
// picture spans 0 to 1). Each knows its box and points, draws and gives
// its outline in device units, and hit-tests a point: kHitInside or
// kHitOutside.
#pragma once

#include "document/poly_array.h"
#include "document/rect_f.h"

#include <windows.h>

#include <cstdint>
#include <vector>

inline constexpr int kHitInside = -1;
inline constexpr int kHitOutside = -2;

// The device point of a normalised point for a picture of cx by cy units.
POINT DevicePoint(const PointF& p, int cx, int cy);

class CTracker {
public:
    virtual ~CTracker() = default;
    // Every point (as far as GetPoint reaches) and the box from VDC to
    // normalised coordinates; nothing when the extent has no width or height.
    virtual void Normalize(const RectF& extent);
    // Null when there is no such point.
    virtual PointF* GetPoint(int index);
    virtual void DrawOutline(HDC dc, int cx, int cy);
    virtual int HitTest(float x, float y, float tolerance);
    virtual int GetPointCount() const { return m_pointCount; }
    void SetLineMargin(float margin) { m_lineMargin = margin; }
    float GetLineMargin() const { return m_lineMargin; }
    void SetAuxValue(float value) { m_auxValue = value; }
    float GetAuxValue() const { return m_auxValue; }
    virtual void GetOutline(std::vector<POINT>& points, int cx, int cy) = 0;
    virtual void SetPoints(int count, const PointF* points);

    const RectF& GetBoundingBox() const { return m_box; }

protected:
    CTracker() = default;
    // The box grown by `by` on every side holds the point (edges included).
    bool InBox(float x, float y, float by) const;

    int32_t m_reserved = 0;
    int32_t m_flags = 7;
    RectF m_box{0, 0, 0, 0};
    POINT m_outlineOffset{0, 0};
    POINT m_secondPoint{0, 0};
    float m_lineMargin = 0;
    float m_auxValue = 0;
    int32_t m_pointCount = 0;
};

class CTrackerRect : public CTracker {
public:
    // Needs two points, the corners; fewer give the empty box at 0.
    CTrackerRect(int count, const PointF* points);
    void Normalize(const RectF& extent) override;
    // 0: (left, top) of the box, 1: (right, bottom).
    PointF* GetPoint(int index) override;
    void DrawOutline(HDC dc, int cx, int cy) override;
    int HitTest(float x, float y, float tolerance) override;
    void GetOutline(std::vector<POINT>& points, int cx, int cy) override;

private:
    void CopyCorners();

    PointF m_corners[2] = {{0, 0}, {0, 0}};
};

class CTrackerPolygon : public CTracker {
public:
    CTrackerPolygon(int count, const PointF* points);
    PointF* GetPoint(int index) override { return m_points.GetAt(index); }
    int GetPointCount() const override { return m_points.GetSize(); }
    void DrawOutline(HDC dc, int cx, int cy) override;
    int HitTest(float x, float y, float tolerance) override;
    void GetOutline(std::vector<POINT>& points, int cx, int cy) override;
    void SetPoints(int count, const PointF* points) override;

protected:
    CTrackerPolygon() = default;
    void SetBoxAroundPoints();

    CPolyArray m_points;
};

// Three points: centre and two conjugate diameter ends. Two points: the
// centre and the radii (rx, ry). The outline is 64 points, the last
// repeating the first.
class CTrackerEllipse : public CTrackerPolygon {
public:
    CTrackerEllipse(int count, const PointF* points);
    void Normalize(const RectF& extent) override;
    PointF* GetPoint(int index) override;
    int GetPointCount() const override { return 3; }
    // Ignores the arguments: rebuilds the outline from the defining points.
    void SetPoints(int count, const PointF* points) override;

private:
    void BuildOutline();

    PointF m_centre{0, 0};
    PointF m_diameter1{0, 0};
    PointF m_diameter2{0, 0};
};

// Sub-polygons separated by the edge flags of ISO 8632 POLYGON SET: bit 0
// the edge leaving the point is visible, bit 1 the point closes its ring.
class CTrackerPolygonSet : public CTracker {
public:
    CTrackerPolygonSet(int count, const PointF* points, const int32_t* edgeFlags);
    PointF* GetPoint(int index) override { return m_points.GetAt(index); }
    int GetPointCount() const override { return m_points.GetSize(); }
    void DrawOutline(HDC dc, int cx, int cy) override;
    // Even-odd over the rings the flags close (a ring inside another is a hole).
    int HitTest(float x, float y, float tolerance) override;
    void GetOutline(std::vector<POINT>& points, int cx, int cy) override;
    // Keeps the edge flags of the points that remain; new points get 1.
    void SetPoints(int count, const PointF* points) override;

private:
    CPolyArray m_points;
    std::vector<int32_t> m_edgeFlags;
};

class CTrackerPolyline : public CTracker {
public:
    CTrackerPolyline(int count, const PointF* points);
    PointF* GetPoint(int index) override { return m_points.GetAt(index); }
    int GetPointCount() const override { return m_points.GetSize(); }
    void DrawOutline(HDC dc, int cx, int cy) override;
    int HitTest(float x, float y, float tolerance) override;
    void GetOutline(std::vector<POINT>& points, int cx, int cy) override;
    void SetPoints(int count, const PointF* points) override;

private:
    CPolyArray m_points;
};
