// Grid-fitted stems keep at least one device unit, however small the text.
#include <gtest/gtest.h>

#include <vector>

#include "fonts/manager/font_manager.h"

namespace {
std::vector<std::vector<int16_t>> shapes;

int keepShapes(int opcode, int32_t count, int16_t* coordinates, int kind, int, int)
{
    if (opcode == 'm' && count > 0)
        shapes.push_back(std::vector<int16_t>(coordinates, coordinates + count));
    return opcode == 'l' && kind ? count : 0;
}

// The fixture's E is a bar 105 units wide and 705 high whose right edge and
// top are its stems (1000 units to the cap height).
TEST(ThinStems, AStemNarrowerThanOneUnitStaysOneUnit)
{
    kqr_font_Close();
    ASSERT_EQ(kqr_font_Init(CGM_FONT_FIXTURE_DIR "/"), 0);
    kqrSetGlyphSink(keepShapes);
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    struct Case {
        int32_t height;
        int16_t hinting;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {1, 1, {0, 0, 1, 0, 1, 1, 0, 1}},     // 0.105 and 0.705 wide
        {5, 1, {0, 0, 1, 0, 1, 3, 0, 3}},     // 0.525 wide
        {9, 1, {0, 0, 1, 0, 1, 6, 0, 6}},     // 0.945 wide
        {100, 1, {0, 0, 10, 0, 10, 70, 0, 70}},
        // Without grid fitting the bar is rounded like any outline.
        {1, 0, {0, 0, 0, 1}},
        {6, 0, {0, 0, 1, 0, 1, 4, 0, 4}},
    };
    const int32_t at[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", hinting " << c.hinting);
        kqr_set_FontHinting(c.hinting);
        kqr_set_CharacterHeight(c.height);
        shapes.clear();
        ASSERT_EQ(kqr_output_Text("E", 1, at), 0);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0], c.expected);
    }
    kqrSetGlyphSink(nullptr);
    kqr_font_Close();
}
}  // namespace
