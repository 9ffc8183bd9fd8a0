// Case tables of the GDI conversions: line types, hatches, simulation,
// colours, result codes, point lists, character sets.
#include <cmath>
#include <cstring>
#include <string>

#include "interpreter/records/alloc.h"
#include "emf_fixture.h"
#include "filter/translation.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "filter/import_options.h"
#include "filter/progress.h"

namespace {

// The conversions read global options, kept character sets and font slots, so each test starts
// from zeroed options and empty slots and sets only what it needs. A slot left filled, such as the
// symbol row OemTextBecomesAnsi puts into slot 3, would change how a later test converts its text.
struct Conversions : ::testing::Test {
    void SetUp() override
    {
        std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
        ResetFilterErrors();
        ResetDriverImportState(0);
        ResetDriverTranslationState();
        for (GslFontSlot& s : GslFontSlots)
            s = {};
    }
    void TearDown() override
    {
        ResetDriverImportState(0);
        std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
    }
};

// Types with no pen style of their own (6, 14, zero and negative values) come out solid instead of
// failing. Several types share a style: 2 and 9 are both dashed, 4, 10 and 11 all dash-dot.
TEST_F(Conversions, PenStyleForEachLineType)
{
    const struct {
        int32_t type;
        int style;
    } cases[] = {{1, PS_SOLID},     {2, PS_DASH},       {9, PS_DASH},      {3, PS_DOT},        {12, PS_DOT},
                 {4, PS_DASHDOT},   {10, PS_DASHDOT},   {11, PS_DASHDOT},  {5, PS_DASHDOTDOT}, {13, PS_DASHDOTDOT},
                 {6, PS_SOLID},     {0, PS_SOLID},      {-3, PS_SOLID},    {14, PS_SOLID}};
    for (const auto& c : cases)
        EXPECT_EQ(PenStyleForLineType(c.type), c.style) << "type " << c.type;
}

// HatchStyleForIndex keeps state between calls: a negative index answers from that state. The
// order of the checks therefore matters, and the first one must run before the table has asked for
// any style.
TEST_F(Conversions, HatchStyleForEachIndex)
{
    // The first negative index of a translation gives the start value.
    EXPECT_EQ(HatchStyleForIndex(-1), HS_VERTICAL);
    const struct {
        int32_t index;
        int style;
    } cases[] = {{1, HS_HORIZONTAL}, {2, HS_VERTICAL}, {3, HS_BDIAGONAL}, {4, HS_FDIAGONAL}, {5, HS_CROSS},
                 {6, HS_DIAGCROSS},  {0, HS_BDIAGONAL}, {7, HS_BDIAGONAL}};
    for (const auto& c : cases)
        EXPECT_EQ(HatchStyleForIndex(c.index), c.style) << "index " << c.index;
    // The table ends on index 7, which gives HS_BDIAGONAL. Asking for 5 again makes the cross the
    // latest style, so the -1 that follows must answer HS_CROSS and not the start value
    // HS_VERTICAL.
    EXPECT_EQ(HatchStyleForIndex(5), HS_CROSS);
    EXPECT_EQ(HatchStyleForIndex(-1), HS_CROSS);
}

TEST_F(Conversions, LineSimulationByModeTypeAndWidth)
{
    const struct {
        int16_t mode;
        int32_t type;
        float width;
        int expected;
    } cases[] = {
        {0, 2, 1.0f, 0}, {0, 6, 3.0f, 0}, {1, 1, 5.0f, 0}, {1, 2, 1.0f, 1}, {2, 2, 1.0f, 0},
        {2, 2, 1.4f, 0}, {2, 2, 1.5f, 1}, {2, 2, 2.0f, 1}, {2, 6, 1.0f, 1}, {2, 5, 1.0f, 0},
        {2, 1, 9.0f, 0}, {2, 2, 0.4f, 1},
    };
    for (const auto& c : cases) {
        CurrentOptions()->LineMode = c.mode;
        CurrentOptions()->EdgeMode = 0;
        // The last argument tells a line (1) from an edge (0). The option of the other kind is
        // held at 0 in both halves, so reading the wrong one would give 0 and fail the rows that
        // expect 1.
        EXPECT_EQ(LineSimulationNeeded(c.type, c.width, 1), c.expected)
            << "mode " << c.mode << " type " << c.type << " width " << c.width;
        // Edges follow EdgeMode, not LineMode.
        CurrentOptions()->LineMode = 0;
        CurrentOptions()->EdgeMode = c.mode;
        EXPECT_EQ(LineSimulationNeeded(c.type, c.width, 0), c.expected);
    }
}

TEST_F(Conversions, ColourToColorref)
{
    const float grey[4] = {0.5f, 0.25f, 1.0f, 0};
    // Components are scaled by 255 and truncated: 0.5 gives 127.5 and so 127, 0.25 gives 63.75 and
    // so 63.
    EXPECT_EQ(RgbToColorref(grey), RGB(127, 63, 255));
    // Components outside 0..1 (or not a number) are clamped, not wrapped.
    const float wild[4] = {2.0f, -1.0f, NAN, 0};
    EXPECT_EQ(RgbToColorref(wild), RGB(255, 0, 0));
    CurrentOptions()->UsePaletteColors = 1;
    // The 0x02 in the top byte is the PALETTERGB form of a COLORREF, which asks GDI for the
    // nearest entry of the logical palette.
    EXPECT_EQ(RgbToColorref(grey), 0x02000000u | RGB(127, 63, 255));
}

// The list grows through the two pointers and starts from null and 0. The result is the position
// of the colour, so a repeated colour must give its first position and leave the count alone. The
// caller frees the list with kqr_free.
TEST_F(Conversions, ColourListKeepsFirstUse)
{
    uint32_t* list = nullptr;
    int32_t count = 0;
    // The fourth component of blue is 0.5 on purpose: it must not reach the entry, which is
    // expected as plain 0x000000FF.
    const float red[4] = {1, 0, 0, 0}, blue[4] = {0, 0, 1, 0.5f};
    EXPECT_EQ(FindOrAddColour(red, &list, &count), 0);
    EXPECT_EQ(FindOrAddColour(blue, &list, &count), 1);
    EXPECT_EQ(FindOrAddColour(red, &list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], 0x00FF0000u);   // RGBQUAD: blue, green, red, reserved
    EXPECT_EQ(list[1], 0x000000FFu);
    CurrentOptions()->UsePaletteColors = 1;
    const float green[4] = {0, 1, 0, 0};
    EXPECT_EQ(FindOrAddColour(green, &list, &count), 2);
    // Green sits in the middle byte in either byte order, so this value shows only that the
    // palette flag is put on list entries too.
    EXPECT_EQ(list[2], 0x0200FF00u);
    kqr_free(list);
}

// Only 0 maps to success. Codes without a row of their own end in 5383, and so does a positive one
// such as 5.
TEST_F(Conversions, InterpreterCodesToFilterResults)
{
    const struct {
        int32_t code;
        int32_t result;
    } cases[] = {{0, 0},       {-204, 5813}, {-75, 5813}, {-72, 5381}, {-48, 5381}, {-45, 5381}, {-30, 5381},
                 {-26, 5381},  {-25, 5381},  {-24, 5381}, {-22, 5381}, {-19, 5381}, {-16, 5381}, {-13, 5381},
                 {-12, 5381},  {-68, 5311},  {-1, 5383},  {-108, 5383}, {5, 5383}};
    for (const auto& c : cases)
        EXPECT_EQ(MapInterpreterError(c.code), c.result) << "code " << c.code;
}

// The return value is the number of decimals that were written, which falls when the buffer is
// short.
TEST_F(Conversions, RealWithTwoDecimals)
{
    char text[16];
    EXPECT_EQ(FormatReal2(12.345, text, sizeof text), 2);
    EXPECT_STREQ(text, "12.35");
    EXPECT_EQ(FormatReal2(0.5, text, sizeof text), 2);
    EXPECT_STREQ(text, "0.50");
    // The size includes the terminator. Five bytes hold "123." and its zero, so both decimals go
    // but the point stays; a sixth byte brings one decimal back.
    EXPECT_EQ(FormatReal2(123.0, text, 5), 0);
    EXPECT_STREQ(text, "123.");
    EXPECT_EQ(FormatReal2(123.0, text, 6), 1);
    EXPECT_STREQ(text, "123.0");
}

TEST_F(Conversions, RoundedPoints)
{
    const DevicePoint in[3] = {{1.5f, -1.7f}, {2.49f, 0.5f}, {-0.4f, 3.0f}};
    POINT* p = GenPoints(in, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0].x, 2);
    EXPECT_EQ(p[0].y, -1);   // -1.7 + 0.5 truncated
    EXPECT_EQ(p[1].x, 2);
    EXPECT_EQ(p[1].y, 1);
    EXPECT_EQ(p[2].x, 0);
    EXPECT_EQ(p[2].y, 3);
    kqr_free(p);
}

TEST_F(Conversions, PolyPolygonListsFromEdgeFlags)
{
    // A square whose last flag is 1 (closed anyway), a one-vertex
    // sub-polygon that disappears, and a triangle already closed.
    const DevicePoint points[] = {{0, 0},   {10, 0}, {10, 10}, {0, 10},  // square
                                  {50, 50},                              // one vertex
                                  {20, 20}, {30, 20}, {25, 29.9f}, {20, 20}};
    // The 3 at index 3 ends the square and the 2 at index 4 ends the single vertex. The triangle
    // has no end flag and is ended by the point count of 9.
    const int32_t flags[] = {1, 1, 1, 3, 2, 1, 1, 1, 1};
    POINT* pts = nullptr;
    INT* counts = nullptr;
    int32_t polygons = 0;
    ASSERT_EQ(GenPPPoints(points, flags, 9, &pts, &counts, &polygons), 0);
    ASSERT_EQ(polygons, 2);
    EXPECT_EQ(counts[0], 5);   // closing copy of the first vertex
    EXPECT_EQ(counts[1], 4);   // already closed: no copy
    EXPECT_EQ(pts[4].x, 0);
    EXPECT_EQ(pts[4].y, 0);
    // The square takes pts[0] to pts[4] with its closing copy, so the triangle starts at pts[5]
    // and pts[7] is its vertex (25, 29.9). GenPoints would have rounded that to 30.
    EXPECT_EQ(pts[7].y, 29);   // truncated, not rounded
    kqr_free(pts);
    kqr_free(counts);
}

TEST_F(Conversions, Utf8Units)
{
    // The literals are split because a hex escape takes every hex digit that follows, and A and B
    // are hex digits. C3 A9 decodes to U+00E9 and E2 82 AC to U+20AC.
    wchar_t* w = Utf8ToWide("\xC3\xA9" "A\xE2\x82\xAC");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::wstring(w), std::wstring(L"\x00E9" L"A\x20AC"));
    kqr_free(w);
    // A lead byte without its continuation keeps one defined unit.
    w = Utf8ToWide("\xC3" "B");
    ASSERT_NE(w, nullptr);
    // The B is not swallowed as the missing continuation; it is decoded as a character of its own.
    EXPECT_EQ(std::wstring(w), std::wstring(L"\xFFFD" L"B"));
    kqr_free(w);
}

TEST_F(Conversions, Utf16BigEndianUnits)
{
    const char text[] = {0x00, 'A', 0x20, (char)0xAC, 0x00, 0x00};
    // Without a count the text ends at a zero unit of two bytes. The single zero byte in front of
    // 'A' must not end it.
    wchar_t* w = Utf16BeToWide(text);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::wstring(w), std::wstring(L"A\x20AC"));
    kqr_free(w);
    // With a byte count the read stops there.
    w = Utf16BeToWide(text, 2);
    EXPECT_EQ(std::wstring(w), std::wstring(L"A"));
    kqr_free(w);
}

// Hands the driver a list of character set designations, as the metafile descriptor would. A
// characterSetIndex then counts these pairs from 1.
void keepDesignations(std::initializer_list<std::pair<const char*, int>> list)
{
    std::vector<intptr_t> values;
    for (const auto& d : list) {
        values.push_back(reinterpret_cast<intptr_t>(d.first));
        // Each pair fills two slots, the string pointer and then its type, so the length passed
        // below counts slots and not pairs.
        values.push_back(d.second);
    }
    int status = 0;
    GSLmetafileDescriptor(nullptr, 14, values.data(), int(values.size()), &status);
}

TextAttributeRecord textWithSet(int32_t index, int32_t alternate = 0)
{
    TextAttributeRecord t{};
    t.characterSetIndex = index;
    t.alternateCharacterSetIndex = alternate;
    return t;
}

TEST_F(Conversions, CharacterSetCodes)
{
    keepDesignations({{"B", 0}, {"A", 1}, {"+-:", 4}, {")-:", 4}, {"*-:", 4}, {"%/G", 4}, {"X", 2}});
    CurrentOptions()->DefaultCharSet = 2;
    CurrentOptions()->MapCharSet = 1;   // no conversion, only the code
    // With set 1, an alternate that names another set changes the code from 0 to 2, while an
    // alternate naming the same set leaves it at 0. Index 4 reaches ")-:" and gives 1, index 5
    // reaches "*-:" and gives 3.
    const struct {
        int32_t index;
        int32_t alternate;
        int32_t expected;
    } cases[] = {
        {1, 0, 0}, {1, 2, 2}, {1, 1, 0}, {3, 0, 0}, {4, 0, 1}, {5, 0, 3},
        {6, 0, -7},   // unknown complete code: the caller's value stays
        {7, 0, 2},    // other type: DefaultCharSet
        {8, 0, 2},    // beyond the kept list
        {0, 0, 2},
    };
    for (const auto& c : cases) {
        TextAttributeRecord t = textWithSet(c.index, c.alternate);
        // No designation yields -7, so finding it afterwards proves that the code was left
        // untouched.
        int32_t code = -7;
        char* out = KQRCsetMap("x", &t, &code);
        EXPECT_EQ(code, c.expected) << "index " << c.index;
        kqr_free(out);
    }
    // Index 4 gave 1 in the table; with the override on, DefaultCharSet decides instead.
    CurrentOptions()->OverrideCGMCharSet = 1;
    TextAttributeRecord t = textWithSet(4);
    int32_t code = -7;
    kqr_free(KQRCsetMap("x", &t, &code));
    EXPECT_EQ(code, 2);
}

TEST_F(Conversions, OemTextBecomesAnsi)
{
    CurrentOptions()->DefaultCharSet = 1;   // OEM
    TextAttributeRecord t = textWithSet(0);
    // Bytes with an exact ANSI counterpart, such as 81 and E1, convert without a warning. Others
    // get a substitute and are counted under -202. The text can grow, as F2 becomes the two
    // characters ">=", so the result may need more room than the input.
    const struct {
        const char* in;
        const char* out;
        int warnings;
    } cases[] = {
        {"A\xB3", "A|", 1},
        {"_", "_", 0},
        {"\xF2", ">=", 1},
        {"\x81\xE1", "\xFC\xDF", 0},
        {"\x9E\x01", "Pt__", 2},
        {"\xF9\xFA", "\x95\x95", 1},
    };
    for (const auto& c : cases) {
        // The count adds up over calls, so each row needs it back at zero.
        ResetFilterErrors();
        int32_t code = 0;
        char* out = KQRCsetMap(c.in, &t, &code);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(FilterErrorCountOf(-202), c.warnings) << c.in;
        kqr_free(out);
    }
    // A symbol font converts nothing.
    GslFontSlots[3].row = 12;
    // The font is found through fontIndex, so the bytes that gave "A|" and one warning above now
    // come back as they were.
    t.fontIndex = 3;
    ResetFilterErrors();
    int32_t code = 0;
    char* out = KQRCsetMap("A\xB3", &t, &code);
    EXPECT_STREQ(out, "A\xB3");
    EXPECT_EQ(FilterErrorCountOf(-202), 0);
    kqr_free(out);
    // MapCharSet 1 converts nothing either.
    t.fontIndex = 0;
    CurrentOptions()->MapCharSet = 1;
    out = KQRCsetMap("A\xB3", &t, &code);
    EXPECT_STREQ(out, "A\xB3");
    kqr_free(out);
}

// The kept designation selects the decoder: "%/I" reads UTF-8, "%/L" reads big-endian UTF-16, and
// index 0, which names no set, widens plain text. The code handed back tells which form was found.
TEST_F(Conversions, WideTextByDesignation)
{
    keepDesignations({{"%/I", 4}, {"%/L", 4}});
    TextAttributeRecord t = textWithSet(1);
    int32_t code = 0;
    wchar_t* w = GenWideText("\xC3\xA9", &t, &code);
    EXPECT_EQ(code, CharsetUtf8);
    EXPECT_EQ(std::wstring(w), std::wstring(L"\x00E9"));
    kqr_free(w);
    t = textWithSet(2);
    const char be[] = {0x00, 'Z', 0x00, 0x00};
    w = GenWideText(be, &t, &code, 2);
    EXPECT_EQ(code, CharsetUtf16Be);
    EXPECT_EQ(std::wstring(w), std::wstring(L"Z"));
    kqr_free(w);
    t = textWithSet(0);
    w = GenWideText("ab", &t, &code);
    EXPECT_EQ(std::wstring(w), std::wstring(L"ab"));
    kqr_free(w);
}

}  // namespace
