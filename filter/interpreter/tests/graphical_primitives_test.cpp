/*
 * The tests build small binary metafiles, play one picture through the front, and compare what
 * arrives at the driver and text layer with expected log lines. Drawing does the whole run in its
 * constructor: it installs the entries, opens the file, sets options and draws. The entries write
 * through the global active pointer, so one Drawing may exist at a time, and its destructor
 * restores the globals. Cases list expected lines and error numbers in order. Some tests bypass
 * the reader and drive the stage functions directly, which need start, add and finish in that
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "cgm_builder.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/front/front.h"
#include "front_driver.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "output/pipeline/primitives.h"
#include "output/raster/tile_geometry.h"
#include "recording_driver.h"
#include "test_files.h"
#include "interpreter/elements/text_elements.h"

namespace {
const auto i16s = BinaryCgm::words;
using Bytes = BinaryCgm::Bytes;
using Body = std::function<void(BinaryCgm&)>;

// ---- What reaches the driver -------------------------------------------------

// Primitive entries on top of the recording driver: each logs one line into
// its log, and keeps the points for checks a line cannot carry.
struct Primitives {
    RecordingDriver* driver = nullptr;
    std::vector<std::vector<DevicePoint>> polylines;
    std::map<std::string, long> pointTotals;   // points by entry kind
    std::map<std::string, long> calls;         // calls by entry kind
};
// The entries are plain functions, so they find the current run through this pointer. It is null
// outside a Drawing, and record() then does nothing.
Primitives* active;

std::string number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// Up to six points are written in full, longer lists by their count and two ends, as in "1024: 0,1
// .. 1023,1". With a count of 0 the pointer is not read and the text is "0:".
std::string pointsText(int32_t count, const DevicePoint* points)
{
    std::string line = std::to_string(count) + ":";
    if (count <= 6) {
        for (int32_t i = 0; i < count; ++i)
            line += " " + number(points[i].x) + "," + number(points[i].y);
    } else {
        line += " " + number(points[0].x) + "," + number(points[0].y) + " .. " + number(points[count - 1].x) + "," +
                number(points[count - 1].y);
    }
    return line;
}

// The log line starts with the kind and a space, which drawn() relies on. A kind passed with 0
// points, such as text or tile data, is counted as a call but gets no entry in pointTotals.
void record(const std::string& kind, const std::string& rest, long points)
{
    if (!active)
        return;
    ++active->calls[kind];
    if (points > 0)
        active->pointTotals[kind] += points;
    if (active->driver)
        active->driver->log.push_back(kind + " " + rest);
}

int polylineEntry(void*, const LineAttributeRecord*, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    // The points are copied because the log line keeps only the ends of a long list, while the
    // test of long polylines needs them all.
    if (active)
        active->polylines.emplace_back(points, points + count);
    record("polyline", pointsText(count, points), count);
    return 0;
}

int disjointEntry(void*, const LineAttributeRecord*, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    record("disjoint", pointsText(count, points), count);
    return 0;
}

int markerEntry(void*, const MarkerAttributeRecord*, int32_t count, const DevicePoint* points, int* status)
{
    *status = 0;
    record("marker", pointsText(count, points), count);
    return 0;
}

// The driver receives a closed outline: three points in the file arrive as four, the first
// repeated at the end.
int polygonEntry(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t count,
                 const DevicePoint* points, int* status)
{
    *status = 0;
    record("polygon", pointsText(count, points), count);
    return 0;
}

// One flag belongs to each point. They follow the points in the line, so a wrong flag shows
// separately from a wrong coordinate.
int polygonSetEntry(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t count,
                    const DevicePoint* points, const int32_t* flags, int* status)
{
    *status = 0;
    std::string line = pointsText(count, points) + " flags";
    for (int32_t i = 0; i < count; ++i)
        line += " " + std::to_string(flags[i]);
    record("polygonset", line, count);
    return 0;
}

int dotEntry(void*, const LineAttributeRecord*, const DevicePoint* point, int* status)
{
    *status = 0;
    record("dot", number(point->x) + "," + number(point->y), 1);
    return 0;
}

int gdpEntry(void*, int32_t identifier, const EdgeAttributeRecord*, const FillAttributeRecord*,
             const LineAttributeRecord*, const MarkerAttributeRecord*, const TextAttributeRecord*, int32_t count,
             const DevicePoint* points, int32_t length, const uint8_t* data, int* status)
{
    *status = 0;
    // The data need not end in a zero byte, so the string is built from the length, and a missing
    // record becomes an empty string.
    std::string bytes = length > 0 && data ? std::string(reinterpret_cast<const char*>(data), size_t(length)) : "";
    record("gdp", std::to_string(identifier) + " " + pointsText(count, points) + " data '" + bytes + "'", count);
    return 0;
}

int symbolEntry(void*, const SymbolAttributeRecord*, int one, int32_t index, int32_t count, const DevicePoint* points,
                int* status)
{
    *status = 0;
    record("symbol", std::to_string(one) + " " + std::to_string(index) + " " + pointsText(count, points), count);
    return 0;
}

int bitonalTileEntry(void*, const BitonalTileRecord* tile, int* status)
{
    *status = 0;
    std::string params = tile->parameterLength > 0 ? std::string(reinterpret_cast<const char*>(tile->parameters),
                                                                 size_t(tile->parameterLength))
                                                   : "";
    record("bitonaltile", std::to_string(tile->compressionType) + " pad " + std::to_string(tile->rowPadding) +
                              " params '" + params + "'",
           0);
    return 0;
}

int tileEntry(void*, const TileRecord* tile, int* status)
{
    *status = 0;
    record("tile", std::to_string(tile->compressionType) + " pad " + std::to_string(tile->rowPadding) + " precision " +
                       std::to_string(tile->cellColourPrecision),
           0);
    return 0;
}

// Bits are rounded up to whole bytes, so 16 bits print two. At most four bytes are printed, and
// none when the pointer is null, as a stage without data may pass it.
std::string dataText(int stage, int32_t bits, const uint8_t* bytes)
{
    std::string line = std::to_string(stage) + " bits " + std::to_string(bits);
    for (int32_t i = 0; bytes && i < (bits + 7) / 8 && i < 4; ++i)
        line += " " + std::to_string(bytes[i]);
    return line;
}

// In the expected lines stage 0 opens the data, 1 carries the cells and 2 closes it.
int bitonalDataEntry(void*, int stage, int32_t bits, const uint8_t* bytes, int* status)
{
    *status = 0;
    record("bitonaldata", dataText(stage, bits, bytes), 0);
    return 0;
}

int tileDataEntry(void*, int stage, int32_t bits, const uint8_t* bytes, int* status)
{
    *status = 0;
    record("tiledata", dataText(stage, bits, bytes), 0);
    return 0;
}

// The picture background is the driver's, so it is not among the primitives.
int backgroundEntry(void*, int, int32_t, const float*, float, float, float, float, int, int, int* status)
{
    *status = 0;
    return 0;
}

// Compression types 5 (bitmap) and 6 (run length) in the capability word.
int capabilityEntry(void*, int, int32_t* record, int* status)
{
    *status = 0;
    *record = (1 << 4) | (1 << 3);
    return 0;
}

// Accepts the tile array without a log line. The tile test installs it on its own; the other tests
// have no need of it.
int acceptTileArray(void*, const TileArrayDescriptor*, int* status)
{
    *status = 0;
    return 0;
}


// The text layer as the staged strings reach it.
std::string quoted(const char* text, int32_t length)
{
    // The length is printed beside the text, so an empty string stays visible as '' (0).
    return "'" + std::string(text, size_t(length)) + "' (" + std::to_string(length) + ")";
}

int textString(DevicePoint point, const char* text, int32_t length, int32_t final, int* status)
{
    *status = 0;
    record("text", number(point.x) + "," + number(point.y) + " " + quoted(text, length) + " final " +
                       std::to_string(final),
           0);
    return 0;
}

int restrictedTextString(DevicePoint point, const char* text, int32_t length, int32_t final, int* status)
{
    *status = 0;
    // The box is not among the arguments. It has to be read from the text element state while the
    // call is running.
    const TextElementState& s = *textElementState();
    record("restricted", number(point.x) + "," + number(point.y) + " box " + number(s.restrictedWidth) + "x" +
                             number(s.restrictedHeight) + " " + quoted(text, length) + " final " +
                             std::to_string(final),
           0);
    return 0;
}

int appendTextString(const char* text, int32_t length, int32_t final, int* status)
{
    *status = 0;
    record("append", quoted(text, length) + " final " + std::to_string(final), 0);
    return 0;
}

// ---- Fixtures ----------------------------------------------------------------

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes str(const std::string& s)
{
    Bytes b;
    BinaryCgm::str(b, s);
    return b;
}

// A long-form string in parts of the given lengths; the bytes of
// part k are the letter 'a' + k.
Bytes longString(const std::vector<int>& lengths)
{
    // The byte 255 announces the long form. Each part then has a 16-bit length whose top bit says
    // that another part follows: lengths 30 and 20 give 0x801E, thirty 'a', 0x0014, twenty 'b'.
    Bytes b{255};
    for (size_t k = 0; k < lengths.size(); ++k) {
        const bool more = k + 1 < lengths.size();
        BinaryCgm::i16(b, (more ? 0x8000 : 0) | lengths[k]);
        b.insert(b.end(), size_t(lengths[k]), uint8_t('a' + k));
    }
    return b;
}

// An element of any length, in partitions that are not point aligned.
void longElement(BinaryCgm& m, ElementId e, const Bytes& params)
{
    std::vector<size_t> sizes;
    // A point takes 4 bytes and 10002 / 4 is 2500.5, so a partition ends between the x and y of a
    // point. The reader has to carry the half point over to the next one.
    for (size_t at = 0; at < params.size(); at += 10002)
        sizes.push_back(std::min<size_t>(10002, params.size() - at));
    // An element without parameters still needs one partition, of length 0.
    if (sizes.empty())
        sizes.push_back(0);
    m.partitioned(e, params, sizes);
    // The next header starts on 16 bits.
    if (m.data.size() & 1)
        m.data.push_back(0);
}

// Version 4 so every primitive passes the state check; one picture.
Bytes metafile(const Body& body)
{
    // The truncation test writes the same opening again to find where the body starts, so a change
    // here has to be made there too.
    BinaryCgm m;
    m.beginMetafile("primitives").version(4);
    m.beginPicture("p").beginPictureBody();
    body(m);
    m.endPicture().endMetafile();
    return m.data;
}

// One picture through the front with the recording driver, the primitive
// entries and the text layer entries; the VDC-to-device mapping is the
// identity (option 34), so device points read as the file's VDC.
struct Drawing {
    // Members are destroyed in reverse order, so the front goes before the driver it was opened
    // with. By then active is already null, and an entry called that late logs nothing.
    RecordingDriver driver;
    Primitives primitives;
    Front front;
    int status = 0;

    // A maxPoints of 0 leaves the front's own maximum in place. The extra function can add entries
    // to the table or replace the ones set here.
    explicit Drawing(const Bytes& bytes, int maxPoints = 0, const std::function<void(OutputDriverTable&)>& extra = {})
    {
        primitives.driver = &driver;
        active = &primitives;
        OutputDriverTable& t = driver.table;
        setDriverEntry<Slot_polyline>(t, polylineEntry);
        setDriverEntry<Slot_disjointPolyline>(t, disjointEntry);
        setDriverEntry<Slot_polymarker>(t, markerEntry);
        setDriverEntry<Slot_polygon>(t, polygonEntry);
        setDriverEntry<Slot_polygonSet>(t, polygonSetEntry);
        setDriverEntry<Slot_dot>(t, dotEntry);
        setDriverEntry<Slot_gdp>(t, gdpEntry);
        setDriverEntry<Slot_polysymbol>(t, symbolEntry);
        setDriverEntry<Slot_bitonalTile>(t, bitonalTileEntry);
        setDriverEntry<Slot_bitonalTileData>(t, bitonalDataEntry);
        setDriverEntry<Slot_tile>(t, tileEntry);
        setDriverEntry<Slot_tileData>(t, tileDataEntry);
        setDriverEntry<Slot_inquireCapabilityFlags>(t, capabilityEntry);
        setDriverEntry<Slot_background>(t, backgroundEntry);
        // This runs after the standard entries and before the file is opened, so what it installs
        // is in force for the whole run.
        if (extra)
            extra(t);
        *textLayerEntries() = TextLayerEntries{textString, restrictedTextString, appendTextString, nullptr};

        const std::string path = testfiles::writeTemp("graphical-primitives.cgm", bytes);
        status = front.open(path, driver);
        front.option(34, 1);
        if (maxPoints > 0)
            front.option(11, maxPoints);
        // A file that does not open keeps the status of open() and no command is given. The
        // command covers pictures 1 to 1, the one picture these files hold.
        if (status == 0)
            status = front.command(CmdPicturesByNumber, {1, 1});
    }
    ~Drawing()
    {
        *textLayerEntries() = TextLayerEntries{};
        *tileArrayState() = TileArrayState{};
        kqrFailAbove(0);
        active = nullptr;
    }

    // The log lines of primitives and texts, in order.
    std::vector<std::string> drawn() const
    {
        // The trailing space keeps "tile " from matching "tiledata " and "polygon " from matching
        // "polygonset ". Lines that the recording driver writes for other calls are left out.
        static const char* kinds[] = {"polyline ", "disjoint ", "marker ",     "polygon ",     "polygonset ",
                                      "dot ",      "gdp ",      "symbol ",     "bitonaltile ", "bitonaldata ",
                                      "tile ",     "tiledata ", "text ",       "restricted ",  "append "};
        std::vector<std::string> out;
        for (const auto& line : driver.log)
            for (const char* k : kinds)
                if (line.compare(0, std::strlen(k), k) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
};

// ---- Point lists ---------------------------------------------------------------

struct PointListCase {
    const char* name;
    Body body;
    std::vector<std::string> drawn;
    // Expected error numbers in order. An empty list demands that no error was reported.
    std::vector<int> errors;
};

TEST(GraphicalPrimitives, PointListElementsReachTheDriver)
{
    // Equal points collapse to one dot, for a whole polyline or for a single disjoint pair.
    // Polygon set parameters come in threes, x, y and flag. If the values run out within a point
    // the result is -35 and the points already read are not drawn, whereas a complete set of two
    // points is dropped without an error.
    const PointListCase cases[] = {
        {"polyline", [](BinaryCgm& m) { m.polyline({0, 0, 10, 0, 10, 10}); }, {"polyline 3: 0,0 10,0 10,10"}, {}},
        {"polyline of one point is a dot", [](BinaryCgm& m) { m.polyline({5, 7}); }, {"dot 5,7"}, {}},
        {"polyline of equal points is one dot", [](BinaryCgm& m) { m.polyline({4, 4, 4, 4, 4, 4}); }, {"dot 4,4"}, {}},
        // The lone fifth point goes to the output layer, which draws pairs.
        {"disjoint polyline of five points",
         [](BinaryCgm& m) { m.element(el::DISJOINT_POLYLINE, i16s({0, 0, 1, 0, 2, 2, 3, 3, 9, 9})); },
         {"disjoint 4: 0,0 1,0 2,2 3,3"},
         {}},
        {"disjoint pair of equal points is a dot",
         [](BinaryCgm& m) { m.element(el::DISJOINT_POLYLINE, i16s({3, 3, 3, 3, 5, 5, 6, 6})); },
         {"dot 3,3", "disjoint 2: 5,5 6,6"},
         {}},
        {"polymarker", [](BinaryCgm& m) { m.element(el::POLYMARKER, i16s({1, 2, 3, 4})); }, {"marker 2: 1,2 3,4"}, {}},
        {"polygon", [](BinaryCgm& m) { m.element(el::POLYGON, i16s({0, 0, 10, 0, 10, 10})); },
         {"polygon 4: 0,0 10,0 10,10 0,0"},
         {}},
        {"polygon set",
         [](BinaryCgm& m) { m.element(el::POLYGON_SET, i16s({0, 0, 1, 10, 0, 1, 10, 10, 3, 20, 20, 1, 30, 20, 1, 30, 30, 3})); },
         {"polygonset 6: 0,0 10,0 10,10 20,20 30,20 30,30 flags 1 1 3 1 1 3"},
         {}},
        {"polygon set of two points draws nothing", [](BinaryCgm& m) { m.element(el::POLYGON_SET, i16s({0, 0, 1, 10, 0, 1})); },
         {},
         {}},
        {"polygon set ending after one point", [](BinaryCgm& m) { m.element(el::POLYGON_SET, i16s({0, 0, 1})); }, {}, {-35}},
        {"polygon set point without its flag", [](BinaryCgm& m) { m.element(el::POLYGON_SET, i16s({0, 0, 1, 4, 4, 1, 8, 8})); },
         {},
         {-35}},
    };
    for (const auto& c : cases) {
        // Each case gets a run of its own, so no log lines or half-read state carry over.
        Drawing run(metafile(c.body));
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.drawn(), c.drawn) << c.name;
        EXPECT_EQ(run.driver.errors, c.errors) << c.name;
    }
}

// The incremental forms come only from the character and clear-text
// encodings; here their stages are driven directly, on an instance that has
// just drawn a picture (so mapping and attributes are in place).
TEST(GraphicalPrimitives, IncrementalFormsAddEachPointToThePreviousOne)
{
    struct Case {
        const char* name;
        ElementCode code;
        // The first point is absolute and the others are steps: 1,1 then 2,0 then 0,5 then 1,0
        // reads as 1,1 3,1 3,6 4,6. The base carries over from one pair to the next in a disjoint
        // polyline, and a pair that collapses to a dot moves it on as well.
        std::vector<int> xy;
        std::vector<std::string> drawn;
    } cases[] = {
        {"incremental polyline", EC_INCRLINE, {0, 0, 10, 0, -10, 10}, {"polyline 3: 0,0 10,0 0,10"}},
        {"the first point is absolute", EC_INCRLINE, {1, 1, 10, 0, 0, 10}, {"polyline 3: 1,1 11,1 11,11"}},
        {"incremental disjoint polyline", EC_INCRDISJTLINE, {1, 1, 2, 0, 0, 5, 1, 0}, {"disjoint 4: 1,1 3,1 3,6 4,6"}},
        {"a dot pair still advances the base", EC_INCRDISJTLINE, {2, 2, 0, 0, 1, 0, 1, 0},
         {"dot 2,2", "disjoint 2: 3,2 4,2"}},
        {"incremental polymarker", EC_INCRMARKER, {1, 2, 3, 4}, {"marker 2: 1,2 4,6"}},
        {"incremental polygon", EC_INCRPOLYGON, {0, 0, 10, 0, 0, 10}, {"polygon 4: 0,0 10,0 10,10 0,0"}},
        {"incremental polygon set", EC_INCRPOLYGONSET, {5, 5, 1, 0, 0, 1}, {"polygonset 3: 5,5 6,5 6,6 flags 1 1 3"}},
        {"incremental polysymbol", EC_INCRSYMBOL, {1, 2, 3, 4}, {"symbol 1 9 2: 1,2 4,6"}},
    };
    for (const auto& c : cases) {
        // The picture is empty, so the log holds just what the calls below draw.
        Drawing run(metafile([](BinaryCgm&) {}));
        ASSERT_EQ(run.status, 0) << c.name;
        std::vector<VdcPoint> points(c.xy.size() / 2);
        for (size_t i = 0; i < points.size(); ++i)
            makeIntVdcPoint(c.xy[2 * i], c.xy[2 * i + 1], &points[i]);
        // No reader runs here, so the element code that the stages work under is set by hand.
        currentContext()->element.code = c.code;
        const int n = int(points.size());
        // The calls follow the order the stages need: start without points, add with them, then
        // finish.
        switch (c.code) {
        case EC_INCRLINE:
            miiline(StageStart, 0, nullptr), miiline(StageAdd, n, points.data()), miiline(StageFinish, 0, nullptr);
            break;
        case EC_INCRDISJTLINE:
            miidjline(StageStart, 0, nullptr);
            // Points are added in pairs, so a case for this code needs an even number of them.
            for (int i = 0; i < n; i += 2)
                miidjline(StageAdd, 2, &points[size_t(i)]);
            miidjline(StageFinish, 0, nullptr);
            break;
        case EC_INCRMARKER:
            miimarker(StageStart, 0, nullptr), miimarker(StageAdd, n, points.data());
            miimarker(StageFinish, 0, nullptr);
            break;
        case EC_INCRPOLYGON:
            miipolygon(StageStart, 0, nullptr), miipolygon(StageAdd, n, points.data());
            miipolygon(StageFinish, 0, nullptr);
            break;
        case EC_INCRPOLYGONSET: {
            // One flag per point: a case for this code must have exactly three points.
            const int32_t flags[] = {1, 1, 3};
            miipgset(StageStart, nullptr, 0);
            for (int i = 0; i < n; ++i)
                miipgset(StageAdd, &points[size_t(i)], flags[i]);
            miipgset(StageFinish, nullptr, 0);
            break;
        }
        default:
            // At the start stage the second argument carries the symbol index and not a count. It
            // is the 9 in the expected line.
            miisymbol(StageStart, 9, nullptr), miisymbol(StageAdd, n, points.data());
            miisymbol(StageFinish, 0, nullptr);
            break;
        }
        EXPECT_EQ(run.drawn(), c.drawn) << c.name;
    }
}

// Long polylines reach the driver in runs no longer than the maximum; each
// run starts at the last point of the one before, and together they are the
// element's points in order. The element arrives in partitions that split
// points between them.
TEST(GraphicalPrimitives, LongPolylineIsDrawnInRunsSharingEndpoints)
{
    struct Case {
        int points;
        int maximum;
        // With 12000 points and a maximum of 5000, four chunks of 1024 make 4096 and a fifth would
        // exceed the limit. The next run takes the shared point and 4096 more, 4097, and the last
        // takes the shared point and the remaining 3808. The lengths add up to 12002, two more
        // than the points, for the two shared ends.
        std::vector<size_t> runs;   // empty: only the invariants are checked
    } cases[] = {
        {12000, 5000, {4096, 4097, 3809}},
        {12001, 5000, {4096, 4097, 3810}},
        {12001, 1024, {}},
        {2500, 100, {}},
        {1024, 5000, {1024}},
        {1025, 1024, {1024, 2}},
    };
    for (const auto& c : cases) {
        Bytes params;
        for (int i = 0; i < c.points; ++i) {
            // The remainder keeps x within a signed 16-bit value. Neighbouring points differ in x,
            // so no part of the line can collapse to a dot.
            BinaryCgm::i16(params, i % 30000);
            BinaryCgm::i16(params, i / 30000);
        }
        BinaryCgm m;
        m.beginMetafile("long").version(4).beginPicture("p").beginPictureBody();
        longElement(m, el::POLYLINE, params);
        m.endPicture().endMetafile();
        Drawing run(m.data, c.maximum);
        const std::string name = std::to_string(c.points) + " points, maximum " + std::to_string(c.maximum);
        ASSERT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.driver.errors, std::vector<int>{}) << name;
        const auto& runs = run.primitives.polylines;
        ASSERT_FALSE(runs.empty()) << name;
        std::vector<size_t> lengths;
        std::vector<DevicePoint> joined;
        for (size_t k = 0; k < runs.size(); ++k) {
            lengths.push_back(runs[k].size());
            EXPECT_LE(runs[k].size(), size_t(c.maximum)) << name;
            if (k > 0) {
                EXPECT_EQ(runs[k].front().x, runs[k - 1].back().x) << name;
                EXPECT_EQ(runs[k].front().y, runs[k - 1].back().y) << name;
            }
            // Each run after the first leaves out its first point, which the run before already
            // supplied. Without that the joined list would be longer than the element.
            joined.insert(joined.end(), runs[k].begin() + (k > 0 ? 1 : 0), runs[k].end());
        }
        if (!c.runs.empty()) {
            EXPECT_EQ(lengths, c.runs) << name;
        }
        // The size is asserted first because the loop below indexes up to the number of points.
        ASSERT_EQ(joined.size(), size_t(c.points)) << name;
        for (int i = 0; i < c.points; ++i) {
            ASSERT_EQ(joined[size_t(i)].x, float(i % 30000)) << name << " point " << i;
            ASSERT_EQ(joined[size_t(i)].y, float(i / 30000)) << name << " point " << i;
        }
    }
}

// ---- Text ----------------------------------------------------------------------

Bytes textParams(int x, int y, int final, const Bytes& string)
{
    // Parameter order of TEXT: position, final flag, string. APPEND TEXT has no position, so its
    // cases put the flag and string together themselves.
    return concat({i16s({x, y, final}), string});
}

struct TextCase {
    const char* name;
    Body body;
    std::vector<std::string> drawn;
    std::vector<int> errors;
};

TEST(GraphicalPrimitives, TextElementsAreJoinedAndHandedOnWhole)
{
    // The three parts together hold 16384 + 16384 + 7232 = 40000 bytes, the length in the expected
    // line.
    const std::string a(16384, 'a');
    const std::string b(16384, 'b');
    const std::string c(7232, 'c');
    // A text that is not final is handed on at once, and each append follows as a call of its own.
    // A refused POLYLINE gives -70 but does not end the wait, so the append after it still
    // arrives. A missing string gives -12 and is not the same as an empty one, which is drawn with
    // length 0.
    const TextCase cases[] = {
        {"final TEXT", [](BinaryCgm& m) { m.element(el::TEXT, textParams(5, 6, 1, str("Hello"))); },
         {"text 5,6 'Hello' (5) final 1"},
         {}},
        {"TEXT not final, then two APPEND TEXT",
         [](BinaryCgm& m) {
             m.element(el::TEXT, textParams(5, 6, 0, str("Hello ")));
             m.element(el::APPEND_TEXT, concat({i16s({0}), str("big ")}));
             m.element(el::APPEND_TEXT, concat({i16s({1}), str("world")}));
             // The wait for APPEND TEXT is over: a POLYLINE is allowed again.
             m.polyline({0, 0, 1, 1});
         },
         {"text 5,6 'Hello ' (6) final 0", "append 'big ' (4) final 0", "append 'world' (5) final 1",
          "polyline 2: 0,0 1,1"},
         {}},
        {"a POLYLINE while APPEND TEXT is awaited is refused",
         [](BinaryCgm& m) {
             m.element(el::TEXT, textParams(5, 6, 0, str("Hello")));
             m.polyline({0, 0, 1, 1});
             m.element(el::APPEND_TEXT, concat({i16s({1}), str("!")}));
         },
         {"text 5,6 'Hello' (5) final 0", "append '!' (1) final 1"},
         {-70}},
        {"a string of three chunks is one text",
         [&](BinaryCgm& m) { longElement(m, el::TEXT, textParams(0, 0, 1, longString({16384, 16384, 7232}))); },
         {"text 0,0 '" + a + b + c + "' (40000) final 1"},
         {}},
        {"empty string", [](BinaryCgm& m) { m.element(el::TEXT, textParams(1, 2, 1, str(""))); },
         {"text 1,2 '' (0) final 1"},
         {}},
        {"no string at all", [](BinaryCgm& m) { m.element(el::TEXT, i16s({1, 2, 1})); }, {}, {-12}},
        {"no final flag", [](BinaryCgm& m) { m.element(el::TEXT, i16s({1, 2})); }, {}, {-35}},
        {"restricted text",
         [](BinaryCgm& m) { m.element(el::RESTRICTED_TEXT, concat({i16s({40, 20, 5, 6, 1}), str("Box")})); },
         {"restricted 5,6 box 40x20 'Box' (3) final 1"},
         {}},
        {"restricted text without its deltas leaves nothing behind",
         [](BinaryCgm& m) {
             // The element breaks off after one value. The TEXT that follows must come out as
             // plain text, not as restricted text with a leftover box.
             m.element(el::RESTRICTED_TEXT, i16s({40}));
             m.element(el::TEXT, textParams(1, 1, 1, str("after")));
         },
         {"text 1,1 'after' (5) final 1"},
         {-35}},
    };
    for (const auto& tc : cases) {
        Drawing run(metafile(tc.body));
        EXPECT_EQ(run.status, 0) << tc.name;
        EXPECT_EQ(run.drawn(), tc.drawn) << tc.name;
        EXPECT_EQ(run.driver.errors, tc.errors) << tc.name;
    }
}

// Allocations above the limit fail while the TEXT (class 4, id 4) runs.
size_t textAllocationLimit;
// The limit is switched on in phase 1 of the TEXT element and off in its other phases, since 0
// means no limit. Allocations for the rest of the file are not affected.
int failingTextBracket(void*, int, int phase, int id, int kind, int* status)
{
    *status = 0;
    if (kind == 7 && id == 4)
        kqrFailAbove(phase == 1 ? textAllocationLimit : 0);
    return 0;
}

// The reader's chunks (16385 bytes) always succeed. When the second chunk
// cannot be added the first is handed on intact and the third is not glued
// behind it; when not even the first can be kept nothing is handed on.
TEST(GraphicalPrimitives, TextWhoseBufferCannotGrowKeepsWhatArrived)
{
    struct Case {
        // A limit of 20000 admits one chunk of 16384 bytes but not two joined, 32768. A limit of
        // 16385 just admits the reader's own chunk, but not the buffer that would keep it.
        size_t limit;
        std::vector<std::string> drawn;
    } cases[] = {
        {20000, {"text 0,0 '" + std::string(16384, 'a') + "' (16384) final 1"}},
        {16385, {}},
    };
    for (const auto& c : cases) {
        // This has to be set before the Drawing is built, because the constructor already plays
        // the picture.
        textAllocationLimit = c.limit;
        const Bytes text = textParams(0, 0, 1, longString({16384, 16384, 100}));
        Drawing run(metafile([&](BinaryCgm& m) { longElement(m, el::TEXT, text); }), 0,
                    [](OutputDriverTable& t) { setDriverEntry<Slot_bracket>(t, failingTextBracket); });
        EXPECT_EQ(run.status, 0) << c.limit;
        EXPECT_EQ(run.drawn(), c.drawn) << c.limit;
        // The shortened or missing text is not reported as an error, and the run still ends with
        // status 0.
        EXPECT_EQ(run.driver.errors, std::vector<int>{}) << c.limit;
    }
}

// ---- GDP and POLYSYMBOL --------------------------------------------------------

TEST(GraphicalPrimitives, GdpAndPolysymbolGoToTheirDriverEntries)
{
    // A GDP holds an identifier, a point count, the points and a data record. Without the record
    // it is still drawn, with -49 reported; with too few points it is dropped with -35. A count of
    // -5 is taken as 0, so reading goes straight on to the data record. In a symbol line the index
    // from the file is the second number.
    const PointListCase cases[] = {
        {"GDP with points and data",
         [](BinaryCgm& m) { m.element(el::GENERALIZED_DRAWING_PRIMITIVE, concat({i16s({7, 2, 1, 1, 2, 2}), str("xyz")})); },
         {"gdp 7 2: 1,1 2,2 data 'xyz'"},
         {}},
        {"GDP without data record still reaches the driver",
         [](BinaryCgm& m) { m.element(el::GENERALIZED_DRAWING_PRIMITIVE, i16s({7, 3, 1, 1, 2, 2, 3, 3})); },
         {"gdp 7 3: 1,1 2,2 3,3 data ''"},
         {-49}},
        {"GDP whose points end early is not drawn", [](BinaryCgm& m) { m.element(el::GENERALIZED_DRAWING_PRIMITIVE, i16s({7, 3, 1, 1, 2, 2})); },
         {},
         {-35}},
        {"GDP with a negative count has no points",
         [](BinaryCgm& m) { m.element(el::GENERALIZED_DRAWING_PRIMITIVE, concat({i16s({7, -5}), str("d")})); },
         {"gdp 7 0: data 'd'"},
         {}},
        {"POLYSYMBOL", [](BinaryCgm& m) { m.element(el::POLYSYMBOL, i16s({3, 1, 2, 3, 4})); }, {"symbol 1 3 2: 1,2 3,4"}, {}},
        {"POLYSYMBOL without its index", [](BinaryCgm& m) { m.element(el::POLYSYMBOL); }, {}, {-35}},
    };
    for (const auto& c : cases) {
        Drawing run(metafile(c.body));
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.drawn(), c.drawn) << c.name;
        EXPECT_EQ(run.driver.errors, c.errors) << c.name;
    }
}

// ---- Tiles -----------------------------------------------------------------------

// BITONAL TILE: compression, padding, two colour indexes, parameters, cells.
Bytes bitonalTile(int compression, const Bytes& cells)
{
    // Compression and padding take 16 bits each, the two colour indexes one byte each. The record
    // "pq" then precedes the cells and must come back unchanged in the driver's line.
    Bytes p = i16s({compression, 1});
    p.push_back(0);   // background index (8 bits)
    p.push_back(1);   // foreground index
    Bytes params = str("pq");
    p.insert(p.end(), params.begin(), params.end());
    p.insert(p.end(), cells.begin(), cells.end());
    return p;
}

struct TileCase {
    const char* name;
    // When false, BEGIN TILE ARRAY is written without parameters. The -35 of that case comes from
    // there; its tile is read without an error.
    bool arrayOpen;
    Body body;
    std::vector<std::string> drawn;
    std::vector<int> errors;
    // Counts the tiles read in an open array, drawn or not. In the case without colours the broken
    // first tile counts too, so the result is 2.
    int tiles;   // tile number afterwards
};

TEST(GraphicalPrimitives, TilesReachTheDriverOnlyWithACompleteDescriptor)
{
    // The driver announces types 5 and 6. Type 7 is skipped without an error, while type 2 is
    // decoded and offered as type 5. The four bytes of the two-EOL case hold 000000000001 twice
    // and eight padding bits, an end mark with no coded rows before it, so the row of 16 cells
    // comes out as two zero bytes.
    const TileCase cases[] = {
        {"bitonal tile in an open array", true,
         [](BinaryCgm& m) { m.element(el::BITONAL_TILE, bitonalTile(5, {0xA5, 0x0F})); },
         {"bitonaltile 5 pad 1 params 'pq'", "bitonaldata 0 bits 0", "bitonaldata 1 bits 16 165 15",
          "bitonaldata 2 bits 0"},
         {},
         1},
        {"compression the driver lacks is not offered", true,
         [](BinaryCgm& m) { m.element(el::BITONAL_TILE, bitonalTile(7, {0xA5, 0x0F})); },
         {},
         {},
         1},
        {"T.6 goes to a driver of bitmaps decoded; data that does not decode gives no rows", true,
         [](BinaryCgm& m) { m.element(el::BITONAL_TILE, bitonalTile(2, {0xA5, 0x0F})); },
         {"bitonaltile 5 pad 1 params 'pq'", "bitonaldata 0 bits 0", "bitonaldata 2 bits 0"},
         {},
         1},
        {"T.6 of two EOLs decodes to white rows for the driver", true,
         [](BinaryCgm& m) { m.element(el::BITONAL_TILE, bitonalTile(2, {0x00, 0x10, 0x01, 0x00})); },
         {"bitonaltile 5 pad 1 params 'pq'", "bitonaldata 0 bits 0", "bitonaldata 1 bits 16 0 0",
          "bitonaldata 2 bits 0"},
         {},
         1},
        {"bitonal tile with no array open is read and not drawn", false,
         [](BinaryCgm& m) { m.element(el::BITONAL_TILE, bitonalTile(5, {0xA5, 0x0F})); },
         {},
         {-35},
         0},
        {"bitonal tile without its colours", true,
         [](BinaryCgm& m) {
             m.element(el::BITONAL_TILE, i16s({5, 1}));
             m.element(el::BITONAL_TILE, bitonalTile(5, {0x01, 0x02}));
         },
         {"bitonaltile 5 pad 1 params 'pq'", "bitonaldata 0 bits 0", "bitonaldata 1 bits 16 1 2",
          "bitonaldata 2 bits 0"},
         {-35},
         2},
        {"tile", true, [](BinaryCgm& m) { m.element(el::TILE, concat({i16s({6, 0, 8}), str(""), Bytes{1, 2, 3, 4}})); },
         {"tile 6 pad 0 precision 8", "tiledata 0 bits 0", "tiledata 1 bits 32 1 2 3 4", "tiledata 2 bits 0"},
         {},
         1},
        {"tile without its parameters record", true, [](BinaryCgm& m) { m.element(el::TILE, i16s({6, 0, 8})); },
         {},
         {-35},
         1},
    };
    for (const auto& c : cases) {
        // The file is put together here and not by metafile(), because the tile has to lie between
        // BEGIN and END TILE ARRAY.
        BinaryCgm m;
        m.beginMetafile("tiles").version(4).beginPicture("p").beginPictureBody();
        // BEGIN TILE ARRAY of one 16 x 1 tile at the origin (cell sizes 1.0
        // in 16.16 fixed point), taken by the driver.
        // Without its parameters it opens no array.
        if (c.arrayOpen)
            m.element(el::BEGIN_TILE_ARRAY, i16s({0, 0, 0, 1, 1, 1, 16, 1, 1, 0, 1, 0, 0, 0, 16, 1}));
        else
            m.element(el::BEGIN_TILE_ARRAY);
        c.body(m);
        m.element(el::END_TILE_ARRAY);
        m.endPicture().endMetafile();
        int tiles = -1;
        {
            Drawing run(m.data, 0,
                        [](OutputDriverTable& t) { setDriverEntry<Slot_beginTileArray>(t, acceptTileArray); });
            // The number has to be read inside this block: the destructor of run resets the tile
            // array state.
            tiles = tileArrayState()->tileNumber;
            EXPECT_EQ(run.status, 0) << c.name;
            EXPECT_EQ(run.drawn(), c.drawn) << c.name;
            EXPECT_EQ(run.driver.errors, c.errors) << c.name;
        }
        EXPECT_EQ(tiles, c.tiles) << c.name;
    }
}

// ---- Broken elements -------------------------------------------------------------

// Readers that fail in the middle of an element: an odd VDC value count after
// a full chunk (-47), a string part longer than the data (-36), a file cut
// inside the element. The sanitizers watch for leaks and stale stages; the
// element after each broken one must be drawn as if nothing happened.
struct BrokenCase {
    const char* name;
    Body body;
    std::vector<std::string> drawn;
    std::vector<int> errors;
};

// The points are (0,1), (1,1), (2,1) and so on. One extra value leaves an x without its y, which
// makes the count of VDC values odd.
Bytes points(int n, int extraValues = 0)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        BinaryCgm::i16(b, i), BinaryCgm::i16(b, 1);
    for (int i = 0; i < extraValues; ++i)
        BinaryCgm::i16(b, 9);
    return b;
}

// A string whose first chunk is complete and whose next part announces
// more bytes than the element holds.
Bytes brokenString()
{
    // The first part is complete and its top bit promises another. That one announces 64 bytes and
    // none follow.
    Bytes b{255};
    BinaryCgm::i16(b, 0x8000 | 16384);
    b.insert(b.end(), 16384, uint8_t('a'));
    BinaryCgm::i16(b, 64);
    return b;
}

TEST(GraphicalPrimitives, ReaderFailingMidElementLeavesNoStageBehind)
{
    // A sound polygon follows each broken element. If a stage were left open, its points or its
    // state would show in this line.
    const Body next = [](BinaryCgm& m) { m.element(el::POLYGON, i16s({0, 0, 4, 0, 4, 4})); };
    const std::string nextDrawn = "polygon 4: 0,0 4,0 4,4 0,0";
    // Elements differ in what survives. A polyline of 1030 points draws its first full chunk of
    // 1024 and loses the rest, a polygon set keeps its complete points and closes them with flag
    // 3, and a text keeps its first part. Polygons, markers, disjoint lines and a GDP with a
    // broken record draw nothing.
    const BrokenCase cases[] = {
        {"polyline draws what was read", [](BinaryCgm& m) { m.element(el::POLYLINE, points(1030, 1)); },
         {"polyline 1024: 0,1 .. 1023,1"},
         {-47}},
        {"disjoint polyline", [](BinaryCgm& m) { m.element(el::DISJOINT_POLYLINE, points(6, 1)); }, {}, {-47}},
        {"polymarker", [](BinaryCgm& m) { m.element(el::POLYMARKER, points(1100, 1)); }, {}, {-47}},
        {"polygon", [](BinaryCgm& m) { m.element(el::POLYGON, points(1100, 1)); }, {}, {-47}},
        {"polygon set", [](BinaryCgm& m) { m.element(el::POLYGON_SET, concat({i16s({0, 0, 1, 5, 0, 1, 5, 5, 1}), i16s({7})})); },
         {"polygonset 3: 0,0 5,0 5,5 flags 1 1 3"},
         {-47}},
        {"GDP data record", [](BinaryCgm& m) { m.element(el::GENERALIZED_DRAWING_PRIMITIVE, concat({i16s({7, 1, 1, 1}), brokenString()})); },
         {},
         {-36}},
        {"TEXT string", [](BinaryCgm& m) { m.element(el::TEXT, concat({i16s({0, 0, 1}), brokenString()})); },
         {"text 0,0 '" + std::string(16384, 'a') + "' (16384) final 1"},
         {-36}},
    };
    for (const auto& c : cases) {
        Drawing run(metafile([&](BinaryCgm& m) {
            c.body(m);
            next(m);
        }));
        std::vector<std::string> expected = c.drawn;
        expected.push_back(nextDrawn);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.drawn(), expected) << c.name;
        EXPECT_EQ(run.driver.errors, c.errors) << c.name;
    }
}

// Every cut of a file inside a primitive element ends the run with an error;
// nothing half-gathered may leak or be used by a later run.
TEST(GraphicalPrimitives, TruncatedElementsEndCleanly)
{
    // One body for each kind of element that gathers data in stages. The TEXT is not final and has
    // two parts, so cuts fall inside either part and inside the second length.
    const Body bodies[] = {
        [](BinaryCgm& m) { m.element(el::POLYLINE, points(40)); },
        [](BinaryCgm& m) { m.element(el::DISJOINT_POLYLINE, points(40)); },
        [](BinaryCgm& m) { m.element(el::POLYMARKER, points(40)); },
        [](BinaryCgm& m) { m.element(el::POLYGON, points(40)); },
        [](BinaryCgm& m) { m.element(el::POLYGON_SET, concat({i16s({0, 0, 1, 5, 0, 1, 5, 5, 1, 0, 5, 3})})); },
        [](BinaryCgm& m) { m.element(el::TEXT, textParams(0, 0, 0, longString({30, 20}))); },
        [](BinaryCgm& m) { m.element(el::GENERALIZED_DRAWING_PRIMITIVE, concat({i16s({7, 3, 1, 1, 2, 2, 3, 3}), str("data")})); },
        [](BinaryCgm& m) { m.element(el::POLYSYMBOL, i16s({3, 1, 2, 3, 4, 5, 6})); },
        [](BinaryCgm& m) { m.element(el::BITONAL_TILE, bitonalTile(5, Bytes(40, 0x55))); },
        [](BinaryCgm& m) { m.element(el::TILE, concat({i16s({6, 0, 8}), str("params"), Bytes(40, 7)})); },
    };
    for (size_t k = 0; k < sizeof bodies / sizeof bodies[0]; ++k) {
        BinaryCgm head;
        head.beginMetafile("primitives").version(4).beginPicture("p").beginPictureBody();
        // The header written above has to match that of metafile() byte for byte, or this offset
        // would not point at the element.
        const size_t start = head.data.size();
        const Bytes whole = metafile(bodies[k]);
        // The element is written alone to learn its length.
        BinaryCgm element;
        bodies[k](element);
        // The cuts run from one byte after the element's start to one byte before its end, so its
        // header is split as well. The tile array state is set again for every run because the
        // destructor of Drawing resets it.
        for (size_t cut = start + 1; cut < start + element.data.size(); ++cut) {
            *tileArrayState() = TileArrayState{1, 1, 0, 0, 0, 0};
            Drawing run(Bytes(whole.begin(), whole.begin() + long(cut)));
            EXPECT_NE(run.status, 0) << "body " << k << " cut at " << cut;
        }
    }
}

// ---- The drawings of the corpus --------------------------------------------------

TEST(GraphicalPrimitives, CorpusDrawingsRunWithoutError)
{
    int files = 0;
    for (const auto& path : testfiles::corpusFiles()) {
        const std::string name = testfiles::baseName(path);
        // Only files whose name starts with ICN- count as drawings; other corpus files are passed
        // over and do not count towards files.
        if (name.compare(0, 4, "ICN-") != 0)
            continue;
        ++files;
        Drawing run(testfiles::readAll(path));
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.driver.errors, std::vector<int>{}) << name;
        std::string totals;
        for (const auto& [kind, count] : run.primitives.pointTotals)
            totals += " " + kind + " " + std::to_string(count);
        std::map<std::string, int> elements;
        // The prefix is 20 characters long, so substr(20) leaves the element id alone.
        for (const auto& line : run.driver.eventsStartingWith("bracket 1 kind 7 id "))
            ++elements[line.substr(20)];
        totals += " | element ids";
        for (const auto& [id, count] : elements)
            totals += " " + id + ":" + std::to_string(count);
        totals += " | calls";
        for (const auto& [kind, count] : run.primitives.calls)
            totals += " " + kind + " " + std::to_string(count);
        // The totals are printed for reading and not compared with stored values.
        std::printf("%s:%s\n", name.c_str(), totals.c_str());
        // A drawing must have sent at least one kind of primitive with points. Text and tiles
        // alone would not be enough, since they add nothing to pointTotals.
        EXPECT_FALSE(run.primitives.pointTotals.empty()) << name;
    }
    // An empty or absent corpus must fail; otherwise the loop would run zero times and the test
    // would pass without having checked a drawing.
    if (files == 0)
        FAIL() << "no corpus at " << CGM_CORPUS_DIR;
}

}  // namespace
