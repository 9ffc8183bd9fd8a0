// Outline-font text through a recording driver without text entries: the
// fixture fonts' exact outlines reach the driver at the computed positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "outline_text_fixture.h"
#include "fonts/text/text_metrics.h"
#include "fonts/text/text_pieces.h"

namespace {

class OutlineText : public OutlineTextFixture {
protected:
    TextAttributeRecord& text() { return f.os->outputLayer->text; }
    void queue(const char* s, float x, float y)
    {
        const DevicePoint p{x, y};
        ASSERT_NE(txtAddPiece(s, int32_t(std::strlen(s)), &p), nullptr);
    }
    // Drawing lines of the log (the output layer closes each polygon), each cut before its attribute part.
    std::vector<std::string> shapes()
    {
        std::vector<std::string> out;
        for (const std::string& line : f.drawn()) {
            if (line.rfind("polygon", 0) != 0 && line.rfind("polyline", 0) != 0)
                continue;
            out.push_back(line.substr(0, line.find(" [")));
        }
        return out;
    }
};

TEST_F(OutlineText, OneContourIsAPolygonTwoAreAPolygonSet)
{
    queue("AB", 200, 300);
    txtFlushPieces();
    const auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "polygon 5: 200,300 250,300 250,350 200,350 200,300");
    EXPECT_EQ(s[1], "polygonSet 8: 300,300 380,300 380,380 300,380 320,320 320,360 360,360 360,320 flags 0,0,0,2,0,0,0,2");
    EXPECT_EQ(textLayerState()->count, 0);
}

TEST_F(OutlineText, StrokeFontGivesOnePolylinePerStroke)
{
    std::strcpy(text().fontName, "Hershey Simplex Roman");
    text().characterHeight = 20;
    queue("A", 0, 0);
    txtFlushPieces();
    const auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "polyline 3: 0,0 10,20 20,0");
    EXPECT_EQ(s[1], "polyline 2: 5,10 15,10");
}

TEST_F(OutlineText, SmallTextIsRenderedAtTheMinimumAndScaled)
{
    text().characterHeight = 5;
    queue("A", 100, 100);
    txtFlushPieces();
    // Height 16: the square is 8 units, scaled by 5/16 around the position.
    EXPECT_EQ(shapes().at(0), "polygon 5: 100,100 102.5,100 102.5,102.5 100,102.5 100,100");
}

TEST_F(OutlineText, PiecesOnPathDownShiftedByTheirHeights)
{
    text().textPath = PathDown;
    text().verticalAlignment = 4;   // base
    queue("A", 500, 500);
    queue("A", 500, 500);
    queue("A", 500, 500);
    ASSERT_EQ(txtDrawOutlineText(), 0);
    const auto s = shapes();
    ASSERT_EQ(s.size(), 3u);
    // Each piece is 100 high: the start moves up by 300, the pieces follow
    // downwards. A glyph's top line (80 above its base) meets its position;
    // the relative offset -80 rounds as trunc(-80 + 0.5) = -79.
    EXPECT_EQ(s[0].substr(0, 19), "polygon 5: 451,721 ");
    EXPECT_EQ(s[1].substr(0, 19), "polygon 5: 451,621 ");
    EXPECT_EQ(s[2].substr(0, 19), "polygon 5: 451,521 ");
}

TEST_F(OutlineText, NoLibraryChoiceDropsTheText)
{
    f.os->outputLayer->textSimulationChoice = 0;
    queue("A", 0, 0);
    txtFlushPieces();
    EXPECT_TRUE(shapes().empty());
    EXPECT_EQ(textLayerState()->count, 0);
}

TEST_F(OutlineText, ExtentUsesTheMinimumHeightScale)
{
    text().characterHeight = 8;
    float e[2];
    ASSERT_EQ(txtOutlineExtent(e, "AA", &text()), 0);
    EXPECT_FLOAT_EQ(e[0], 16.0f);   // 2000 units at height 16 = 32, x 8/16
    EXPECT_FLOAT_EQ(e[1], 8.0f);
}

TEST_F(OutlineText, RefusedVectorsDrawNothing)
{
    text().upY = 0;
    queue("A", 0, 0);
    EXPECT_EQ(txtDrawOutlineText(), -1);
    EXPECT_TRUE(shapes().empty());
}

}  // namespace
