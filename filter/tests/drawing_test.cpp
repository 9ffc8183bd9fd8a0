// Lines and areas as the drawing defines them, through ImportGR and read
// back as pixels: dash patterns, closed figures, polygon sets with holes and
// invisible edges, hatches, pattern fills and transparent pattern cells.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "hostile_pictures.h"
#include "import_host.h"
#include "test_files.h"

using namespace importhost;

namespace {
const auto words = BinaryCgm::words;
using Bytes = BinaryCgm::Bytes;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Blue = 0x0000FF;
constexpr int Side = 1000;   // pixels of the rendered picture, one per VDC unit

// A version 4 picture of 1000 x 1000 VDC in direct colour, widths in VDC
// (lines 1 wide), with the given body.
std::string picture(const std::string& name, const std::function<void(BinaryCgm&)>& body)
{
    BinaryCgm m;
    m.beginMetafile(name).version(4);
    m.beginPicture(name);
    m.element(el::COLOUR_SELECTION_MODE, words({1}));   // direct
    m.element(el::LINE_WIDTH_SPECIFICATION_MODE, words({0}));   // absolute
    m.element(el::EDGE_WIDTH_SPECIFICATION_MODE, words({0}));   // absolute
    m.element(el::VDC_EXTENT, words({0, 0, 1000, 1000}));
    m.beginPictureBody();
    m.element(el::LINE_WIDTH, words({1}));
    m.element(el::EDGE_WIDTH, words({1}));
    body(m);
    m.endPicture().endMetafile();
    return windowsPath(testfiles::writeTemp("drawing-" + name + ".cgm", m.data));
}

Bytes rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b)}; }

// A real at the default precision (16.16 fixed point).
Bytes fixed(double v)
{
    Bytes b;
    const int whole = int(std::floor(v));
    BinaryCgm::i16(b, whole);
    BinaryCgm::i16(b, int((v - whole) * 65536.0));
    return b;
}

Pixels draw(const std::string& path, const Settings& settings = {})
{
    Import im;
    importFile(path, &im, settings);
    EXPECT_EQ(im.result, 0) << path;
    if (!im.metafile)
        return {};
    return render(im.metafile, Side, Side);
}

// Pixel row of VDC y (VDC y grows upward).
int rowOf(int vdcY) { return Side - 1 - vdcY; }

// The pixel row a one-pixel line at VDC y landed on.
int lineRow(const Pixels& px, int vdcY)
{
    int best = rowOf(vdcY);
    size_t most = 0;
    for (int y = rowOf(vdcY) - 2; y <= rowOf(vdcY) + 2; ++y) {
        size_t n = 0;
        for (int x = 0; x < px.width; ++x)
            n += px.at(x, y) != White;
        if (n > most) {
            most = n;
            best = y;
        }
    }
    return best;
}

// Lengths of the runs of one kind along a row: dark (not white) and light.
struct Runs {
    std::vector<int> dark;
    std::vector<int> light;
};
Runs runsAlong(const Pixels& px, int row, int from, int to)
{
    Runs r;
    int start = from;
    bool dark = px.at(from, row) != White;
    for (int x = from + 1; x <= to; ++x) {
        const bool d = x < to && px.at(x, row) != White;
        if (d == dark && x < to)
            continue;
        (dark ? r.dark : r.light).push_back(x - start);
        start = x;
        dark = d;
    }
    return r;
}

}  // namespace

TEST(Drawing, EachLineTypeHasItsDashPatternAlongALongLine)
{
    REQUIRE_IMPORT();
    // Opaque gaps (TRANSPARENCY off): the output layer dashes the line. The
    // unit is 1/50 (types 2, 3, 9) or 1/40 (4, 10) of the picture width:
    // 20 or 25 pixels here, split by the type's weights.
    struct Case {
        int type;
        std::vector<double> dashes;
        std::vector<double> gaps;
    };
    const Case cases[] = {
        {2, {13.33}, {6.67}},
        {3, {5}, {15}},
        {4, {14.29, 3.57}, {3.57}},
        {9, {10}, {10}},
        {10, {10, 5}, {5}},
    };
    for (const Case& c : cases) {
        const Pixels px = draw(picture("type" + std::to_string(c.type), [&](BinaryCgm& m) {
            m.element(el::TRANSPARENCY, words({0}));        // off
            m.element(el::LINE_TYPE, words({c.type}));
            m.polyline({0, 500, 1000, 500});
        }));
        ASSERT_EQ(px.width, Side);
        const Runs r = runsAlong(px, lineRow(px, 500), 100, 900);
        ASSERT_GT(r.dark.size(), 10u) << "type " << c.type;
        // Whole runs only: the first and last may be cut by the window.
        for (size_t i = 1; i + 1 < r.dark.size(); ++i) {
            double nearest = 1e9;
            for (double d : c.dashes)
                nearest = std::fmin(nearest, std::fabs(r.dark[i] - d));
            EXPECT_LE(nearest, 1.0) << "type " << c.type << " dash " << i << " is " << r.dark[i];
        }
        for (size_t i = 1; i + 1 < r.light.size(); ++i) {
            double nearest = 1e9;
            for (double g : c.gaps)
                nearest = std::fmin(nearest, std::fabs(r.light[i] - g));
            EXPECT_LE(nearest, 1.0) << "type " << c.type << " gap " << i << " is " << r.light[i];
        }
    }
}

TEST(Drawing, DashesRunOnOverTheCornersOfAPolyline)
{
    REQUIRE_IMPORT();
    // Type 2 (13.33 on, 6.67 off) over a corner at x = 110: the phase goes
    // on down the second segment instead of restarting there.
    const Pixels px = draw(picture("corner", [](BinaryCgm& m) {
        m.element(el::TRANSPARENCY, words({0}));
        m.element(el::LINE_TYPE, words({2}));
        m.polyline({0, 800, 110, 800, 110, 100});
    }));
    ASSERT_EQ(px.width, Side);
    // 110 = 5 cycles (100) + 10: the corner falls 10 into a dash, so its
    // rest (3.33) is drawn first down the vertical segment, then a gap.
    int firstGapRow = -1;
    for (int y = rowOf(800) + 1; y < rowOf(700); ++y)
        if (px.at(110, y) == White) {
            firstGapRow = y;
            break;
        }
    ASSERT_GE(firstGapRow, 0);
    EXPECT_NEAR(firstGapRow - rowOf(800), 3.33, 1.5);
}

TEST(Drawing, PrivateLineTypeWithAnInitialOffset)
{
    REQUIRE_IMPORT();
    // LINE AND EDGE TYPE DEFINITION -1: elements 3, 1 over 40 VDC: dashes
    // 30, gaps 10; LINE TYPE INITIAL OFFSET 0.5 makes the first dash 10.
    for (const bool offset : {false, true}) {
        const Pixels px = draw(picture(offset ? "private-offset" : "private", [&](BinaryCgm& m) {
            Bytes def = words({-1, 40, 3, 1});   // type, repeat length, elements
            m.element(el::LINE_AND_EDGE_TYPE_DEFINITION, def);
            m.element(el::TRANSPARENCY, words({0}));
            if (offset)
                m.element(el::LINE_TYPE_INITIAL_OFFSET, fixed(0.5));
            m.element(el::LINE_TYPE, words({-1}));
            m.polyline({100, 500, 900, 500});
        }));
        ASSERT_EQ(px.width, Side);
        const Runs r = runsAlong(px, lineRow(px, 500), 100, 900);
        ASSERT_GT(r.dark.size(), 5u);
        EXPECT_NEAR(r.dark[0], offset ? 10 : 30, 1.0) << (offset ? "with offset" : "without");
        EXPECT_NEAR(r.light[1], 10, 1.0);
        EXPECT_NEAR(r.dark[1], 30, 1.0);
    }
}

// The companion file's line type definition is a default of every
// metafile: LINE TYPE -1 dashes 30 on, 10 off (elements 3, 1 over 40 VDC)
// without the metafile defining it. A missing, malformed or empty file
// leaves the line as the import without one draws it, also right after an
// import that had one.
TEST(Drawing, CompanionLineTypeDefinitionReachesTheLines)
{
    REQUIRE_IMPORT();
    // The host initialises COM; the filter never does.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    auto file = [](const std::string& name, const std::string& xml) {
        return windowsPath(testfiles::writeTemp(name, std::vector<uint8_t>(xml.begin(), xml.end())));
    };
    const std::string good = file("line-type.aci", "<?xml version=\"1.0\"?><aci><defaultAttributes>"
                                                   "<lineEdgeTypeDef lineIndex=\"-1\" repeatLength=\"40\" "
                                                   "dashLength=\"3 1\"/></defaultAttributes></aci>");
    const std::string broken = file("line-type-broken.aci", "<aci><defaultAttributes><lineEdgeTypeDef lineIndex=");
    const std::string path = picture("companion-type", [](BinaryCgm& m) {
        m.element(el::TRANSPARENCY, words({0}));        // off
        m.element(el::LINE_TYPE, words({-1}));
        m.polyline({100, 500, 900, 500});
    });
    Settings s;
    const Pixels plain = draw(path, s);
    ASSERT_EQ(plain.width, Side);
    const Runs plainLine = runsAlong(plain, lineRow(plain, 500), 100, 900);
    for (const std::string& aci : {good, std::string("Z:\\no\\such\\file.aci"), broken, good, std::string()}) {
        s.aciFile = aci;
        const Pixels px = draw(path, s);
        ASSERT_EQ(px.width, Side) << aci;
        const Runs line = runsAlong(px, lineRow(px, 500), 100, 900);
        if (aci != good) {
            EXPECT_EQ(line.dark, plainLine.dark) << aci;
            continue;
        }
        ASSERT_GT(line.dark.size(), 5u);
        for (size_t i = 1; i + 1 < line.dark.size(); ++i) {
            EXPECT_NEAR(line.dark[i], 30, 1.0) << i;
            EXPECT_NEAR(line.light[i], 10, 1.0) << i;
        }
    }
    CoUninitialize();
}

TEST(Drawing, ClosedFigureOfAnArcAndALineIsOneFilledAreaWithItsEdge)
{
    REQUIRE_IMPORT();
    const Pixels px = draw(picture("figure", [](BinaryCgm& m) {
        m.element(el::INTERIOR_STYLE, words({1}));        // solid
        m.element(el::FILL_COLOUR, rgb(255, 0, 0));
        m.element(el::EDGE_VISIBILITY, words({1}));        // on
        m.element(el::EDGE_COLOUR, rgb(0, 0, 255));
        m.element(el::EDGE_WIDTH, words({8}));
        m.element(el::BEGIN_FIGURE);
        m.polyline({100, 300, 900, 300});
        m.element(el::CIRCULAR_ARC_3_POINT, words({900, 300, 500, 700, 100, 300}));
        m.element(el::END_FIGURE);
    }));
    ASSERT_EQ(px.width, Side);
    EXPECT_EQ(px.at(500, rowOf(500)), Red) << "inside the half disc";
    EXPECT_EQ(px.at(300, rowOf(400)), Red);
    EXPECT_EQ(px.at(500, rowOf(300)), Blue) << "the straight edge";
    EXPECT_EQ(px.at(500, rowOf(700)), Blue) << "the arc's edge";
    EXPECT_EQ(px.at(500, rowOf(800)), White);
    EXPECT_EQ(px.at(500, rowOf(200)), White);
}

namespace {
// POLYGON SET points with their edge-out flags.
Bytes polygonSet(const std::vector<std::array<int, 3>>& points)
{
    Bytes b;
    for (const auto& p : points) {
        BinaryCgm::i16(b, p[0]);
        BinaryCgm::i16(b, p[1]);
        BinaryCgm::i16(b, p[2]);
    }
    return b;
}
}

TEST(Drawing, PolygonSetWithAHoleAndInvisibleEdges)
{
    REQUIRE_IMPORT();
    // Outer square with its left edge invisible, inner square the hole.
    const Bytes set = polygonSet({{100, 100, 1},
                                  {900, 100, 1},
                                  {900, 900, 1},
                                  {100, 900, 2},   // closes invisibly: the left edge
                                  {300, 300, 1},
                                  {700, 300, 1},
                                  {700, 700, 1},
                                  {300, 700, 3}});
    const Pixels px = draw(picture("hole", [&](BinaryCgm& m) {
        m.element(el::INTERIOR_STYLE, words({1}));
        m.element(el::FILL_COLOUR, rgb(255, 0, 0));
        m.element(el::EDGE_VISIBILITY, words({1}));
        m.element(el::EDGE_COLOUR, rgb(0, 0, 255));
        m.element(el::EDGE_WIDTH, words({6}));
        m.element(el::POLYGON_SET, set);
    }));
    ASSERT_EQ(px.width, Side);
    EXPECT_EQ(px.at(200, rowOf(500)), Red) << "the ring";
    EXPECT_EQ(px.at(500, rowOf(500)), White) << "the hole stays empty";
    EXPECT_EQ(px.at(500, rowOf(100)), Blue) << "bottom edge";
    EXPECT_EQ(px.at(900, rowOf(500)), Blue) << "right edge";
    EXPECT_EQ(px.at(300, rowOf(500)), Blue) << "the hole's edge";
    EXPECT_NE(px.at(100, rowOf(500)), Blue) << "the invisible left edge";
}

TEST(Drawing, EachHatchStyle)
{
    REQUIRE_IMPORT();
    // Rows and columns through the square that are entirely hatch colour,
    // entirely white, or mixed, tell the style apart.
    struct Case {
        int index;
        bool fullRow;      // some row of the square is all hatch colour
        bool fullColumn;   // some column is
    };
    const Case cases[] = {{1, true, false}, {2, false, true}, {3, false, false},
                          {4, false, false}, {5, true, true}, {6, false, false}};
    std::set<std::vector<uint32_t>> looks;
    for (const Case& c : cases) {
        const Pixels px = draw(picture("hatch" + std::to_string(c.index), [&](BinaryCgm& m) {
            m.element(el::INTERIOR_STYLE, words({3}));   // hatch
            m.element(el::HATCH_INDEX, words({c.index}));
            m.element(el::FILL_COLOUR, rgb(0, 0, 255));
            m.element(el::POLYGON, words({200, 200, 800, 200, 800, 800, 200, 800}));
        }));
        ASSERT_EQ(px.width, Side);
        auto rowFull = [&](int y) {
            for (int x = 300; x < 700; ++x)
                if (px.at(x, y) != Blue)
                    return false;
            return true;
        };
        auto columnFull = [&](int x) {
            for (int y = 300; y < 700; ++y)
                if (px.at(x, y) != Blue)
                    return false;
            return true;
        };
        bool anyRow = false, anyColumn = false;
        size_t hatched = 0;
        for (int k = 300; k < 700; ++k) {
            anyRow = anyRow || rowFull(k);
            anyColumn = anyColumn || columnFull(k);
        }
        std::vector<uint32_t> patch;
        for (int y = 400; y < 432; ++y)
            for (int x = 400; x < 432; ++x) {
                patch.push_back(px.at(x, y));
                hatched += px.at(x, y) == Blue;
            }
        EXPECT_EQ(anyRow, c.fullRow) << "hatch " << c.index;
        EXPECT_EQ(anyColumn, c.fullColumn) << "hatch " << c.index;
        EXPECT_GT(hatched, 0u) << "hatch " << c.index;
        EXPECT_LT(hatched, patch.size()) << "hatch " << c.index << " is not solid";
        EXPECT_EQ(px.at(100, 100), White) << "hatch " << c.index;
        looks.insert(patch);
    }
    EXPECT_EQ(looks.size(), 6u) << "six different hatches";
}

namespace {
// A 2 x 2 checker of red and `other`, pattern size `size` VDC, filling the
// square 200..800.
void checkerFill(BinaryCgm& m, const Bytes& other, int size)
{
    Bytes table = words({1, 2, 2, 0});   // index, nx, ny, local colour precision (default)
    for (const Bytes& c : {rgb(255, 0, 0), other, other, rgb(255, 0, 0)})
        table.insert(table.end(), c.begin(), c.end());
    m.element(el::PATTERN_TABLE, table);
    m.element(el::PATTERN_SIZE, words({0, size, size, 0}));      // PATTERN SIZE: height, width vectors
    m.element(el::PATTERN_INDEX, words({1}));
    m.element(el::INTERIOR_STYLE, words({2}));                     // pattern
    m.element(el::POLYGON, words({200, 200, 800, 200, 800, 800, 200, 800}));
}

// Mean length of the runs of equal colour along a row inside the square.
double meanRun(const Pixels& px, int row)
{
    int runs = 1;
    for (int x = 301; x < 700; ++x)
        runs += px.at(x, row) != px.at(x - 1, row);
    return 400.0 / runs;
}
}

TEST(Drawing, PatternFillInNormalAndExactMode)
{
    REQUIRE_IMPORT();
    // Pattern size 4: Exact keeps cells of 2 pixels; Normal makes the whole
    // pattern at least 1/75 of the picture (13 pixels), cells of 6.5.
    struct Case {
        int mode;
        double cell;
    };
    for (const Case& c : {Case{0, 6.5}, Case{3, 2.0}}) {
        Settings s;
        s.patternMode = c.mode;
        const Pixels px = draw(picture("pattern" + std::to_string(c.mode),
                                       [](BinaryCgm& m) { checkerFill(m, rgb(0, 0, 255), 4); }),
                               s);
        ASSERT_EQ(px.width, Side);
        size_t red = 0, blue = 0, other = 0;
        for (int y = 300; y < 700; y += 7)
            for (int x = 300; x < 700; x += 3) {
                const uint32_t p = px.at(x, y);
                red += p == Red;
                blue += p == Blue;
                other += p != Red && p != Blue;
            }
        EXPECT_GT(red, 100u) << "mode " << c.mode;
        EXPECT_GT(blue, 100u) << "mode " << c.mode;
        EXPECT_EQ(other, 0u) << "mode " << c.mode << ": only the pattern's colours inside";
        EXPECT_EQ(px.at(100, 100), White) << "mode " << c.mode << ": the two images cancel outside";
        EXPECT_EQ(px.at(900, 500), White) << "mode " << c.mode;
        EXPECT_NEAR(meanRun(px, 500), c.cell, c.cell * 0.35) << "mode " << c.mode;
    }
}

TEST(Drawing, TransparentPatternCellsKeepTheBackground)
{
    REQUIRE_IMPORT();
    // A blue square under a red and green checker whose green is the
    // transparent cell colour: blue shows through the green cells.
    const Pixels px = draw(picture("transparent-pattern", [](BinaryCgm& m) {
        m.element(el::INTERIOR_STYLE, words({1}));
        m.element(el::FILL_COLOUR, rgb(0, 0, 255));
        m.element(el::POLYGON, words({100, 100, 900, 100, 900, 900, 100, 900}));
        Bytes cell = words({1});
        const Bytes green = rgb(0, 255, 0);
        cell.insert(cell.end(), green.begin(), green.end());
        m.element(el::TRANSPARENT_CELL_COLOUR, cell);   // TRANSPARENT CELL COLOUR on, green
        checkerFill(m, green, 40);
    }));
    ASSERT_EQ(px.width, Side);
    size_t red = 0, blue = 0, other = 0;
    for (int y = 300; y < 700; y += 5)
        for (int x = 300; x < 700; x += 5) {
            const uint32_t p = px.at(x, y);
            red += p == Red;
            blue += p == Blue;
            other += p != Red && p != Blue;
        }
    EXPECT_GT(red, 500u);
    EXPECT_GT(blue, 500u) << "the transparent cells show the square beneath";
    EXPECT_EQ(other, 0u) << "no green, nothing blended";
    EXPECT_EQ(px.at(150, 150), Blue) << "outside the pattern fill the square is untouched";
}

TEST(Drawing, TransparentPatternInAPolygonSetKeepsItsHole)
{
    REQUIRE_IMPORT();
    // The scan-line fill takes simple polygons: the set is decomposed, and
    // the hole shows the square beneath.
    const Bytes set = polygonSet({{200, 200, 1},
                                  {800, 200, 1},
                                  {800, 800, 1},
                                  {200, 800, 3},
                                  {400, 400, 1},
                                  {600, 400, 1},
                                  {600, 600, 1},
                                  {400, 600, 3}});
    const Pixels px = draw(picture("transparent-set", [&](BinaryCgm& m) {
        m.element(el::INTERIOR_STYLE, words({1}));
        m.element(el::FILL_COLOUR, rgb(0, 0, 255));
        m.element(el::POLYGON, words({100, 100, 900, 100, 900, 900, 100, 900}));
        Bytes cell = words({1});
        const Bytes green = rgb(0, 255, 0);
        cell.insert(cell.end(), green.begin(), green.end());
        m.element(el::TRANSPARENT_CELL_COLOUR, cell);
        Bytes table = words({1, 2, 2, 0});
        for (const Bytes& c : {rgb(255, 0, 0), green, green, rgb(255, 0, 0)})
            table.insert(table.end(), c.begin(), c.end());
        m.element(el::PATTERN_TABLE, table);
        m.element(el::PATTERN_SIZE, words({0, 40, 40, 0}));
        m.element(el::PATTERN_INDEX, words({1}));
        m.element(el::INTERIOR_STYLE, words({2}));
        m.element(el::POLYGON_SET, set);
    }));
    ASSERT_EQ(px.width, Side);
    auto reddish = [&](int x, int y) { return px.at(x, y) == Red; };
    size_t redInHole = 0, redInRing = 0;
    for (int y = 450; y < 550; y += 4)
        for (int x = 450; x < 550; x += 4)
            redInHole += reddish(x, y);
    for (int y = 250; y < 350; y += 4)
        for (int x = 250; x < 750; x += 4)
            redInRing += reddish(x, y);
    EXPECT_EQ(redInHole, 0u) << "the hole stays empty";
    EXPECT_GT(redInRing, 100u);
}

// ---- Far geometry ---------------------------------------------------------------

namespace {
// The largest coordinate magnitude of the metafile's polylines.
long largestPolylineCoordinate(const std::vector<Record>& list)
{
    long most = 0;
    for (const Record& r : list) {
        const size_t size = r.type == EMR_POLYLINE16 ? 2 : r.type == EMR_POLYLINE ? 4 : 0;
        if (size == 0 || r.data.size() < sizeof(RECTL) + 4)
            continue;
        const uint8_t* bytes = r.data.data() + sizeof(RECTL);   // after the bounds
        DWORD n = 0;
        std::memcpy(&n, bytes, sizeof n);
        for (DWORD i = 0; i < 2 * n && sizeof(RECTL) + 4 + size * (i + 1) <= r.data.size(); ++i) {
            long v = 0;
            if (size == 2) {
                int16_t c;
                std::memcpy(&c, bytes + 4 + 2 * i, 2);
                v = c;
            } else {
                int32_t c;
                std::memcpy(&c, bytes + 4 + 4 * i, 4);
                v = c;
            }
            most = std::max(most, std::labs(v));
        }
    }
    return most;
}
}  // namespace

TEST(Drawing, DashesFarBeyondTheExtentMakeASmallMetafile)
{
    // Once 6 million records (252 MB) from 206 bytes.
    REQUIRE_IMPORT();
    Import im;
    importFile(windowsPath(testfiles::writeTemp("drawing-far-dashes.cgm", hostile::farDashes())), &im);
    ASSERT_EQ(im.result, 0);
    const std::vector<Record> list = records(im.metafile);
    EXPECT_LT(list.size(), 1000u);
    // The five segments that pass near the picture are drawn.
    EXPECT_GE(countOf(list, {EMR_POLYLINE16, EMR_POLYLINE}), 4u);
    EXPECT_LE(largestPolylineCoordinate(list), 1 << 17) << "within a few pictures of the clip";
}

TEST(Drawing, AWideLineToAFarPointPlaysBackQuickly)
{
    // Once over 100 s in the platform's rasteriser at 800 pixels: the line
    // ran between points at 2^31.
    REQUIRE_IMPORT();
    Import im;
    importFile(windowsPath(testfiles::writeTemp("drawing-far-point.cgm", hostile::farPoint())), &im);
    ASSERT_EQ(im.result, 0);
    const std::vector<Record> list = records(im.metafile);
    EXPECT_LE(largestPolylineCoordinate(list), 1 << 17) << "within a few pictures of the clip";
    const DWORD start = GetTickCount();
    const Pixels px = render(im.metafile, 800, 800);
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_GT(px.countNot(White), 20u) << "the visible part is drawn";
}
