// The text layer against a fake driver: which chunks reach the driver's text
// entries and which are queued, where the pieces of one text are placed,
// the default metric model, and restricted-text fitting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"
#include "interpreter/elements/text_elements.h"
#include "fonts/text/text_metrics.h"
#include "fonts/text/text_pieces.h"
#include "text_state_fixture.h"

namespace {

// Calls the fake driver entries accept, in order. SetUp clears it, so each test can compare the
// whole log against what it expects.
std::vector<std::string> g_log;
bool g_refuseLong;        // the text entry refuses more than one character
int g_extentCalls;
float g_fixedExtent[2];   // extent entry answer when set

// The box size is written only when one side is not zero, so a restricted call with a 0 x 0 box is
// logged without any size. Coordinates are rounded to one decimal, which keeps the expected
// strings exact.
std::string format(const char* what, float x, float y, const char* text, float w = 0, float h = 0)
{
    char line[160];
    if (w != 0 || h != 0)
        std::snprintf(line, sizeof line, "%s %.1f,%.1f %.1fx%.1f %s", what, x, y, w, h, text);
    else
        std::snprintf(line, sizeof line, "%s %.1f,%.1f %s", what, x, y, text);
    return line;
}

// A refusal returns 1 before anything is logged, so g_log holds accepted strings only and refused
// offers leave no trace.
int textEntry(void*, const TextAttributeRecord*, float x, float y, const char* text, uint8_t, int*)
{
    if (g_refuseLong && std::strlen(text) > 1)
        return 1;
    g_log.push_back(format("text", x, y, text));
    return 0;
}

int restrictedEntry(void*, const TextAttributeRecord*, float x, float y, float w, float h, const char* text,
                    uint8_t, int*)
{
    g_log.push_back(format("restricted", x, y, text, w, h));
    return 0;
}

// This entry gets no position, so its log line has none. The "append" prefix is what tells it
// apart from a piece drawn through the text entry.
int appendEntry(void*, const TextAttributeRecord*, const char* text, uint8_t, int*)
{
    g_log.push_back(std::string("append ") + text);
    return 0;
}

// The answer ignores both the string and the attributes, so a change of height or expansion made
// by the fitting never shows in the next measurement.
int extentEntry(void*, const TextAttributeRecord*, const char*, float* w, float* h, int*)
{
    ++g_extentCalls;
    *w = g_fixedExtent[0];
    *h = g_fixedExtent[1];
    return 0;
}

struct TextLayer : ::testing::Test {
    OutputState* os = nullptr;
    void SetUp() override
    {
        os = newTextState(textEntry);
        g_log.clear();
        g_refuseLong = false;
        g_extentCalls = 0;
        g_fixedExtent[0] = g_fixedExtent[1] = 0.0f;
    }
    // The allocation limit is lifted here as well, because an assertion that ends a test early
    // would otherwise leave it in force for the tests that follow.
    void TearDown() override
    {
        kqrFailAbove(0);
        freeOutputState(os);
    }
    TextAttributeRecord& record() { return os->outputLayer->text; }
    int status = 0;
};

}  // namespace

TEST_F(TextLayer, FinalTextAcceptedByTheDriverMakesNoPiece)
{
    txtTextString({10, 20}, "AB", 2, 1, &status);
    EXPECT_EQ(g_log, std::vector<std::string>{"text 10.0,20.0 AB"});
    EXPECT_EQ(textLayerState()->count, 0);
}

// The first chunk is not final, so nothing is drawn until the second one ends the text. At height
// 10 "AB" is 2 x 0.6 x 10 = 12 wide, which puts "CD" at 10 + 12 = 22.
TEST_F(TextLayer, ChunksWithoutAppendEntryAreQueuedAndPlacedOneAfterTheOther)
{
    txtTextString({10, 20}, "AB", 2, 0, &status);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(textLayerState()->count, 1);
    txtAppendTextString("CD", 2, 1, &status);
    // Default model: 0.6 of the height per character.
    EXPECT_EQ(g_log, (std::vector<std::string>{"text 10.0,20.0 AB", "text 22.0,20.0 CD"}));
    EXPECT_EQ(textLayerState()->count, 0);
}

TEST_F(TextLayer, AppendTextAfterAQueuedPieceIsQueuedEvenWithAnAppendEntry)
{
    put<Slot_appendText>(os, appendEntry);
    record().textPath = 0;
    os->outputLayer->simulateHorizontal = 1;   // forces the first chunk into the queue
    txtTextString({0, 0}, "AB", 2, 0, &status);
    // Cleared before the append, so the flag can no longer be what queues "C". Only the waiting
    // piece "AB" keeps it from the append entry, which would have logged "append C".
    os->outputLayer->simulateHorizontal = 0;
    txtAppendTextString("C", 1, 1, &status);
    EXPECT_EQ(g_log, (std::vector<std::string>{"text 0.0,0.0 AB", "text 12.0,0.0 C"}));
}

// At height 10, path 0 adds up widths: 2 x 6 = 12 by one height. Path 3 stacks lines: 6 wide and 2
// x 15 = 30 high. The character 1 lies outside the model's range and takes the missing width of
// one full height, 10.
TEST_F(TextLayer, DefaultModelExtents)
{
    struct Case {
        int path;
        const char* text;
        float width, height;
    } cases[] = {{0, "AB", 12, 10}, {3, "AB", 6, 30}, {0, "\x01", 10, 10}};
    for (const Case& c : cases) {
        record().textPath = c.path;
        TextPiece* p = txtAddPiece(c.text, int32_t(std::strlen(c.text)), nullptr);
        ASSERT_NE(p, nullptr);
        // The frame has to be filled in before the default extent is asked for this piece.
        ASSERT_EQ(txtNewFrame(&p->frame), 0);
        float e[2];
        ASSERT_EQ(txtDefaultExtent(e, p), 0);
        EXPECT_FLOAT_EQ(e[0], c.width) << c.path << " " << c.text;
        EXPECT_FLOAT_EQ(e[1], c.height) << c.path << " " << c.text;
        txtFreePieces();
    }
}

// On path left the text grows towards smaller x, so the second piece goes 12 to the left of the
// first: 100 - 12 = 88.
TEST_F(TextLayer, PathLeftRightAlignedPlacesTheSecondPieceLeftOfTheFirst)
{
    record().textPath = 1;
    record().horizontalAlignment = 3;
    txtTextString({100, 0}, "AB", 2, 0, &status);
    txtAppendTextString("CD", 2, 1, &status);
    EXPECT_EQ(g_log, (std::vector<std::string>{"text 100.0,0.0 AB", "text 88.0,0.0 CD"}));
}

// "AB" is refused whole, then each character passes the length check by itself. "B" lands at 100 -
// 15 = 85, and the status stays 0 because a refusal is not an error.
TEST_F(TextLayer, RefusedStringsAreDrawnCharacterByCharacter)
{
    g_refuseLong = true;
    record().textPath = 3;
    record().horizontalAlignment = 2;
    record().verticalAlignment = 1;
    txtTextString({50, 100}, "AB", 2, 1, &status);
    // Default model: a line of 1.5 heights per character, downward.
    EXPECT_EQ(g_log, (std::vector<std::string>{"text 50.0,100.0 A", "text 50.0,85.0 B"}));
    EXPECT_EQ(status, 0);
}

// "CD" starts at 12, the natural width of "AB", and not at 40: without fitting, the box does not
// influence where later pieces go.
TEST_F(TextLayer, RestrictedModeNoneGivesTheBoxToTheFirstPieceOnly)
{
    put<Slot_restrictedText>(os, restrictedEntry);
    os->restrictedTextFit = 0;
    *textElementState() = TextElementState{1, 40.0f, 12.0f, {0, 0}};
    os->outputLayer->simulateHorizontal = 1;
    txtRestrictedTextString({0, 0}, "AB", 2, 0, &status);
    txtAppendTextString("CD", 2, 1, &status);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "restricted 0.0,0.0 40.0x12.0 AB");
    EXPECT_EQ(g_log[1], "restricted 12.0,0.0 CD");   // a 0 x 0 box
}

// "AB" starts as 12 x 10. For mode 2 in a 48 x 20 box the height doubles to 20, the width becomes
// 24, and expansion 48 / 24 = 2 fills the rest. For mode 4 in 6 x 20 the smaller of 6 / 12 and 20
// / 10 wins, giving height 5.
TEST_F(TextLayer, FittingModes)
{
    struct Case {
        int mode;
        float boxW, boxH;
        float height;       // of the piece after fitting
        float expansion;
    } cases[] = {
        {2, 48, 20, 20, 2},     // boxed enlarges: height to the box, then expansion
        {7, 48, 20, 10, 1},     // shrink only never enlarges
        {7, 6, 5, 5, 1},        // shrinks the height, then the width fits
        {4, 6, 20, 5, 1},       // isotropic: one scale
        {6, 48, 5, 5, 1},       // justified shrinks across and spreads along
    };
    for (const Case& c : cases) {
        os->restrictedTextFit = c.mode;
        *textElementState() = TextElementState{1, c.boxW, c.boxH, {0, 0}};
        // The totals are reset by hand before queueing, so a case never starts from the sums of
        // the one before.
        textLayerState()->totalWidth = textLayerState()->totalHeight = 0.0f;
        ASSERT_EQ(txtQueueString("AB", 2, nullptr), 0);
        txtFitRestricted();
        ASSERT_EQ(textLayerState()->count, 1);
        const TextPiece& p = *textLayerState()->pieces[0];
        EXPECT_FLOAT_EQ(p.attributes.characterHeight, c.height) << c.mode;
        EXPECT_FLOAT_EQ(p.attributes.characterExpansion, c.expansion) << c.mode;
        // The measured width ends with the gap after the last character.
        const float trailing = p.attributes.characterSpacing * p.attributes.characterHeight;
        // An upper bound, not an equality, since shrink only may leave the box partly empty. The
        // 0.01 absorbs float rounding.
        EXPECT_LE(textLayerState()->totalWidth - trailing, c.boxW + 0.01f) << c.mode;
        EXPECT_LE(textLayerState()->totalHeight, c.boxH + 0.01f) << c.mode;
        txtFreePieces();
    }
}

TEST_F(TextLayer, JustifiedSpreadsOverTheGapsAndLeavesOneCharacterAlone)
{
    os->restrictedTextFit = 6;
    *textElementState() = TextElementState{1, 30, 10, {0, 0}};
    textLayerState()->totalWidth = textLayerState()->totalHeight = 0.0f;
    ASSERT_EQ(txtQueueString("ABC", 3, nullptr), 0);
    txtFitRestricted();
    // 18 wide: 12 more over two gaps, 0.6 of the height each.
    EXPECT_FLOAT_EQ(textLayerState()->pieces[0]->attributes.characterSpacing, 0.6f);
    txtFreePieces();
    textLayerState()->totalWidth = textLayerState()->totalHeight = 0.0f;
    // A single character has no gap to share the 20 spare units, so the spacing must stay 0 and
    // not come from a division by zero gaps.
    ASSERT_EQ(txtQueueString("A", 1, nullptr), 0);
    txtFitRestricted();
    EXPECT_FLOAT_EQ(textLayerState()->pieces[0]->attributes.characterSpacing, 0.0f);
}

// The driver keeps answering 100 for a box 50 wide, so no pass can ever satisfy the fit and only
// the limit on passes ends the loop.
TEST_F(TextLayer, IsotropicStopsAfterSixPassesAndEmptyTextsDivideByNothing)
{
    put<Slot_inquireTextExtent>(os, extentEntry);
    g_fixedExtent[0] = 100.0f;   // a driver whose text never gets smaller
    g_fixedExtent[1] = 10.0f;
    os->restrictedTextFit = 4;
    *textElementState() = TextElementState{1, 50, 10, {0, 0}};
    textLayerState()->totalWidth = textLayerState()->totalHeight = 0.0f;
    ASSERT_EQ(txtQueueString("AB", 2, nullptr), 0);
    // Reset after queueing, so that only measurements made by the fitting are counted, one for
    // each pass.
    g_extentCalls = 0;
    txtFitRestricted();
    EXPECT_EQ(g_extentCalls, 6);
    txtFreePieces();
    for (int mode : {2, 4, 6, 7}) {
        os->restrictedTextFit = mode;
        // With a measured extent of 0 x 0, a plain ratio of box to text would be infinite. The
        // height must stay finite in each of these modes.
        g_fixedExtent[0] = g_fixedExtent[1] = 0.0f;
        textLayerState()->totalWidth = textLayerState()->totalHeight = 0.0f;
        ASSERT_EQ(txtQueueString("", 0, nullptr), 0);
        txtFitRestricted();
        EXPECT_TRUE(std::isfinite(textLayerState()->pieces[0]->attributes.characterHeight)) << mode;
        txtFreePieces();
    }
}

// "AB" is queued before allocations start to fail. The failing append returns -68 and also
// discards the waiting piece, so the driver never receives half a text.
TEST_F(TextLayer, APieceThatCannotBeMadeStopsTheText)
{
    txtTextString({0, 0}, "AB", 2, 0, &status);
    kqrFailAbove(1);
    EXPECT_EQ(txtAppendTextString("CD", 2, 1, &status), -68);
    kqrFailAbove(0);
    EXPECT_EQ(textLayerState()->count, 0);
    EXPECT_TRUE(g_log.empty());
}
