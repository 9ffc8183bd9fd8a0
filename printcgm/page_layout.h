// Where the picture goes on the page: scaled uniformly into the margins and
// centred, in device pixels.
#pragma once

struct DeviceMetrics {
    int logPixelsX = 0; // LOGPIXELSX
    int logPixelsY = 0; // LOGPIXELSY
    int horzRes = 0;    // HORZRES
    int vertRes = 0;    // VERTRES
};

// The metafile header's rclBounds.
struct PictureBounds {
    long left = 0, top = 0, right = 0, bottom = 0;
};

enum class LayoutStatus { Ok, EmptyPicture, NoRoom };

struct PageLayout {
    LayoutStatus status = LayoutStatus::Ok;
    int marginX = 0, marginY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Smallest margin in pixels, whatever the margin in inches.
constexpr int MinimumMarginPixels = 5;

// False for an empty metafile (bounds 0,0,-1,-1) or one without width or
// height: no scale can be formed.
bool HasExtent(const PictureBounds& bounds);

PageLayout ComputePageLayout(const DeviceMetrics& device, double marginInches,
                             const PictureBounds& bounds);
