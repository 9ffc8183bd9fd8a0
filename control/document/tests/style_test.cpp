// Style properties as text, what they apply, colour conversions and the
// keyword table.
#include "document/color_value.h"
#include "document/named_colors.h"
#include "document/style.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Styled, EveryPropertyStartsInherit)
{
    // Lookup by name is case-sensitive. "Fill-Color" finds no style, reads as an empty text, and
    // writing to it leaves "fill-color" at inherit.
    Styled block;
    for (const char* name : StylePropertyNames) {
        EXPECT_EQ(block.GetStyleText(name), "inherit") << name;
        ASSERT_NE(block.FindStyle(name), nullptr) << name;
    }
    EXPECT_EQ(block.FindStyle("Fill-Color"), nullptr);
    EXPECT_EQ(block.GetStyleText("Fill-Color"), "");
    block.SetStyleText("Fill-Color", "#ff0000");
    EXPECT_EQ(block.GetStyleText("fill-color"), "inherit");
}

TEST(Styled, TextForms)
{
    // Numbers lose their fraction instead of being rounded: 12.7 reads back as 12 and -3.9 as -3.
    // What counts as a value depends on the property: a bare 80 means 80% for a fill colour, while
    // intensity stays at 100% unless the percent sign is there. An offset needs both numbers, so a
    // lone 5 leaves zeros, and a font name keeps its blanks.
    struct Case {
        const char* name;
        const char* written;
        const char* read;
    } cases[] = {
        {"fill-color", "#ff0000", "#FF0000"},
        {"fill-color", "  #00ff80  ", "#00FF80"},
        {"fill-color", "#ff8000", "#FF8000"},
        {"fill-color", "#fff", "100%"},  // too short: the value stays, inherit is cleared
        {"fill-color", "50%", "50%"},
        {"fill-color", "80", "80%"},
        {"fill-color", "red", "#FF0000"},
        {"stroke-color", "CornFlower", "#6495ED"},
        {"text-color", "darkseagreen", "#8FBC8B"},
        {"text-color", "nosuchcolour", "0%"},
        {"background-color", "   ", "100%"},
        {"text-size", "12", "12"},
        {"text-size", "12.7", "12"},
        {"text-size", "-3.9", "-3"},
        {"text-size", "150%", "150%"},
        {"text-size", "12.9%", "12%"},
        {"stroke-weight", "x%", "0%"},
        {"intensity", "80", "100%"},
        {"intensity", "80%", "80%"},
        {"raster-intensity", "  55.5% ", "55%"},
        {"stroke-type", "3", "3"},
        {"hatch-index", "4abc", "4"},
        {"pattern-index", "abc", "0"},
        {"text-font", " Courier ", " Courier "},
        {"edge-visibility", "off", "off"},
        {"fill-offset", "1 2", "1.000000 2.000000"},
        {"fill-offset", "5", "0.000000 0.000000"},
        {"stroke-offset", "inherit", "inherit"},
    };
    // A fresh block for each case makes a rejected text fall back to the property's initial value
    // and not to what an earlier case wrote.
    for (const Case& c : cases) {
        Styled block;
        block.SetStyleText(c.name, c.written);
        EXPECT_EQ(block.GetStyleText(c.name), c.read) << c.name << " = '" << c.written << "'";
    }
}

TEST(Styled, InheritKeepsTheValueUnderneath)
{
    // Inherit is a state beside the value, not a value of its own. Writing "inherit" hides #123456
    // without erasing it, so the rejected "#12", which only ends inheriting, brings the old colour
    // back.
    Styled block;
    block.SetStyleText("fill-color", "#123456");
    block.SetStyleText("fill-color", "inherit");
    EXPECT_EQ(block.GetStyleText("fill-color"), "inherit");
    EXPECT_TRUE(block.m_fillColor.IsInherit());
    block.SetStyleText("fill-color", "#12");  // does not parse, clears inherit
    EXPECT_EQ(block.GetStyleText("fill-color"), "#123456");
    // A copy has its own values: setting 10% in it must not reach the block it came from.
    Styled copy = block;
    EXPECT_EQ(copy.GetStyleText("fill-color"), "#123456");
    copy.SetStyleText("fill-color", "10%");
    EXPECT_EQ(block.GetStyleText("fill-color"), "#123456");
}

TEST(Styled, ApplyColorAndNumber)
{
    // The channels 101 and 51 halve to 50.5 and 25.5, so the expected 50 and 25 show that scaled
    // channels are cut, not rounded.
    const COLORREF file = RGB(200, 101, 51);
    struct ColorCase {
        const char* text;
        COLORREF result;
    } colors[] = {
        {"#ff0000", RGB(255, 0, 0)}, {"#0000ff", RGB(0, 0, 255)}, {"50%", RGB(100, 50, 25)},
        {"100%", file},              {"250%", file},              {"0%", RGB(0, 0, 0)},
        {"-20%", RGB(0, 0, 0)},      {"teal", RGB(0, 128, 128)},
    };
    // A percentage scales the file's colour and is held between 0 and 100, so 250% gives the
    // file's colour and -20% gives black. A colour, by code or by name, replaces it.
    for (const ColorCase& c : colors) {
        ColorStyle style;
        style.Parse(c.text);
        EXPECT_EQ(style.ApplyColor(file), c.result) << c.text;
    }
    struct NumberCase {
        const char* text;
        double result;
    } numbers[] = {{"100%", 7.5}, {"200%", 15}, {"150%", 11.25}, {"12", 12}, {"0%", 0}};
    // Numbers have no upper limit of 100%: 200% of 7.5 is 15. Without a percent sign the text is
    // the result itself, so 12 ignores the file's 7.5.
    for (const NumberCase& c : numbers) {
        NVDCStyle style;
        style.Parse(c.text);
        EXPECT_DOUBLE_EQ(style.ApplyNumber(7.5), c.result) << c.text;
    }
    StringStyle font("metafile");
    EXPECT_EQ(font.GetString(), "metafile");
    // This style kind answers 0 to both questions, whatever the file's value is.
    PercentStyle plain;
    EXPECT_EQ(plain.ApplyColor(file), 0u);
    EXPECT_EQ(plain.ApplyNumber(3), 0.0);
}

TEST(ColorValue, RgbAndHsl)
{
    // Pure red has the hue 360, not 0. Orange is counted from the same end and then wrapped: 60 *
    // (6 + 0.502) - 360 is about 30.1. Black and white have no hue or saturation and read 0 for
    // both.
    struct Case {
        COLORREF color;
        float hue, saturation, lightness;
    } cases[] = {
        {RGB(255, 0, 0), 360, 1, 0.5f},
        {RGB(0, 0, 0), 0, 0, 0},
        {RGB(255, 255, 255), 0, 0, 1},
        {RGB(0, 255, 0), 120, 1, 0.5f},
        {RGB(0, 0, 255), 240, 1, 0.5f},
        {RGB(255, 128, 0), 60 * (6 + 128 / 255.0f) - 360, 1, 0.5f},
    };
    // In hexadecimal a COLORREF prints as blue, green, red, so pure red shows as ff in a failure
    // message.
    for (const Case& c : cases) {
        ColorValue v(c.color);
        EXPECT_NEAR(v.GetHue(), c.hue, 1e-3) << std::hex << c.color;
        EXPECT_NEAR(v.GetSaturation(), c.saturation, 1e-3) << std::hex << c.color;
        EXPECT_NEAR(v.GetLightness(), c.lightness, 1e-3) << std::hex << c.color;
    }
    ColorValue green;
    green.SetHue(120);
    green.SetSaturation(1);
    green.SetLightness(0.5f);
    EXPECT_EQ(green.GetColorRef(), RGB(0, 255, 0));
    // Half lightness is 127.5 per channel, which is cut to 127.
    ColorValue grey;
    grey.SetSaturation(0);
    grey.SetLightness(0.5f);
    EXPECT_EQ(grey.GetColorRef(), RGB(127, 127, 127));
    ColorValue edited(RGB(10, 20, 30));
    edited.SetBlue(200);
    EXPECT_EQ(edited.GetColorRef(), RGB(10, 20, 200));
    EXPECT_EQ(edited.ToHexText(), "#0A14C8");
}

TEST(ColorValue, HexAndNamedTexts)
{
    ColorValue v;
    EXPECT_TRUE(v.ParseHexText("#ff8000"));
    EXPECT_EQ(v.GetColorRef(), RGB(255, 128, 0));
    EXPECT_EQ(v.ToNamedText(), "#FF8000");
    // Unlike a style, which keeps its value when a text is rejected, a failed parse here sets the
    // colour to black, hence the name "black" below.
    EXPECT_FALSE(v.ParseHexText("#fff"));
    EXPECT_EQ(v.GetColorRef(), RGB(0, 0, 0));
    EXPECT_EQ(v.ToNamedText(), "black");
    // Common colour lists give this colour two names, aqua and cyan, and the next one fuchsia and
    // magenta. The text has to be the second of each pair.
    EXPECT_TRUE(v.ParseHexText("#00FFFF"));
    EXPECT_EQ(v.ToNamedText(), "cyan");
    EXPECT_TRUE(v.ParseHexText("#ff00ff"));
    EXPECT_EQ(v.ToNamedText(), "magenta");
    EXPECT_TRUE(v.ParseHexText("#808080"));
    EXPECT_EQ(v.ToNamedText(), "gray");
}

TEST(NamedColorTable, Contents)
{
    ASSERT_EQ(NamedColorCount, 140u);
    // Strictly ascending names also rule out duplicates. The comparison is by byte value, and the
    // loop starts at 1 because each entry is compared with the one before it.
    for (size_t i = 1; i < NamedColorCount; ++i)
        EXPECT_LT(std::strcmp(NamedColorTable[i - 1].name, NamedColorTable[i].name), 0) << NamedColorTable[i].name;
    // Only the table's own spellings are found: "lightgrey" but not "lightgray", "cornflower" but
    // not "cornflowerblue". Letter case does not matter, as "RED" shows.
    struct Case {
        const char* name;
        bool present;
        COLORREF color;
    } cases[] = {
        {"cornflower", true, RGB(0x64, 0x95, 0xED)}, {"cornflowerblue", false, 0},
        {"lightgrey", true, RGB(0xD3, 0xD3, 0xD3)},  {"lightgray", false, 0},
        {"grey", false, 0},                          {"darkseagreen", true, RGB(0x8F, 0xBC, 0x8B)},
        {"RED", true, RGB(255, 0, 0)},               {"yellowgreen", true, RGB(0x9A, 0xCD, 0x32)},
    };
    for (const Case& c : cases) {
        const NamedColor* found = FindNamedColor(c.name);
        EXPECT_EQ(found != nullptr, c.present) << c.name;
        // EXPECT_EQ does not stop the test, so a missing name must not be dereferenced here.
        if (found) {
            EXPECT_EQ(found->color, c.color) << c.name;
        }
    }
}

}  // namespace
