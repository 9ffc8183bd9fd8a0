/*
 * Checks what the glyph renderer hands to its sink: contours, holes, flattened curves, composites,
 * advances, kerning, hinting and blocks of lines. Most tests use a fixture that selects the
 * single-file Helvetica at height 1000, where one font unit is one device unit, so expected
 * coordinates are the glyph's own. Text goes through the manager's output function or straight to
 * the renderer, and the sink adds each call to the shared vector calls, from which shapes() picks
 * the finished ones. The last tests load changed font files and then draw the generated fonts in
 * both configurations.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/files/font_messages.h"
#include "fonts/manager/font_manager.h"

namespace {
struct SinkCall {
    int opcode;
    std::vector<int16_t> points;
    int kind, strokeFlag, depth;
};

// Both vectors grow until a test clears them, so a second drawing within a test needs a clear()
// first, or index 0 still means the old shape.
std::vector<SinkCall> calls;
std::vector<std::string> messages;

// Keeps an outline font's contours until 'm', as the real sinks do.
int recordingSink(int opcode, int32_t count, int16_t* coordinates, int kind, int strokeFlag, int depth)
{
    // The values are copied, so a test can compare them after the drawing call has returned.
    calls.push_back({opcode, std::vector<int16_t>(coordinates, coordinates + count), kind, strokeFlag, depth});
    // The result is the number of values that stay in the renderer's buffer. Outline contours stay
    // until the shape ends; for stroke fonts 0 lets the next polyline start empty.
    return opcode == 'l' && kind ? count : 0;
}

void keepMessage(const char* caption, const char* text) { messages.push_back(std::string(caption) + "|" + text); }

// The shapes handed on by the last run ('m' calls with points).
std::vector<std::vector<int16_t>> shapes()
{
    std::vector<std::vector<int16_t>> out;
    // The values of an 'l' call come again in the closing 'm', so only the latter counts. An 'm'
    // without points ends no shape.
    for (const SinkCall& c : calls)
        if (c.opcode == 'm' && !c.points.empty())
            out.push_back(c.points);
    return out;
}

class GlyphRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes the start below succeed whatever an earlier test left open.
        kqrOlf_font_Close();
        ASSERT_EQ(kqrOlf_font_Init(CGM_FONT_FIXTURE_DIR "/directory"), 0);
        kqrOlfSetGlyphSink(recordingSink);
        setFontMessageOutput(keepMessage);
        ASSERT_EQ(kqrOlf_set_Font("Helvetica"), 0);
        kqrOlf_set_CharacterHeight(1000);
        // Cleared last, so tests see only calls and messages of their own drawing.
        calls.clear();
        messages.clear();
    }
    void TearDown() override
    {
        // The sink and the message output are global and would otherwise stay attached for later
        // tests.
        kqrOlfSetGlyphSink(nullptr);
        setFontMessageOutput(nullptr);
        kqrOlf_font_Close();
    }
    static void draw(const char* text, int32_t x = 0, int32_t y = 0)
    {
        const int32_t reference[2] = {x, y};
        // An ASSERT in a helper leaves only the helper; the test goes on and fails at its own
        // checks.
        ASSERT_EQ(kqrOlf_output_Text(text, int32_t(std::strlen(text)), reference), 0);
    }
};
}

TEST_F(GlyphRendering, SquareIsOneShape)
{
    draw("A", 10, 20);
    ASSERT_EQ(shapes().size(), 1u);
    // The reference (10, 20) is added to each corner of the 500 unit square.
    EXPECT_EQ(shapes()[0], (std::vector<int16_t>{10, 20, 510, 20, 510, 520, 10, 520}));
    EXPECT_EQ(calls.back().kind, 1);
    EXPECT_EQ(calls.back().strokeFlag, 0);
}

TEST_F(GlyphRendering, HoleIsKeptUntilTheShapeEnds)
{
    draw("B");
    // One call before any contour, one 'l' with the outer square of 8 values, then the 'm' with
    // 16: the outer square followed by the hole, which runs the other way round.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].opcode, 'l');
    EXPECT_EQ(calls[1].points.size(), 8u);
    EXPECT_EQ(calls[2].opcode, 'm');
    EXPECT_EQ(calls[2].points, (std::vector<int16_t>{0, 0, 800, 0, 800, 800, 0, 800,
                                                     200, 200, 200, 600, 600, 600, 600, 200}));
}

TEST_F(GlyphRendering, BezierFlattenedByHeight)
{
    draw("C");
    std::vector<int16_t> p = shapes().at(0);
    // Height 1000: up to six halvings (at most 64 points after the start),
    // more than five; pieces flatter than 256 tenths stop early.
    ASSERT_GT(p.size(), 2u * 33);
    ASSERT_LE(p.size(), 2u * 65);
    bool half = false;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        // The first halving splits the curve at t = 1/2, so this point has to appear wherever the
        // later halvings stop.
        half = half || (p[i] == 250 && p[i + 1] == 375);   // t = 1/2
        if (i >= 2) {
            EXPECT_GE(p[i], p[i - 2]) << "x grows along the arch, point " << i / 2;
        }
    }
    EXPECT_TRUE(half);
    EXPECT_EQ(p[p.size() - 2], 500);
    EXPECT_EQ(p.back(), 0);
    // Without this, shapes().at(0) below would still be the curve drawn at height 1000.
    calls.clear();
    kqrOlf_set_CharacterHeight(10);
    draw("C");
    // Height 10: one halving. The 32-bit scale 0.01f puts x = 250 units just
    // below 2.5.
    EXPECT_EQ(shapes().at(0), (std::vector<int16_t>{0, 0, 2, 4, 5, 0}));
}

TEST_F(GlyphRendering, CompositeDrawsBaseThenMovedAccent)
{
    draw("D");
    // The base is the same square as 'A'. The accent starts at its offset (100, 200), and its last
    // x is 600, 500 units further on.
    ASSERT_EQ(shapes().size(), 2u);
    EXPECT_EQ(shapes()[0], (std::vector<int16_t>{0, 0, 500, 0, 500, 500, 0, 500}));
    EXPECT_EQ(shapes()[1][0], 100);
    EXPECT_EQ(shapes()[1][1], 200);
    EXPECT_EQ(shapes()[1][shapes()[1].size() - 2], 600);
}

TEST_F(GlyphRendering, UnknownCharacterIsGlyphZero)
{
    draw("Z");
    // The font has no 'Z', so the 100 unit square of glyph 0 is drawn instead of nothing.
    EXPECT_EQ(shapes().at(0), (std::vector<int16_t>{0, 0, 100, 0, 100, 100, 0, 100}));
}

TEST_F(GlyphRendering, PenAdvancesByWidthAndSpacing)
{
    kqrOlf_set_CharacterSpacing(0.5f);
    draw("AA");
    ASSERT_EQ(shapes().size(), 2u);
    EXPECT_EQ(shapes()[1][0], 1500);   // advance 1000 + 0.5 x height
    // Spacing goes back to 0, so that only the expansion acts: the second glyph starts at 2 x
    // 1000, and its right edge lies 2 x 500 further, at 3000.
    kqrOlf_set_CharacterSpacing(0);
    kqrOlf_set_ExpansionFactor(2);
    calls.clear();
    draw("AA");
    EXPECT_EQ(shapes()[1][0], 2000);
    EXPECT_EQ(shapes()[1][2], 3000);
}

TEST_F(GlyphRendering, KerningMovesTheGlyphNotThePen)
{
    GlyphRenderer* r = kqrOlfRenderer();
    // The renderer is called directly below, without a kqrOlf_output_Text before it, so the
    // transform is set up here.
    ASSERT_EQ(kqrOlf_setup_Transform(), 0);
    olf_draw_Text(r, 0, 0, "ABA", 1000, 0, 1);
    ASSERT_EQ(shapes().size(), 3u);
    // 'B' is drawn at 1000 - 100 = 900, but the third glyph stands at 2000 as if nothing had
    // moved. The measured width agrees: 3 x 1000, without the kerning.
    EXPECT_EQ(shapes()[1][0], 900);
    EXPECT_EQ(shapes()[2][0], 2000);
    EXPECT_EQ(olf_measure_Text(r, "ABA", 1000, 1), 3000);
    EXPECT_EQ(olf_measure_Text(r, "", 1000, 1), 0);
    calls.clear();
    olf_draw_Text(r, 0, 0, "", 1000, 0, 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GlyphRendering, ContourStackHoldsFifty)
{
    GlyphRenderer* r = kqrOlfRenderer();
    // Starts from an empty stack, since the depth belongs to the renderer and not to this test.
    while (r->depth > 0)
        olf_pop_Contour(r);
    // The 51st push finds the stack full: it is dropped with one message, and the top stays 50.
    for (int i = 1; i <= 51; ++i)
        olf_push_Contour(r, i);
    EXPECT_EQ(r->depth, 50);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "debug|kqrOlfkqr_fprintf(small stack overflow in font rendering\n)");
    EXPECT_EQ(olf_pop_Contour(r), 50);
    while (r->depth > 0)
        olf_pop_Contour(r);
    // Popping an empty stack returns 0 and reports it, so the depth does not go below 0.
    EXPECT_EQ(olf_pop_Contour(r), 0);
    EXPECT_EQ(messages.back(), "debug|kqrOlfkqr_fprintf(small stack underflow in font rendering\n)");
}

TEST_F(GlyphRendering, BlockLinesStackDownwards)
{
    GlyphRenderer* r = kqrOlfRenderer();
    ASSERT_EQ(kqrOlf_setup_Transform(), 0);
    int32_t w = 0, h = 0;
    ASSERT_EQ(olf_measure_Block(r, "A\nAA", 1000, 0, 0, 0.0f, 0, 0, &w, &h), 0);
    // The width is that of the longest line, "AA", not the sum of the lines.
    EXPECT_EQ(w, 2000);
    EXPECT_EQ(h, 2000);   // two line advances of (w9 - w7) at cap height 1000
    ASSERT_EQ(olf_draw_Block(r, 0, 0, "A\nAA", 1000, 0, 0, 0.0f, 0, 0), 0);
    ASSERT_EQ(shapes().size(), 3u);
    EXPECT_EQ(shapes()[0][1], 801);    // line advance 1000 + baseline term (1000 - 200000) / 1000
    // The second line lies one line advance further: 801 + 1000.
    EXPECT_EQ(shapes()[1][1], 1801);
}

TEST(StrokeRendering, EachMoveIsAPolyline)
{
    kqrOlf_font_Close();
    ASSERT_EQ(kqrOlf_font_Init(CGM_FONT_FIXTURE_DIR "/directory"), 0);
    kqrOlfSetGlyphSink(recordingSink);
    ASSERT_EQ(kqrOlf_find_Font("Hershey Simplex Roman"), 32);
    ASSERT_EQ(kqrOlf_set_Font("Hershey Simplex Roman"), 0);
    kqrOlf_set_CharacterHeight(20);
    calls.clear();
    const int32_t at[2] = {0, 0};
    ASSERT_EQ(kqrOlf_output_Text("A", 1, at), 0);
    ASSERT_EQ(shapes().size(), 2u);
    // At height 20 the strokes are small enough to list in full. The second move starts a new
    // shape holding only its own two points, as the sink kept nothing of the first.
    EXPECT_EQ(shapes()[0], (std::vector<int16_t>{0, 0, 10, 20, 20, 0}));
    EXPECT_EQ(shapes()[1], (std::vector<int16_t>{5, 10, 15, 10}));
    EXPECT_EQ(calls.back().kind, 0);
    kqrOlfSetGlyphSink(nullptr);
    kqrOlf_font_Close();
}

TEST(HintedRendering, StemsSnapOnlyWithGridFitting)
{
    // This test uses the compound manager, so the fixture above does not serve and start, sink and
    // height are set here.
    kqr_font_Close();
    ASSERT_EQ(kqr_font_Init(CGM_FONT_FIXTURE_DIR "/"), 0);
    kqrSetGlyphSink(recordingSink);
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    kqr_set_CharacterHeight(100);
    const int32_t at[2] = {0, 0};
    struct Case {
        int16_t hinting;
        float baseY;
        std::vector<int16_t> expected;
    };
    // x = 105 is a stem: trunc(10.5) = 10 instead of 11; y = 705 snaps into
    // the zone 700-720 either way (height 100 is below the size limit).
    const Case cases[] = {
        {1, 0, {0, 0, 10, 0, 10, 70, 0, 70}},
        {0, 0, {0, 0, 11, 0, 11, 70, 0, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hinting);
        // Set explicitly for both cases, because this manager starts with hinting switched on.
        kqr_set_FontHinting(c.hinting);
        calls.clear();
        ASSERT_EQ(kqr_output_Text("E", 1, at), 0);
        EXPECT_EQ(shapes().at(0), c.expected);
    }
    kqrSetGlyphSink(nullptr);
    kqr_font_Close();
}

// Replaces one byte at a time in a good font and loads the result. A refusal is a valid outcome; a
// font that loads must draw at several heights without crashing.
TEST(CorruptFonts, EveryByteChangedLoadsOrIsRefusedAndRendersSafely)
{
    FILE* in = std::fopen(CGM_FONT_FIXTURE_DIR "/shapes.fnt", "rb");
    ASSERT_TRUE(in);
    std::vector<uint8_t> good;
    // c is an int so that the byte 0xFF can be told from EOF.
    for (int c; (c = std::fgetc(in)) != EOF;)
        good.push_back(uint8_t(c));
    std::fclose(in);
    kqrOlfSetGlyphSink(recordingSink);
    setFontMessageOutput(keepMessage);
    int loaded = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        // Flips the top bit, or sets an extreme or a small value, which pushes counts, offsets and
        // coordinates in different directions. A byte that already has the value leaves the file
        // as it was.
        for (uint8_t value : {uint8_t(good[at] ^ 0x80), uint8_t(0xFF), uint8_t(0x01)}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] = value;
            FILE* out = std::fopen("helv.fnt", "wb");
            ASSERT_TRUE(out);
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            // Closed and started again for each variant, so that the font is read from the file
            // just written and not kept from the round before.
            kqrOlf_font_Close();
            ASSERT_EQ(kqrOlf_font_Init("."), 0);
            if (kqrOlf_set_Font("Helvetica") != 0)
                continue;
            // There are three variants for each byte, so the bound at the end asks for more than a
            // third of them to load.
            ++loaded;
            for (int32_t height : {5, 31, 1000}) {
                kqrOlf_set_CharacterHeight(height);
                calls.clear();
                const int32_t origin[2] = {100, 100};
                // The result is not checked, since a changed font may draw anything. The string
                // covers the fixture's square, hole, curve, composite, hinted glyph and the
                // fallback to glyph 0.
                kqrOlf_output_Text("ABCDEZ", 6, origin);
                // The repeated "AB" also takes the path through the kerning pairs.
                olf_draw_Text(kqrOlfRenderer(), 0, 0, "ABAB", height, 0, 1);
            }
        }
    }
    // Most changes fall into glyph coordinates and still load.
    EXPECT_GT(loaded, int(good.size()));
    kqrOlfSetGlyphSink(nullptr);
    setFontMessageOutput(nullptr);
    kqrOlf_font_Close();
}

TEST(GeneratedFonts, EveryTableFontLoadsAndDrawsEveryCharacter)
{
    // Codes 32 to 255, 224 characters; those a font lacks must not make the output fail.
    std::string all;
    for (int c = 32; c < 256; ++c)
        all += char(c);
    // Unlike a test per manager, the table keeps the fonts, heights and checks the same for both.
    const struct {
        const char* label;
        int (*init)(const char*);
        int (*close)();
        int (*setFont)(const char*);
        int (*setHeight)(int32_t);
        int (*output)(const char*, int32_t, const int32_t*);
        void (*setSink)(GlyphSink);
    } configurations[] = {
        {"single files", kqrOlf_font_Init, kqrOlf_font_Close, kqrOlf_set_Font, kqrOlf_set_CharacterHeight,
         kqrOlf_output_Text, kqrOlfSetGlyphSink},
        {"compound file", kqr_font_Init, kqr_font_Close, kqr_set_Font, kqr_set_CharacterHeight, kqr_output_Text,
         kqrSetGlyphSink},
    };
    const char* names[] = {"Courier", "Courier-Bold", "Courier-Italic", "Courier-BoldItalic", "Hershey",
                           "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "OCRB",
                           "OCRBATA", "Times-Roman", "Times-Bold", "Times-BoldItalic", "Times-Italic", "Symbol",
                           "Hershey Cartographic Greek", "Hershey Cartographic Roman", "Hershey Complex Cyrillic",
                           "Hershey Complex Greek", "Hershey Complex Italic", "Hershey Complex Roman",
                           "Hershey Complex Script", "Hershey Gothic English", "Hershey Gothic German",
                           "Hershey Gothic Italian", "Hershey Simplex Greek", "Hershey Simplex Roman",
                           "Hershey Simplex Script", "Hershey Triplex Italic", "Hershey Triplex Roman",
                           "Hershey Math Symbols", "Hershey Symbol Set 1", "Hershey Symbol Set 2"};
    for (const auto& c : configurations) {
        SCOPED_TRACE(c.label);
        c.close();
        // Drops the fixture fonts that earlier tests may have loaded; they would outlive the close
        // and be drawn in place of the generated ones.
        kqrForgetFonts();
        ASSERT_EQ(c.init(CGM_FONT_DIR "/"), 0);
        c.setSink(recordingSink);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            ASSERT_EQ(c.setFont(name), 0);
            for (int32_t height : {8, 40, 400}) {
                c.setHeight(height);
                // Cleared for each height, so the shapes found below belong to this height alone.
                calls.clear();
                const int32_t at[2] = {1000, 1000};
                ASSERT_EQ(c.output(all.c_str(), int32_t(all.size()), at), 0);
                EXPECT_FALSE(shapes().empty());
            }
        }
        c.setSink(nullptr);
        c.close();
    }
    // Leaves no generated font loaded for a test that runs later.
    kqrForgetFonts();
}
