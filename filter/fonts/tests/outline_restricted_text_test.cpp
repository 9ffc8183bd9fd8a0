// RESTRICTED TEXT through the outline-font library (a driver without text
// entries): the height is fitted to the box first, then the expansion to its
// width, so the glyph reaches the driver stretched to the box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/elements/text_elements.h"
#include "outline_text_fixture.h"
#include "fonts/text/text_pieces.h"

namespace {

class OutlineRestrictedText : public OutlineTextFixture {
protected:
    void TearDown() override
    {
        *textElementState() = TextElementState{};
        OutlineTextFixture::TearDown();
    }
    std::vector<std::string> polygons()
    {
        std::vector<std::string> out;
        for (const std::string& line : f.drawn())
            if (line.rfind("polygon", 0) == 0)
                out.push_back(line.substr(0, line.find(" [")));
        return out;
    }
};

TEST_F(OutlineRestrictedText, TheGlyphIsStretchedToTheBox)
{
    // The fixture's "A" is a square half the height wide on an advance of
    // one height; at height 100 the text measures 100 x 100.
    struct Case {
        float boxWidth, boxHeight;
        const char* polygon;
    } cases[] = {
        {100, 100, "polygon 5: 200,300 250,300 250,350 200,350 200,300"},   // fits as it is
        {200, 50, "polygon 5: 200,300 300,300 300,325 200,325 200,300"},    // height 50, expansion 4
        {50, 200, "polygon 5: 200,300 225,300 225,400 200,400 200,300"},    // height 200, expansion 1/4
        {400, 100, "polygon 5: 200,300 400,300 400,350 200,350 200,300"},   // expansion 4 only
    };
    for (const Case& c : cases) {
        f.os->outputLayer->text.characterHeight = 100;
        f.os->outputLayer->text.characterExpansion = 1;
        *textElementState() = TextElementState{1, c.boxWidth, c.boxHeight, {0, 0}};
        const DevicePoint at{200, 300};
        ASSERT_NE(txtAddPiece("A", 1, &at), nullptr);
        txtFlushPieces();
        EXPECT_EQ(polygons(), std::vector<std::string>{c.polygon}) << c.boxWidth << " x " << c.boxHeight;
    }
}

}  // namespace
