/*
 * Checks how colours are stored, normalised and handed to the output driver. A model extent goes
 * into a table, a colour names its entry through modelEntry, and normalisation turns its integer
 * components into fractions of that extent. Colour indexes resolve through the current attribute
 * block, and for drivers without component colours RGB values are mapped to pseudo indexes. The
 * tests share one fixture that holds the instance, installs the recording driver and captures the
 * trace, then compare results, driver calls and trace text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/records/attribute_block.h"
#include "cgm_builder.h"
#include "colour_driver.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/elements/attribute_elements.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/readers/reader_table.h"
#include "state_records_fixture.h"
#include "trace_capture.h"

namespace {

using Reals = std::array<float, 4>;

// Declaration order matters: os, c and driver all look up the current instance, so they follow the
// context fixture. The reset gives each test entry 0 as the starting extent.
struct ColourTables : ::testing::Test {
    ContextFixture fixture{EncodingBinary};
    OutputState& os = *currentOutputState();
    InterpreterContext& c = *currentContext();
    ColourDriver driver;
    TraceCapture trace{::testing::UnitTest::GetInstance()->current_test_info()->name()};

    ColourTables()
    {
        os.traceSwitch = 1;
        os.traceStream = trace.stream;
        EXPECT_EQ(resetColrModels(), 0);
    }
    // Runs before the members are destroyed, so the output state drops the stream while trace
    // still exists.
    ~ColourTables() override { os.traceStream = nullptr; }

    Reals normalised(const CgmColour& colour)
    {
        Reals r{};
        normGslColr(&colour, r.data());
        return r;
    }
};

// A component of the 0..255 extent as the normalisation computes it.
float unit(int v) { return float(double(v) / 255.0); }

CgmColour components(int kind, std::initializer_list<int> values, int entry)
{
    CgmColour c{};
    c.kind = kind;
    int i = 0;
    for (int v : values)
        c.component[i++].i = v;
    c.modelEntry = entry;
    return c;
}

// The encoding fixes the top of the default extent: 63 for the character encoding, 255 for the
// other two. Fractions are clamped to 0..1, scaled and rounded, and NaN counts as 0: 0.5 gives
// 127.5 and so 128 at 255, but 31.5 and so 32 at 63.
TEST_F(ColourTables, ResetEntryAndRgbFractionsFollowTheEncoding)
{
    struct Case {
        int encoding;
        float r, g, b;
        int expected[3];
    } cases[] = {
        {EncodingBinary, 1.0f, 0.5f, 2.0f, {255, 128, 255}},
        {EncodingBinary, -1.0f, 0.25f, std::nanf(""), {0, 64, 0}},
        {EncodingCharacter, 1.0f, 0.5f, 2.0f, {63, 32, 63}},
        {EncodingClearText, 0.0f, 1.0f, 0.1f, {0, 255, 26}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.encoding);
        c.encoding = k.encoding;
        ASSERT_EQ(resetColrModels(), 0);
        ASSERT_EQ(os.colourModels.count, 1);
        EXPECT_EQ(os.colourModels.current, 0);
        int top = k.encoding == EncodingCharacter ? 63 : 255;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(os.colourModels.entries[0].minimum[i], 0);
            EXPECT_EQ(os.colourModels.entries[0].maximum[i], top);
        }
        CgmColour colour;
        setColrRGB(&colour, k.r, k.g, k.b);
        EXPECT_EQ(colour.kind, ColourRgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(colour.component[i].i, k.expected[i]) << i;
    }
}

TEST_F(ColourTables, SetColrRgbUnderAnotherModelLeavesDefinedZeros)
{
    os.colourModels.entries[0].model = ColourCmyk;
    CgmColour colour;
    // The fill pattern makes a component that is not written show up as nonzero, so the zeros
    // below prove that all four were set.
    std::memset(&colour, 0x5A, sizeof colour);
    setColrRGB(&colour, 1, 1, 1);
    EXPECT_EQ(colour.kind, ColourCmyk);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colour.component[i].i, 0);
    EXPECT_EQ(trace.text(), "setColrRGB: Invalid Color Model.\n");
}

TEST_F(ColourTables, ColourValueExtentKeepsEarlierColoursAndReusesEntries)
{
    // Refers to entry 0, the reset extent of 0..255. It must still normalise to 1 after the wider
    // extent becomes current; measured against 0..1000 it would give 0.255.
    CgmColour early = rgbColour(255, 0, 0, 0);
    CgmColour zero = rgbColour(0, 0, 0);
    CgmColour thousand = rgbColour(1000, 1000, 1000);
    ASSERT_EQ(selectColrExtent(&zero, &thousand, nullptr), 0);
    EXPECT_EQ(os.colourModels.count, 2);
    EXPECT_EQ(os.colourModels.current, 1);
    EXPECT_EQ(normalised(early), (Reals{1, 0, 0, 0}));
    EXPECT_EQ(normalised(rgbColour(500, 0, 1000, 1)), (Reals{0.5f, 0, 1, 0}));

    CgmColour top = rgbColour(255, 255, 255);
    ASSERT_EQ(selectColrExtent(&zero, &top, nullptr), 0);
    EXPECT_EQ(os.colourModels.current, 0);
    ASSERT_EQ(selectColrExtent(&zero, &thousand, nullptr), 0);
    EXPECT_EQ(os.colourModels.current, 1);
    EXPECT_EQ(os.colourModels.count, 2);

    // A maximum not above its minimum becomes minimum + 1, also when repeated.
    CgmColour low = rgbColour(10, 20, 30);
    // Against the minimum 10, 20, 30 the maxima 10 and 5 are raised to 11 and 21, while 40 stays.
    // The repeat finds the same entry, so the comparison has to use the raised values; a raw
    // comparison would add a duplicate.
    CgmColour flat = rgbColour(10, 5, 40);
    ASSERT_EQ(selectColrExtent(&low, &flat, nullptr), 0);
    ASSERT_EQ(selectColrExtent(&low, &flat, nullptr), 0);
    ASSERT_EQ(os.colourModels.count, 3);
    const ColourModelEntry& e = os.colourModels.entries[2];
    EXPECT_EQ((std::vector<int>{e.minimum[0], e.minimum[1], e.minimum[2]}), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ((std::vector<int>{e.maximum[0], e.maximum[1], e.maximum[2]}), (std::vector<int>{11, 21, 40}));
    EXPECT_EQ(normalised(rgbColour(11, 20, 35, 2)), (Reals{1, 0, 0.5f, 0}));

    // Here minimum + 1 would overflow a 32-bit int. The check fixes no exact values, just that the
    // maximum ends above the minimum, which keeps the width used as divisor positive.
    CgmColour extreme = rgbColour(std::numeric_limits<int32_t>::max(), 0, 0);
    ASSERT_EQ(selectColrExtent(&extreme, &extreme, nullptr), 0);
    EXPECT_GT(os.colourModels.entries[3].maximum[0], os.colourModels.entries[3].minimum[0]);

    // CIE-based extents are six reals; CMYK compares its fourth component.
    c.element.colourModel = ColourCieLab;
    const float pairs[6] = {0, 100, -128, 127, -128, 127};
    const float other[6] = {0, 100, -128, 127, -128, 126};
    ASSERT_EQ(selectColrExtent(nullptr, nullptr, pairs), 0);
    ASSERT_EQ(selectColrExtent(nullptr, nullptr, pairs), 0);
    ASSERT_EQ(selectColrExtent(nullptr, nullptr, other), 0);
    EXPECT_EQ(os.colourModels.count, 6);
    EXPECT_EQ(os.colourModels.entries[4].pairs[2][1], 127.0f);
    // The model in the element state decides how the next extents are compared. The two CMYK
    // maxima differ only in the fourth component, so they take entries 6 and 7, and the third call
    // returns to 6.
    c.element.colourModel = ColourCmyk;
    CgmColour k1 = components(ColourCmyk, {100, 100, 100, 100}, 0);
    CgmColour k2 = components(ColourCmyk, {100, 100, 100, 50}, 0);
    ASSERT_EQ(selectColrExtent(&zero, &k1, nullptr), 0);
    ASSERT_EQ(selectColrExtent(&zero, &k2, nullptr), 0);
    ASSERT_EQ(selectColrExtent(&zero, &k1, nullptr), 0);
    EXPECT_EQ(os.colourModels.count, 8);
    EXPECT_EQ(os.colourModels.current, 6);

    EXPECT_EQ(driver.descriptorIds, std::vector<int>(12, 10));
}

TEST_F(ColourTables, NormalisationOfEachModel)
{
    // An RGB value is measured as (value - minimum) / (maximum - minimum) and clamped: with
    // 100..300, 200 gives 0.5, 50 gives 0 and 400 gives 1. When kinds differ, the entry's model
    // wins: the CMYK colour on an RGB extent yields three fractions, its fourth component stays 0,
    // and a trace line is written. Unusable entries give zeros and no driver call.
    struct Case {
        const char* name;
        int entryModel;
        CgmColour minimum, maximum;
        CgmColour colour;   // modelEntry 1 is the entry made for the case
        Reals expected;
        bool driverCall;
        const char* traceText;
    } cases[] = {
        {"rgb inside and clamped", ColourRgb, rgbColour(100, 100, 100), rgbColour(300, 300, 300),
         rgbColour(200, 50, 400, 1), {0.5f, 0, 1, 0}, true, ""},
        {"cmyk four components", ColourCmyk, components(4, {0, 0, 0, 0}, 0), components(4, {100, 100, 100, 200}, 0),
         components(ColourCmyk, {25, 50, 75, 50}, 1), {0.25f, 0.5f, 0.75f, 0.25f}, true, ""},
        {"rgb extent for a cmyk colour", ColourRgb, rgbColour(0, 0, 0), rgbColour(10, 10, 10),
         components(ColourCmyk, {5, 10, 0, 7}, 1), {0.5f, 1, 0, 0}, true, "normGslColr: color modes not equal!\n"},
        {"cielab", ColourCieLab, {}, {}, components(ColourCieLab, {1, 2, 3}, 1), {0, 0, 0, 0}, false,
         "normGslColr: Invalid Color Model!\n"},
        {"rgb-related", ColourRgbRelated, {}, {}, components(ColourRgbRelated, {1, 2, 3}, 1), {0, 0, 0, 0}, false,
         "normGslColr: Invalid Color Model!\n"},
        {"entry the table lacks", ColourRgb, rgbColour(0, 0, 0), rgbColour(1, 1, 1), rgbColour(1, 1, 1, 99),
         {0, 0, 0, 0}, false, "normGslColr: Invalid Color Model!\n"},
        {"negative entry", ColourRgb, rgbColour(0, 0, 0), rgbColour(1, 1, 1), rgbColour(1, 1, 1, -1),
         {0, 0, 0, 0}, false, "normGslColr: Invalid Color Model!\n"},
        {"extent spanning all integers", ColourRgb, rgbColour(INT32_MIN, 0, 0), rgbColour(INT32_MAX, 0, 0),
         rgbColour(INT32_MAX, 0, 0, 1), {1, 0, 0, 0}, true, ""},
    };
    const float pairs[6] = {0, 1, 0, 1, 0, 1};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(resetColrModels(), 0);
        // Adds entry 1, which the colours of the table refer to; without the reset above it would
        // get a higher number from the second case on.
        ASSERT_EQ(miicve(k.entryModel, &k.minimum, &k.maximum, pairs), 0);
        driver.useCalls.clear();
        trace.text();
        std::string before = trace.text();
        EXPECT_EQ(normalised(k.colour), k.expected);
        EXPECT_EQ(trace.text().substr(before.size()), k.traceText);
        ASSERT_EQ(driver.useCalls.size(), k.driverCall ? 1u : 0u);
        if (k.driverCall) {
            EXPECT_EQ(driver.useCalls[0].index, -1);
            EXPECT_EQ(driver.useCalls[0].reals, k.expected);
        }
    }
}

TEST_F(ColourTables, DriverFormFollowsTheDriverCapabilities)
{
    CgmColour black = rgbColour(0, 0, 0);
    CgmColour white = components(ColourCmyk, {255, 255, 255, 255}, 0);
    ASSERT_EQ(miicve(ColourCmyk, &black, &white, nullptr), 0);
    os.colourModels.current = 0;
    CgmColour yellow = rgbColour(255, 255, 0);
    ASSERT_EQ(setColrTableEntry(&yellow, 7), 0);
    const Reals unset{-1, -1, -1, -1};
    const Reals some{0.1f, 0.2f, 0.3f, 0.4f};
    // index and reals go in as the last colour sent and come out as the new one; the result is 1
    // when the driver needs an update. The form not in use is filled with -1. In component form
    // just the reals are compared: index 3 becoming -1 with equal reals still gives 0. An
    // unsupported model sets both to -1 and gives 0.
    struct Case {
        const char* name;
        uint8_t indexFlag, componentFlag;
        CgmColour colour;
        int inIndex;
        Reals inReals;
        int result;
        int outIndex;
        Reals outReals;
        bool traced;
    } cases[] = {
        {"index driver, same index", 1, 1, indexedColour(7), 7, some, 0, 7, unset, false},
        {"index driver, new index", 1, 1, indexedColour(7), 3, some, 1, 7, unset, false},
        {"component driver, indexed colour", 0, 1, indexedColour(7), 3, some, 1, -1, {1, 1, 0, 0}, false},
        {"component driver, indexed colour unchanged", 0, 1, indexedColour(7), 3, {1, 1, 0, 0}, 0, -1, {1, 1, 0, 0},
         false},
        {"component driver, rgb", 1, 1, rgbColour(0, 255, 0), 5, some, 1, -1, {0, 1, 0, 0}, false},
        {"component driver, rgb unchanged", 1, 1, rgbColour(0, 255, 0), -1, {0, 1, 0, 0}, 0, -1, {0, 1, 0, 0}, false},
        {"component driver, cmyk normalised", 1, 1, components(ColourCmyk, {255, 0, 51, 255}, 1), 5, some, 1, -1,
         {1, 0, 0.2f, 1}, false},
        {"index-only driver, rgb gets pseudo index 1", 1, 0, rgbColour(9, 9, 9), 0, some, 1, 1, unset, false},
        {"index-only driver, same pseudo colour", 1, 0, rgbColour(9, 9, 9), 1, some, 0, 1, unset, false},
        {"index-only driver, cmyk unsupported", 1, 0, components(ColourCmyk, {1, 2, 3, 4}, 1), 4, some, 0, -1, unset,
         true},
        {"cielab unsupported", 1, 1, components(ColourCieLab, {1, 2, 3}, 0), 4, some, 0, -1, unset, true},
    };
    // Case order matters: the first index-only case puts 9, 9, 9 into the pseudo-colour table, and
    // the next one relies on finding it there as index 1.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        os.colourIndexFlag = k.indexFlag;
        os.colourComponentFlag = k.componentFlag;
        int32_t index = k.inIndex;
        Reals reals = k.inReals;
        std::string before = trace.text();
        EXPECT_EQ(setGSLcolor(&k.colour, &index, reals.data()), k.result);
        EXPECT_EQ(index, k.outIndex);
        EXPECT_EQ(reals, k.outReals);
        EXPECT_EQ(trace.text().substr(before.size()),
                  k.traced ? "setGSLcolor: Unsupported color model\n" : "");
    }
}

// A binary COLOUR TABLE element read by the binary readers.
struct ColourTableElement {
    std::vector<uint8_t> bytes;
    // start is written as one byte. A negative start leaves it out, and with no colours that makes
    // an element without parameters; cutLast drops the last component of the final colour.
    ColourTableElement(int start, const std::vector<std::array<int, 3>>& colours, bool cutLast = false)
    {
        BinaryCgm::Bytes p;
        if (start >= 0)
            BinaryCgm::i8(p, start);
        for (const auto& rgb : colours)
            for (int v : rgb)
                BinaryCgm::i8(p, v);
        if (cutLast)
            p.pop_back();
        BinaryCgm m;
        m.element(el::COLOUR_TABLE, p);
        bytes = m.data;
    }
    // Status of the implementation; the element error word is left in error.
    int run(InterpreterContext& c, int* error, bool suppressed = false)
    {
        // bytes belongs to this object, so the memory being read stays valid until run returns,
        // even on a temporary.
        readFromMemory(int32_t(bytes.size()), bytes.data(), nullptr);
        EXPECT_EQ(c.readers->readHeader(), 0);
        // The suppress flag stays set after the call, so the caller has to clear it.
        currentOutputState()->suppressElement = suppressed;
        c.elementError = 0;
        int status = 0;
        miicolrtab(&status);
        *error = c.elementError;
        return status;
    }
};

TEST_F(ColourTables, ColourTableElementStoresAndSendsOnlyChanges)
{
    ASSERT_EQ(rsxBuildReaders(EncodingBinary), 0);
    c.quiet = 1;
    c.majorState = 1;
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < 10; ++i)
        colours.push_back({i * 25, 255 - i * 25, 51});
    int error = 0;
    os.attributeChangeBits = 0;
    // The start index is one byte, but the following indexes count on past 255: ten colours from
    // 250 fill 250 to 259.
    ASSERT_EQ(ColourTableElement(250, colours).run(c, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(os.attributeChangeBits, uint32_t(ChangeAll));
    ASSERT_EQ(driver.tableCalls.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(driver.tableCalls[size_t(i)].index, 250 + i);
        EXPECT_EQ(driver.tableCalls[size_t(i)].reals,
                  (Reals{unit(i * 25), unit(255 - i * 25), 0.2f, 0}));
    }
    const AttributeBlock& b = os.currentAttributes;
    EXPECT_EQ(b.colourTableCount, 10);
    EXPECT_EQ(b.colourTableCapacity, 10);

    // Repeating indexes 255..259 with one colour changed sends that one only.
    std::vector<std::array<int, 3>> repeat(colours.begin() + 5, colours.end());
    // Position 2 of the slice is index 255 + 2 = 257. The other four match the table and cause no
    // driver call.
    repeat[2] = {1, 2, 3};
    driver.tableCalls.clear();
    ASSERT_EQ(ColourTableElement(255, repeat).run(c, &error), 0);
    ASSERT_EQ(driver.tableCalls.size(), 1u);
    EXPECT_EQ(driver.tableCalls[0].index, 257);
    EXPECT_EQ(b.colourTableCount, 10);

    // Inside METAFILE DEFAULTS REPLACEMENT the entry is stored, not sent.
    driver.tableCalls.clear();
    c.inDefaults = 1;
    ASSERT_EQ(ColourTableElement(3, {{9, 9, 9}}).run(c, &error), 0);
    c.inDefaults = 0;
    EXPECT_TRUE(driver.tableCalls.empty());
    EXPECT_EQ(b.colourTableCount, 11);
    // The table grows ten entries at a time, so the eleventh entry raises the capacity from 10 to
    // 20.
    EXPECT_EQ(b.colourTableCapacity, 20);

    // Suppressed: read, nothing stored.
    os.attributeChangeBits = 0;
    ASSERT_EQ(ColourTableElement(40, {{9, 9, 9}}).run(c, &error, true), 0);
    os.suppressElement = 0;
    EXPECT_EQ(b.colourTableCount, 11);
    EXPECT_EQ(os.attributeChangeBits, 0u);

    // Without a start index the implementation itself fails with -35. The cut colour below instead
    // leaves -35 in the element error word while the implementation returns 0.
    EXPECT_EQ(ColourTableElement(-1, {}).run(c, &error), -35);
    EXPECT_EQ(b.colourTableCount, 11);

    // A colour cut short: the whole ones before it are kept.
    ASSERT_EQ(ColourTableElement(60, {{1, 1, 1}, {2, 2, 2}}, true).run(c, &error), 0);
    EXPECT_EQ(error, -35);
    EXPECT_EQ(b.colourTableCount, 12);
    EXPECT_EQ(driver.tableCalls.back().index, 60);
}

// COLOUR VALUE EXTENT and a colour read by the binary reader at each colour
// precision, then normalised: components are unsigned over the whole width.
TEST_F(ColourTables, BinaryDirectColoursNormaliseOverTheirWholeWidth)
{
    ASSERT_EQ(rsxBuildReaders(EncodingBinary), 0);
    // The 32-bit rows use values above 2147483647, which would turn negative if read as signed and
    // upset the extent. For 3221225472 in 2147483648..4294967295 the fraction is about 0.5.
    struct Case {
        int precision;
        uint32_t minimum, maximum;
        uint32_t rgb[3];
    } cases[] = {
        {8, 0, 255, {0, 127, 128}},
        {8, 0, 255, {200, 255, 128}},
        {8, 0, 200, {100, 200, 150}},
        {16, 0, 65535, {40000, 65535, 32768}},
        {16, 1000, 60000, {50000, 1000, 30500}},
        {24, 0, 16777215, {12000000, 16777215, 8388608}},
        {32, 0, 4294967295u, {3000000000u, 4294967295u, 2147483648u}},
        {32, 2147483648u, 4294967295u, {3221225472u, 2147483648u, 4294967295u}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.precision) + " bits, component " + std::to_string(k.rgb[0]));
        ASSERT_EQ(resetColrModels(), 0);
        c.element.colourSelectionMode = 1;
        c.element.colourModel = ColourRgb;
        c.element.precision.colourPrecision = k.precision;
        BinaryCgm::Bytes p;
        // Writes nine components, high byte first: at 16 bits 40000 becomes 0x9C, 0x40. The order
        // minimum, maximum, colour is the order of the three reads below.
        for (uint32_t v : {k.minimum, k.minimum, k.minimum, k.maximum, k.maximum, k.maximum, k.rgb[0], k.rgb[1], k.rgb[2]})
            for (int shift = k.precision - 8; shift >= 0; shift -= 8)
                p.push_back(uint8_t(v >> shift));
        BinaryCgm m;
        m.element(el::POLYLINE, p);
        readFromMemory(int32_t(m.data.size()), m.data.data(), nullptr);
        ASSERT_EQ(c.readers->readHeader(), 0);
        CgmColour low{}, high{}, colour{};
        ASSERT_EQ(c.readers->readDirectColr(0, &low), 1);
        ASSERT_EQ(c.readers->readDirectColr(0, &high), 1);
        ASSERT_EQ(c.readers->readDirectColr(0, &colour), 1);
        ASSERT_EQ(selectColrExtent(&low, &high, nullptr), 0);
        // Ties the colour to the extent selected after it was read; entry 0 would measure it
        // against 0..255.
        colour.modelEntry = os.colourModels.current;
        const Reals got = normalised(colour);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[size_t(i)], (double(k.rgb[i]) - k.minimum) / (double(k.maximum) - k.minimum), 1e-6) << i;
    }
}

TEST_F(ColourTables, DefaultColourTableAndFallback)
{
    // A limit of 0 or 1 gives the full 256 entries and 300 is cut to 256; 2, 8 and 11 are taken as
    // they are.
    struct Case {
        int32_t maxColours;
        int entries;
    } cases[] = {{0, 256}, {1, 256}, {2, 2}, {8, 8}, {11, 11}, {300, 256}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.maxColours);
        // Each case must start without a default table, or the entries of a longer one before it
        // would still count.
        freeAttrBlock(&os.defaultAttributes);
        driver.tableCalls.clear();
        os.maxColourCount = k.maxColours;
        os.producerColours.colourTolerance = 0.0f;
        const float bg[4] = {0.2f, 0.4f, 0.6f, 0};
        const float fg[4] = {1, 0.5f, 0, 0};
        std::memcpy(os.producerColours.background, bg, sizeof bg);
        std::memcpy(os.producerColours.foreground, fg, sizeof fg);
        os.currentBlock = &os.currentAttributes;
        initDefaultColours();
        EXPECT_EQ(os.currentBlock, &os.currentAttributes);
        EXPECT_EQ(os.producerColours.colourTolerance, InterpreterColourTolerance);
        const AttributeBlock& d = os.defaultAttributes;
        ASSERT_EQ(d.colourTableCount, k.entries);
        EXPECT_EQ(driver.tableCalls.size(), size_t(k.entries) + 2);
        // Searches by index, since an entry's position in the table need not match it; an absent
        // index gives an empty vector, which equals no expected colour.
        auto rgbOf = [&](int index) {
            for (int p = 0; p < d.colourTableCount; ++p)
                if (d.colourTable[p].index == index)
                    return std::vector<int>{d.colourTable[p].colour.component[0].i,
                                            d.colourTable[p].colour.component[1].i,
                                            d.colourTable[p].colour.component[2].i};
            return std::vector<int>{};
        };
        EXPECT_EQ(rgbOf(0), (std::vector<int>{51, 102, 153}));
        EXPECT_EQ(rgbOf(1), (std::vector<int>{255, 128, 0}));
        const std::vector<std::vector<int>> cycle = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                                                     {255, 0, 255}, {0, 255, 255}, {0, 0, 0}, {255, 255, 255}};
        // The eight colours repeat from index 2: index 10 is red again because (10 - 2) % 8 is 0.
        for (int i = 2; i < k.entries; ++i)
            ASSERT_EQ(rgbOf(i), cycle[size_t(i - 2) % 8]) << i;
        EXPECT_EQ(d.fallbackColour.component[0].i, 255);
        EXPECT_EQ(d.fallbackColour.component[1].i, 128);
    }
    // An index the table lacks is drawn in the fallback colour.
    os.currentBlock = &os.defaultAttributes;
    Reals r{};
    colrIndexToGsl(5000, r.data());
    EXPECT_EQ(r, (Reals{1, unit(128), 0, 0}));
    colrIndexToGsl(3, r.data());
    EXPECT_EQ(r, (Reals{0, 1, 0, 0}));
}

TEST_F(ColourTables, LargeColourTablesStayIndexedAcrossCopies)
{
    clearDriverEntry<Slot_colourTable>(os.driver);
    AttributeBlock& b = os.currentAttributes;
    const int n = 200000;
    // Descending, so every new index misses the entries already there.
    for (int i = n - 1; i >= 0; --i) {
        // Multiplying by 3 leaves free indexes such as 1 for the misses tested later. The colour
        // encodes i: 70000 gives red 112 and green 17.
        CgmColour colour = rgbColour(i % 256, (i / 256) % 256, 0);
        ASSERT_EQ(setColrTableEntry(&colour, i * 3), 0);
    }
    EXPECT_EQ(b.colourTableCount, n);
    EXPECT_EQ(b.colourTableCapacity % 10, 0);
    CgmColour again = rgbColour(7, 0, 0);
    ASSERT_EQ(setColrTableEntry(&again, 21), 0);
    EXPECT_EQ(b.colourTableCount, n);

    ASSERT_EQ(copyAttrBlock(&b, &os.bodyStartAttributes), 0);
    // Stores and lookups work on currentBlock. The copy gets a new index 1 and a changed index 3;
    // the source must keep its count and colours, which fails if the two share a table.
    os.currentBlock = &os.bodyStartAttributes;
    CgmColour blue = rgbColour(0, 0, 255);
    ASSERT_EQ(setColrTableEntry(&blue, 1), 0);
    ASSERT_EQ(setColrTableEntry(&blue, 3), 0);
    EXPECT_EQ(os.bodyStartAttributes.colourTableCount, n + 1);
    Reals r{};
    colrIndexToGsl(1, r.data());
    EXPECT_EQ(r, (Reals{0, 0, 1, 0}));
    colrIndexToGsl(3, r.data());
    EXPECT_EQ(r, (Reals{0, 0, 1, 0}));

    os.currentBlock = &b;
    EXPECT_EQ(b.colourTableCount, n);
    for (int i : {0, 1, 255, 256, 70000, n - 1}) {
        colrIndexToGsl(i * 3, r.data());
        EXPECT_EQ(r, (Reals{unit(i % 256), unit((i / 256) % 256), 0, 0})) << i;
    }
    b.fallbackColour = rgbColour(0, 0, 0);
    colrIndexToGsl(1, r.data());
    EXPECT_EQ(r, (Reals{0, 0, 0, 0}));
}

TEST_F(ColourTables, PseudoColourTableHonoursTheDriverLimit)
{
    os.colourComponentFlag = 0;
    // Pseudo indexes are positions plus 1, and 0 means no match. Below the limit each new colour
    // gets its own entry, even 3 away from the last. Once limit - 1 entries exist the nearest
    // within 3.0 is taken: 301, 1, 0 is 1.41 from 300, 0, 0, which is i = 100 and so index 101.
    // With limit 0 the table keeps growing.
    struct Case {
        int32_t limit;
        int distinct;        // colours (3i, 0, 0) mapped first
        CgmColour probe;
        int probeIndex;
        int tableCount;
    } cases[] = {
        {256, 255, rgbColour(301, 1, 0), 101, 255},   // nearest within 3.0
        {256, 255, rgbColour(2000, 0, 0), 0, 255},    // nothing near
        {256, 255, rgbColour(300, 0, 0), 101, 255},   // exact
        {4, 3, rgbColour(7, 0, 0), 3, 3},             // distance 1 to (6,0,0)
        {4, 3, rgbColour(4, 2, 0), 2, 3},             // (3,0,0) at 2.24 before (6,0,0) at 2.83
        {0, 300, rgbColour(5000, 0, 0), 301, 301},    // no limit
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limit);
        freeColrTables();
        ASSERT_EQ(resetColrModels(), 0);
        os.maxColourCount = k.limit;
        for (int i = 0; i < k.distinct; ++i) {
            int32_t pseudo = -5;
            CgmColour colour = rgbColour(3 * i, 0, 0);
            mapRgb2IColr(&pseudo, &colour);
            ASSERT_EQ(pseudo, i + 1);
        }
        EXPECT_EQ(os.pseudoColours.capacity % 5, 0);
        int32_t pseudo = -5;
        mapRgb2IColr(&pseudo, &k.probe);
        EXPECT_EQ(pseudo, k.probeIndex);
        EXPECT_EQ(os.pseudoColours.count, k.tableCount);
    }
}

TEST_F(ColourTables, ComparisonsComponentsAndCellRuns)
{
    // Direct colours are equal when kind, modelEntry and the components that the kind uses agree.
    // The last row differs in a fourth component that kind 2 does not use, so the result is 0.
    struct Case {
        CgmColour a, b;
        int result;
    } cases[] = {
        {indexedColour(4), indexedColour(4), 0},
        {indexedColour(4), indexedColour(5), 1},
        {rgbColour(1, 2, 3, 0), rgbColour(1, 2, 3, 0), 0},
        {rgbColour(1, 2, 3, 0), rgbColour(1, 2, 4, 0), 1},
        {rgbColour(1, 2, 3, 0), rgbColour(1, 2, 3, 1), 1},   // another extent
        {indexedColour(1), rgbColour(1, 0, 0), 1},
        {components(4, {1, 2, 3, 4}, 0), components(4, {1, 2, 3, 5}, 0), 1},
        {components(2, {1, 2, 3, 9}, 0), components(2, {1, 2, 3, 8}, 0), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(colrcmp(&k.a, &k.b), k.result) << k.a.kind << "/" << k.b.kind;
    // An unknown kind compares as equal even though 1 and 2 differ, and the message goes to
    // standard output rather than to the trace stream.
    CgmColour odd = components(7, {1}, 0);
    CgmColour odd2 = components(7, {2}, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(colrcmp(&odd, &odd2), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "colrcmp: internal error\n");

    CgmComponent list[4] = {};
    EXPECT_EQ(colrComponents(&cases[0].a, list), 1);
    EXPECT_EQ(list[0].i, 4);
    EXPECT_EQ(colrComponents(&cases[6].a, list), 4);
    EXPECT_EQ(list[3].i, 4);
    EXPECT_EQ(colrComponents(&cases[2].a, list), 3);
    EXPECT_EQ(colrComponents(&odd, list), 3);

    float d = -1;
    CgmColour origin = rgbColour(0, 0, 0);
    // The distance is Euclidean: 3 and 4 give 5. It is written for equal colours too, replacing
    // the -1.
    CgmColour far = rgbColour(3, 4, 0);
    EXPECT_EQ(cmpColrEps(&origin, &origin, &d), 0);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(cmpColrEps(&origin, &far, &d), 1);
    EXPECT_EQ(d, 5.0f);

    // The run's first value comes out in front of the colour, so RGB needs 1 + 3 floats and an
    // index 1 + 1; the result is that count. The indexed colour stays an index although the
    // component flag is 1.
    ColourRun run{12, rgbColour(0, 255, 0)};
    float out[4] = {};
    os.colourComponentFlag = 1;
    EXPECT_EQ(colrEntryToGsl(&run, out), 4);
    EXPECT_EQ((std::vector<float>{out[0], out[1], out[2], out[3]}), (std::vector<float>{12, 0, 1, 0}));
    run.colour = indexedColour(9);
    EXPECT_EQ(colrEntryToGsl(&run, out), 2);
    EXPECT_EQ(out[1], 9.0f);
}

}  // namespace
