/*
 * Sets fields of the current attribute block, calls the out...Attributes functions and compares
 * the text lines a recording driver logged with the values expected after resolving. A group is
 * resolved and sent while its bit in attributeChangeBits is set, and sending clears the bit, so a
 * test that edits the block between two calls must set the bit again itself. Reading the log
 * through drawn() also empties it, so an expectation covers what was sent since the last read.
 * Table tests build a fresh fixture per row, which keeps changed defaults and matrices from
 * leaking into the next row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "trace_capture.h"

namespace {
using Log = std::vector<std::string>;

// Searching backwards from position 0 can match only at the start of the line, so a prefix that
// occurs further in does not count. Matches keep their log order, which callers rely on when they
// take the last one.
std::vector<std::string> startingWith(const Log& log, const std::string& prefix)
{
    Log out;
    for (auto& line : log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

TEST(EffectiveAttributes, TwoPolylinesResolveAndSendTheLineGroupOnce)
{
    LayerFixture f;
    const DevicePoint line[2] = {{0, 0}, {5, 0}};
    int status = 0;
    for (int element = 0; element < 2; ++element) {
        outLineAttributes();   // stage 0 of each POLYLINE element
        outPolyline(line, 2, &status, 0);
    }
    // Slot 1 belongs to the scaled width mode, the one in force by default here. With the
    // fixture's nominal width of 1, a factor of 3 resolves to w3/3.
    f.block().lineWidth[1] = real(3.0f);   // LINE WIDTH between the next two
    f.os->attributeChangeBits |= ChangeLine;
    outLineAttributes();
    outPolyline(line, 2, &status, 0);
    EXPECT_EQ(f.drawn(), (Log{"lineAttributes t1 w1/1 c1 aux0 tr1", "polyline 2: 0,0 5,0 [t1 c1 w1]",
                              "polyline 2: 0,0 5,0 [t1 c1 w1]", "lineAttributes t1 w3/3 c1 aux0 tr1",
                              "polyline 2: 0,0 5,0 [t1 c1 w3]"}));
    // The bit must be clear after sending, or the next polyline would send the line group again.
    EXPECT_FALSE(f.os->attributeChangeBits & ChangeLine);
}

TEST(EffectiveAttributes, AllGroupsInOrder)
{
    LayerFixture f;
    outAllAttributes();
    Log kinds;
    for (auto& line : f.drawn())
        kinds.push_back(line.substr(0, line.find(' ')));
    // The transparent cell colour has no call of its own: outFillAttributes sends it ahead of the
    // fill record, hence seven lines from outAllAttributes.
    EXPECT_EQ(kinds, (Log{"lineAttributes", "markerAttributes", "textAttributes", "transparentCellColour",
                          "fillAttributes", "edgeAttributes", "symbolAttributes"}));
    outAllAttributes();
    EXPECT_TRUE(f.drawn().empty());
}

// Bundle position 2 is the third default bundle; its fields are changed so
// every value shows where it came from.
TEST(EffectiveAttributes, BundleOrIndividualByAspectSourceFlag)
{
    struct Case {
        uint8_t type, width, colour;
        int32_t position;
        const char* expected;
    };
    // A flag of 0 takes the individual value and 1 takes the bundle's, aspect by aspect. In the
    // third row only the width is bundled: 4 in absolute mode times the x scale 2 gives 8, while
    // type 5 and colour 2 stay individual. Position 99 overrides the flags, and the individual
    // values are used throughout.
    const Case cases[] = {
        {0, 0, 0, 2, "lineAttributes t5 w2/2 c2 aux0 tr1"},
        {1, 0, 0, 2, "lineAttributes t3 w2/2 c2 aux0 tr1"},
        {0, 1, 0, 2, "lineAttributes t5 w8/8 c2 aux0 tr1"},   // the entry's own mode: absolute
        {0, 0, 1, 2, "lineAttributes t5 w2/2 c9 aux0 tr1"},
        {1, 1, 1, 2, "lineAttributes t3 w8/8 c9 aux0 tr1"},
        {1, 1, 1, 99, "lineAttributes t5 w2/2 c2 aux0 tr1"},   // no such entry: individual
    };
    for (const Case& c : cases) {
        LayerFixture f;
        AttributeBlock& b = f.block();
        // Entry 2 is written directly below, so the default table must have at least three
        // entries.
        ASSERT_GE(b.lineBundleCount, 3);
        b.lineType = 5;
        b.lineWidth[1] = real(2.0f);
        b.lineColour = indexColour(2);
        b.lineBundles[2].width = real(4.0f);
        b.lineBundles[2].widthMode = 0;
        b.lineBundles[2].colour = indexColour(9);
        // The individual width is not affected, because it is scaled: 2 times the nominal 1 stays
        // 2. A result of 4 would mean the matrix had been applied to the wrong mode.
        f.os->mainMatrix.xx = 2.0f;   // absolute widths double
        b.lineBundlePosition = c.position;
        b.aspectSourceFlags[AsfLineType] = c.type;
        b.aspectSourceFlags[AsfLineWidth] = c.width;
        b.aspectSourceFlags[AsfLineColour] = c.colour;
        outLineAttributes();
        // The flags are cast to int because a stream prints uint8_t as a character.
        EXPECT_EQ(f.drawn(), Log{c.expected}) << int(c.type) << int(c.width) << int(c.colour) << " " << c.position;
    }
}

TEST(EffectiveAttributes, FillAndEdgeBundles)
{
    struct Case {
        uint8_t style, hatch, edgeType;
        Log expected;
    };
    // The second row mixes sources on purpose: the bundle supplies style 3 while the hatch index
    // remains the individual 4. Aspects of one group must not be switched together.
    const Case cases[] = {
        {0, 0, 0, {"fillAttributes s1 c1 h4 p1", "edgeAttributes v0 t4 w1/1 c1"}},
        {1, 0, 0, {"fillAttributes s3 c1 h4 p1", "edgeAttributes v0 t4 w1/1 c1"}},
        {1, 1, 1, {"fillAttributes s3 c1 h2 p1", "edgeAttributes v0 t2 w1/1 c1"}},
    };
    for (const Case& c : cases) {
        LayerFixture f;
        AttributeBlock& b = f.block();
        b.interiorStyle = 1;
        b.hatchIndex = 4;
        b.edgeType = 4;
        b.fillBundlePosition = 1;   // default bundle 2: hatch style, hatch 2
        b.edgeBundlePosition = 1;   // edge type 2
        b.aspectSourceFlags[AsfInteriorStyle] = c.style;
        b.aspectSourceFlags[AsfHatchIndex] = c.hatch;
        b.aspectSourceFlags[AsfEdgeType] = c.edgeType;
        outFillAttributes();
        outEdgeAttributes();
        Log got;
        // Drops the transparent cell line and cuts the interpolation part off the fill line,
        // leaving just the fields these cases vary.
        for (auto& line : f.drawn())
            if (line.rfind("transparentCell", 0) != 0)
                got.push_back(line.substr(0, line.find(" stages")));
        EXPECT_EQ(got, c.expected) << int(c.style) << int(c.hatch) << int(c.edgeType);
    }
}

// Widths and sizes by their width and size modes, then clamped to the range the
// driver reported; the same rules for lines, edges and markers.
TEST(EffectiveAttributes, WidthModesAndClamping)
{
    struct Case {
        const char* name;
        int mode;
        float value;
        float nominal, minimum, maximum;
        const char* width;   // relative/device
    };
    // The device width is worked out and clamped first, then divided by the nominal to give the
    // relative one. For "scaled above maximum", 2 x 10 = 20 is cut to 15, and 15 / 10 gives 1.5.
    // For "absolute below minimum", 0.1 x 2 = 0.2 is raised to 1, giving 0.1. Millimetres divide
    // by the unit size: 2 / 0.5 = 4. With a nominal of 0 there is nothing to divide by, and the
    // relative width is 0.
    const Case cases[] = {
        {"scaled", 1, 2.0f, 10.0f, 1.0f, 100.0f, "2/20"},
        {"scaled above maximum", 1, 2.0f, 10.0f, 1.0f, 15.0f, "1.5/15"},
        {"absolute", 0, 3.0f, 10.0f, 1.0f, 100.0f, "0.6/6"},   // x scale 2
        {"fractional", 2, 0.01f, 10.0f, 1.0f, 100.0f, "1/10"}, // device width 1000
        {"millimetres", 3, 2.0f, 10.0f, 1.0f, 100.0f, "0.4/4"}, // 0.5 mm per unit
        {"absolute below minimum", 0, 0.1f, 10.0f, 1.0f, 100.0f, "0.1/1"},
        {"no nominal", 0, 3.0f, 0.0f, 1.0f, 100.0f, "0/6"},
        {"mode out of range uses scaled", 7, 0.0f, 10.0f, 1.0f, 100.0f, "1.5/15"},
    };
    for (const Case& c : cases) {
        LayerFixture f;
        f.os->mainMatrix.xx = 2.0f;
        f.os->device.workstation.unitSize[0] = 0.5f;
        // The three initialisers are positional and not alike: edge widths and marker sizes have
        // one more field in front of the minimum.
        f.os->device.lineWidths = {c.minimum, c.maximum, c.nominal};
        f.os->device.edgeWidths = {0, c.minimum, c.maximum, c.nominal};
        f.os->device.markerSizes = {0, c.minimum, c.maximum, c.nominal};
        AttributeBlock& b = f.block();
        b.lineWidthMode = b.edgeWidthMode = b.markerSizeMode = c.mode;
        // Slots of the modes not under test hold 1.5, so reading the wrong slot changes the
        // result. Mode 7 matches no slot, so slot 1 holds 1.5 as well and the scaled fallback
        // gives 1.5 x 10 = 15.
        for (int m = 0; m < WidthModeCount; ++m)
            b.lineWidth[m] = b.edgeWidth[m] = b.markerSize[m] = real(m == c.mode ? c.value : 1.5f);
        outLineAttributes();
        outEdgeAttributes();
        outMarkerAttributes();
        const std::string w = c.width;
        EXPECT_EQ(f.drawn(), (Log{"lineAttributes t1 w" + w + " c1 aux0 tr1", "edgeAttributes v0 t1 w" + w + " c1",
                                  "markerAttributes t3 s" + w + " c1"}))
            << c.name;
    }
}

// Adds a two-entry font list, a character height of 10 and an upright orientation to the layer
// fixture. Tests change the block and then call resolved(), which forces the text group out again
// and returns its line.
struct TextFixture : LayerFixture {
    TextFixture()
    {
        os->textAttributeSwitch = 0;   // no font mapping: FONT LIST names
        const char* names[] = {"TIMES", "COURIER"};
        os->fontList = static_cast<char**>(kqr_calloc(2, sizeof(char*)));
        for (int i = 0; i < 2; ++i) {
            os->fontList[i] = static_cast<char*>(kqr_calloc(256, 1));
            std::strcpy(os->fontList[i], names[i]);
        }
        os->fontListCount = 2;
        makeRealVdcValue(10.0f, &block().characterHeight);
        setOrientation(0, 1, 1, 0);
    }
    // The up vector comes first and the base vector second, in the arguments as in the four stored
    // values.
    void setOrientation(float ux, float uy, float bx, float by)
    {
        makeRealVdcValue(ux, &block().characterOrientation[0]);
        makeRealVdcValue(uy, &block().characterOrientation[1]);
        makeRealVdcValue(bx, &block().characterOrientation[2]);
        makeRealVdcValue(by, &block().characterOrientation[3]);
    }
    // The change bit is set here so that repeated calls on one fixture send the group again. If
    // nothing was sent the result is an empty string, which makes the callers' searches fail
    // instead of reading past an empty log.
    std::string resolved()
    {
        os->attributeChangeBits |= ChangeText;
        outTextAttributes();
        Log log = startingWith(drawn(), "textAttributes");
        return log.empty() ? std::string() : log.back();
    }
};

TEST(EffectiveTextAttributes, FontIndexOutsideTheFontListIsFontOne)
{
    struct Case {
        int32_t index;
        const char* font;
    };
    // Indexes count from 1, so with two names only 1 and 2 are in range; 0, 3 and -5 fall back to
    // the first font.
    const Case cases[] = {{0, "font1 'TIMES'"}, {1, "font1 'TIMES'"}, {2, "font2 'COURIER'"}, {3, "font1 'TIMES'"},
                          {-5, "font1 'TIMES'"}};
    for (const Case& c : cases) {
        TextFixture f;
        f.block().textFontIndex = c.index;
        EXPECT_EQ(f.resolved().rfind(std::string("textAttributes ") + c.font, 0), 0u) << c.index;
    }
}

TEST(EffectiveTextAttributes, DegenerateOrientationIsRepaired)
{
    struct Case {
        const char* name;
        float up[2], base[2];
        float yScale;
        const char* vectors;
        bool traced;
    };
    // A missing vector is the other one turned by a right angle with its length kept: base 2,0
    // gives up 0,2. The mirrored rows fix the order of steps: up 0,1 first yields base 1,0, and
    // only then does the y scale of -1 turn up into 0,-1. Turning the already mirrored up vector
    // the same way would give base -1,0.
    const Case cases[] = {
        {"valid", {0, 1}, {1, 0}, 1, "base 1,0 up 0,1", false},
        {"zero base", {0, 1}, {0, 0}, 1, "base 1,0 up 0,1", true},
        {"zero up", {0, 0}, {2, 0}, 1, "base 2,0 up 0,2", true},
        {"both zero", {0, 0}, {0, 0}, 1, "base 1,0 up 0,1", true},
        {"zero base, mirrored", {0, 1}, {0, 0}, -1, "base 1,0 up 0,-1", true},
        {"zero up, mirrored", {0, 0}, {1, 0}, -1, "base 1,0 up 0,-1", true},
    };
    for (const Case& c : cases) {
        TextFixture f;
        TraceCapture trace(c.name);
        f.os->traceSwitch = 1;
        f.os->traceStream = trace.stream;
        f.os->mainMatrix.yy = c.yScale;
        f.setOrientation(c.up[0], c.up[1], c.base[0], c.base[1]);
        const std::string line = f.resolved();
        EXPECT_NE(line.find(c.vectors), std::string::npos) << c.name << ": " << line;
        // The whole text is compared, so the message must appear exactly once, even when both
        // vectors are zero.
        EXPECT_EQ(trace.text(), c.traced ? "Invalid Character Orientation Vector(s).\n" : "") << c.name;
        // The capture is destroyed before the fixture, being declared after it, so the state must
        // stop pointing at its stream first.
        f.os->traceStream = stderr;
    }
}

TEST(EffectiveTextAttributes, NormalAlignmentFollowsThePath)
{
    struct Case {
        int32_t path, horizontal, vertical;
        const char* align;
    };
    // Alignment 0 is replaced by a value that depends on the path, for each direction separately:
    // path 1 with 0,2 becomes 3,2. Non-zero values pass through unchanged, as 3,5 does.
    const Case cases[] = {
        {0, 0, 0, "path0 align1,4"}, {1, 0, 0, "path1 align3,4"}, {2, 0, 0, "path2 align2,4"},
        {3, 0, 0, "path3 align2,1"}, {3, 3, 5, "path3 align3,5"}, {1, 0, 2, "path1 align3,2"},
    };
    for (const Case& c : cases) {
        TextFixture f;
        f.block().textPath = c.path;
        f.block().horizontalAlignment = c.horizontal;
        f.block().verticalAlignment = c.vertical;
        const std::string line = f.resolved();
        EXPECT_NE(line.find(c.align), std::string::npos) << line;
    }
}

// The height is scaled by the matrix along the up vector: 10 becomes 30 where up follows y with
// scale 3, but stays 10 where up follows x with scale 1.
TEST(EffectiveTextAttributes, HeightAlongTheUpVector)
{
    TextFixture f;
    f.os->mainMatrix.yy = 3.0f;
    EXPECT_NE(f.resolved().find(" h30 "), std::string::npos);
    f.setOrientation(0, 0, 1, 0);   // no up vector: measured along (0, 1)
    EXPECT_NE(f.resolved().find(" h30 "), std::string::npos);
    f.setOrientation(1, 0, 0, -1);  // up along x
    EXPECT_NE(f.resolved().find(" h10 "), std::string::npos);
}

// Returns a heap array of consecutive colour indexes that the caller takes over; setInterpolation
// hands it to the attribute block.
CgmColour* colourList(int32_t count, int32_t firstIndex)
{
    auto* list = static_cast<CgmColour*>(kqr_calloc(size_t(count), sizeof(CgmColour)));
    for (int32_t i = 0; i < count; ++i)
        initIndexColr(&list[i], firstIndex + i);
    return list;
}

// Replaces both arrays together with their counts. The old arrays are freed first, so the block
// must own whatever it holds, and the pointers must not be used elsewhere.
void setInterpolation(AttributeBlock& b, int32_t colours, int32_t firstIndex, int32_t stages)
{
    kqr_free(b.interpolationColours);
    kqr_free(b.stageDesignators);
    b.interpolatedStyle = 2;
    b.interpolationColours = colourList(colours, firstIndex);
    b.interpolationColourCount = colours;
    b.stageDesignators = static_cast<float*>(kqr_calloc(size_t(stages), sizeof(float)));
    for (int32_t i = 0; i < stages; ++i)
        b.stageDesignators[i] = 0.5f;
    b.stageCount = stages;
}

// A rebuild that cannot get memory keeps the arrays it had with their own
// count; the recorder reads every element it is told of.
TEST(EffectiveFillAttributes, InterpolatedInteriorRebuildFailureStaysConsistent)
{
    LayerFixture f;
    TraceCapture trace("interpolated");
    f.os->traceSwitch = 1;
    f.os->traceStream = trace.stream;
    // Returns the part with the counts and sums. The number before the equals sign is the element
    // count and the one after it is the sum over the elements, so 2 stages of 0.5 and colours 1,
    // 2, 3 read as stages2=1 colours3=6.
    auto fillLine = [&]() {
        f.os->attributeChangeBits |= ChangeFill;
        outFillAttributes();
        Log log = startingWith(f.drawn(), "fillAttributes");
        return log.empty() ? std::string() : log.back().substr(log.back().find(" stages"));
    };
    setInterpolation(f.block(), 3, 1, 2);
    EXPECT_EQ(fillLine(), " stages2=1 colours3=6");

    setInterpolation(f.block(), 200, 1, 300);
    // The limit goes on only after the source arrays are built, since it would hit those
    // allocations too. The rebuild then asks for 300 floats, 1200 bytes, and is refused, so the
    // previous 2 stages and 3 colours are sent again.
    kqrFailAbove(1000);
    EXPECT_EQ(fillLine(), " stages2=1 colours3=6");
    EXPECT_EQ(trace.text(),
              "No memory for interpolated interior stages(1200)\nNo memory: interpolated interior colors\n");

    kqrFailAbove(0);
    // With the limit lifted the same block is rebuilt in full: 300 x 0.5 = 150, and the indexes 1
    // to 200 add up to 20100.
    EXPECT_EQ(fillLine(), " stages300=150 colours200=20100");

    // Same count, one colour changed: all are rebuilt.
    initIndexColr(&f.block().interpolationColours[199], 1000);
    // The last colour went from 200 to 1000, which adds 800 to the sum. Comparing counts alone
    // would miss this change.
    EXPECT_EQ(fillLine(), " stages300=150 colours200=20900");
    f.os->traceStream = stderr;
}

// Three calls produce two lines: the second call finds indicator and colour as last sent and skips
// them, though the fill group itself is marked changed. Clearing the indicator alone is enough to
// send the pair again.
TEST(EffectiveFillAttributes, TransparentCellColourSentWhenChanged)
{
    LayerFixture f;
    f.block().transparentCellIndicator = 1;
    f.block().transparentCellColour = indexColour(5);
    outFillAttributes();
    f.os->attributeChangeBits |= ChangeFill;
    outFillAttributes();
    f.block().transparentCellIndicator = 0;
    f.os->attributeChangeBits |= ChangeFill;
    outFillAttributes();
    EXPECT_EQ(startingWith(f.drawn(), "transparentCellColour"),
              (Log{"transparentCellColour 1 c5", "transparentCellColour 0 c5"}));
}

TEST(EffectiveAttributes, GlyphLinesFollowTheText)
{
    struct Case {
        float expansion;
        const char* expected;
    };
    // 0.04 x height 50, times the expansion only when it is below 1.
    const Case cases[] = {{0.5f, "lineAttributes t1 w1/1 c3 aux0 tr1"}, {2.0f, "lineAttributes t1 w2/2 c3 aux0 tr1"}};
    for (const Case& c : cases) {
        TextFixture f;
        makeRealVdcValue(50.0f, &f.block().characterHeight);
        f.block().characterExpansion = c.expansion;
        f.block().textColour = indexColour(3);
        // Line and text groups are resolved first, because the glyph lines take their colour and
        // width from the text attributes; take() then discards both records.
        outLineAttributes();
        outTextAttributes();
        f.take();
        outGlyphLineAttributes();
        EXPECT_EQ(f.drawn(), Log{c.expected}) << c.expansion;
        // The driver now holds the glyph line attributes, so the line group must be marked changed
        // or the next ordinary polyline would be drawn with them.
        EXPECT_TRUE(f.os->attributeChangeBits & ChangeLine);
    }
}
}
