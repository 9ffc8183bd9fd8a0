// Brushes, fonts, text alignment and orientation as the metafile records
// them, and the release of the kept objects.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "interpreter/records/alloc.h"
#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "filter/import_options.h"

namespace {

using GdiObjects = MetafileTest;

// Three calls give two brushes. The second differs only in the fourth colour word and the hatch
// index, which a solid fill ignores, so it hits the cache; the third changes blue and needs a new
// brush.
TEST_F(GdiObjects, SolidBrushCache)
{
    FillAttributeRecord fill = SolidFill(1, 0, 0);
    GenFillBrush(&fill);
    fill.colour[3] = 5.0f;
    fill.hatchIndex = 4;   // not compared for solid fills
    GenFillBrush(&fill);
    fill.colour[2] = 1.0f;
    GenFillBrush(&fill);
    auto brushes = All(EMR_CREATEBRUSHINDIRECT);
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0]->as<EMRCREATEBRUSHINDIRECT>().lb.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(brushes[1]->as<EMRCREATEBRUSHINDIRECT>().lb.lbColor, RGB(255, 0, 255));
}

// Interior style 0 keeps no brush. It selects the stock null brush and a pen of width 1 in the
// fill colour, so the outline stays visible.
TEST_F(GdiObjects, HollowFillDrawsItsBoundaryInTheFillColour)
{
    FillAttributeRecord fill = SolidFill(0, 1, 0);
    fill.interiorStyle = 0;
    GenFillBrush(&fill);
    EXPECT_EQ(BrushCache.keptBrush, nullptr);
    auto pens = All(EMR_CREATEPEN);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0]->as<EMRCREATEPEN>().lopn.lopnColor, RGB(0, 255, 0));
    EXPECT_EQ(pens[0]->as<EMRCREATEPEN>().lopn.lopnWidth.x, 1);
    // Stock objects have no create record. The metafile names them by their number with the
    // ENHMETA_STOCK_OBJECT bit set, so only the select record shows the null brush.
    int nullBrushes = 0;
    for (const EmfRecord* r : All(EMR_SELECTOBJECT))
        nullBrushes += r->as<EMRSELECTOBJECT>().ihObject == (ENHMETA_STOCK_OBJECT | NULL_BRUSH);
    EXPECT_EQ(nullBrushes, 1);
}

// Style 6 puts no other brush into the DC, so the red one is still selected. The cache must keep
// its handle until a replacement has been selected.
TEST_F(GdiObjects, BrushStillSelectedIsNotDeleted)
{
    FillAttributeRecord fill = SolidFill(1, 0, 0);
    GenFillBrush(&fill);
    HBRUSH kept = BrushCache.keptBrush;
    ASSERT_NE(kept, nullptr);
    fill.interiorStyle = 6;   // interpolated: nothing is selected
    GenFillBrush(&fill);
    EXPECT_EQ(BrushCache.keptBrush, kept);
    EXPECT_EQ(Count(EMR_DELETEOBJECT), 0);
}

TEST_F(GdiObjects, ForceFlagsAtTheStartOfATranslation)
{
    FillAttributeRecord fill = SolidFill(1, 0, 0);
    LineAttributeRecord line = SolidLine(1, 0, 0);
    GenFillBrush(&fill);
    GenLinePen(1, 1.0f, line.colour, 1);
    // The attributes stay the same, so without this reset both second calls would be cache hits. A
    // new translation may draw on another DC, where the kept objects were never selected.
    ResetGdiObjectCaches();
    GenFillBrush(&fill);
    GenLinePen(1, 1.0f, line.colour, 1);
    EXPECT_EQ(Count(EMR_CREATEBRUSHINDIRECT), 2);
    EXPECT_EQ(Count(EMR_CREATEPEN), 2);
}

// Upright text in blue, aligned left on the baseline. Up is -1 in y because device y grows
// downwards.
TextAttributeRecord text(float height)
{
    TextAttributeRecord t{};
    SetColour(t.colour, 0, 0, 1);
    t.characterHeight = height;
    t.characterExpansion = 1.0f;
    t.baseX = 1.0f;
    t.upY = -1.0f;
    t.horizontalAlignment = 1;
    t.verticalAlignment = 4;
    return t;
}

TEST_F(GdiObjects, FontFromItsSubstitutionRow)
{
    GSLinitWs(ws, &status);
    GslFontSlots[2] = {1, 5, 0, 6};   // bold Arial
    TextAttributeRecord t = text(20.0f);
    t.fontIndex = 2;
    // The same font is asked for twice; one cache entry and one create record show that the second
    // call reused it.
    GenFont(&t, 450, 0, GslMetafileDc);
    GenFont(&t, 450, 0, GslMetafileDc);
    EXPECT_EQ(SimulatedTextFlag, 0);
    EXPECT_EQ(FontCache.count, 1);
    auto fonts = All(EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(fonts.size(), 1u);
    const LOGFONTW& f = fonts[0]->as<EMREXTCREATEFONTINDIRECTW>().elfw.elfLogFont;
    // The height factor belongs to the face: 1.7 here, 1.67 for the Times New Roman row in the
    // next test.
    EXPECT_EQ(f.lfHeight, 34);   // 1.7 x 20
    // Width 0 lets GDI choose the natural width; an expansion of 1 needs nothing else.
    EXPECT_EQ(f.lfWidth, 0);
    EXPECT_EQ(f.lfEscapement, 450);
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfCharSet, ANSI_CHARSET);
    // 0x20 is FF_SWISS with the default pitch.
    EXPECT_EQ(f.lfPitchAndFamily, 0x20);
    EXPECT_EQ(std::wstring(f.lfFaceName), std::wstring(L"Arial"));
}

TEST_F(GdiObjects, FontCharacterSetsAndWidth)
{
    GSLinitWs(ws, &status);
    GslFontSlots[1] = {1, 12, 0, 13};   // Symbol
    GslFontSlots[3] = {1, 8, 0, 9};     // Times New Roman
    TextAttributeRecord symbol = text(10.0f);
    symbol.fontIndex = 1;
    // With MapCharSet 1 the text bytes are not converted, so the font has to carry the OEM
    // character set instead. The symbol font keeps SYMBOL_CHARSET all the same.
    CurrentOptions()->MapCharSet = 1;
    GenFont(&symbol, 0, 0, GslMetafileDc);
    TextAttributeRecord oem = text(10.0f);
    oem.fontIndex = 3;
    GenFont(&oem, 0, 0, GslMetafileDc);
    // Twice as wide as high: the width follows the average character width.
    TextAttributeRecord wide = oem;
    wide.characterExpansion = 2.0f;
    GenFont(&wide, 0, 0, GslMetafileDc);
    auto fonts = All(EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(fonts.size(), 3u);
    const LOGFONTW& a = fonts[0]->as<EMREXTCREATEFONTINDIRECTW>().elfw.elfLogFont;
    const LOGFONTW& b = fonts[1]->as<EMREXTCREATEFONTINDIRECTW>().elfw.elfLogFont;
    const LOGFONTW& c = fonts[2]->as<EMREXTCREATEFONTINDIRECTW>().elfw.elfLogFont;
    EXPECT_EQ(a.lfCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(b.lfCharSet, OEM_CHARSET);
    EXPECT_EQ(b.lfHeight, 16);   // 1.67 x 10 truncated
    // The exact width depends on the installed font, so only its sign is checked; 0 would mean the
    // expansion was ignored.
    EXPECT_GT(c.lfWidth, 0);
    EXPECT_EQ(c.lfHeight, 16);
}

// The degree factor 57.29577951471995 is a little above 180/pi, so 45
// degrees come out just below and truncate to 449.
TEST_F(GdiObjects, EscapementByPathAndVector)
{
    // Results are tenths of a degree, counterclockwise. Path 0 follows the base vector: base
    // (0,-1) points up the screen and gives 900. Path 3 follows the up vector: up (0,1) gives 1800
    // although the base is still (1,0). Angles are not brought into one range, as straight down
    // gives 2700 but base (1,1) gives -449. The unknown path 7 leaves the escapement at 123 and
    // still clears the orientation.
    const struct {
        int32_t path;
        float bx, by, ux, uy;
        int16_t expected;
    } cases[] = {
        {0, 1, 0, 0, -1, 0},      {0, 0, -1, 1, 0, 900},   {0, -1, 0, 0, 1, 1800}, {0, 0, 1, -1, 0, 2700},
        {0, 1, -1, -1, -1, 449},  {0, 1, 1, 1, -1, -449},  {2, 1, 0, 0, -1, 0},    {1, 0, -1, -1, 0, 900},
        {3, 1, 0, 0, 1, 1800},    {7, 1, -1, 0, -1, 123},
    };
    for (const auto& c : cases) {
        TextAttributeRecord t = text(10.0f);
        t.textPath = c.path;
        t.baseX = c.bx;
        t.baseY = c.by;
        t.upX = c.ux;
        t.upY = c.uy;
        int16_t escapement = 123, orientation = 5;
        GenTextOrientation(&t, &escapement, &orientation);
        EXPECT_EQ(escapement, c.expected) << "path " << c.path << " base " << c.bx << "," << c.by;
        EXPECT_EQ(orientation, 0);
    }
    // In the advanced mode the world transform carries the rotation.
    SetGraphicsMode(GslMetafileDc, GM_ADVANCED);
    // The base vector that gave 900 in the table must give 0 here, or the text would be turned
    // twice.
    TextAttributeRecord t = text(10.0f);
    t.baseX = 0;
    t.baseY = -1;
    int16_t escapement = 1, orientation = 1;
    GenTextOrientation(&t, &escapement, &orientation);
    EXPECT_EQ(escapement, 0);
    SetGraphicsMode(GslMetafileDc, GM_COMPATIBLE);
}

TEST_F(GdiObjects, TextAlignment)
{
    // Values without a mapping fall back to left and top, as horizontal 0 and 4 and vertical 2, 3
    // and 6 show. Rows four and five ask for the same alignment in a row and still expect a record
    // each, so GenTextAlign must not skip repeats.
    const struct {
        int32_t horizontal;
        int32_t vertical;
        UINT expected;
    } cases[] = {{1, 1, TA_LEFT | TA_TOP},    {2, 4, TA_CENTER | TA_BASELINE}, {3, 5, TA_RIGHT | TA_BOTTOM},
                 {4, 2, TA_LEFT | TA_TOP},    {0, 3, TA_LEFT | TA_TOP},        {2, 6, TA_CENTER | TA_TOP}};
    for (const auto& c : cases) {
        TextAttributeRecord t = text(10.0f);
        t.horizontalAlignment = c.horizontal;
        t.verticalAlignment = c.vertical;
        GenTextAlign(&t);
    }
    auto aligns = All(EMR_SETTEXTALIGN);
    ASSERT_EQ(aligns.size(), sizeof cases / sizeof cases[0]);
    // EMR_SETTEXTALIGN has the layout of EMRSELECTCLIPPATH: a header and one mode word.
    for (size_t i = 0; i < aligns.size(); ++i)
        EXPECT_EQ(aligns[i]->as<EMRSELECTCLIPPATH>().iMode, DWORD(cases[i].expected)) << i;
}

// While the flag is set the colour must not reach the DC, so two calls leave one record. The flag
// is global and is cleared again for the tests that follow.
TEST_F(GdiObjects, TextColourUnlessSimulated)
{
    const float red[4] = {1, 0, 0, 0};
    GenTextColour(red);
    SimulatedTextFlag = 1;
    GenTextColour(red);
    SimulatedTextFlag = 0;
    auto colours = All(EMR_SETTEXTCOLOR);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0]->as<EMRSETTEXTCOLOR>().crColor, RGB(255, 0, 0));
}

TEST_F(GdiObjects, TextFillBrushTakesTheCurrentTextColour)
{
    TextAttributeRecord t = text(10.0f);
    CurrentTextRecord = &t;
    GenTextFillBrush();
    // The global points at a local record and must not outlast it.
    CurrentTextRecord = nullptr;
    auto brushes = All(EMR_CREATEBRUSHINDIRECT);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0]->as<EMRCREATEBRUSHINDIRECT>().lb.lbColor, RGB(0, 0, 255));
}

TEST_F(GdiObjects, FreeGdiObjectsDeletesEveryKeptObject)
{
    GslFontSlots[0] = {1, 4, 0, 5};
    TextAttributeRecord t = text(12.0f);
    GenFont(&t, 0, 0, GslMetafileDc);
    // The height is part of what the font cache compares, so this makes a second entry.
    t.characterHeight = 14.0f;
    GenFont(&t, 0, 0, GslMetafileDc);
    ASSERT_EQ(FontCache.count, 2);
    // The handles are copied now because FreeGdiObjects clears the caches. GetObjectType answers 0
    // for a handle that no longer exists, which proves the deletion itself and not just the
    // cleared fields.
    HFONT first = FontCache.entries[0].font;
    FillAttributeRecord fill = SolidFill(1, 0, 0);
    GenFillBrush(&fill);
    LineAttributeRecord line = SolidLine(0, 1, 0, 2);
    GenLinePen(1, 2.0f, line.colour, 1);
    HBRUSH brush = BrushCache.keptBrush;
    HPEN pen = PenCache.keptPen;
    // Still selected into the recording: released from it first.
    FreeGdiObjects();
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(FontCache.entries, nullptr);
    EXPECT_EQ(FontCache.count, 0);
    EXPECT_EQ(PenCache.keptPen, nullptr);
    EXPECT_EQ(BrushCache.keptBrush, nullptr);
}

TEST_F(GdiObjects, TraceLinesOfTheObjectHelpers)
{
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    char path[MAX_PATH];
    GetTempFileNameA(directory, "gdi", 0, path);
    // GetTempFileNameA creates the file it names. It is removed so that the trace starts a new one
    // and writes its "Create log file" line.
    DeleteFileA(path);
    std::snprintf(CurrentOptions()->ImpTraceFile, sizeof CurrentOptions()->ImpTraceFile, "%s", path);
    CurrentOptions()->ImpTraceLevel = 1;
    const float red[4] = {1, 0, 0, 0};
    GenLinePen(1, 1.0f, red, 1);
    GenLinePen(1, 1.0f, red, 1);   // a cache hit writes no leaving line
    CurrentOptions()->DefaultCharSet = 1;
    TextAttributeRecord t{};
    // With DefaultCharSet 1 the text goes through the conversion, which writes both an entering
    // and a leaving line.
    int32_t code = 0;
    char* converted = KQRCsetMap("A", &t, &code);
    kqr_free(converted);
    CurrentOptions()->DefaultCharSet = 0;
    char* copy = KQRCsetMap("A", &t, &code);   // the unconverted copy neither
    kqr_free(copy);
    CurrentOptions()->ImpTraceLevel = 0;
    GenLinePen(2, 1.0f, red, 1);   // tracing off: nothing
    // Read as binary, so that the one "\r\n" of the first line and the bare "\n" of the others are
    // compared as they stand in the file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    DeleteFileA(path);
    EXPECT_EQ(text.str(), "Create log file\r\nEntering GenLinePen\nLeaving GenLinePen\nEntering GenLinePen\n"
                          "Entering KQRCsetMap\nLeaving KQRCsetMap\nEntering KQRCsetMap\n");
}

}  // namespace
