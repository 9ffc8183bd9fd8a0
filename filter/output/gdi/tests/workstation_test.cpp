// The workstation's life cycle, its tables, the colour histogram, the
// inquiries, the error entries and the driver table.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "emf_fixture.h"
#include "interpreter/records/errors.h"
#include "output/gdi/app_data.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "filter/host_callbacks.h"
#include "filter/import_options.h"
#include "filter/progress.h"
#include "filter/translation.h"

namespace {

using Workstation = MetafileTest;

TEST_F(Workstation, NewWorkstationIsZeroedAndInitSetsHeightFactors)
{
    // Starts nonzero so that the 0 below proves GSLnewWs reports success itself.
    int s = 1;
    GslWorkstation* fresh = GSLnewWs(&s);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(s, 0);
    const GslWorkstation zero{};
    EXPECT_EQ(std::memcmp(fresh, &zero, sizeof zero), 0);
    // Junk for GSLinitWs to clear: it drops only the low four mode bits, 0xFF becoming 0xF0, but
    // the whole flag word. The 9.0f below does the same for the global font table, which must be
    // overwritten with 1.56f.
    fresh->modeBits = 0xFF;
    fresh->flagWord = 5;
    FontSubstitutionTable[4].heightFactor = 9.0f;
    EXPECT_EQ(GSLinitWs(fresh, &s), fresh);
    EXPECT_EQ(fresh->modeBits, 0xF0u);
    EXPECT_EQ(fresh->flagWord, 0u);
    EXPECT_EQ(FontSubstitutionTable[0].heightFactor, 1.8f);
    EXPECT_EQ(FontSubstitutionTable[4].heightFactor, 1.56f);
    EXPECT_EQ(FontSubstitutionTable[8].heightFactor, 1.67f);
    EXPECT_EQ(FontSubstitutionTable[1].heightFactor, 2.0f);
    GSLdeleteWs(fresh, &s);
}

TEST_F(Workstation, ModeAndFlagWords)
{
    // The low four bits are replaced and the higher ones kept. Bits 1, 2, 4 and 8 of the argument
    // become 1, 4, 8 and 2, so 6 (2 + 4) gives 4 + 8 = 12, 9 gives 1 + 2 = 3, and 0xF3 with
    // argument 1 gives 0xF1.
    const struct {
        uint32_t before;
        int32_t b;
        uint32_t after;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 4}, {0, 4, 8}, {0, 6, 12}, {0, 9, 3}, {0xF3, 1, 0xF1}, {0x10, 8, 0x12}};
    for (const auto& c : cases) {
        ws->modeBits = c.before;
        GSLsetWsMode(ws, c.b, 0, &status);
        EXPECT_EQ(ws->modeBits, c.after) << c.before << " " << c.b;
    }
    const uint32_t flags = 0x55;
    // A non-null second argument leaves the flag word at 0; only the call with null there takes
    // 0x55 from flags.
    int other = 0;
    GSLsetWsFlags(ws, &other, 0, &flags, &status);
    EXPECT_EQ(ws->flagWord, 0u);
    GSLsetWsFlags(ws, nullptr, 0, &flags, &status);
    EXPECT_EQ(ws->flagWord, 0x55u);
    ws->traceStream = nullptr;
}

TEST_F(Workstation, OpenFreesFontSlotsAndReportsTheCancel)
{
    GslFontSlots[7].inUse = 1;
    GslRunRestricted = 1;
    // The cancel must come back as the status without cutting the reset short: the font slot and
    // the restriction are cleared all the same.
    g_progress.pendingCancel = ImportCancelCode;
    GSLopenWs(ws, 0, 0, 0, &status);
    EXPECT_EQ(status, ImportCancelCode);
    EXPECT_EQ(GslFontSlots[7].inUse, 0);
    EXPECT_EQ(GslRunRestricted, 0);
    // The progress state is global, so a cancel left pending would reach later tests.
    g_progress.pendingCancel = 0;
}

TEST_F(Workstation, DeleteKeepsTheWorkstationForThePaletteRecording)
{
    // While paletteMode is 1 and MapColors is 0, GSLdeleteWs leaves the workstation allocated,
    // which is why kept may still be read after the first call. Setting MapColors lets the second
    // call free it.
    int s = 0;
    GslWorkstation* kept = GSLinitWs(GSLnewWs(&s), &s);
    GslState.paletteMode = 1;
    ReduceColourHistogram(kept, HistogramCreate);
    GSLdeleteWs(kept, &s);
    // Still allocated: its histogram is there for the re-recording.
    EXPECT_NE(kept->spreadTable, nullptr);
    CurrentOptions()->MapColors = 1;
    GSLdeleteWs(kept, &s);   // now it goes
    GslState.paletteMode = 0;
}

TEST_F(Workstation, LineTypeDefinitionsAreAppended)
{
    const int32_t dashes[3] = {3, 1, 2};
    GSLlineTypeDef(ws, -2, 40.0f, 3, dashes, &status);
    // The same type -2 again: the first entry is not replaced, and both stay in call order.
    GSLlineTypeDef(ws, -2, 20.0f, 1, dashes, &status);
    ASSERT_EQ(GslState.lineTypeCount, 2);
    EXPECT_EQ(GslState.lineTypes[0].lineType, -2);
    EXPECT_EQ(GslState.lineTypes[0].count, 3);
    EXPECT_EQ(GslState.lineTypes[0].lengths[2], 2.0f);
    EXPECT_EQ(GslState.lineTypes[0].cycleLength, 40.0f);
    EXPECT_EQ(GslState.lineTypes[1].cycleLength, 20.0f);
    GSLfreeWsTables(ws, &status);
    EXPECT_EQ(GslState.lineTypeCount, 0);
    EXPECT_EQ(GslState.lineTypes, nullptr);
}

TEST_F(Workstation, PatternTableReplacesByIndex)
{
    // Four floats a cell, the first three red, green and blue: red, green, red, black. The
    // repeated red shares an entry, so four cells give 3 colours and the third cell has index 0.
    const float cells[4 * 4] = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    GSLpatternTable(ws, 5, 2, 2, cells, 0, &status);
    GSLpatternTable(ws, 6, 1, 1, cells, 0, &status);
    // Index 5 is already in the table, so its entry is overwritten in place and its version goes
    // from 0 to 1; the count stays 2.
    GSLpatternTable(ws, 5, 2, 2, cells, 0, &status);
    ASSERT_EQ(GslState.patternCount, 2);
    EXPECT_EQ(GslState.patterns[0].version, 1);
    EXPECT_EQ(GslState.patterns[1].version, 0);
    EXPECT_EQ(GslState.patterns[0].colourCount, 3);
    EXPECT_EQ(GslState.patterns[0].colourIndices[2], 0);   // the repeated red
    // Sizes without cells are not kept.
    GSLpatternTable(ws, 8, 0, 4, cells, 0, &status);
    // 70000 x 70000 is 4,900,000,000 cells, more than 32 bits can hold. Like the zero size, it is
    // dropped with status 0.
    GSLpatternTable(ws, 9, 70000, 70000, cells, 0, &status);
    EXPECT_EQ(GslState.patternCount, 2);
    EXPECT_EQ(status, 0);
}

TEST_F(Workstation, Inquiries)
{
    // Unequal sides, so that a swap of width (400) and height (300) would show.
    GSLsetVdcWindow(ws, 0, 300, 400, 0, &status);
    GslState.deviceUnitSize = 0.5f;
    WorkstationDescription w{};
    GSLinqWorkstation(ws, 1, &w, &status);
    EXPECT_STREQ(w.name, "Default");
    EXPECT_EQ(w.width, 400.0f);
    EXPECT_EQ(w.height, 300.0f);
    EXPECT_EQ(w.unitSize[0], 0.5f);
    EXPECT_EQ(w.unitSize[1], 0.5f);
    EXPECT_EQ(w.maxX, 16383);
    EXPECT_EQ(w.maxY, 16383);

    GslState.largestDeviceExtent = 1000;
    FlaggedRange edges{};
    GSLinqEdgeWidths(ws, 1, &edges, &status);
    EXPECT_EQ(edges.flag, 1);
    EXPECT_FLOAT_EQ(edges.minimum, 1.0f);
    EXPECT_EQ(edges.maximum, 1000.0f);

    FillCapabilities fill{};
    // Values the inquiry must leave alone: the geometric and interpolated flags come back as the
    // caller set them, 7 and 9, while the other six are filled in.
    fill.flags[FillGeometric] = 7;
    fill.flags[FillInterpolated] = 9;
    GSLinqFillCaps(ws, 1, &fill, &status);
    const uint8_t expected[FillCapabilityCount] = {1, 1, 1, 1, 0, 1, 7, 9};
    EXPECT_EQ(std::memcmp(fill.flags, expected, sizeof expected), 0);
    EXPECT_EQ(fill.words[0], 256);
    EXPECT_EQ(fill.words[1], 1024);

    FeatureRecord features{};
    GSLinqFeatureFlags(ws, 1, &features, &status);
    const uint8_t flags[16] = {1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(features.word, 32);
    EXPECT_EQ(std::memcmp(features.flags, flags, sizeof flags), 0);
}

// Kept outside the test because the callback is a plain function pointer and cannot capture
// locals.
std::string g_message;
int32_t g_code = 0;
int32_t __cdecl errorCallback(void* first, const void* second, const void*, int32_t)
{
    // The text comes with a length, so the string is built from both rather than up to a
    // terminator; null bytes give an empty message.
    const auto* text = static_cast<const CountedText*>(first);
    g_message = text->bytes ? std::string(text->bytes, text->length) : "";
    g_code = *static_cast<const int32_t*>(second);
    return 0;
}

TEST_F(Workstation, ErrorSeverities)
{
    // Codes in this set give severity 0, those in the next set 1, and the remaining ones from -120
    // to -1 give 4: -45 is 0, -101 is 1, -108 is 4.
    const std::set<int> none = {-111, -107, -106, -103, -102, -73, -72, -71, -70, -49, -46, -45, -37, -36, -35, -25, -12};
    const std::set<int> element = {-104, -101, -68};
    for (int code = -120; code < 0; ++code) {
        const int expected = none.count(code) ? 0 : element.count(code) ? 1 : 4;
        EXPECT_EQ(GSLerror(ws, code), expected) << "code " << code;
    }
    // Installed after the loop, so that only this one error reaches it, and removed again because
    // the callback table is global.
    g_cixCallbacks[CixSlotOfKind(2)] = {errorCallback, 0};
    GSLerror(ws, ErrOutOfMemory);
    g_cixCallbacks[CixSlotOfKind(2)] = {};
    const char* text = nullptr;
    vrnErrMsg(ErrOutOfMemory, &text);
    EXPECT_EQ(g_message, std::string(text));
    EXPECT_FALSE(g_message.empty());
    EXPECT_EQ(g_code, ErrOutOfMemory);
}

TEST_F(Workstation, ErrorTextsAndCounting)
{
    EXPECT_STREQ(GSLerrMsg(ws, -1001, &status), "System Error encountered in graphics output.\n");
    EXPECT_STREQ(GSLerrMsg(ws, -1003, &status), "System Error: Bad option value to gslopt\n");
    EXPECT_STREQ(GSLerrMsg(ws, -1004, &status), "System Error: Unsupported option requested from gslopt\n");
    EXPECT_EQ(GSLerrMsg(ws, -1002, &status), nullptr);
    // Not every error is counted: -108 leaves its count at 0, while -45 is counted each time, so
    // the total is 2.
    GSLcountError(ws, -108, 0, 0, 0, 0);
    GSLcountError(ws, -45, 0, 0, 0, 0);
    GSLcountError(ws, -45, 0, 0, 0, 0);
    EXPECT_EQ(FilterErrorCountOf(-108), 0);
    EXPECT_EQ(FilterErrorCountOf(-45), 2);
    EXPECT_EQ(FilterErrorCount(), 2);
}

TEST_F(Workstation, DriverTableSlots)
{
    // The slots that must be filled whatever the options say. The rectangle slot is left out, as
    // it is filled only when the Rectangles option is 1.
    const std::set<int> filled = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  14,  15,  21,  22,
                                  23, 31, 33, 35, 38, 39, 40, 41, 42, 43, 48, 51, 64, 65, 68, 69,  79,  80,  82,  83,
                                  84, 85, 86, 88, 89, 93, 94, 100, 107, 108, 110, 111, 122, 123, 124, 125, 126,
                                  127, 128, 129, 130, 131, 132, 133, 134};
    for (int16_t rectangles : {0, 1}) {
        CurrentOptions()->Rectangles = rectangles;
        OutputDriverTable* table = nullptr;
        status = 7;
        OutputDriverTable* result = GSLfillDriverTable(ws, 0, &table, &status);
        ASSERT_EQ(result, table);
        EXPECT_EQ(status, 0);
        for (int slot = 0; slot < DriverSlotCount; ++slot) {
            const bool expected = filled.count(slot) || (slot == Slot_rectangle && rectangles);
            EXPECT_EQ(driverSlotFilled(*table, slot), expected) << "slot " << slot;
        }
        // A filled slot could still hold the wrong function, so a few are compared by address.
        EXPECT_TRUE(driverEntry<Slot_polyline>(*table) == &GSLpolyline);
        EXPECT_TRUE(driverEntry<Slot_vdcExtent>(*table) == &GSLvdcExtent);
        EXPECT_TRUE(driverEntry<Slot_escape>(*table) == &GSLescape);
        EXPECT_TRUE(driverEntry<Slot_applicationData>(*table) == &GSLapplicationData);
    }
}

// ---- Colour histogram ----------------------------------------------------------------

struct Histogram : MetafileTest {
    void SetUp() override
    {
        MetafileTest::SetUp();
        // Colours are counted only with paletteMode on, MapColors off and an element open; the
        // bracket call with 1 opens it, one with 2 closes it.
        GslState.paletteMode = 1;
        GSLbracket(ws, 0, 1, 0, 8, &status);
    }
    void TearDown() override
    {
        // Reset before the base class cleans up, since GSLdeleteWs keeps a workstation while this
        // mode is on.
        GslState.paletteMode = 0;
        MetafileTest::TearDown();
    }
    void count(int r, int g, int b)
    {
        // The 0.001 adds about a quarter of a step (0.255 of 255), so 10 becomes 10.255 and
        // returns as 10 whether the conversion rounds or truncates.
        const float reals[3] = {r / 255.0f + 0.001f, g / 255.0f + 0.001f, b / 255.0f + 0.001f};
        GSLcountColour(ws, 0, reals, &status);
    }
};

// A key interleaves the components bit by bit: bit n of blue goes to bit 3n, green to 3n + 1, red
// to 3n + 2. Full blue is therefore 0x249249 and sorts before green and red, and 1,1,1 gives 1 + 2
// + 4 = 7. The repeated blue raises a count, so five calls make four entries.
TEST_F(Histogram, EntriesAreSortedByInterleavedKeys)
{
    count(255, 0, 0);
    count(0, 0, 255);
    count(0, 255, 0);
    count(0, 0, 255);
    count(1, 1, 1);
    ASSERT_EQ(ws->histogramCount, 4);
    const ColourHistogramEntry* h = ws->histogram;
    EXPECT_EQ(h[0].key, 7u);   // 1,1,1: bits 0 of all three
    EXPECT_EQ(h[1].blue, 255);
    EXPECT_EQ(h[1].count, 2u);
    EXPECT_EQ(h[1].key, 0x249249u);
    EXPECT_EQ(h[2].green, 255);
    EXPECT_EQ(h[2].key, 0x492492u);
    EXPECT_EQ(h[3].red, 255);
    EXPECT_EQ(h[3].key, 0x924924u);
    // 5 has bits 0 and 2 set; spread three apart they land on bits 0 and 6, which is 0x41.
    EXPECT_EQ(ws->spreadTable[5], 0x41u);
}

TEST_F(Histogram, CountedOnlyInsideElementsWithoutMapColors)
{
    // Each step breaks one condition and restores it before the next: closed element, MapColors
    // on, paletteMode off. The last call meets all three and is counted.
    GSLbracket(ws, 0, 2, 0, 8, &status);
    count(10, 10, 10);
    EXPECT_EQ(ws->histogramCount, 0);
    GSLbracket(ws, 0, 1, 0, 7, &status);
    CurrentOptions()->MapColors = 1;
    count(10, 10, 10);
    EXPECT_EQ(ws->histogramCount, 0);
    CurrentOptions()->MapColors = 0;
    GslState.paletteMode = 0;
    count(10, 10, 10);
    EXPECT_EQ(ws->histogramCount, 0);
    GslState.paletteMode = 1;
    count(10, 10, 10);
    EXPECT_EQ(ws->histogramCount, 1);
}

TEST_F(Histogram, FullAfter16536Colours)
{
    int n = 0;
    // Green in steps of 3 gives 86 colours for each red, all distinct. The loop offers 16537, one
    // more than fits, and the extra one is dropped without an error status.
    for (int r = 0; r < 256 && n < 16537; ++r)
        for (int g = 0; g < 256 && n < 16537; g += 3, ++n)
            count(r, g, 7);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ws->histogramCount, 16536);
    EXPECT_EQ(GslState.histogramFull, 1);
    // Strictly rising keys show both that the order held through the insertions and that no colour
    // was entered twice.
    for (int i = 1; i < ws->histogramCount; ++i)
        ASSERT_LT(ws->histogram[i - 1].key, ws->histogram[i].key);
    // Once full, known colours are no longer counted either.
    const uint32_t before = ws->histogram[0].count;
    count(ws->histogram[0].red, ws->histogram[0].green, ws->histogram[0].blue);
    EXPECT_EQ(ws->histogram[0].count, before);
}

}  // namespace
