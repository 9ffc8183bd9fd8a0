// Marker sizes through ImportGR, read back as pixels. The metafile driver
// reports no marker sizes of its own, so the interpreter's range holds: a
// nominal size of 0.1% of the device width, and no marker below 1% of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cgm_builder.h"
#include "import_host.h"
#include "test_files.h"

using namespace importhost;

namespace {
using Bytes = BinaryCgm::Bytes;
constexpr int Side = 1000;   // pixels of the rendered picture, one per VDC unit
constexpr uint32_t White = 0xFFFFFF;

// A real at the default precision (16.16 fixed point).
Bytes fixed(double v)
{
    Bytes b;
    const int whole = int(std::floor(v));
    BinaryCgm::i16(b, whole);
    BinaryCgm::i16(b, int(std::lround((v - whole) * 65536.0)));
    return b;
}

struct MarkerCase {
    const char* name;
    bool absolute;    // MARKER SIZE SPECIFICATION MODE absolute, else the default (scaled)
    double size;      // VDC when absolute, else the scale factor
    int expected;     // pixels from the top to the bottom arm of the asterisk
};

// One asterisk at the centre of a version 1 picture of 1000 x 1000 VDC.
std::string asterisk(const MarkerCase& c)
{
    BinaryCgm m;
    m.beginMetafile(c.name).version(1);
    m.beginPicture(c.name);
    if (c.absolute)
        m.element(el::MARKER_SIZE_SPECIFICATION_MODE, BinaryCgm::words({0}));
    m.element(el::VDC_EXTENT, BinaryCgm::words({0, 0, 1000, 1000}));
    m.beginPictureBody();
    m.element(el::MARKER_TYPE, BinaryCgm::words({3}));
    m.element(el::MARKER_SIZE, c.absolute ? BinaryCgm::words({int(c.size)}) : fixed(c.size));
    m.element(el::POLYMARKER, BinaryCgm::words({500, 500}));
    m.endPicture().endMetafile();
    return windowsPath(testfiles::writeTemp(std::string("marker-") + c.name + ".cgm", m.data));
}

TEST(MarkerSize, SizesBelowOnePercentOfTheWidthDrawAtOnePercent)
{
    REQUIRE_IMPORT();
    const MarkerCase cases[] = {
        {"scaled-2.4", false, 2.4, 10},
        {"absolute-1", true, 1, 10},
        {"scaled-20", false, 20, 20},
        {"absolute-30", true, 30, 30},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Import im;
        importFile(asterisk(c), &im);
        ASSERT_EQ(im.result, 0);
        ASSERT_NE(im.metafile, nullptr);
        const Pixels px = render(im.metafile, Side, Side);
        int top = Side, bottom = -1, left = Side, right = -1;
        for (int y = 400; y < 600; ++y)
            for (int x = 400; x < 600; ++x)
                if (px.at(x, y) != White) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(bottom, top) << "no marker drawn";
        // The arms' pen, 5% of the size wide, adds to both extents.
        const double pen = 0.05 * c.expected;
        EXPECT_NEAR(bottom - top + 1, c.expected + pen, 1.5);
        EXPECT_NEAR(right - left + 1, 0.866 * c.expected + pen, 1.5);
        EXPECT_NEAR((top + bottom) / 2.0, Side - 500, 2);
    }
}
}  // namespace
