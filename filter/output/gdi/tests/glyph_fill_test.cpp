// Glyphs of the compound-file font library as the metafile records them.
#include <cstring>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_text.h"
#include "filter/import_options.h"
#include "fonts/manager/font_manager.h"

namespace {

// Joins the font library to the metafile: the library hands its glyphs to the sink, which draws
// them with the attributes `CurrentTextRecord` points to. That pointer leads into the fixture
// object, so it must not outlive a test.
class GlyphFill : public MetafileTest {
protected:
    void SetUp() override
    {
        MetafileTest::SetUp();
        // Library and font list outlast a test, so both are emptied before the fixture directory
        // is opened.
        kqr_font_Close();
        kqrForgetFonts();
        ASSERT_EQ(kqr_font_Init(CGM_FONT_FIXTURE_DIR "/"), 0);
        kqrSetGlyphSink(olfFillSavedPolyline);
        // Hinting may move outline points, and the tests compare exact coordinates and pixels.
        kqr_set_FontHinting(0);
        SetColour(text.colour, 1, 0, 0);
        text.characterHeight = 100;
        CurrentTextRecord = &text;
    }
    void TearDown() override
    {
        // Undone in full because these are globals: `text` goes away with the fixture, and one
        // test turns the edges on.
        CurrentTextRecord = nullptr;
        FontEdgesSwitch = 0;
        kqrSetGlyphSink(nullptr);
        kqr_font_Close();
        kqrForgetFonts();
        MetafileTest::TearDown();
    }
    TextAttributeRecord text{};
};

TEST_F(GlyphFill, EachFilledGlyphIsOnePolyPolygon)
{
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    kqr_set_CharacterHeight(100);
    const int32_t at[2] = {20, 20};
    ASSERT_EQ(kqr_output_Text("AB", 2, at), 0);
    auto shapes = All(EMR_POLYPOLYGON16);
    ASSERT_EQ(shapes.size(), 2u);
    const auto& a = shapes[0]->as<EMRPOLYPOLYGON16>();
    EXPECT_EQ(a.nPolys, 1u);
    EXPECT_EQ(a.cpts, 4u);
    const auto& b = shapes[1]->as<EMRPOLYPOLYGON16>();
    // Frame and hole must share one record. Drawn as two separate polygons, the hole would be
    // filled too.
    ASSERT_EQ(b.nPolys, 2u);
    EXPECT_EQ(b.aPolyCounts[0], 4u);
    EXPECT_EQ(b.aPolyCounts[1], 4u);
    // Without FontEdges the outline gets no pen of its own.
    EXPECT_EQ(Count(EMR_CREATEPEN), 0);
    Play();
    EXPECT_EQ(Pixel(45, 45), Red);     // inside A: 20..70
    EXPECT_EQ(Pixel(125, 25), Red);    // B's frame: 120..200
    EXPECT_EQ(Pixel(160, 60), White);  // B's hole: 140..180
}

TEST_F(GlyphFill, FontEdgesDrawsTheOutline)
{
    // Has to be set before the output call, which is when the glyph is drawn.
    FontEdgesSwitch = 1;
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    kqr_set_CharacterHeight(100);
    const int32_t at[2] = {20, 20};
    ASSERT_EQ(kqr_output_Text("A", 1, at), 0);
    auto pens = All(EMR_CREATEPEN);
    // The last pen created is the one checked, so pens made earlier in the recording do not
    // matter.
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens.back()->as<EMRCREATEPEN>().lopn.lopnStyle, UINT(PS_SOLID));
    EXPECT_EQ(pens.back()->as<EMRCREATEPEN>().lopn.lopnColor, RGB(255, 0, 0));
}

TEST_F(GlyphFill, StrokeGlyphsArePolylines)
{
    ASSERT_EQ(kqr_set_Font("Hershey Simplex Roman"), 0);
    kqr_set_CharacterHeight(100);
    const int32_t at[2] = {20, 20};
    ASSERT_EQ(kqr_output_Text("AB", 2, at), 0);
    EXPECT_EQ(Count(EMR_POLYPOLYGON16), 0);
    auto lines = All(EMR_POLYLINE16);
    ASSERT_EQ(lines.size(), 3u);   // 'A' two strokes, 'B' one
    EXPECT_EQ(lines[0]->as<EMRPOLYLINE16>().cpts, 3u);
    // The start y of 20 plus the character height of 100 gives 120.
    EXPECT_EQ(lines[2]->as<EMRPOLYLINE16>().apts[1].y, 120);
}

TEST_F(GlyphFill, SimulateTextDrawsTheDriversTextWithTheFontLibrary)
{
    // With this option the driver's own text entry takes the glyph path, so `GSLtext` must leave
    // polypolygons and no text record of either width. No workstation is passed here.
    CurrentOptions()->SimulateText = 1;
    TextAttributeRecord record{};
    std::strcpy(record.fontName, "Helvetica");
    record.characterHeight = 100;
    record.characterExpansion = 1;
    record.baseX = 1;
    record.upY = 1;
    // Blue, where the fixture's `text` is red: the brush check below can then tell which of the
    // two records coloured the glyphs.
    SetColour(record.colour, 0, 0, 1);
    int status = 0;
    ASSERT_EQ(GSLtext(nullptr, &record, 20, 20, "AB", 1, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Count(EMR_EXTTEXTOUTW) + Count(EMR_EXTTEXTOUTA), 0);
    auto shapes = All(EMR_POLYPOLYGON16);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1]->as<EMRPOLYPOLYGON16>().nPolys, 2u);
    // The glyphs take the piece's colour.
    auto brushes = All(EMR_CREATEBRUSHINDIRECT);
    ASSERT_FALSE(brushes.empty());
    EXPECT_EQ(brushes.back()->as<EMRCREATEBRUSHINDIRECT>().lb.lbColor, RGB(0, 0, 255));
    // The options are shared with the other tests, which expect the driver to write text records.
    CurrentOptions()->SimulateText = 0;
}

}  // namespace
