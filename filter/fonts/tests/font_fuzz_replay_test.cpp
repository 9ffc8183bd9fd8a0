// The font fuzz target's input path in the normal test run: every generated
// and fixture font, alone or as a compound font file member, loads through
// the prefix and draws into the checking sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_input.h"
#include "test_files.h"

namespace {
// prefix: mode byte, the text "AB", height 1000, angle 30, kerning, hinting.
std::vector<uint8_t> input(uint8_t mode, const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> in = {mode, 2, 0xE8, 0x03, 30, 0, 0x05, 63, 'A', 'B'};
    in.insert(in.end(), file.begin(), file.end());
    return in;
}

FontRun run(const std::vector<uint8_t>& in)
{
    return runFontInput(in.data(), in.size(), testfiles::tempPath("font-fuzz-replay"));
}

bool compound(const std::string& path) { return testfiles::baseName(path) == "gravfilt.fnt"; }
}

TEST(FontFuzzReplay, EveryFontLoadsAndDraws)
{
    std::vector<std::string> files = testfiles::filesIn(CGM_FONT_DIR, {".fnt"});
    for (const std::string& f : testfiles::filesIn(CGM_FONT_FIXTURE_DIR, {".fnt"}))
        files.push_back(f);
    int compounds = 0;
    for (const std::string& path : files) {
        const std::vector<uint8_t> file = testfiles::readAll(path);
        if (compound(path)) {
            ++compounds;
            for (uint8_t member = 0; member < 4; ++member) {
                FontRun r = run(input(uint8_t(member << 1 | 1), file));
                EXPECT_TRUE(r.loaded) << path << " member " << int(member);
                EXPECT_GT(r.coordinates, 0) << path << " member " << int(member);
            }
            continue;
        }
        FontRun r = run(input(0, file));
        EXPECT_TRUE(r.loaded) << path;
        EXPECT_GT(r.coordinates, 0) << path;
        EXPECT_FALSE(run(input(1, file)).loaded) << path << " as a compound font file";
    }
    EXPECT_EQ(compounds, 2);
}

// Flag bit 4 hands the compound font file to the font manager as its
// gravfilt.fnt; the member number chooses one of six fonts.
TEST(FontFuzzReplay, TheCompoundFileDrawsThroughTheFontManager)
{
    const std::vector<uint8_t> file = testfiles::readAll(CGM_FONT_DIR "/gravfilt.fnt");
    ASSERT_FALSE(file.empty());
    for (uint8_t member = 0; member < 6; ++member) {
        std::vector<uint8_t> in = input(uint8_t(member << 1 | 1), file);
        in[6] |= 0x10;
        const FontRun r = run(in);
        EXPECT_TRUE(r.loaded) << "member " << int(member);
        EXPECT_GT(r.coordinates, 0) << "member " << int(member);
        EXPECT_GT(r.managerWidth, 500.0f) << "member " << int(member);
    }
}

TEST(FontFuzzReplay, TruncatedFontIsRefused)
{
    std::vector<uint8_t> file = testfiles::readAll(CGM_FONT_FIXTURE_DIR "/shapes.fnt");
    file.resize(file.size() / 2);
    FontRun r = run(input(0, file));
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(r.sinkCalls, 0);
}
