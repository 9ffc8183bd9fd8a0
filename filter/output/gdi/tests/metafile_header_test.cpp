// The picture's box in device units is where the window entry's mapping
// puts the device rectangle: a shape over its corners is recorded there.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/metafile_header.h"
#include "filter/import_options.h"

namespace {
// The order of y1 and y2 sets the direction: 0 to 9000 is the y-up case, 9000 to 0 the y-down one.
struct BoxCase {
    const char* name;
    int16_t insertWindow;
    float x1, y1, x2, y2;   // the window entry's device rectangle
};

// Sends the rectangle through the window entry into a fresh metafile, draws over its corners and
// returns the bounds GDI recorded. The option and driver state it sets stay in force afterwards.
RECTL recordedCorners(const BoxCase& c)
{
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    GslMetafileDc = dc;
    CurrentOptions()->InsertWindow = c.insertWindow;
    int status = 0;
    GSLsetVdcWindow(nullptr, c.x1, c.y1, c.x2, c.y2, &status);
    // Three sides are enough, since the open line already touches all four corners. The stock pen
    // is one pixel wide and does not widen the bounds.
    const POINT corners[4] = {{LONG(c.x1), LONG(c.y1)}, {LONG(c.x2), LONG(c.y1)}, {LONG(c.x2), LONG(c.y2)},
                              {LONG(c.x1), LONG(c.y2)}};
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Polyline(dc, corners, 4);
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    // Closing the metafile ends the DC, so the driver's global must not keep it.
    GslMetafileDc = nullptr;
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(recorded, sizeof header, &header);
    DeleteEnhMetaFile(recorded);
    return header.rclBounds;
}
}  // namespace

TEST(MetafileHeader, PictureDeviceBoxIsWhereTheMappingPutsTheDeviceRectangle)
{
    std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
    const BoxCase cases[] = {
        {"window, y up", 1, 0, 0, 16383, 9000},
        {"window, offset", 1, 10, 20, 410, 300},
        {"window, y down", 1, 0, 9000, 16383, 0},
        {"no window, y up", 0, 100, 200, 5000, 16383},
        {"no window, y down", 0, 100, 16383, 5000, 200},
    };
    for (const BoxCase& c : cases) {
        // Must come before `PictureDeviceBox`, which takes no argument and answers for the window
        // set last.
        const RECTL drawn = recordedCorners(c);
        const RECTL box = PictureDeviceBox();
        EXPECT_EQ(box.left, drawn.left) << c.name;
        EXPECT_EQ(box.top, drawn.top) << c.name;
        EXPECT_EQ(box.right, drawn.right) << c.name;
        EXPECT_EQ(box.bottom, drawn.bottom) << c.name;
    }
    // Driver state is global: the region is deleted and its handle cleared, then the device
    // rectangle and the options return to their defaults for the tests that follow.
    if (GslState.savedClipRegion)
        DeleteObject(GslState.savedClipRegion);
    GslState.savedClipRegion = nullptr;
    GslState.deviceRect[0] = GslState.deviceRect[1] = 0;
    GslState.deviceRect[2] = GslState.deviceRect[3] = DefaultDeviceMax;
    std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
}
