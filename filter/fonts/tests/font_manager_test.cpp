#include <gtest/gtest.h>

#include <string>

#include "font_manager.h"

namespace {
struct Configuration {
    const char* label;
    int (*init)(const char*);
    int (*close)();
    const FontManagerState* (*state)();
    int16_t hintingAfterStart;
};

const Configuration configurations[] = {
    {"single-file", kqrOlf_font_Init, kqrOlf_font_Close, kqrOlfManagerState, 0},
    {"compound-file", kqr_font_Init, kqr_font_Close, kqrManagerState, 1},
};

struct DirectoryCase {
    const char* given;
    const char* singleFile;
    const char* compoundFile;
};

const DirectoryCase directoryCases[] = {
    {"C:/fonts", "C:/fonts/", "C:/fonts\\"},
    {"C:/fonts/", "C:/fonts/", "C:/fonts/"},
    {"C:\\fonts", "C:\\fonts/", "C:\\fonts\\"},
    {"C:\\fonts\\", "C:\\fonts\\/", "C:\\fonts\\"},
    {"", "/", "\\"},
};

TEST(FontManager, StartAndStop)
{
    for (const Configuration& c : configurations) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.close(), -6);
        EXPECT_EQ(c.state()->currentRow, -1);
        ASSERT_EQ(c.init("first"), 0);
        EXPECT_EQ(c.init("second"), -5);
        EXPECT_STREQ(c.state()->directory, c.state() == kqrOlfManagerState() ? "first/" : "first\\");

        const FontManagerState& s = *c.state();
        EXPECT_EQ(s.currentRow, 0);
        EXPECT_EQ(s.characterHeight, 10);
        EXPECT_EQ(s.baseX, 1.0f);
        EXPECT_EQ(s.baseY, 0.0f);
        EXPECT_EQ(s.upX, 0.0f);
        EXPECT_EQ(s.upY, 1.0f);
        EXPECT_EQ(s.expansion, 1.0f);
        EXPECT_EQ(s.spacing, 0.0f);
        EXPECT_EQ(s.textPath, 0);
        EXPECT_EQ(s.horizontalAlignment, 0);
        EXPECT_EQ(s.verticalAlignment, 0);
        EXPECT_EQ(s.fontHinting, c.hintingAfterStart);
        EXPECT_EQ(s.rotated, 0);

        EXPECT_EQ(c.close(), 0);
        EXPECT_EQ(c.close(), -6);
        EXPECT_EQ(c.state()->currentRow, -1);
    }
}

TEST(FontManager, SeparatorAppendedOnce)
{
    for (const DirectoryCase& d : directoryCases) {
        SCOPED_TRACE(d.given);
        ASSERT_EQ(kqrOlf_font_Init(d.given), 0);
        EXPECT_STREQ(kqrOlfManagerState()->directory, d.singleFile);
        EXPECT_EQ(kqrOlf_font_Close(), 0);
        ASSERT_EQ(kqr_font_Init(d.given), 0);
        EXPECT_STREQ(kqrManagerState()->directory, d.compoundFile);
        EXPECT_EQ(kqr_font_Close(), 0);
    }
}

TEST(FontManager, DirectoryMustLeaveRoomForTheCompoundFileName)
{
    // 300 characters hold the directory, "gravfilt.fnt" and the terminator.
    const size_t longest = 300 - 1 - 12;
    for (const Configuration& c : configurations) {
        SCOPED_TRACE(c.label);
        std::string fits(longest - 1, 'd');
        ASSERT_EQ(c.init(fits.c_str()), 0);
        EXPECT_EQ(std::string(c.state()->directory).size(), longest);
        EXPECT_EQ(c.close(), 0);

        std::string tooLong(longest, 'd');
        EXPECT_EQ(c.init(tooLong.c_str()), -1);
        EXPECT_EQ(c.init(nullptr), -1);
        EXPECT_EQ(c.close(), -6);
    }
}
}
