/*
 * Fits the imported picture into a logical rectangle and converts between three coordinate spaces:
 * the file's VDC, normalised fractions of the extent, and logical units. VDC and logical values
 * meet through the normalised form, so m_vdcExtent and m_pictureRect fully define the mapping.
 * SetupPictureExtent sets m_pictureRect first and then uses the conversions to place the initial
 * view.
 */
#include "document/lm_doc_cgm.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {
constexpr float kLongSide = 16383.0f;

float Width(const RectF& r)
{
    return r.right - r.left;
}
float Height(const RectF& r)
{
    return r.bottom - r.top;
}
}  // namespace

void CLmDocCgm::SetupPictureExtent()
{
    RectF& box = m_pictureBox;
    // Ordering the edges first makes width and height non-negative, which the choice of the longer
    // side and the division below depend on. The box is then moved to the origin.
    if (box.right < box.left)
        std::swap(box.left, box.right);
    if (box.bottom < box.top)
        std::swap(box.top, box.bottom);
    const float width = box.right - box.left;
    const float height = box.bottom - box.top;
    box.Set(0, 0, width, height);
    // A box of no size keeps the default extent of ResetPicture.
    if (width <= 0 && height <= 0)
        return;
    // The longer side becomes kLongSide and the other keeps the proportion. A box of 100 by 300
    // has scale 54.61, which gives a rectangle of 5461 by 16383. Only the longer side is a
    // divisor, so one side may be 0.
    double scale;
    if (width < height) {
        scale = kLongSide / height;
        m_pictureRect.right = static_cast<LONG>(width * scale + 0.5);
        m_pictureRect.bottom = static_cast<LONG>(kLongSide);
    } else {
        scale = kLongSide / width;
        m_pictureRect.right = static_cast<LONG>(kLongSide);
        m_pictureRect.bottom = static_cast<LONG>(height * scale + 0.5);
    }
    // Scales the current value, so 1000 becomes 54610 at scale 54.61. A second call without
    // ResetPicture in between would scale it again. The cap is there because converting a double
    // beyond the range of int64_t is undefined.
    const double unitsPerInch = static_cast<double>(m_unitsPerInch) * scale + 0.5;
    m_unitsPerInch = unitsPerInch >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(unitsPerInch);

    float viewport[4] = {0, 0, 0, 0};
    int32_t percent[4] = {0, 0, 0, 0};
    if (m_ctrl) {
        m_ctrl->GetViewport(viewport);
        m_ctrl->GetViewportPercent(percent);
    }
    const float w = Width(m_vdcExtent);
    const float h = Height(m_vdcExtent);
    // Each edge has its own percent flag; even indexes are horizontal, odd ones vertical. With an
    // extent from 100 to 300, a left edge of 25 percent becomes 200 * 25 / 100 + 100 = 150. Edges
    // without the flag are taken as VDC values.
    for (int i = 0; i < 4; ++i)
        if (percent[i])
            viewport[i] = (i % 2 == 0) ? w * viewport[i] / 100 + m_vdcExtent.left
                                       : h * viewport[i] / 100 + m_vdcExtent.top;
    RectF view(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (view.IsEmpty()) {
        m_initialView = RECT{0, 0, 0, 0};
        return;
    }
    VdcRectToLogical(&view);
    RECT initial{static_cast<LONG>(view.left), static_cast<LONG>(view.top), static_cast<LONG>(view.right),
                 static_cast<LONG>(view.bottom)};
    // If the VDC extent runs against the logical axes, the converted edges come out in reverse
    // order.
    if (initial.left > initial.right)
        std::swap(initial.left, initial.right);
    if (initial.top > initial.bottom)
        std::swap(initial.top, initial.bottom);
    m_initialView = initial;
    m_initialViewSet = 1;
}

// Width and height keep their sign, so the extent's top maps to 0 and its bottom to 1 whichever is
// larger. With top 100 and bottom 0, y = 25 gives (25 - 100) / -100 = 0.75.
int CLmDocCgm::VdcToNormalized(PointF* points, int count) const
{
    const float w = Width(m_vdcExtent), h = Height(m_vdcExtent);
    if (w == 0 || h == 0)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = PointF((points[i].x - m_vdcExtent.left) / w, (points[i].y - m_vdcExtent.top) / h);
    return 1;
}

// For lengths such as radii and line widths: the origin is not subtracted, and an extent that runs
// backwards gives a negative result.
int CLmDocCgm::VdcSizeToNormalized(PointF* points, int count) const
{
    const float w = Width(m_vdcExtent), h = Height(m_vdcExtent);
    if (w == 0 || h == 0)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = PointF(points[i].x / w, points[i].y / h);
    return 1;
}

int CLmDocCgm::NormalizedToVdc(PointF* points, int count) const
{
    const float w = Width(m_vdcExtent), h = Height(m_vdcExtent);
    if (w == 0 || h == 0)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = PointF(w * points[i].x + m_vdcExtent.left, h * points[i].y + m_vdcExtent.top);
    return 1;
}

int CLmDocCgm::NormalizedToLogical(PointF* points, int count) const
{
    const float w = static_cast<float>(m_pictureRect.right - m_pictureRect.left);
    const float h = static_cast<float>(m_pictureRect.bottom - m_pictureRect.top);
    if (w == 0 || h == 0)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = PointF(m_pictureRect.left + w * points[i].x, m_pictureRect.top + h * points[i].y);
    return 1;
}

int CLmDocCgm::LogicalToNormalized(PointF* points, int count) const
{
    const float w = static_cast<float>(m_pictureRect.right - m_pictureRect.left);
    const float h = static_cast<float>(m_pictureRect.bottom - m_pictureRect.top);
    if (w == 0 || h == 0)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = PointF((points[i].x - m_pictureRect.left) / w, (points[i].y - m_pictureRect.top) / h);
    return 1;
}

int CLmDocCgm::LogicalSizeToNormalized(PointF* points, int count) const
{
    const float w = static_cast<float>(m_pictureRect.right - m_pictureRect.left);
    const float h = static_cast<float>(m_pictureRect.bottom - m_pictureRect.top);
    if (w == 0 || h == 0)
        return 0;
    for (int i = 0; i < count; ++i)
        points[i] = PointF(points[i].x / w, points[i].y / h);
    return 1;
}

int CLmDocCgm::VdcToLogical(PointF* points, int count) const
{
    // The order matters because both steps work in place on the same array; the second runs only
    // if the first succeeded.
    return VdcToNormalized(points, count) && NormalizedToLogical(points, count) ? 1 : 0;
}

int CLmDocCgm::LogicalToVdc(PointF* points, int count) const
{
    return LogicalToNormalized(points, count) && NormalizedToVdc(points, count) ? 1 : 0;
}

int CLmDocCgm::VdcRectToLogical(RectF* rect) const
{
    if (!rect || rect->IsEmpty())
        return 0;
    // Two opposite corners are enough, since the mapping only scales and shifts. The rectangle is
    // written after the conversion succeeds and its edges are not reordered, so a caller that
    // needs them in order must swap them.
    PointF corners[2] = {PointF(rect->left, rect->top), PointF(rect->right, rect->bottom)};
    if (!VdcToLogical(corners, 2))
        return 0;
    rect->Set(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    return 1;
}
