// Small simulated text keeps its thin strokes: "EEE" drawn with the
// installed fonts through the compound-file library, played back, and each
// E's horizontal bars counted from the pixels.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_text.h"
#include "fonts/manager/font_manager.h"

namespace {

struct StrokeCase {
    const char* font;
    int32_t capHeight;   // character height: font units scale by height / cap height
};

std::string caseName(const ::testing::TestParamInfo<StrokeCase>& info)
{
    std::string name = info.param.font;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name + "_" + std::to_string(info.param.capHeight) + "px";
}

class ThinStrokes : public MetafileTest, public ::testing::WithParamInterface<StrokeCase> {
protected:
    void SetUp() override
    {
        MetafileTest::SetUp();
        kqr_font_Close();
        kqrForgetFonts();
        // Starting the library turns font hinting on: these tests keep it so.
        ASSERT_EQ(kqr_font_Init(CGM_FONT_DIR "/"), 0);
        ASSERT_NE(kqrManagerState()->fontHinting, 0);
        kqrSetGlyphSink(olfFillSavedPolyline);
        SetColour(text.colour, 0, 0, 0);
        CurrentTextRecord = &text;
    }
    void TearDown() override
    {
        CurrentTextRecord = nullptr;
        kqrSetGlyphSink(nullptr);
        kqr_font_Close();
        kqrForgetFonts();
        MetafileTest::TearDown();
    }

    // The runs of ink in pixel column x, top to bottom: first and last row.
    std::vector<std::pair<int, int>> inkRuns(int x)
    {
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < Size; ++y) {
            if (Pixel(x, y) == White)
                continue;
            if (runs.empty() || runs.back().second != y - 1)
                runs.push_back({y, y});
            else
                runs.back().second = y;
        }
        return runs;
    }

    TextAttributeRecord text{};
};

TEST_P(ThinStrokes, EveryEKeepsItsStemAndThreeBars)
{
    const StrokeCase c = GetParam();
    ASSERT_EQ(kqr_set_Font(c.font), 0);
    ASSERT_EQ(kqr_set_CharacterHeight(c.capHeight), 0);
    text.characterHeight = float(c.capHeight);
    float width = 0, height = 0;
    ASSERT_EQ(kqr_InquireTextExtent("EEE", 3, &width, &height), 0);
    const int32_t at[2] = {20, 100};
    ASSERT_EQ(kqr_output_Text("EEE", 3, at), 0);
    Play();
    // Each E begins with its stem, one advance after the one before.
    int left = 0;
    while (left < Size && inkRuns(left).empty())
        ++left;
    ASSERT_LT(left, Size);
    const double advance = width / 3.0;
    ASSERT_GT(advance, 2.0);
    for (int e = 0; e < 3; ++e) {
        const int from = int(left + e * advance), to = int(left + (e + 1) * advance);
        size_t bars = 0;
        int top = Size, bottom = -1, stem = 0;
        for (int x = from; x < to; ++x) {
            const auto runs = inkRuns(x);
            bars = std::max(bars, runs.size());
            if (!runs.empty()) {
                top = std::min(top, runs.front().first);
                bottom = std::max(bottom, runs.back().second);
            }
        }
        for (int x = from; x < to; ++x) {
            const auto runs = inkRuns(x);
            stem += runs.size() == 1 && runs[0].first == top && runs[0].second == bottom;
        }
        EXPECT_EQ(bars, 3u) << "E number " << e + 1 << ", columns " << from << ".." << to - 1;
        EXPECT_GT(stem, 0) << "E number " << e + 1 << ": no column from its top bar to its bottom bar";
        EXPECT_GE(bottom - top + 1, c.capHeight - 1) << "E number " << e + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(OutlineAndStrokeFonts, ThinStrokes,
                         ::testing::Values(StrokeCase{"Helvetica", 6}, StrokeCase{"Helvetica", 8},
                                           StrokeCase{"Helvetica", 10}, StrokeCase{"Hershey Simplex Roman", 6},
                                           StrokeCase{"Hershey Simplex Roman", 8},
                                           StrokeCase{"Hershey Simplex Roman", 10}),
                         caseName);

}  // namespace
