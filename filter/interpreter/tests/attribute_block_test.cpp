/*
 * Exercises the attribute blocks of an instance: filling the defaults, searching and storing
 * bundles, copying, comparing and freeing blocks, and their life between BEGIN METAFILE and END
 * METAFILE. Tests without a metafile work straight on the fixture's output state, where
 * defaultAttributes is filled first and then copied to currentAttributes or bodyStartAttributes.
 * Two tests instead build a binary metafile, write it to a temporary file and run it through
 * Front. ColourDriver answers the colour inquiries through a callback that edits the producer
 * record, and counts the calls. A block owns its lists, so whatever a test puts into one must come
 * from kqr_calloc.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "cgm_builder.h"
#include "colour_driver.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/front/front.h"
#include "front_driver.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "state_records_fixture.h"
#include "test_files.h"

namespace {

// The fixture member has to stay first. Members are initialised in declaration order, and os
// dereferences currentOutputState() as soon as the fixture has been built; they are destroyed in
// reverse, so the driver goes before the state.
struct AttributeBlocks : ::testing::Test {
    ContextFixture fixture{EncodingBinary};
    OutputState& os = *currentOutputState();
    ColourDriver driver;

    // The companion record is reached through a function, not through the fixture, so it outlasts
    // a test. One test leaves it pointing at a dash array on its own stack, and without the reset
    // the next initAttrDefaults would read that dead array.
    ~AttributeBlocks() override { resetCompanionAttributeDefaults(); }

    // The defaults block with every owned list holding entries.
    void fillAllLists()
    {
        // Brings the lists that the defaults fill by themselves, such as the bundle tables, the
        // stage designators and the colour table. The lists that start out empty are added by hand
        // below.
        ASSERT_EQ(beginMetafileAttributes(), 0);
        AttributeBlock& d = os.defaultAttributes;
        // The block takes ownership of these lists and freeAttrBlock releases them, which is why
        // they are allocated with kqr_calloc. Each count has to match its list, since copying and
        // comparing go by both.
        d.textScores = static_cast<TextScoreEntry*>(kqr_calloc(2, sizeof(TextScoreEntry)));
        d.textScores[0] = {1, 1};
        d.textScores[1] = {3, 0};
        d.textScoreCount = 2;
        d.protectionRegions = static_cast<ProtectionRegionRecord*>(kqr_calloc(1, sizeof(ProtectionRegionRecord)));
        d.protectionRegions[0] = {4, 2};
        d.protectionRegionCount = 1;
        // Points 0 and 2 stay zero from the allocation. The comparison test relies on that when it
        // sets the x of point 2 to 1 and expects a difference.
        d.clipPolygon = static_cast<ClipPolygonPoint*>(kqr_calloc(3, sizeof(ClipPolygonPoint)));
        d.clipPolygon[1] = {5.5f, 6.5f};
        d.clipPolygonCount = 3;
        // storeLineTypeDef has no block parameter and writes to os.currentBlock, so the defaults
        // are made current for the two calls. The pointer goes back to currentAttributes
        // afterwards, where the tests expect it.
        os.currentBlock = &d;
        const int32_t dashes[] = {4, 2, 1, 2};
        VdcValue cycle{};
        cycle.kind = VdcReal;
        cycle.r = 12.0f;
        storeLineTypeDef(-3, cycle, 4, dashes);
        // Takes only the first two of the four dashes, 4 and 2. Element 1 of this second
        // definition is therefore 2, the value the copy test reads back after the defaults are
        // freed.
        storeLineTypeDef(-4, cycle, 2, dashes);
        os.currentBlock = &os.currentAttributes;
        ASSERT_EQ(d.lineTypeDefinitionCount, 2);
    }
};

// Compares without tolerance, so an expected value must be computed in float in the same way as
// the default, for example 0.001f * 32767.0f. The tag counts too: an integer of equal value does
// not pass.
bool isReal(const VdcValue& v, float r) { return v.kind == VdcReal && v.r == r; }

TEST_F(AttributeBlocks, DefaultsAreExact)
{
    // Plants leftovers, a font list of two names and a VDC type of 1, so that the checks below
    // show initAttrDefaults clearing them and not merely finding them empty.
    os.fontList = static_cast<char**>(kqr_calloc(2, sizeof(char*)));
    os.fontList[0] = static_cast<char*>(kqr_calloc(256, 1));
    os.fontList[1] = static_cast<char*>(kqr_calloc(256, 1));
    os.fontListCount = 2;
    currentContext()->element.vdcType = 1;
    ASSERT_EQ(initAttrDefaults(), 0);
    EXPECT_EQ(os.fontList, nullptr);
    EXPECT_EQ(os.fontListCount, 0);
    EXPECT_EQ(os.colourModels.count, 1);
    EXPECT_EQ(currentContext()->element.vdcType, 0);

    const AttributeBlock& b = os.defaultAttributes;
    // The table copies each value when it is built, so it has to come after initAttrDefaults. The
    // name goes into the failure message, which would otherwise show only two numbers.
    struct IntField {
        const char* name;
        int32_t value, expected;
    } ints[] = {
        {"scaling mode", b.scalingMode, 0},
        {"line width mode", b.lineWidthMode, 1},
        {"marker size mode", b.markerSizeMode, 1},
        {"edge width mode", b.edgeWidthMode, 1},
        {"interior style mode", b.interiorStyleMode, 0},
        {"colour selection mode", b.colourSelectionMode, 0},
        {"background given", b.backgroundGiven, 0},
        {"line type", b.lineType, 1},
        {"line cap", b.lineCap, 1},
        {"line dash cap", b.lineDashCap, 1},
        {"line join", b.lineJoin, 1},
        {"line type continuation", b.lineTypeContinuation, 1},
        {"marker type", b.markerType, 3},
        {"text font index", b.textFontIndex, 1},
        {"text precision", b.textPrecision, 0},
        {"text path", b.textPath, 0},
        {"horizontal alignment", b.horizontalAlignment, 0},
        {"vertical alignment", b.verticalAlignment, 0},
        {"character set index", b.characterSetIndex, 1},
        {"alternate character set index", b.alternateCharacterSetIndex, 1},
        {"text score count", b.textScoreCount, 0},
        {"restricted text type", b.restrictedTextType, 1},
        {"interior style", b.interiorStyle, 0},
        {"hatch index", b.hatchIndex, 1},
        {"pattern index", b.patternIndex, 1},
        {"interpolated style", b.interpolatedStyle, 1},
        {"stage count", b.stageCount, 1},
        {"interpolation colour count", b.interpolationColourCount, 1},
        {"interpolated given", b.interpolatedGiven, 0},
        {"transparent cell indicator", b.transparentCellIndicator, 0},
        {"edge type", b.edgeType, 1},
        {"edge visibility", b.edgeVisibility, 0},
        {"edge cap", b.edgeCap, 1},
        {"edge join", b.edgeJoin, 1},
        {"symbol library index", b.symbolLibraryIndex, 0},
        {"symbol size scale indicator", b.symbolSizeScaleIndicator, 1},
        {"clip indicator", b.clipIndicator, 1},
        {"clip rectangle given", b.clipRectangleGiven, 0},
        {"clip polygon count", b.clipPolygonCount, 0},
        {"line clipping mode", b.lineClippingMode, 0},
        {"transparency", b.transparency, 1},
        {"protection region count", b.protectionRegionCount, 0},
        {"line bundles", b.lineBundleCount, 5},
        {"marker bundles", b.markerBundleCount, 5},
        {"text bundles", b.textBundleCount, 2},
        {"fill bundles", b.fillBundleCount, 5},
        {"edge bundles", b.edgeBundleCount, 5},
        {"pick identifier", b.pickIdentifier, 0},
        {"text path mode", b.textPathMode, 0},
        {"clip inheritance", b.clipInheritance, 0},
        {"line type definitions", b.lineTypeDefinitionCount, 0},
    };
    for (const IntField& f : ints)
        EXPECT_EQ(f.value, f.expected) << f.name;

    struct RealField {
        const char* name;
        float value, expected;
    } reals[] = {
        {"metric scale factor", b.metricScaleFactor, 1.0f},
        {"line type initial offset", b.lineTypeInitialOffset, 0.0f},
        {"character expansion", b.characterExpansion, 1.0f},
        {"character spacing", b.characterSpacing, 0.0f},
        {"mitre limit", b.mitreLimit, 32767.0f},
        {"stage designator", b.stageDesignators[0], 1.0f},
    };
    // Plain equality is enough, since 0, 1 and 32767 are represented exactly in a float.
    for (const RealField& f : reals)
        EXPECT_EQ(f.value, f.expected) << f.name;

    struct ColourField {
        const char* name;
        CgmColour value;
        int expected;
    } colours[] = {
        {"auxiliary", b.auxiliaryColour, 0},  {"background", b.backgroundColour, 0},
        {"line", b.lineColour, 1},           {"marker", b.markerColour, 1},
        {"text", b.textColour, 1},           {"fill", b.fillColour, 1},
        {"edge", b.edgeColour, 1},           {"symbol", b.symbolColour, 1},
        {"transparent cell", b.transparentCellColour, 0},
        {"interpolation", b.interpolationColours[0], 0},
    };
    // Each default is a colour index held in component 0: 1 for what is drawn, 0 for the
    // background, auxiliary, transparent cell and interpolation colours.
    for (const ColourField& f : colours) {
        EXPECT_EQ(f.value.kind, ColourIndexed) << f.name;
        EXPECT_EQ(f.value.component[0].i, f.expected) << f.name;
    }

    // The default extent is tagged as integer, while the lengths derived from it further down are
    // tagged as real. m repeats its side of 32767 as a float for those products.
    EXPECT_EQ(b.vdcExtent[1].x.kind, VdcInteger);
    EXPECT_EQ(b.vdcExtent[1].y.i, 32767);
    const float m = 32767.0f;
    // One slot per mode, so a later change of mode finds a value already in place. Slot 0 is a
    // fraction of the extent, 0.001 * 32767 = 32.767 for widths and 327.67 for marker sizes; the
    // other slots do not depend on the extent.
    const float widths[4] = {0.001f * m, 1.0f, 0.001f, 0.35f};
    const float sizes[4] = {0.01f * m, 1.0f, 0.01f, 2.5f};
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_TRUE(isReal(b.lineWidth[mode], widths[mode])) << mode;
        EXPECT_TRUE(isReal(b.edgeWidth[mode], widths[mode])) << mode;
        EXPECT_TRUE(isReal(b.markerSize[mode], sizes[mode])) << mode;
    }
    EXPECT_TRUE(isReal(b.characterHeight, 0.01f * m));
    EXPECT_TRUE(isReal(b.characterOrientation[1], m));
    EXPECT_TRUE(isReal(b.clipRectangle[1].x, m));
    // Source flags start at 0, which selects the individual values over the bundles. Inheritance
    // flags start at 1, so bit 0 is set and elements are applied during a segment replay until a
    // filter clears it.
    for (int i = 0; i < AspectSourceFlagCount; ++i)
        EXPECT_EQ(b.aspectSourceFlags[i], 0) << i;
    for (int i = 0; i < InheritanceFlagCount; ++i)
        EXPECT_EQ(b.inheritanceFlags[i], 1) << i;

    // Bundle i + 1 sits at position i and carries i + 1 as its line, marker or edge type, or as
    // its hatch index for fills. Other tests use this to tell from a single value which bundle was
    // taken.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.lineBundles[i].bundleIndex, i + 1);
        EXPECT_EQ(b.lineBundles[i].lineType, i + 1);
        EXPECT_TRUE(isReal(b.lineBundles[i].width, 1.0f));
        EXPECT_EQ(b.lineBundles[i].colour.component[0].i, 1);
        EXPECT_EQ(b.lineBundles[i].widthMode, 1);
        EXPECT_EQ(b.markerBundles[i].markerType, i + 1);
        EXPECT_EQ(b.edgeBundles[i].edgeType, i + 1);
        EXPECT_EQ(b.fillBundles[i].interiorStyle, 3);
        EXPECT_EQ(b.fillBundles[i].hatchIndex, i + 1);
        EXPECT_EQ(b.fillBundles[i].patternIndex, 1);
        EXPECT_EQ(b.fillBundles[i].styleMode, 0);
    }
    // The two text bundles can be told apart by their expansion, 1.0 against 0.7.
    EXPECT_EQ(b.textBundles[0].precision, 2);
    EXPECT_EQ(b.textBundles[0].expansion, 1.0f);
    EXPECT_EQ(b.textBundles[1].expansion, 0.7f);
    EXPECT_EQ(b.textBundles[1].colour.component[0].i, 1);
}

// Values placed in the companion record take the place of the built-in defaults, and a line type
// defined there becomes the first line type definition of the defaults block.
TEST_F(AttributeBlocks, CompanionDefaultsAndLineTypeReachTheDefaults)
{
    CompanionAttributeDefaults& comp = *companionAttributeDefaults();
    // The companion record keeps only a pointer to these dashes, so the array has to live until
    // the second initAttrDefaults call below has read it again.
    const int32_t dashes[] = {6, 3};
    comp.lineCap = 2;
    comp.edgeJoin = 3;
    comp.mitreLimit = 10.0f;
    comp.lineTypeDefined = 1;
    comp.lineType = -2;
    comp.repeatLength.kind = VdcReal;
    comp.repeatLength.r = 9.0f;
    comp.dashCount = 2;
    comp.dashElements = dashes;
    // Points away from the defaults on purpose. The line type must still land in
    // defaultAttributes, leave currentAttributes without a definition, and the pointer must be the
    // same again afterwards.
    os.currentBlock = &os.currentAttributes;
    ASSERT_EQ(initAttrDefaults(), 0);
    const AttributeBlock& b = os.defaultAttributes;
    EXPECT_EQ(b.lineCap, 2);
    EXPECT_EQ(b.edgeJoin, 3);
    EXPECT_EQ(b.mitreLimit, 10.0f);
    ASSERT_EQ(b.lineTypeDefinitionCount, 1);
    EXPECT_EQ(b.lineTypeDefinitions[0].lineType, -2);
    ASSERT_EQ(b.lineTypeDefinitions[0].dashCount, 2);
    EXPECT_EQ(b.lineTypeDefinitions[0].dashElements[1], 3);
    EXPECT_EQ(os.currentAttributes.lineTypeDefinitionCount, 0);
    EXPECT_EQ(os.currentBlock, &os.currentAttributes);
    // A second BEGIN METAFILE starts the definitions afresh.
    ASSERT_EQ(initAttrDefaults(), 0);
    EXPECT_EQ(b.lineTypeDefinitionCount, 1);
}

TEST_F(AttributeBlocks, BundleSearchAndStore)
{
    ASSERT_EQ(initAttrDefaults(), 0);
    AttributeBlock& b = os.defaultAttributes;
    // Position is where the search ends up in the table. An index that is not there gives null and
    // position 0, so a caller that goes by the position falls back to the first bundle.
    struct Case {
        int32_t bundleIndex;
        bool found;
        int32_t position;
    } lines[] = {{1, true, 0}, {3, true, 2}, {5, true, 4}, {7, false, 0}, {0, false, 0}, {-1, false, 0}};
    for (const Case& k : lines) {
        // Starts at a value no search returns, so a position left unwritten would show as -9.
        int32_t position = -9;
        LineBundleEntry* e = findBundle(k.bundleIndex, b.lineBundles, b.lineBundleCount, &position);
        EXPECT_EQ(e != nullptr, k.found) << k.bundleIndex;
        EXPECT_EQ(position, k.position) << k.bundleIndex;
        // In the default table the line type equals the bundle index, so this checks the entry's
        // contents as well as its position.
        if (e)
            EXPECT_EQ(e->lineType, k.bundleIndex);
    }
    int32_t position = -9;
    EXPECT_EQ(findBundle(3, b.textBundles, b.textBundleCount, &position), nullptr);
    EXPECT_EQ(position, 0);
    // A null table finds nothing, even with a count that claims five entries.
    EXPECT_EQ(findBundle(1, static_cast<FillBundleEntry*>(nullptr), 5, &position), nullptr);

    // storeBundle goes by the bundle index. Index 2 exists at position 1, so that entry is
    // replaced and the count stays 5; index 9 is new, so it is appended at position 5 and the
    // count becomes 6.
    FillBundleEntry fill{};
    fill.bundleIndex = 2;
    fill.interiorStyle = 1;
    ASSERT_EQ(storeBundle(&fill, &b.fillBundles, &b.fillBundleCount), 0);
    EXPECT_EQ(b.fillBundleCount, 5);
    EXPECT_EQ(b.fillBundles[1].interiorStyle, 1);
    fill.bundleIndex = 9;
    ASSERT_EQ(storeBundle(&fill, &b.fillBundles, &b.fillBundleCount), 0);
    EXPECT_EQ(b.fillBundleCount, 6);
    EXPECT_EQ(findBundle(9, b.fillBundles, b.fillBundleCount, &position), &b.fillBundles[5]);
    EXPECT_EQ(position, 5);

    TextBundleEntry text{};
    text.bundleIndex = 3;
    // storeBundle receives the addresses of pointer and count because it may have to create the
    // table. Here it does, and the caller owns the result and frees it.
    TextBundleEntry* none = nullptr;
    int32_t count = 7;   // a count without a table is taken as empty
    ASSERT_EQ(storeBundle(&text, &none, &count), 0);
    EXPECT_EQ(count, 1);
    kqr_free(none);
}

TEST_F(AttributeBlocks, CopyOwnsEveryListAndSkipsEqualBlocks)
{
    fillAllLists();
    AttributeBlock& d = os.defaultAttributes;
    AttributeBlock& cur = os.currentAttributes;
    // Cleared first, so that the bits checked after the copy can only come from the copy itself.
    // Copying a block that differs marks every group as changed.
    os.attributeChangeBits = 0;
    ASSERT_EQ(copyAttrBlock(&d, &cur), 0);
    EXPECT_EQ(os.attributeChangeBits, uint32_t(ChangeAll));
    EXPECT_EQ(compareAttrBlock(&d, &cur), 0);
    // Compares addresses, not contents, which compareAttrBlock has just done. Each list of the
    // copy must exist and lie elsewhere, down to the dash elements inside a line type definition,
    // because a shared one would be freed twice.
    const void* pairs[][2] = {
        {d.colourTable, cur.colourTable},       {d.textScores, cur.textScores},
        {d.protectionRegions, cur.protectionRegions}, {d.lineBundles, cur.lineBundles},
        {d.markerBundles, cur.markerBundles},   {d.textBundles, cur.textBundles},
        {d.fillBundles, cur.fillBundles},       {d.edgeBundles, cur.edgeBundles},
        {d.stageDesignators, cur.stageDesignators}, {d.interpolationColours, cur.interpolationColours},
        {d.lineTypeDefinitions, cur.lineTypeDefinitions}, {d.clipPolygon, cur.clipPolygon},
        {d.lineTypeDefinitions[0].dashElements, cur.lineTypeDefinitions[0].dashElements},
    };
    for (const auto& p : pairs) {
        EXPECT_NE(p[1], nullptr);
        EXPECT_NE(p[0], p[1]);
    }
    EXPECT_EQ(cur.colourTableCapacity, d.colourTableCapacity);

    // Unchanged: no copy and the change bits stay as they are.
    os.attributeChangeBits = ChangeText;
    ASSERT_EQ(copyAttrBlock(&d, &cur), 0);
    EXPECT_EQ(os.attributeChangeBits, uint32_t(ChangeText));

    // Each block frees only its own lists (ASan reports any double free).
    ASSERT_EQ(copyAttrBlock(&cur, &os.bodyStartAttributes), 0);
    // The blocks are freed one after the other, and after each step a surviving block is read:
    // first the dash value 2 in the current block, then the clip point 6.5 in the picture-body
    // copy.
    freeAttrBlock(&d);
    EXPECT_EQ(d.colourTable, nullptr);
    EXPECT_EQ(d.colourTableCount, 0);
    EXPECT_EQ(cur.lineTypeDefinitions[1].dashElements[1], 2);
    EXPECT_EQ(compareAttrBlock(&cur, &os.bodyStartAttributes), 0);
    freeAttrBlock(&cur);
    EXPECT_EQ(os.bodyStartAttributes.clipPolygon[1].y, 6.5f);
    // Frees the same block again, which must do nothing, since the first call left no list in it.
    freeAttrBlock(&cur);
}

TEST_F(AttributeBlocks, CopyKeepsCountsWithTheListsItHas)
{
    ASSERT_EQ(initAttrDefaults(), 0);
    AttributeBlock& d = os.defaultAttributes;
    // A source without line bundles still hands over its other bundles; a
    // count without a list is not carried over.
    kqr_free(d.lineBundles);
    d.lineBundles = nullptr;
    d.lineBundleCount = 0;
    // Drops the list but leaves a count of 4 behind. The copy must then hold count 0 and a null
    // pointer, or a reader of the copy would walk four entries that do not exist.
    kqr_free(d.stageDesignators);
    d.stageDesignators = nullptr;
    d.stageCount = 4;
    ASSERT_EQ(copyAttrBlock(&d, &os.currentAttributes), 0);
    const AttributeBlock& cur = os.currentAttributes;
    EXPECT_EQ(cur.lineBundleCount, 0);
    EXPECT_EQ(cur.markerBundleCount, 5);
    ASSERT_NE(cur.markerBundles, nullptr);
    EXPECT_EQ(cur.markerBundles[4].markerType, 5);
    EXPECT_EQ(cur.stageCount, 0);
    EXPECT_EQ(cur.stageDesignators, nullptr);
    // Brings the count back in line with the empty list before the fixture is torn down.
    d.stageCount = 0;
}

TEST_F(AttributeBlocks, CompareSeesEveryFieldAndNoPadding)
{
    fillAllLists();
    AttributeBlock& a = os.defaultAttributes;
    AttributeBlock& b = os.currentAttributes;
    using Change = std::function<void(AttributeBlock&)>;
    // Each case changes one thing in a block that equals its source. The case with -0.0 shows that
    // the comparison goes by representation, since 0.0f == -0.0f holds numerically. The colour
    // table case edits entry 200 and so needs more than 200 entries in use.
    struct Case {
        const char* name;
        Change change;
    } cases[] = {
        {"vdc extent", [](AttributeBlock& x) { x.vdcExtent[1].y.i = 100; }},
        {"vdc extent tag", [](AttributeBlock& x) { x.vdcExtent[0].x.kind = VdcReal; }},
        {"background given", [](AttributeBlock& x) { x.backgroundGiven = 1; }},
        {"line width slot", [](AttributeBlock& x) { x.lineWidth[3].r = 0.5f; }},
        {"line colour", [](AttributeBlock& x) { x.lineColour.component[0].i = 7; }},
        {"colour entry of a colour", [](AttributeBlock& x) { x.lineColour.modelEntry = 1; }},
        {"marker size", [](AttributeBlock& x) { x.markerSize[0].r = 2.0f; }},
        {"character spacing -0.0", [](AttributeBlock& x) { x.characterSpacing = -0.0f; }},
        {"character orientation", [](AttributeBlock& x) { x.characterOrientation[2].r = 1.0f; }},
        {"continuous vertical alignment", [](AttributeBlock& x) { x.continuousVerticalAlignment = 0.5f; }},
        {"pattern size", [](AttributeBlock& x) { x.patternSize[2][3].r = 3.0f; }},
        {"interpolated geometry", [](AttributeBlock& x) { x.interpolatedGeometry[3].r = 1.0f; }},
        {"transparent cell indicator", [](AttributeBlock& x) { x.transparentCellIndicator = 1; }},
        {"edge type initial offset", [](AttributeBlock& x) { x.edgeTypeInitialOffset = 1.0f; }},
        {"symbol width", [](AttributeBlock& x) { x.symbolWidth.r = 8.0f; }},
        {"last aspect source flag", [](AttributeBlock& x) { x.aspectSourceFlags[17] = 1; }},
        {"edge clipping mode", [](AttributeBlock& x) { x.edgeClippingMode = 2; }},
        {"fallback colour", [](AttributeBlock& x) { x.fallbackColour.component[2].i = 1; }},
        {"mitre limit", [](AttributeBlock& x) { x.mitreLimit = 1.0f; }},
        {"last inheritance flag", [](AttributeBlock& x) { x.inheritanceFlags[86] = 0; }},
        {"clip inheritance outside replay", [](AttributeBlock& x) { x.clipInheritanceOutsideReplay = 1; }},
        {"colour table capacity", [](AttributeBlock& x) { x.colourTableCapacity += 10; }},
        {"colour table entry", [](AttributeBlock& x) { x.colourTable[200].colour.component[1].i ^= 1; }},
        {"line bundle width mode", [](AttributeBlock& x) { x.lineBundles[4].widthMode = 3; }},
        {"text bundle spacing", [](AttributeBlock& x) { x.textBundles[1].spacing = 0.1f; }},
        {"fill bundle hatch", [](AttributeBlock& x) { x.fillBundles[0].hatchIndex = 6; }},
        {"edge bundle colour", [](AttributeBlock& x) { x.edgeBundles[2].colour.component[0].i = 0; }},
        {"marker bundle size", [](AttributeBlock& x) { x.markerBundles[1].size.r = 4.0f; }},
        {"stage designator", [](AttributeBlock& x) { x.stageDesignators[0] = 0.5f; }},
        {"interpolation colour", [](AttributeBlock& x) { x.interpolationColours[0].component[0].i = 2; }},
        {"text score", [](AttributeBlock& x) { x.textScores[1].indicator = 1; }},
        {"protection region", [](AttributeBlock& x) { x.protectionRegions[0].regionIndex = 5; }},
        {"dash elements only", [](AttributeBlock& x) { x.lineTypeDefinitions[1].dashElements[1] = 9; }},
        {"line type sent flag", [](AttributeBlock& x) { x.lineTypeDefinitions[0].sentToDriver = 1; }},
        {"clip polygon point", [](AttributeBlock& x) { x.clipPolygon[2].x = 1.0f; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Undoes the previous case. After a change the blocks differ, so copyAttrBlock does not
        // take its path for equal blocks and does copy.
        ASSERT_EQ(copyAttrBlock(&a, &b), 0);
        ASSERT_EQ(compareAttrBlock(&a, &b), 0);
        k.change(b);
        EXPECT_EQ(compareAttrBlock(&a, &b), 1);
        // Asked in both directions, so a comparison that goes by the lists or counts of just one
        // side is caught.
        EXPECT_EQ(compareAttrBlock(&b, &a), 1);
    }

    // Bytes between fields, inside bundle entries and behind the colour
    // table's last entry take no part.
    ASSERT_EQ(copyAttrBlock(&a, &b), 0);
    // Flips the bytes from one past the start of backgroundGiven up to lineBundlePosition. That is
    // padding only while backgroundGiven is one byte wide and lineBundlePosition is the next
    // field; a field put between them would be flipped as well and fail the test.
    auto* raw = reinterpret_cast<unsigned char*>(&b);
    for (size_t k = offsetof(AttributeBlock, backgroundGiven) + 1; k < offsetof(AttributeBlock, lineBundlePosition); ++k)
        raw[k] ^= 0xFF;
    for (int i = 0; i < b.lineBundleCount; ++i) {
        auto* entry = reinterpret_cast<unsigned char*>(&b.lineBundles[i]);
        // Works in the same way at the end of the entry, and holds only while widthMode is its
        // last field and one byte wide.
        for (size_t k = offsetof(LineBundleEntry, widthMode) + 1; k < sizeof(LineBundleEntry); ++k)
            entry[k] ^= 0xFF;
    }
    // The next write goes to the first slot behind the used entries, so the table must have a
    // spare one.
    ASSERT_GT(b.colourTableCapacity, b.colourTableCount);
    b.colourTable[b.colourTableCount].index = 12345;
    EXPECT_EQ(compareAttrBlock(&a, &b), 0);
}

// The palette inquiry writes a whole image palette; the producer defaults
// give it the room for one and keep the count.
TEST_F(AttributeBlocks, PaletteInquiryWritesAWholePaletteSafely)
{
    RecordingDriver recording;
    ColourDriver colours(&recording.table);
    // Makes the driver report as many entries as an image palette can hold, which is the most the
    // receiving buffer has to take.
    colours.paletteCount = ImagePaletteCapacity;
    colours.answerProducer = [](ProducerColourRecord& r) {
        r.maxColourCount = 4;
        r.colourTolerance = 0.25f;
        r.paletteFlag = 1;
    };
    BinaryCgm m;
    m.beginMetafile("palette").version(1);
    m.beginPicture("one").beginPictureBody().endPicture();
    m.endMetafile();
    std::string path = testfiles::writeTemp("palette-inquiry.cgm", m.data);

    Front f;
    ASSERT_EQ(f.open(path, recording), 0);
    OutputState& fos = *f.handle;
    // open() alone is enough to get here: the producer and palette inquiries belong to BEGIN
    // METAFILE, so no picture has to be played.
    EXPECT_EQ(colours.paletteCalls, 1);
    // Word 0 of the palette holds the number of entries the driver wrote.
    EXPECT_EQ(fos.paletteWords[0], ImagePaletteCapacity);
    EXPECT_EQ(fos.producerColours.paletteFlag, 1);
    EXPECT_EQ(fos.maxColourCount, 4);
    EXPECT_EQ(fos.colourTolerance, 0.25f);
}

TEST_F(AttributeBlocks, BlocksFollowTheMetafileThroughTheDelimiters)
{
    RecordingDriver recording;
    ColourDriver colours(&recording.table);
    // Does two jobs: it checks the record as it is offered, with 256 colours and both flags set,
    // and then overwrites it with the driver's own answer.
    colours.answerProducer = [](ProducerColourRecord& r) {
        EXPECT_EQ(r.maxColourCount, 256);
        EXPECT_EQ(r.indexFlag, 1);
        EXPECT_EQ(r.componentFlag, 1);
        EXPECT_EQ(r.foreground[0], 1.0f);
        EXPECT_EQ(r.background[0], 0.0f);
        // Cuts the colour table to four entries. That is why four default table calls are expected
        // below before the two from the driver, and a colourTableCount of 4.
        r.maxColourCount = 4;
        const float blue[4] = {0, 0, 1, 0};
        const float yellow[4] = {1, 1, 0, 0};
        std::memcpy(r.background, blue, sizeof blue);
        std::memcpy(r.foreground, yellow, sizeof yellow);
        r.paletteFlag = 1;
    };
    BinaryCgm m;
    m.beginMetafile("blocks").version(1);
    for (const char* name : {"one", "two"})
        m.beginPicture(name).beginPictureBody().endPicture();
    m.endMetafile();
    std::string path = testfiles::writeTemp("attribute-blocks.cgm", m.data);

    Front f;
    ASSERT_EQ(f.open(path, recording), 0);
    OutputState& fos = *f.handle;
    EXPECT_EQ(colours.producerCalls, 1);
    EXPECT_EQ(colours.paletteCalls, 1);
    EXPECT_EQ(fos.paletteWords[0], 11);
    EXPECT_EQ(fos.producerColours.paletteFlag, 1);
    EXPECT_EQ(fos.maxColourCount, 4);
    // Four defaults, then the driver's background and foreground.
    ASSERT_EQ(colours.tableCalls.size(), 6u);
    // Index 0 gets the driver's background, blue, and index 1 its foreground, yellow, the two
    // indexes that the default colours refer to.
    EXPECT_EQ(colours.tableCalls[4].index, 0);
    EXPECT_EQ(colours.tableCalls[4].reals, (std::array<float, 4>{0, 0, 1, 0}));
    EXPECT_EQ(colours.tableCalls[5].index, 1);
    EXPECT_EQ(colours.tableCalls[5].reals, (std::array<float, 4>{1, 1, 0, 0}));
    EXPECT_EQ(fos.defaultAttributes.colourTableCount, 4);

    ASSERT_EQ(f.command(CmdPicturesByNumber, {1, 1}), 0);
    EXPECT_EQ(fos.currentBlock, &fos.currentAttributes);
    // The picture body made the extent the clip area (polygon and, with no
    // CLIP RECTANGLE given, rectangle); the rest is the defaults'.
    EXPECT_EQ(fos.currentAttributes.clipPolygonCount, 4);
    // A shallow copy that borrows every list from the current block, and after the next lines the
    // defaults' clip polygon too. It must not go to freeAttrBlock, which would free lists that the
    // two blocks still own.
    AttributeBlock withoutClip = fos.currentAttributes;
    std::memcpy(withoutClip.clipRectangle, fos.defaultAttributes.clipRectangle, sizeof withoutClip.clipRectangle);
    withoutClip.clipPolygonCount = fos.defaultAttributes.clipPolygonCount;
    withoutClip.clipPolygon = fos.defaultAttributes.clipPolygon;
    EXPECT_EQ(compareAttrBlock(&withoutClip, &fos.defaultAttributes), 0);
    EXPECT_EQ(fos.bodyStartAttributes.colourTable, nullptr) << "END PICTURE frees the picture-body copy";
    EXPECT_NE(fos.currentAttributes.colourTable, fos.defaultAttributes.colourTable);

    // This command runs on through END METAFILE, whereas the one above stopped with the defaults
    // still in place.
    ASSERT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0);
    EXPECT_EQ(fos.defaultAttributes.colourTable, nullptr) << "END METAFILE frees the defaults";
    EXPECT_EQ(fos.defaultAttributes.lineBundles, nullptr);
    // Still six calls, so neither the pictures nor the end of the metafile sent the colour table
    // again.
    EXPECT_EQ(colours.tableCalls.size(), 6u);
}

TEST_F(AttributeBlocks, PaletteRefusedByTheDriverClearsTheFlag)
{
    // Asks for a palette that the driver then refuses, and gives a negative colour count. The
    // index flag is taken over as answered, while -3 is replaced by DefaultMaxColourCount.
    driver.answerProducer = [](ProducerColourRecord& r) {
        r.paletteFlag = 1;
        r.indexFlag = 0;
        r.maxColourCount = -3;
    };
    // A status other than 0 refuses the palette inquiry. The call is still made and counted, but
    // the flag has to drop to 0 so that no one reads a palette that was not delivered.
    driver.paletteStatus = 1;
    ASSERT_EQ(beginMetafileAttributes(), 0);
    EXPECT_EQ(driver.paletteCalls, 1);
    EXPECT_EQ(os.producerColours.paletteFlag, 0);
    EXPECT_EQ(os.colourIndexFlag, 0);
    EXPECT_EQ(os.maxColourCount, DefaultMaxColourCount);
}

}  // namespace
