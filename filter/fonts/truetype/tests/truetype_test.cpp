// TrueType mode of the compound-file font library into a recording metafile.
#include <cstring>
#include <string>
#include <vector>

#include "emf_fixture.h"
#include "fonts/files/font_messages.h"
#include "output/gdi/gdi_objects.h"
#include "fonts/manager/font_manager.h"
#include "fonts/truetype/truetype_faces.h"
#include "fonts/truetype/truetype_glyphs.h"

namespace {
// Global because the message output is a plain function without a context argument; SetUp empties
// it for each test.
std::vector<std::string> messages;
void keep(const char*, const char* text) { messages.push_back(text); }

// Runs the font library in TrueType mode with messages collected and text drawn in blue at height
// 100. The library keeps its settings globally, so TearDown undoes each of them.
class TrueTypeMode : public MetafileTest {
protected:
    void SetUp() override
    {
        MetafileTest::SetUp();
        // Closes whatever an earlier test left open, so that the library starts from the fixture
        // directory.
        kqr_font_Close();
        ASSERT_EQ(kqr_font_Init(CGM_FONT_FIXTURE_DIR "/"), 0);
        kqrSetGlyphSink(olfFillSavedPolyline);
        kqrSetTrueTypePath(trueTypePath());
        kqr_set_TrueTypeMode(1);
        setFontMessageOutput(keep);
        // Cleared after the library is set up, so a test sees only the messages of its own calls.
        messages.clear();
        SetColour(text.colour, 0, 0, 1);
        text.characterHeight = 100;
        CurrentTextRecord = &text;
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture and would dangle after the test.
        CurrentTextRecord = nullptr;
        setFontMessageOutput(nullptr);
        kqr_set_TrueTypeMode(0);
        kqrSetTrueTypePath(nullptr);
        kqrSetGlyphSink(nullptr);
        kqrForgetTrueTypeFont();
        kqr_font_Close();
        kqrForgetFonts();
        MetafileTest::TearDown();
    }
    int draw(const char* s)
    {
        const int32_t at[2] = {20, 150};
        return kqr_output_Text(s, int32_t(std::strlen(s)), at);
    }
    // Text may be recorded in the ANSI or the wide form; both count.
    int textRecords() { return Count(EMR_EXTTEXTOUTA) + Count(EMR_EXTTEXTOUTW); }
    int polygonRecords() { return Count(EMR_POLYPOLYGON16) + Count(EMR_POLYPOLYGON); }
    TextAttributeRecord text{};
};

TEST_F(TrueTypeMode, UprightTextGoesThroughTextOut)
{
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    kqr_set_CharacterHeight(100);
    ASSERT_EQ(draw("Hi"), 0);
    // Two characters give two records, so each character is written on its own.
    EXPECT_EQ(textRecords(), 2);
    EXPECT_EQ(polygonRecords(), 0);
    // The path's own face is selected for it.
    EXPECT_GE(Count(EMR_EXTCREATEFONTINDIRECTW), 1);
}

TEST_F(TrueTypeMode, ExpandedTextBecomesGlyphOutlines)
{
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    kqr_set_CharacterHeight(100);
    // A factor other than 1 is what moves the text from text records to polygons here.
    kqr_set_ExpansionFactor(0.5f);
    ASSERT_EQ(draw("H H"), 0);
    EXPECT_EQ(textRecords(), 0);
    EXPECT_EQ(polygonRecords(), 2);   // the space has no outline
    EXPECT_TRUE(messages.empty()) << messages[0];
    Play();
    // 'H' at height 100 and half width: its left stem lies near x = 20..30.
    int ink = 0;
    // Counts blue pixels in the twenty columns right of the text position x = 20, over the full
    // height; Play has to draw the records first.
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < Size; ++y)
            ink += Pixel(x, y) == Blue;
    EXPECT_GT(ink, 50);
}

TEST_F(TrueTypeMode, RowsWithoutAFaceDrawFromTheirFontFiles)
{
    ASSERT_EQ(kqr_set_Font("Hershey Simplex Roman"), 0);
    kqr_set_CharacterHeight(100);
    ASSERT_EQ(draw("A"), 0);
    EXPECT_EQ(textRecords(), 0);
    // The letter comes out as two open strokes instead of a filled shape.
    EXPECT_EQ(Count(EMR_POLYLINE16), 2);
}

TEST_F(TrueTypeMode, WidthsAreThePublishedMetrics)
{
    // The width tables are indexed by character code, so a character constant can be used
    // directly.
    const TrueTypeFace& helvetica = TrueTypeFaceTable[5];
    EXPECT_EQ(helvetica.widths[' '], 278);
    EXPECT_EQ(helvetica.widths['A'], 667);
    EXPECT_EQ(helvetica.widths['W'], 944);
    EXPECT_EQ(helvetica.widths['i'], 222);
    EXPECT_EQ(helvetica.widths['0'], 556);
    EXPECT_EQ(TrueTypeFaceTable[0].widths['A'], 600);
    EXPECT_EQ(TrueTypeFaceTable[11].widths['W'], 944);
    EXPECT_EQ(TrueTypeFaceTable[16].widths['W'], 768);
    for (int row = 0; row < TrueTypeFaceRows; ++row) {
        // A row may have no width table, and then there is nothing to check.
        if (!TrueTypeFaceTable[row].widths)
            continue;
        SCOPED_TRACE(row);
        EXPECT_EQ(TrueTypeFaceTable[row].widths[127], 0);
        EXPECT_EQ(TrueTypeFaceTable[row].widths[160], 0);
        EXPECT_GT(TrueTypeFaceTable[row].widths[233], 0) << "a code above 127 has its own width";
    }
}

// One polygon of GGO_NATIVE form: start (x0, y0), one curve record.
std::vector<uint8_t> nativeOutline(DWORD type, WORD curve, const std::vector<POINT>& points, POINT start)
{
    // Builds a 16.16 fixed-point number: the integer goes into the upper half and the fraction is
    // 0, so 40 becomes 40 * 65536. The bytes are copied because FIXED is a structure of two
    // halves.
    auto fx = [](LONG v) {
        POINTFX p{};
        const int32_t f = v * 65536;
        std::memcpy(&p.x, &f, 4);
        return p.x;
    };
    // Room for the polygon header, two 16-bit words for curve type and point count, and the
    // points. With 16 bytes of header and 8 per point, two points take 16 + 4 + 16 = 36 bytes.
    std::vector<uint8_t> b(sizeof(TTPOLYGONHEADER) + 4 + points.size() * sizeof(POINTFX));
    TTPOLYGONHEADER h{};
    // The length in the header covers the whole polygon including the header itself.
    h.cb = DWORD(b.size());
    h.dwType = type;
    h.pfxStart.x = fx(start.x);
    h.pfxStart.y = fx(start.y);
    std::memcpy(b.data(), &h, sizeof h);
    const WORD count = WORD(points.size());
    std::memcpy(b.data() + sizeof h, &curve, 2);
    std::memcpy(b.data() + sizeof h + 2, &count, 2);
    for (size_t i = 0; i < points.size(); ++i) {
        POINTFX p{fx(points[i].x), fx(points[i].y)};
        std::memcpy(b.data() + sizeof h + 4 + i * sizeof p, &p, sizeof p);
    }
    return b;
}

std::vector<POINTS> polygonPoints(const EmfRecord& r)
{
    const auto& p = r.as<EMRPOLYPOLYGON16>();
    // The record declares one count, but nPolys of them are stored and the points follow the last.
    // The address behind the counts therefore gives the first point for any number of polygons.
    const auto* points = reinterpret_cast<const POINTS*>(&p.aPolyCounts[p.nPolys]);
    return std::vector<POINTS>(points, points + p.cpts);
}

TEST_F(TrueTypeMode, QuadraticSplinesEndAtTheirLastPoint)
{
    // Two points: one piece from the start through (10, 40) to (40, 0).
    auto two = nativeOutline(TT_POLYGON_TYPE, TT_PRIM_QSPLINE, {{10, 40}, {40, 0}}, {0, 0});
    // The position is added to the outline, so the end point (40, 0) is expected at (90, 50).
    DrawT2Outline(two.data(), uint32_t(two.size()), 50, 50);
    // Three points: two pieces meeting halfway between the first two.
    auto three = nativeOutline(TT_POLYGON_TYPE, TT_PRIM_QSPLINE, {{0, 40}, {40, 40}, {40, 0}}, {0, 0});
    DrawT2Outline(three.data(), uint32_t(three.size()), 100, 50);
    auto shapes = All(EMR_POLYPOLYGON16);
    ASSERT_EQ(shapes.size(), 2u);
    auto a = polygonPoints(*shapes[0]);
    ASSERT_GE(a.size(), 4u);
    // Flattened points, then the start and the first point again.
    EXPECT_EQ(a[a.size() - 3].x, 90);
    EXPECT_EQ(a[a.size() - 3].y, 50);
    EXPECT_EQ(a[a.size() - 2].x, 50);
    auto b = polygonPoints(*shapes[1]);
    bool halfway = false;
    // The control points (0, 40) and (40, 40) have their middle at (20, 40), which the position
    // (100, 50) moves to (120, 90). The curve must pass through it.
    for (const POINTS& p : b)
        halfway = halfway || (p.x == 120 && p.y == 90);
    EXPECT_TRUE(halfway);
    EXPECT_EQ(b[b.size() - 3].x, 140);
    EXPECT_EQ(b[b.size() - 3].y, 50);
}

TEST_F(TrueTypeMode, BadOutlinesAreRefused)
{
    // The type differs from TT_POLYGON_TYPE, which is 24.
    auto wrongType = nativeOutline(25, TT_PRIM_LINE, {{1, 1}}, {0, 0});
    DrawT2Outline(wrongType.data(), uint32_t(wrongType.size()), 0, 0);
    auto cubic = nativeOutline(TT_POLYGON_TYPE, TT_PRIM_CSPLINE, {{1, 1}, {2, 2}, {3, 3}}, {0, 0});
    DrawT2Outline(cubic.data(), uint32_t(cubic.size()), 0, 0);
    // More points than the path holds: not drawn at all.
    std::vector<POINT> many(TrueTypeOutlinePoints + 1);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {LONG(i % 100), LONG(i / 100)};
    auto huge = nativeOutline(TT_POLYGON_TYPE, TT_PRIM_LINE, many, {0, 0});
    DrawT2Outline(huge.data(), uint32_t(huge.size()), 0, 0);
    // A header that claims more bytes than there are.
    auto cut = nativeOutline(TT_POLYGON_TYPE, TT_PRIM_LINE, {{1, 1}, {2, 2}}, {0, 0});
    // The header still states the full length while four bytes fewer are passed in.
    DrawT2Outline(cut.data(), uint32_t(cut.size() - 4), 0, 0);
    EXPECT_EQ(polygonRecords(), 0);
    // Four outlines are refused but only three messages arrive: the one cut short is dropped
    // silently.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "DrawT2Outline: error 2");
    EXPECT_EQ(messages[1], "DrawT2Outline: error 1");
    EXPECT_EQ(messages[2], "DrawT2Outline: outline too large, glyph not drawn");
}

}  // namespace
