// Fonts held from one import to the next: one hold per distinct font, a
// bounded number, and the same measurements as without a hold.
#include <gtest/gtest.h>

#include <cstring>

#include "output/gdi/held_fonts.h"

namespace {

// A negative height asks GDI for the character height without internal leading, and width 0 leaves
// the width to the font's own proportions. A nonzero width therefore describes a different font.
LOGFONTA courier(LONG height, LONG width = 0)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfWeight = 400;
    font.lfPitchAndFamily = 0x30;
    std::strcpy(font.lfFaceName, "Courier New");
    return font;
}

// The 26 widths match the range 'a' to 'z' asked for in `measure`. A longer range there needs a
// longer array here.
struct Measured {
    SIZE extent;
    ABC widths[26];
    TEXTMETRICA metrics;
};

// Creates and deletes a font of its own on each call, so a hold can affect the result only through
// what GDI keeps for an equal font.
Measured measure(const LOGFONTA& font)
{
    Measured m{};
    HDC screen = GetDC(nullptr);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ previous = SelectObject(screen, made);
    GetTextExtentPoint32A(screen, "Wheel axle, front", 17, &m.extent);
    GetCharABCWidthsA(screen, 'a', 'z', m.widths);
    GetTextMetricsA(screen, &m.metrics);
    // The old font goes back first, because a font still selected into a DC must not be deleted.
    SelectObject(screen, previous);
    DeleteObject(made);
    ReleaseDC(nullptr, screen);
    return m;
}

// Holds last for the whole process, so they are dropped on both sides of a test and each count
// starts at zero.
class HeldFonts : public ::testing::Test {
protected:
    void SetUp() override { ReleaseHeldFonts(); }
    void TearDown() override { ReleaseHeldFonts(); }
};

TEST_F(HeldFonts, EachDistinctFontIsHeldOnce)
{
    LOGFONTA a = courier(-20);
    HoldFontRealisation(&a);
    HoldFontRealisation(&a);
    EXPECT_EQ(HeldFontCount(), 1);
    // Width, weight and face name are varied one at a time from `a`. Each makes a new font, so the
    // count goes from 1 to 4.
    LOGFONTA wider = courier(-20, 9);
    HoldFontRealisation(&wider);
    LOGFONTA bold = courier(-20);
    bold.lfWeight = 700;
    HoldFontRealisation(&bold);
    LOGFONTA arial = courier(-20);
    std::strcpy(arial.lfFaceName, "Arial");
    HoldFontRealisation(&arial);
    EXPECT_EQ(HeldFontCount(), 4);
    ReleaseHeldFonts();
    EXPECT_EQ(HeldFontCount(), 0);
}

TEST_F(HeldFonts, NoMoreThanTheLimitAreHeld)
{
    for (int i = 0; i < HeldFontLimit + 5; ++i) {
        // Heights run from -10 downwards without a repeat, so five more distinct fonts are offered
        // than may be held.
        LOGFONTA font = courier(-(10 + i));
        HoldFontRealisation(&font);
    }
    EXPECT_EQ(HeldFontCount(), HeldFontLimit);
    LOGFONTA first = courier(-10);
    HoldFontRealisation(&first);
    EXPECT_EQ(HeldFontCount(), HeldFontLimit);
}

TEST_F(HeldFonts, MeasurementsAreTheSameWithAndWithoutAHold)
{
    const LOGFONTA cases[] = {courier(-13), courier(-27, 11), courier(-64)};
    for (const LOGFONTA& font : cases) {
        SCOPED_TRACE(font.lfHeight);
        // Drops the hold of the previous case, so that the first measurement really is made
        // without one.
        ReleaseHeldFonts();
        const Measured unheld = measure(font);
        HoldFontRealisation(&font);
        const Measured held = measure(font);
        EXPECT_EQ(held.extent.cx, unheld.extent.cx);
        EXPECT_EQ(held.extent.cy, unheld.extent.cy);
        EXPECT_EQ(std::memcmp(held.widths, unheld.widths, sizeof held.widths), 0);
        EXPECT_EQ(held.metrics.tmAveCharWidth, unheld.metrics.tmAveCharWidth);
        EXPECT_EQ(held.metrics.tmHeight, unheld.metrics.tmHeight);
        // Equal results would prove nothing if both measurements had failed and stayed zero.
        EXPECT_GT(unheld.extent.cx, 0);
    }
}

}  // namespace
