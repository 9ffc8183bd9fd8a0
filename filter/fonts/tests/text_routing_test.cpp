// The text layer's ways of drawing against a fake driver: where an appended
// piece goes on each path, a refusal given through the status word alone,
// the per-character route of a driver that cannot turn characters, the
// widths of a driver's font range, and which fitting mode the front's
// override leaves to the element.
#include <gtest/gtest.h>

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

std::vector<std::string> g_offers;
int g_longAnswer;        // what the text entry answers for more than one character
int g_longStatus;        // and writes into the status word

int textEntry(void*, const TextAttributeRecord*, float x, float y, const char* text, uint8_t, int* status)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s %.1f,%.1f", text, x, y);
    g_offers.push_back(line);
    *status = 0;
    if (std::strlen(text) > 1) {
        *status = g_longStatus;
        return g_longAnswer;
    }
    return 0;
}

// A driver font: characters first..last of one fixed width (or the table),
// cap one height above the base, and the rotation capability asked for.
struct DriverFont {
    int32_t first = 32, last = 126;
    uint8_t fixedWidth = 1;
    float width = 0.6f;
    float missingOffset = 0.0f;
    std::vector<float> table;
    int32_t rotation = 2;
} g_font;

int fontMetricsEntry(void*, const TextAttributeRecord*, int32_t* heightCount, float**, int32_t* expansionCount,
                     float**, int32_t* spacingCount, float**, uint8_t* fixedWidth, uint8_t* heightIndependent,
                     float* missingOffset, float* bottom, float* base, float* half, float* cap, float* top,
                     int32_t* first, int32_t* last, float** widths, int32_t* rotation, uint8_t* skew, int* status)
{
    *heightCount = *expansionCount = *spacingCount = 0;
    *fixedWidth = g_font.fixedWidth;
    *heightIndependent = 0;
    *missingOffset = g_font.missingOffset;
    *bottom = 0.0f;
    *base = 0.0f;
    *half = 0.5f;
    *cap = 1.0f;
    *top = 1.2f;
    *first = g_font.first;
    *last = g_font.last;
    *widths = g_font.fixedWidth ? &g_font.width : g_font.table.data();
    *rotation = g_font.rotation;
    *skew = 1;
    *status = 0;
    return 0;
}

struct TextRouting : ::testing::Test {
    OutputState* os = nullptr;
    int status = 0;

    void SetUp() override
    {
        os = newTextState(textEntry);
        g_offers.clear();
        g_longAnswer = 0;
        g_longStatus = 0;
        g_font = DriverFont{};
    }
    void TearDown() override
    {
        txtFreePieces();
        freeOutputState(os);
    }
    TextAttributeRecord& record() { return os->outputLayer->text; }

    // The texts the driver was offered, in order, without their points.
    std::vector<std::string> offeredTexts() const
    {
        std::vector<std::string> out;
        for (const std::string& o : g_offers)
            out.push_back(o.substr(0, o.find(' ')));
        return out;
    }
};

}  // namespace

TEST_F(TextRouting, AppendedPieceFollowsThePath)
{
    // Default model at height 10: "AB" is 12 wide, and on a vertical path
    // 30 high (a line of 1.5 heights per character). Each path has its
    // normal alignment, so the first piece keeps the text position.
    struct Case {
        int32_t path, horizontal, vertical;
        const char* second;
    } cases[] = {
        {0, 1, 4, "CD 112.0,100.0"},
        {1, 3, 4, "CD 88.0,100.0"},
        {2, 2, 4, "CD 100.0,130.0"},
        {3, 2, 1, "CD 100.0,70.0"},
    };
    for (const Case& c : cases) {
        g_offers.clear();
        record().textPath = c.path;
        record().horizontalAlignment = c.horizontal;
        record().verticalAlignment = c.vertical;
        // Without an appendText entry a chunk that is not final is queued.
        txtTextString({100, 100}, "AB", 2, 0, &status);
        txtAppendTextString("CD", 2, 1, &status);
        EXPECT_EQ(g_offers, (std::vector<std::string>{"AB 100.0,100.0", c.second})) << "path " << c.path;
    }
}

TEST_F(TextRouting, AStatusWordAloneRefusesTheString)
{
    struct Case {
        int answer, statusWrite;
        std::vector<std::string> offers;
    } cases[] = {
        // Offered at once, offered again as the laid-out piece, then one
        // character at a time (0.6 of the height apart).
        {1, 0, {"AB 10.0,20.0", "AB 10.0,20.0", "A 10.0,20.0", "B 16.0,20.0"}},
        {0, 1, {"AB 10.0,20.0", "AB 10.0,20.0", "A 10.0,20.0", "B 16.0,20.0"}},
        {0, 0, {"AB 10.0,20.0"}},
    };
    for (const Case& c : cases) {
        g_offers.clear();
        g_longAnswer = c.answer;
        g_longStatus = c.statusWrite;
        status = 0;
        txtTextString({10, 20}, "AB", 2, 1, &status);
        EXPECT_EQ(g_offers, c.offers) << "answer " << c.answer << " status " << c.statusWrite;
        EXPECT_EQ(status, 0) << "a refusal is not an error";
        EXPECT_EQ(textLayerState()->count, 0);
    }
}

TEST_F(TextRouting, RotationCapabilityChoosesPerCharacterDrawing)
{
    put<Slot_inquireFontMetrics>(os, fontMetricsEntry);
    using Texts = std::vector<std::string>;
    struct Case {
        int32_t capability;
        float baseX, baseY, upX, upY;
        Texts offers;
    } cases[] = {
        {0, 0, 1, -1, 0, {"A", "B"}},    // a quarter turn with no rotation at all
        {1, 0, 1, -1, 0, {"AB"}},        // quarter turns only
        {2, 0, 1, -1, 0, {"AB"}},        // any angle
        {0, 1, 0, 0, 1, {"AB"}},         // upright needs no rotation
        {1, 1, 1, -1, 1, {"A", "B"}},    // 45 degrees
        {0, -1, 0, 0, -1, {"A", "B"}},   // a half turn
    };
    for (const Case& c : cases) {
        g_offers.clear();
        g_font.rotation = c.capability;
        record().baseX = c.baseX;
        record().baseY = c.baseY;
        record().upX = c.upX;
        record().upY = c.upY;
        const DevicePoint at{50, 50};
        ASSERT_EQ(txtQueueString("AB", 2, &at), 0);
        txtFinishText(&status);
        EXPECT_EQ(offeredTexts(), c.offers)
            << "capability " << c.capability << " base " << c.baseX << "," << c.baseY;
    }
}

TEST_F(TextRouting, FontWidthsCoverTheWholeRange)
{
    // Driver font: 'A'..'F'; cap - base is one height, so widths are
    // fractions of 10, the missing width 1 less the driver's offset. The
    // default model: 32..126 at 0.6, missing width 1.
    enum Font { Fixed, Proportional, DefaultModel };
    struct Case {
        Font font;
        const char* text;
        float width;
    } cases[] = {
        {Fixed, "A", 5.0f},        {Fixed, "C", 5.0f},        {Fixed, "F", 5.0f},
        {Fixed, "G", 7.5f},        {Fixed, "@", 7.5f},        {Proportional, "A", 1.0f},
        {Proportional, "F", 6.0f}, {Proportional, "G", 7.5f}, {DefaultModel, " ", 6.0f},
        {DefaultModel, "~", 6.0f}, {DefaultModel, "\x7f", 10.0f},
    };
    for (const Case& c : cases) {
        put<Slot_inquireFontMetrics>(os, c.font == DefaultModel ? nullptr : fontMetricsEntry);
        g_font.first = 'A';
        g_font.last = 'F';
        g_font.fixedWidth = c.font == Fixed ? 1 : 0;
        g_font.width = 0.5f;
        g_font.table = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
        g_font.missingOffset = 0.25f;
        TextPiece* p = txtAddPiece(c.text, 1, nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(txtNewFrame(&p->frame), 0);
        float e[2] = {0, 0};
        ASSERT_EQ(txtDefaultExtent(e, p), 0);
        EXPECT_FLOAT_EQ(e[0], c.width) << "font " << c.font << " character " << int(uint8_t(c.text[0]));
        txtFreePieces();
    }
}

TEST_F(TextRouting, FitOverrideZeroLeavesABoxedElementUnfitted)
{
    // "AB" at height 10 measures 12 x 10 in the default model; the box is
    // 48 x 20. Boxed fitting doubles the height and then the expansion.
    // The first piece's restricted extent is the box, or what the last
    // fitting pass measured.
    struct Case {
        int32_t elementType, override;
        float height, expansion, restrictedWidth, restrictedHeight;
    } cases[] = {
        {2, -1, 20, 2, 48, 20},   // the element's own type
        {1, -1, 20, 2, 48, 20},   // basic counts as boxed
        {2, 0, 10, 1, 48, 20},    // the override's "none" wins
        {2, 7, 10, 1, 12, 10},    // shrink only never enlarges
        {0, 2, 20, 2, 48, 20},    // the override's boxed wins over the element's none
    };
    for (const Case& c : cases) {
        record().restrictedTextType = c.elementType;
        os->restrictedTextFit = c.override;
        *textElementState() = TextElementState{1, 48.0f, 20.0f, {0, 0}};
        textLayerState()->totalWidth = textLayerState()->totalHeight = 0.0f;
        ASSERT_EQ(txtQueueString("AB", 2, nullptr), 0);
        txtFitRestricted();
        const TextPiece& p = *textLayerState()->pieces[0];
        const std::string what = "type " + std::to_string(c.elementType) + " override " + std::to_string(c.override);
        EXPECT_FLOAT_EQ(p.attributes.characterHeight, c.height) << what;
        EXPECT_FLOAT_EQ(p.attributes.characterExpansion, c.expansion) << what;
        EXPECT_FLOAT_EQ(p.restrictedWidth, c.restrictedWidth) << what;
        EXPECT_FLOAT_EQ(p.restrictedHeight, c.restrictedHeight) << what;
        txtFreePieces();
    }
}
