/*
 * Packs CELL ARRAY parameters by hand, plays them through the front into a recording driver and
 * compares the driver's log with the expected lines. The row helpers turn cells or runs into
 * bytes, which are joined to a header, wrapped as a picture body and placed in a complete
 * metafile. A Cells object then writes that file, opens it and plays its picture during
 * construction, so a test only has to read the status, the log and the errors afterwards. The
 * tests cover row packing, chunking of long rows, damaged elements, extreme counts and failing
 * allocations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "cgm_builder.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/front/front.h"
#include "front_driver.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
using Bytes = BinaryCgm::Bytes;
using Log = std::vector<std::string>;
using Body = std::function<void(BinaryCgm&)>;

// Values of w bits, most significant first, as the binary encoding packs
// a cell row.
struct Bits {
    Bytes bytes;
    // Counts from the top bit. Both 0 (nothing written yet) and 8 (byte full) make the next put
    // open a new byte.
    int used = 0;   // bits in the last byte
    // Only the low w bits of v are written, and a value may straddle bytes. At 1 bit, {1, 0, 1}
    // leaves the single byte 0xA0.
    void put(uint32_t v, int w)
    {
        for (int k = w - 1; k >= 0; --k) {
            if (used == 0 || used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            if ((v >> k) & 1)
                bytes.back() |= uint8_t(0x80 >> used);
            ++used;
        }
    }
    // Rows start on 16 bits.
    void endRow()
    {
        // Marks the last byte as full, so the next row cannot use its spare bits. With 1-bit rows
        // {1, 0, 1} and {0, 0, 1} the bytes become A0 00 20: the 00 evens out the length and the
        // second row begins at 20.
        used = 8;
        if (bytes.size() & 1)
            bytes.push_back(0);
    }
};

// Rows of w-bit values; each row but the last padded to 16 bits (the
// element's own padding is not part of its data).
Bytes packedRows(const std::vector<std::vector<uint32_t>>& rows, int w)
{
    Bits b;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            b.endRow();
        for (uint32_t v : rows[r])
            b.put(v, w);
    }
    return b.bytes;
}

// Header parameters: P (0,0), Q (10 nx, 10 ny), R (10 nx, 0), nx, ny,
// local precision, mode; 16-bit integers as the defaults have them.
Bytes header(int nx, int ny, int precision, int mode)
{
    Bytes b;
    // The corners follow from the counts, which makes each cell 10 by 10 units. The ten values
    // take 20 bytes, the first 12 of them being the three points.
    for (int v : {0, 0, 10 * nx, 10 * ny, 10 * nx, 0, nx, ny, precision, mode})
        BinaryCgm::i16(b, v);
    return b;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One run: a 16-bit count and the colour's components.
struct CellRun {
    int count;
    // One component for an indexed colour, three for a direct one.
    std::vector<uint32_t> colour;
};

// Run-length rows with w-bit colour components, packed as the reader
// meets them: the count, then the components, rows from 16-bit boundaries.
Bytes runRows(const std::vector<std::vector<CellRun>>& rows, int w = 8)
{
    Bits b;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            b.endRow();
        for (const CellRun& run : rows[r]) {
            // The mask keeps the two's complement pattern, so a count of -1 is written as FF FF.
            // Nothing aligns a run inside its row: with 4-bit colours, runs 1:7 and 3:2 pack to 00
            // 01 70 00 32, the second count starting in the middle of a byte.
            b.put(uint32_t(run.count) & 0xFFFF, 16);
            for (uint32_t v : run.colour)
                b.put(v, w);
        }
    }
    return b.bytes;
}

Bytes metafile(const Body& body, bool direct = false, int integerPrecision = 16)
{
    BinaryCgm m;
    m.beginMetafile("cells").version(4);
    // The declaration is itself written in 16 bits, since the new precision applies only to
    // integers after it. A body built for 32 bits must then write its integer parameters with i32.
    if (integerPrecision != 16) {
        Bytes p;
        BinaryCgm::i16(p, integerPrecision);
        m.element(el::INTEGER_PRECISION, p);
    }
    m.beginPicture("p");
    // The selection mode belongs to the picture descriptor, so it has to come before BEGIN PICTURE
    // BODY. Value 1 selects direct colour.
    if (direct) {
        Bytes p;
        BinaryCgm::i16(p, 1);
        m.element(el::COLOUR_SELECTION_MODE, p);
    }
    // Corners (0,0) and (1024,1024) as 16-bit integers.
    m.element(el::VDC_EXTENT, {0, 0, 0, 0, 0x04, 0x00, 0x04, 0x00});
    m.beginPictureBody();
    body(m);
    m.endPicture().endMetafile();
    return m.data;
}

Body cellArray(const Bytes& params)
{
    // Captures the bytes by value, because the Body may outlive the argument. The long form is
    // forced, so short and long arrays have the same kind of element header.
    return [params](BinaryCgm& m) { m.element(el::CELL_ARRAY, params, true); };
}

// Reports success and logs nothing, so the background leaves no trace in the recorded calls.
int backgroundEntry(void*, int, int32_t, const float*, float, float, float, float, int, int, int* status)
{
    *status = 0;
    return 0;
}

// One picture through the front with the identity mapping.
struct Cells {
    // Declared before the front, so it is destroyed after the front that was opened with it.
    RecordingDriver driver;
    Front front;
    int status = 0;

    explicit Cells(const Bytes& bytes)
    {
        driver.addOutputEntries();
        driver.addCellArrayEntry();
        setDriverEntry<Slot_background>(driver.table, backgroundEntry);
        status = front.open(testfiles::writeTemp("cell-array.cgm", bytes), driver);
        front.option(34, 1);
        // Plays pictures 1 to 1, and only if the open succeeded. A final status of 0 therefore
        // vouches for both steps.
        if (status == 0)
            status = front.command(CmdPicturesByNumber, {1, 1});
    }

    // The cellArray lines without the band, and the errors.
    Log calls() const
    {
        Log out;
        for (const auto& line : driver.log) {
            if (line.rfind("cellArray ", 0) == 0) {
                // Cuts out the text between the two marks: "cellArray 3x2 rows1 band 0,0 30,10
                // 30,0 runs 2:1 1:2 p0" becomes "cellArray 3x2 rows1 runs 2:1 1:2 p0". Errors stay
                // in their logged order, so an unexpected one breaks the comparison.
                const size_t band = line.find(" band ");
                const size_t runs = line.find(" runs");
                out.push_back(line.substr(0, band) + line.substr(runs));
            } else if (line.rfind("error ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    Log bands() const
    {
        Log out;
        for (const auto& line : driver.log)
            if (line.rfind("cellArray ", 0) == 0)
                out.push_back(line.substr(line.find("band "), line.find(" runs") - line.find("band ")));
        return out;
    }
};

Bytes rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b)}; }
std::vector<uint32_t> rgbRun(uint32_t r, uint32_t g, uint32_t b) { return {r, g, b}; }

struct Case {
    const char* name;
    Bytes file;
    Log calls;
};

TEST(CellArrayElement, RowsReachTheDriverAsColourRuns)
{
    // In the expected lines a run reads count:colour, so the packed row {1, 1, 2} becomes 2:1 1:2.
    // The p value repeats the precision from the header, even 0, which packs the cells at the
    // colour index precision. The first and last flags mark the ends of the whole array, not of a
    // row. Direct components arrive scaled to 0..1, 255 becoming 1.
    const Case cases[] = {
        {"packed, colour index precision", metafile(cellArray(concat(header(3, 2, 0, 1), packedRows({{1, 1, 2}, {3, 3, 3}}, 8)))),
         {"cellArray 3x2 rows1 runs 2:1 1:2 p0 first1 last0", "cellArray 3x2 rows1 runs 3:3 p0 first0 last1"}},
        {"packed 1 bit, odd rows padded", metafile(cellArray(concat(header(3, 2, 1, 1), packedRows({{1, 0, 1}, {0, 0, 1}}, 1)))),
         {"cellArray 3x2 rows1 runs 1:1 1:0 1:1 p1 first1 last0", "cellArray 3x2 rows1 runs 2:0 1:1 p1 first0 last1"}},
        {"packed 2 bits", metafile(cellArray(concat(header(5, 1, 2, 1), packedRows({{3, 3, 2, 1, 1}}, 2)))),
         {"cellArray 5x1 rows1 runs 2:3 1:2 2:1 p2 first1 last1"}},
        {"packed 4 bits, rows of 3", metafile(cellArray(concat(header(3, 2, 4, 1), packedRows({{15, 15, 7}, {7, 6, 6}}, 4)))),
         {"cellArray 3x2 rows1 runs 2:15 1:7 p4 first1 last0", "cellArray 3x2 rows1 runs 1:7 2:6 p4 first0 last1"}},
        {"packed 8 bits, row of 1", metafile(cellArray(concat(header(1, 3, 8, 1), packedRows({{9}, {8}, {9}}, 8)))),
         {"cellArray 1x3 rows1 runs 1:9 p8 first1 last0", "cellArray 1x3 rows1 runs 1:8 p8 first0 last0",
          "cellArray 1x3 rows1 runs 1:9 p8 first0 last1"}},
        {"run length, odd pairs padded",
         metafile(cellArray(concat(header(5, 2, 8, 0), runRows({{{5, {4}}}, {{2, {9}}, {3, {6}}}})))),
         {"cellArray 5x2 rows1 runs 5:4 p8 first1 last0", "cellArray 5x2 rows1 runs 2:9 3:6 p8 first0 last1"}},
        {"run length 4 bits", metafile(cellArray(concat(header(4, 1, 4, 0), runRows({{{1, {7}}, {3, {2}}}}, 4)))),
         {"cellArray 4x1 rows1 runs 1:7 3:2 p4 first1 last1"}},
        // Cut at the end of the row; the next row starts afresh.
        {"run longer than the row", metafile(cellArray(concat(header(3, 2, 8, 0), runRows({{{1000, {4}}}, {{3, {5}}}})))),
         {"cellArray 3x2 rows1 runs 3:4 p8 first1 last0", "cellArray 3x2 rows1 runs 3:5 p8 first0 last1"}},
        {"zero runs cover nothing",
         metafile(cellArray(concat(header(2, 1, 8, 0), runRows({{{0, {7}}, {1, {4}}, {0, {7}}, {1, {5}}}})))),
         {"cellArray 2x1 rows1 runs 1:4 1:5 p8 first1 last1"}},
        {"direct packed", metafile(cellArray(concat(header(3, 1, 8, 1), concat(concat(rgb(255, 0, 0), rgb(255, 0, 0)), rgb(0, 0, 255)))), true),
         {"cellArray 3x1 rows1 runs 2:(1,0,0) 1:(0,0,1) p8 first1 last1"}},
        {"direct run length", metafile(cellArray(concat(header(3, 1, 8, 0), runRows({{{1, rgbRun(0, 255, 0)}, {2, rgbRun(255, 255, 255)}}}))), true),
         {"cellArray 3x1 rows1 runs 1:(0,1,0) 2:(1,1,1) p8 first1 last1"}},
    };
    for (const Case& c : cases) {
        Cells s(c.file);
        EXPECT_EQ(s.status, 0) << c.name;
        EXPECT_EQ(s.calls(), c.calls) << c.name;
    }
}

TEST(CellArrayElement, BandsFollowTheRows)
{
    // P (0,0), Q (30,20) and R (30,0) with two rows give bands 10 units high. The first lies along
    // the edge from P to R, and the second is the same band moved 10 towards Q.
    Cells s(metafile(cellArray(concat(header(3, 2, 0, 1), packedRows({{1, 1, 2}, {3, 3, 3}}, 8)))));
    EXPECT_EQ(s.bands(), (Log{"band 0,0 30,10 30,0", "band 0,10 30,20 30,10"}));
}

// A long row goes out in chunks of at most 4000 cells.
TEST(CellArrayElement, LongRowsGoOutInChunks)
{
    // All cells share one colour, yet the limit still splits them into 4000, 4000 and 2000. Only
    // the first chunk carries first1 and only the final one last1.
    Bytes uniform(10000, 5);
    Cells flat(metafile(cellArray(concat(header(10000, 1, 8, 1), uniform))));
    EXPECT_EQ(flat.calls(), (Log{"cellArray 10000x1 rows1 runs 4000:5 p8 first1 last0",
                                 "cellArray 10000x1 rows1 runs 4000:5 p8 first0 last0",
                                 "cellArray 10000x1 rows1 runs 2000:5 p8 first0 last1"}));

    // Alternating single runs: 4000 runs per call.
    std::vector<CellRun> row;
    for (int i = 0; i < 10000; ++i)
        row.push_back({1, {uint32_t(i & 1)}});
    Cells runs(metafile(cellArray(concat(header(10000, 1, 8, 0), runRows({row})))));
    std::vector<size_t> perCall;
    for (const auto& line : runs.calls()) {
        size_t n = 0;
        // Each run prints one colon, so counting colons counts the runs.
        for (size_t at = line.find(':'); at != std::string::npos; at = line.find(':', at + 1))
            ++n;
        perCall.push_back(n);
    }
    EXPECT_EQ(perCall, (std::vector<size_t>{4000, 4000, 2000}));
}

struct Hostile {
    const char* name;
    Bytes file;
    int error;
    bool pictureEnds;   // the error's severity lets the loop go on
};

TEST(CellArrayElement, BrokenElementsEndWithAnError)
{
    // One run of two cells, 00 02 04, too short for each array it is used in.
    const Bytes pairs = runRows({{{2, {4}}}});
    const Bytes full = header(3, 1, 8, 1);
    const Bytes points(full.begin(), full.begin() + 12);
    // Data that runs out gives -35, and a value that is not allowed gives -51. The precision 64
    // and -1 cases carry 32 bytes, so a shortage cannot be what ends them: two 64-bit cells need
    // only 16. At precision 3, six cells need 18 bits and find 16.
    const Hostile cases[] = {
        {"header cut after the points", metafile(cellArray(points)), -35, true},
        {"huge nx and ny, few cells", metafile(cellArray(concat(header(32767, 32767, 8, 1), Bytes(6, 1)))), -35, true},
        {"huge run-length array, one run", metafile(cellArray(concat(header(32767, 32767, 8, 0), pairs))), -35, true},
        {"packed row cut off", metafile(cellArray(concat(header(4, 2, 8, 1), packedRows({{1, 2, 3, 4}, {5}}, 8)))), -35, true},
        {"run-length row cut off", metafile(cellArray(concat(header(5, 1, 8, 0), pairs))), -35, true},
        {"negative run count", metafile(cellArray(concat(header(3, 1, 8, 0), runRows({{{-1, {4}}}})))), -51, true},
        {"precision 64", metafile(cellArray(concat(header(2, 1, 64, 1), Bytes(32, 1)))), -51, true},
        {"precision -1", metafile(cellArray(concat(header(2, 1, -1, 0), Bytes(32, 1)))), -51, true},
        // Accepted as a width by the reader, but the cells run out.
        {"precision 3", metafile(cellArray(concat(header(6, 1, 3, 1), Bytes(2, 0xFF)))), -35, true},
        {"direct colour cut in a cell", metafile(cellArray(concat(header(2, 1, 8, 1), concat(rgb(1, 2, 3), {4, 5}))), true), -35, true},
    };
    for (const Hostile& c : cases) {
        Cells s(c.file);
        // Must be an ASSERT, because front() below needs a non-empty list.
        ASSERT_FALSE(s.driver.errors.empty()) << c.name;
        EXPECT_EQ(s.driver.errors.front(), c.error) << c.name;
        EXPECT_EQ(s.driver.errors.size(), 1u) << c.name << ::testing::PrintToString(s.driver.log);
        // The log shows delimiter 5, END PICTURE, only if reading went on past the broken element.
        EXPECT_EQ(!s.driver.eventsStartingWith("delimiter 5").empty(), c.pictureEnds) << c.name;
    }
}

// 32-bit counts: nothing is sized from nx * ny and empty rows do not spin.
TEST(CellArrayElement, HugeCountsNeitherAllocateNorSpin)
{
    Bytes big;
    for (int v : {0, 0, 100, 100, 100, 0})
        BinaryCgm::i16(big, v);
    // nx, ny and the local precision are integers and follow the declared 32 bits. The points
    // before them are VDC and the mode after them is an enumeration, so both stay at 16 bits.
    for (int64_t v : {int64_t(INT32_MAX), int64_t(INT32_MAX), int64_t(8)})
        BinaryCgm::i32(big, v);
    BinaryCgm::i16(big, 1);
    Cells huge(metafile(cellArray(concat(big, Bytes(8, 3))), false, 32));
    EXPECT_EQ(huge.driver.errors, (std::vector<int>{-35}));

    Bytes empty;
    for (int v : {0, 0, 100, 100, 100, 0})
        BinaryCgm::i16(empty, v);
    // With nx 0 there is nothing to draw in any of the INT32_MAX rows, so neither a call nor an
    // error is expected.
    for (int64_t v : {int64_t(0), int64_t(INT32_MAX), int64_t(8)})
        BinaryCgm::i32(empty, v);
    BinaryCgm::i16(empty, 1);
    Cells none(metafile(cellArray(empty), false, 32));
    EXPECT_TRUE(none.driver.errors.empty()) << ::testing::PrintToString(none.driver.log);
    EXPECT_TRUE(none.calls().empty());
}

// The two buffers fail to allocate: -68, and the array is still finished.
TEST(CellArrayElement, NoMemoryForTheBuffers)
{
    const Bytes file = metafile(cellArray(concat(header(3, 1, 8, 1), packedRows({{1, 2, 3}}, 8))));
    Cells s(file);   // warms every other allocation first
    // Without a good first run, a failure in the second would prove nothing about the buffers.
    ASSERT_EQ(s.calls().size(), 1u);
    kqrFailAbove(60000);   // below the 4000-cell buffers only
    Cells t(file);
    // Put back before the checks, so neither they nor later tests run under the limit.
    kqrFailAbove(0);
    EXPECT_NE(std::find(t.driver.errors.begin(), t.driver.errors.end(), -68), t.driver.errors.end()) << ::testing::PrintToString(t.driver.log);
    // No cellArray line may come before the first error.
    EXPECT_TRUE(t.calls().empty() || t.calls().front().rfind("error", 0) == 0);
}

}  // namespace
