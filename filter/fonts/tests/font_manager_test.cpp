/*
 * Runs the font manager's two configurations, the one with single font files (kqrOlf_ functions)
 * and the one with a compound file (kqr_ functions), through start, font lookup, text layout,
 * drawing and refusal. A test starts a configuration on a directory, selects a font, sets height,
 * vectors, path or alignment, and then reads the manager state or the shapes a sink collected in
 * the shared vector drawn. The managers are global, so the order of calls matters: a second start
 * without a close is refused with -5. Loaded compound fonts survive a close and go away only
 * through kqrForgetFonts. Negative return codes are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "fonts/manager/font_manager.h"

namespace {
// One row per configuration, held as function pointers, so that the same test body runs against
// both managers.
struct Configuration {
    const char* label;
    int (*init)(const char*);
    int (*close)();
    const FontManagerState* (*state)();
    int16_t hintingAfterStart;
};

// The two differ at start in font hinting: 0 for single files, 1 for the compound file.
const Configuration configurations[] = {
    {"single-file", kqrOlf_font_Init, kqrOlf_font_Close, kqrOlfManagerState, 0},
    {"compound-file", kqr_font_Init, kqr_font_Close, kqrManagerState, 1},
};

struct DirectoryCase {
    const char* given;
    const char* singleFile;
    const char* compoundFile;
};

// The single-file manager appends '/' unless the directory already ends in '/', so a trailing
// backslash still gets one. The compound manager appends a backslash and accepts either character
// as an existing separator, so "C:/fonts/" stays as it is.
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
        // The manager must be stopped on entry: closing one that is not started gives -6, and
        // currentRow is -1 while it is stopped.
        EXPECT_EQ(c.close(), -6);
        EXPECT_EQ(c.state()->currentRow, -1);
        ASSERT_EQ(c.init("first"), 0);
        // The refused second start must not touch the first one, so the directory compared next is
        // still "first" plus the separator of the configuration.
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
        // A close works once per start; the repeated one reports -6 again and the state stays
        // readable.
        EXPECT_EQ(c.close(), -6);
        EXPECT_EQ(c.state()->currentRow, -1);
    }
}

TEST(FontManager, SeparatorAppendedOnce)
{
    for (const DirectoryCase& d : directoryCases) {
        SCOPED_TRACE(d.given);
        // Each row starts and closes both managers, because a start left open would make the next
        // row's start fail with -5.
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
    // With the limit of 287, the name of 286 characters plus one separator fills it exactly: 287 +
    // 12 + 1 = 300. One character more needs 301 and is refused with -1.
    for (const Configuration& c : configurations) {
        SCOPED_TRACE(c.label);
        std::string fits(longest - 1, 'd');
        ASSERT_EQ(c.init(fits.c_str()), 0);
        EXPECT_EQ(std::string(c.state()->directory).size(), longest);
        EXPECT_EQ(c.close(), 0);

        std::string tooLong(longest, 'd');
        EXPECT_EQ(c.init(tooLong.c_str()), -1);
        EXPECT_EQ(c.init(nullptr), -1);
        // A refused start leaves the manager stopped, which the -6 shows.
        EXPECT_EQ(c.close(), -6);
    }
}
}

namespace {
// Shapes collected by keepShapes, as x, y pairs in drawing order. It is shared by the tests below,
// which clear it before a drawing they want to inspect.
std::vector<std::vector<int16_t>> drawn;

int keepShapes(int opcode, int32_t count, int16_t* coordinates, int kind, int, int)
{
    // Returning count tells the renderer that the contour's values stay in its buffer, so a hole
    // is added behind the outer contour and the whole shape arrives with the later 'm'. Storing
    // the contour here as well would count it twice.
    if (opcode == 'l' && kind)
        return count;
    // count is the number of 16-bit values, not of points: a square has 8. Calls without points
    // carry no shape and are skipped.
    if (count > 0)
        drawn.emplace_back(coordinates, coordinates + count);
    return 0;
}

// Starts the single-file manager on the fixture fonts with keepShapes attached, and undoes both at
// the end of the scope, even when an ASSERT leaves the test early.
struct SingleFileFixture {
    SingleFileFixture()
    {
        // Closes a start that an earlier test may have left open; otherwise the start below would
        // return -5 and keep the old directory.
        kqrOlf_font_Close();
        kqrOlf_font_Init(CGM_FONT_FIXTURE_DIR "/directory");
        kqrOlfSetGlyphSink(keepShapes);
        drawn.clear();
    }
    ~SingleFileFixture()
    {
        kqrOlfSetGlyphSink(nullptr);
        kqrOlf_font_Close();
    }
};
}

TEST(FontManager, FindsFontsByNormalisedName)
{
    SingleFileFixture single;
    kqr_font_Close();
    ASSERT_EQ(kqr_font_Init(CGM_FONT_FIXTURE_DIR "/"), 0);
    // Expected results are the font number when the font is found, -2 when the name matches no
    // known font, and -3 when the name is known but its file is not there.
    struct Case {
        const char* name;
        const char* normalised;
        int single, compound;
    };
    // Normalising upper-cases the name and drops spaces, '-' and '_'. A null name stands for
    // Helvetica. The compound manager does not match by prefix, so "Times New Roman" is unknown to
    // it while "Times" is known but absent.
    const Case cases[] = {
        {"Helvetica", "HELVETICA", 5, 5},
        {nullptr, "HELVETICA", 5, 5},
        {"", "HELVETICA", 5, 5},
        {"hershey-simplex_roman", "HERSHEYSIMPLEXROMAN", 32, 32},
        {"Times New Roman", "TIMESNEWROMAN", -3, -2},      // single file: TIMES by prefix, no time.fnt here
        {"Times", "TIMES", -3, -3},
        {"Hershey Fancy", "HERSHEYFANCY", -3, -2},         // single file: HERSHEY by prefix, no h12.fnt here
        {"ncar monospaced stick", "NCARMONOSPACEDSTICK", -2, -2},
        {"Zapf", "ZAPF", -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_STREQ(kqrOlf_normalize_Name(c.name), c.normalised);
        EXPECT_EQ(kqrOlf_find_Font(c.name), c.single);
        EXPECT_EQ(kqr_find_Font(c.name), c.compound);
    }
    // Selecting is stricter than finding: null finds Helvetica above but is refused with -1 here.
    EXPECT_EQ(kqrOlf_set_Font(nullptr), -1);
    // Once the compound manager is closed and its fonts are forgotten, a lookup gives -1 and
    // normalising hands the name back unchanged.
    kqr_font_Close();
    kqrForgetFonts();
    EXPECT_EQ(kqr_find_Font(nullptr), -1);
    EXPECT_STREQ(kqr_normalize_Name("as is"), "as is");
}

TEST(FontManager, CharacterVectorsAndHeight)
{
    SingleFileFixture single;
    // The arguments are base x, y and up x, y. Both vectors are divided by the length of the up
    // vector: up (0, 2) becomes (0, 1) and base (3, 0) becomes (1.5, 0).
    EXPECT_EQ(kqrOlf_set_CharacterVectors(3, 0, 0, 2), 0);
    const FontManagerState& s = *kqrOlfManagerState();
    EXPECT_EQ(s.upY, 1.0f);
    EXPECT_EQ(s.baseX, 1.5f);
    // A zero up vector, and below a zero base vector, gives -7 and leaves the stored vectors as
    // they were, so baseX stays 1.5.
    EXPECT_EQ(kqrOlf_set_CharacterVectors(1, 0, 0, 0), -7);
    EXPECT_EQ(s.baseX, 1.5f);
    EXPECT_EQ(kqrOlf_set_CharacterVectors(0, 0, 0, 4), -7);
    EXPECT_EQ(s.upY, 1.0f);
    EXPECT_EQ(s.baseX, 1.5f);

    kqr_font_Init(CGM_FONT_FIXTURE_DIR "/");
    // The compound manager raises a height of 0 to 1, whereas the single-file manager further down
    // stores the 0 and refuses the output with -8.
    kqr_set_CharacterHeight(0);
    EXPECT_EQ(kqrManagerState()->characterHeight, 1);
    // The upright pair leaves rotated at 0; a base with a y part sets it.
    kqr_set_CharacterVectors(1, 0, 0, 1);
    EXPECT_EQ(kqrManagerState()->rotated, 0);
    kqr_set_CharacterVectors(1, 0.5f, 0, 1);
    EXPECT_EQ(kqrManagerState()->rotated, 1);
    kqr_font_Close();

    ASSERT_EQ(kqrOlf_set_Font("Helvetica"), 0);
    kqrOlf_set_CharacterHeight(0);
    EXPECT_EQ(s.characterHeight, 0);
    const int32_t at[2] = {0, 0};
    EXPECT_EQ(kqrOlf_output_Text("A", 1, at), -8);
    EXPECT_TRUE(drawn.empty());
}

TEST(FontManager, AlignmentPlacesTheFirstGlyph)
{
    SingleFileFixture single;
    ASSERT_EQ(kqrOlf_set_Font("Helvetica"), 0);
    // With the height equal to the cap height of 1000, one font unit is one device unit, so the
    // offsets below can be read straight from the font's lines.
    kqrOlf_set_CharacterHeight(1000);
    // Font units: cap 1000, top 800, bottom -200; 'A' is the square 0..500
    // of advance 1000. Device y follows the up vector.
    struct Case {
        const char* label;
        int32_t path, h, v;
        float continuousH;
        const char* text;
        int16_t x, y;
    };
    // Normal alignment depends on the path: the start of the text for right, its end for left
    // (-1000, one advance), its middle for up and down (-500). Centre on "AA" is half of 2000, so
    // -1000, and continuous 0.25 is a quarter of it, -500. Vertical half is half of the cap
    // height, -500.
    const Case cases[] = {
        {"right normal", 0, 0, 0, 0, "A", 0, 0},
        {"right centre half", 0, 2, 3, 0, "AA", -1000, -500},
        {"right right cap", 0, 3, 2, 0, "A", -1000, -1000},
        {"right top", 0, 0, 1, 0, "A", 0, -800},
        {"right bottom", 0, 0, 5, 0, "A", 0, 200},
        {"right continuous 0.25", 0, 4, 0, 0.25f, "AA", -500, 0},
        {"left normal", 1, 0, 0, 0, "A", -1000, 0},
        {"up normal", 2, 0, 0, 0, "A", -500, 0},
        {"down normal: top line at the reference", 3, 0, 0, 0, "A", -500, -800},
    };
    // Device points round as trunc(v + 0.5): the reference keeps them positive.
    const int32_t at[2] = {5000, 5000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Path and alignment stay set in the manager, so each case sets both.
        kqrOlf_set_TextPath(c.path);
        kqrOlf_set_TextAlignment(c.h, c.v, c.continuousH, 0);
        drawn.clear();
        ASSERT_EQ(kqrOlf_output_Text(c.text, int32_t(std::strlen(c.text)), at), 0);
        ASSERT_FALSE(drawn.empty());
        // The first stored point is the lower left corner of the square, which lies at the glyph's
        // origin, so it shows directly where the text starts.
        EXPECT_EQ(drawn[0][0], 5000 + c.x);
        EXPECT_EQ(drawn[0][1], 5000 + c.y);
    }
}

TEST(FontManager, TextBoxAndExtent)
{
    SingleFileFixture single;
    ASSERT_EQ(kqrOlf_set_Font("Helvetica"), 0);
    kqrOlf_set_CharacterHeight(1000);
    int32_t box[8];
    ASSERT_EQ(kqrOlf_TextBox("AA", 2, box), 0);
    // The corners run from the reference along the base, then up and back: two advances of 1000
    // wide and the cap height high.
    const int32_t expected[8] = {0, 0, 2000, 0, 2000, 1000, 0, 1000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box[i], expected[i]) << i;
    float w, h;
    // The length argument decides, not the terminator: two of the three characters count, 2 x
    // 1000.
    ASSERT_EQ(kqrOlf_InquireTextExtent("AAA", 2, &w, &h), 0);
    EXPECT_EQ(w, 2000.0f);
    EXPECT_EQ(h, 1000.0f);
    ASSERT_EQ(kqrOlf_InquireTextExtent("", 0, &w, &h), 0);
    EXPECT_EQ(w, 0.0f);
    kqrOlf_set_TextPath(PathDown);
    ASSERT_EQ(kqrOlf_InquireTextExtent("AZ", 2, &w, &h), 0);
    EXPECT_EQ(w, 1000.0f);   // every character counts with the widest advance
}

TEST(FontManager, OutputLeavesTheCallersBufferAlone)
{
    SingleFileFixture single;
    ASSERT_EQ(kqrOlf_find_Font("Hershey Cartographic Roman"), 21);
    // This font draws lower-case letters as capitals. The change has to happen on a copy, since
    // the buffer belongs to the caller.
    ASSERT_EQ(kqrOlf_set_Font("Hershey Cartographic Roman"), 0);
    kqrOlf_set_CharacterHeight(20);
    // No terminator: the library must not write one after the given length.
    const char text[2] = {'a', 'b'};
    const int32_t at[2] = {0, 0};
    ASSERT_EQ(kqrOlf_output_Text(text, 1, at), 0);
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(text[1], 'b');
    // Upper-cased for drawing: 'A' has two strokes, glyph 0 none.
    EXPECT_EQ(drawn.size(), 2u);
    drawn.clear();
    // A length of 0 succeeds and draws nothing.
    EXPECT_EQ(kqrOlf_output_Text(text, 0, at), 0);
    EXPECT_TRUE(drawn.empty());
}

TEST(FontManager, NoFontAtAllIsRefused)
{
    kqrOlf_font_Close();
    // Starting does not need a font to exist, so it returns 0; the missing files only show when a
    // font is selected.
    ASSERT_EQ(kqrOlf_font_Init("no-fonts-here"), 0);
    kqrOlfSetGlyphSink(keepShapes);
    drawn.clear();
    EXPECT_EQ(kqrOlf_set_Font("Helvetica"), -3);
    const int32_t at[2] = {0, 0};
    // Without a selected font, output and text box both report -3 and the sink gets no shape.
    EXPECT_EQ(kqrOlf_output_Text("A", 1, at), -3);
    int32_t box[8];
    EXPECT_EQ(kqrOlf_TextBox("A", 1, box), -3);
    EXPECT_TRUE(drawn.empty());
    kqrOlfSetGlyphSink(nullptr);
    kqrOlf_font_Close();

    kqr_font_Close();
    // Without this, a Helvetica loaded by an earlier test would still be found and the -3 expected
    // below would not come.
    kqrForgetFonts();
    ASSERT_EQ(kqr_font_Init("no-fonts-here"), 0);
    EXPECT_EQ(kqr_set_Font("Helvetica"), -3);
    EXPECT_EQ(kqr_output_Text("A", 1, at), -3);
    kqr_font_Close();
}

TEST(FontManager, CompoundFontsOutliveTheirStart)
{
    kqr_font_Close();
    kqrForgetFonts();
    ASSERT_EQ(kqr_font_Init(CGM_FONT_FIXTURE_DIR "/"), 0);
    ASSERT_EQ(kqr_set_Font("Helvetica"), 0);
    EXPECT_EQ(kqr_font_Close(), 0);
    EXPECT_EQ(kqr_font_Close(), -6);
    // Loaded fonts stay: a start without the container still finds them.
    ASSERT_EQ(kqr_font_Init("no-fonts-here"), 0);
    EXPECT_EQ(kqr_set_Font("Helvetica"), 0);
    // This font is in the fixture container but was never selected, so it was not loaded and is
    // out of reach once the container is gone.
    EXPECT_EQ(kqr_set_Font("hershey simplex roman"), -3);
    kqr_font_Close();
    kqrForgetFonts();
}

TEST(FontManager, BrokenFontFilesAreRefusedWithLoadFailure)
{
    using namespace fonttest;
    auto good = sampleFont().bytes();
    std::vector<uint8_t> cut(good.begin(), good.begin() + 120);
    FontBytes wrapped = sampleFont();
    // Each directory entry takes 8 bytes, so 8192 entries need 65536, which is 0 in 16 bits. A
    // size check done in 16 bits would accept this count although the table holds two entries.
    wrapped.header[olf::DirectoryEntries] = 8192;
    std::vector<Member> members = {{"helv.fnt", cut}, {"cour.fnt", wrapped.bytes()}, {"time.fnt", good}};
    kqr_font_Close();
    kqrForgetFonts();
    writeFile("gravfilt.fnt", compoundBytes(members));
    // The directory already ends in '/', so the manager opens the gravfilt.fnt just written to the
    // working directory.
    ASSERT_EQ(kqr_font_Init("./"), 0);
    EXPECT_EQ(kqr_set_Font("Helvetica"), -4);
    EXPECT_EQ(kqr_set_Font("Courier"), -4);
    EXPECT_EQ(kqr_set_Font("Times"), 0);
    // A refused font leaves the selected one in place.
    const int32_t at[2] = {0, 0};
    EXPECT_EQ(kqr_output_Text("A", 1, at), 0);
    kqr_font_Close();
    kqrForgetFonts();

    kqrOlf_font_Close();
    writeFile("helv.fnt", cut);
    ASSERT_EQ(kqrOlf_font_Init("."), 0);
    EXPECT_EQ(kqrOlf_set_Font("Helvetica"), -4);
    // Nothing was selected before the refused font, so the output reports -3, unlike the compound
    // case above where Times is in use.
    EXPECT_EQ(kqrOlf_output_Text("A", 1, at), -3);
    kqrOlf_font_Close();
}

TEST(FontManager, OrientationAndSkewTransformTheOutline)
{
    SingleFileFixture single;
    ASSERT_EQ(kqrOlf_set_Font("Helvetica"), 0);
    kqrOlf_set_CharacterHeight(1000);
    struct Case {
        const char* label;
        float bx, by, ux, uy;
        std::vector<int16_t> square;   // 'A' (0..500 square) at the reference (5000, 5000)
    };
    // For the skewed case the up vector is 1.118 long, so the base becomes 0.894 and up becomes
    // (0.447, 0.894). The corner (500, 0) lands at 5447, and (500, 500) at 5000 + 447.2 + 223.6 =
    // 5670.8, rounded to 5671.
    const Case cases[] = {
        {"upright", 1, 0, 0, 1, {5000, 5000, 5500, 5000, 5500, 5500, 5000, 5500}},
        {"turned 90 degrees", 0, 1, -1, 0, {5000, 5000, 5000, 5500, 4500, 5500, 4500, 5000}},
        // up (0.5, 1) becomes unit length; the base is divided by its length.
        {"skewed", 1, 0, 0.5f, 1, {5000, 5000, 5447, 5000, 5671, 5447, 5224, 5447}},
        {"mirrored", -1, 0, 0, 1, {5000, 5000, 4500, 5000, 4500, 5500, 5000, 5500}},
    };
    const int32_t at[2] = {5000, 5000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(kqrOlf_set_CharacterVectors(c.bx, c.by, c.ux, c.uy), 0);
        drawn.clear();
        ASSERT_EQ(kqrOlf_output_Text("A", 1, at), 0);
        ASSERT_EQ(drawn.size(), 1u);
        // The whole contour is compared, so the order of the corners counts too: mirroring turns
        // the direction in which the contour runs.
        EXPECT_EQ(drawn[0], c.square);
    }
}
