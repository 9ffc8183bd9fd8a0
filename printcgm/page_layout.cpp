/*
 * Computes the rectangle a picture fills on the page, without calling the device. Margins become
 * pixels, what remains is the available area, and the smaller of the two scale factors fits the
 * picture without distortion. A status other than Ok leaves the rectangle at zero.
 */
#include "page_layout.h"

#include <cmath>
#include <cstdint>

namespace {
// Truncated toward zero, at least the minimum; -1 when it exceeds any page.
long long MarginPixels(int logPixels, double marginInches)
{
    double pixels = std::trunc(double(logPixels) * marginInches);
    // Written as a negation so that NaN is refused too; the limit also keeps the integer
    // conversion in range.
    if (!(pixels < 1e9))
        return -1;
    long long m = (long long)pixels;
    return m < MinimumMarginPixels ? MinimumMarginPixels : m;
}
}

bool HasExtent(const PictureBounds& bounds)
{
    // Widened first, because the difference of two 32-bit longs can overflow.
    return (long long)bounds.right - bounds.left > 0 && (long long)bounds.bottom - bounds.top > 0;
}

PageLayout ComputePageLayout(const DeviceMetrics& device, double marginInches,
                             const PictureBounds& bounds)
{
    PageLayout layout;
    if (!HasExtent(bounds)) {
        layout.status = LayoutStatus::EmptyPicture;
        return layout;
    }
    long long mx = MarginPixels(device.logPixelsX, marginInches);
    long long my = MarginPixels(device.logPixelsY, marginInches);
    // A refused margin carries on as -1 and ends as NoRoom.
    long long availW = mx < 0 ? -1 : device.horzRes - 2 * mx;
    long long availH = my < 0 ? -1 : device.vertRes - 2 * my;
    if (availW <= 0 || availH <= 0) {
        layout.status = LayoutStatus::NoRoom;
        return layout;
    }
    long long w = (long long)bounds.right - bounds.left;
    long long h = (long long)bounds.bottom - bounds.top;
    double sx = double(availW) / double(w);
    double sy = double(availH) / double(h);
    // The tighter direction decides. With 4000 x 6000 available and a 1000 x 500 picture, sx is 4
    // and sy is 12, so the result is 4000 x 2000 and the spare 4000 rows are split, 2000 above.
    double s = sx < sy ? sx : sy;
    long long dw = (long long)(double(w) * s);
    long long dh = (long long)(double(h) * s);
    // A very thin picture still gets one pixel rather than vanishing.
    if (dw < 1)
        dw = 1;
    if (dh < 1)
        dh = 1;
    layout.marginX = int(mx);
    layout.marginY = int(my);
    layout.left = int(mx + (availW - dw) / 2);
    layout.top = int(my + (availH - dh) / 2);
    layout.right = int(layout.left + dw);
    layout.bottom = int(layout.top + dh);
    return layout;
}
