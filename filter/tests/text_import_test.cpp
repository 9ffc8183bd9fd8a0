// Text through ImportGR: the text records of the metafile (string, font,
// escapement, alignment, colour) for a table of text attributes, text
// paths drawn character by character, APPEND TEXT continuing a string,
// and RESTRICTED TEXT fitted into its box in every fitting mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "import_pictures.h"

using namespace importhost;

namespace {
const auto words = BinaryCgm::words;
// Background of the rendered pictures; the tests below count a pixel of another colour as ink.
constexpr uint32_t White = 0xFFFFFF;

// One text output record: its string and its reference point, which is where GDI applies the
// alignment and not necessarily the left end of the text.
struct TextOut {
    std::wstring text;
    LONG x, y;
};

struct FontRecord {
    LONG height;
    LONG escapement;
    std::wstring face;
};

struct TextRecords {
    std::vector<TextOut> outs;
    std::vector<FontRecord> fonts;
    std::vector<uint32_t> aligns;
    std::vector<uint32_t> colours;
};

// Copies the bytes out instead of casting the pointer, so the offset need not be aligned for T.
// Nothing checks the range: offset + sizeof(T) must lie within the data.
template <class T>
T at(const std::vector<uint8_t>& d, size_t offset)
{
    T v{};
    std::memcpy(&v, d.data() + offset, sizeof v);
    return v;
}

// Sorts the records the tests look at into one list per kind. Order is kept within a list, so
// back() is the last font, alignment or colour set, but the order between lists is lost. The
// offsets count from the end of the 8-byte record header, which rec.data does not include.
TextRecords textRecords(HENHMETAFILE metafile)
{
    TextRecords r;
    for (const Record& rec : records(metafile)) {
        const auto& d = rec.data;
        if (rec.type == EMR_EXTTEXTOUTW) {
            const uint32_t n = at<uint32_t>(d, 36);
            // The record stores the string's offset from its own start, header included, hence the
            // 8 taken off.
            const uint32_t offset = at<uint32_t>(d, 40) - 8;
            std::wstring s(n, L'\0');
            std::memcpy(&s[0], d.data() + offset, n * sizeof(wchar_t));
            r.outs.push_back({s, at<LONG>(d, 28), at<LONG>(d, 32)});
        } else if (rec.type == EMR_EXTCREATEFONTINDIRECTW) {
            // The LOGFONTW starts at 4, after the handle index, which puts its face name at 32.
            // wcsnlen stops at LF_FACESIZE, so a name that fills the array without a zero is not
            // read past its end.
            const auto* face = reinterpret_cast<const wchar_t*>(d.data() + 32);
            r.fonts.push_back({at<LONG>(d, 4), at<LONG>(d, 12), std::wstring(face, wcsnlen(face, LF_FACESIZE))});
        } else if (rec.type == EMR_SETTEXTALIGN) {
            r.aligns.push_back(at<uint32_t>(d, 0));
        } else if (rec.type == EMR_SETTEXTCOLOR) {
            r.colours.push_back(at<uint32_t>(d, 0));
        }
    }
    return r;
}

// Parameters of a TEXT element: position, final flag, string. With final 1 the string is complete;
// with 0 it stays open for an APPEND TEXT.
BinaryCgm::Bytes text(int x, int y, int final, const std::string& s)
{
    BinaryCgm::Bytes p = words({x, y, final});
    BinaryCgm::str(p, s);
    return p;
}

BinaryCgm::Bytes appendText(int final, const std::string& s)
{
    BinaryCgm::Bytes p = words({final});
    BinaryCgm::str(p, s);
    return p;
}

// 16.16 fixed-point reals (the default real precision).
BinaryCgm::Bytes fixedReal(double v)
{
    // floor, unlike a plain cast, keeps the fraction from going negative: 0.5 becomes 0 and 32768,
    // -0.25 becomes -1 and 49152 (-1 + 0.75).
    const int whole = int(std::floor(v));
    const int fraction = int((v - whole) * 65536.0);
    BinaryCgm::Bytes b;
    BinaryCgm::i16(b, whole);
    BinaryCgm::i16(b, fraction);
    return b;
}

// The Import belongs to the caller, so its metafile can still be used after the call, as
// HeightSpacingAndColour does to render it. A failed import is reported but does not stop the
// test; without a metafile the lists come back empty, so callers check them before using back() or
// an index.
TextRecords importText(const std::string& name, const std::function<void(BinaryCgm&)>& body, Import* im)
{
    importFile(picture(name, body), im);
    EXPECT_EQ(im->result, 0) << name;
    return im->metafile ? textRecords(im->metafile) : TextRecords{};
}

}  // namespace

TEST(Text, AttributesReachTheTextRecords)
{
    REQUIRE_IMPORT();
    // Escapement is in tenths of a degree. CHARACTER ORIENTATION gives the up vector, then the
    // base vector: for up-is-left the base points up, a quarter turn counter-clockwise, expected
    // as 3600 - 900 = 2700. TEXT ALIGNMENT gives the horizontal and vertical choice, then two
    // fractions used by continuous alignment alone. GDI has no flag for half or cap, and both rows
    // expect TA_BASELINE.
    struct Case {
        const char* name;
        std::function<void(BinaryCgm&)> attributes;
        LONG escapement;
        uint32_t align;
    } cases[] = {
        {"plain", [](BinaryCgm&) {}, 0, TA_LEFT | TA_BASELINE},
        // The metafile's device y runs up like VDC's, so a counter-clockwise
        // turn on the page is a clockwise escapement in device terms.
        {"up-is-left", [](BinaryCgm& m) { m.element(el::CHARACTER_ORIENTATION, words({-1, 0, 0, 1})); }, 2700, TA_LEFT | TA_BASELINE},
        {"upside-down", [](BinaryCgm& m) { m.element(el::CHARACTER_ORIENTATION, words({0, -1, -1, 0})); }, 1800, TA_LEFT | TA_BASELINE},
        {"centre-half", [](BinaryCgm& m) { m.element(el::TEXT_ALIGNMENT, words({2, 3}) + fixedReal(0) + fixedReal(0)); }, 0,
         TA_CENTER | TA_BASELINE},
        {"right-top", [](BinaryCgm& m) { m.element(el::TEXT_ALIGNMENT, words({3, 1}) + fixedReal(0) + fixedReal(0)); }, 0,
         TA_RIGHT | TA_TOP},
        {"left-bottom", [](BinaryCgm& m) { m.element(el::TEXT_ALIGNMENT, words({1, 5}) + fixedReal(0) + fixedReal(0)); }, 0,
         TA_LEFT | TA_BOTTOM},
        {"left-cap", [](BinaryCgm& m) { m.element(el::TEXT_ALIGNMENT, words({1, 2}) + fixedReal(0) + fixedReal(0)); }, 0,
         TA_LEFT | TA_BASELINE},
    };
    for (const Case& c : cases) {
        Import im;
        const TextRecords r = importText(std::string("text-") + c.name, [&](BinaryCgm& m) {
            m.element(el::CHARACTER_HEIGHT, words({50}));
            c.attributes(m);
            m.element(el::TEXT, text(500, 500, 1, "Label"));
        }, &im);
        // Stops here when the text was split or lost, since the next check reads outs[0].
        ASSERT_EQ(r.outs.size(), 1u) << c.name;
        EXPECT_EQ(r.outs[0].text, L"Label") << c.name;
        ASSERT_FALSE(r.fonts.empty()) << c.name;
        EXPECT_EQ(r.fonts.back().escapement, c.escapement) << c.name;
        EXPECT_EQ(r.fonts.back().face, L"Courier New") << c.name;
        EXPECT_GT(r.fonts.back().height, 0) << c.name;
        ASSERT_FALSE(r.aligns.empty()) << c.name;
        EXPECT_EQ(r.aligns.back(), c.align) << c.name;
    }
}

TEST(Text, HeightSpacingAndColour)
{
    REQUIRE_IMPORT();
    Import small, large;
    const TextRecords a = importText("text-height-20", [](BinaryCgm& m) {
        m.element(el::CHARACTER_HEIGHT, words({20}));
        m.element(el::TEXT, text(100, 500, 1, "A"));
    }, &small);
    const TextRecords b = importText("text-height-80", [](BinaryCgm& m) {
        m.element(el::COLOUR_SELECTION_MODE, words({1}));                       // direct
        m.element(el::TEXT_COLOUR, colour(255, 0, 0));
        m.element(el::CHARACTER_HEIGHT, words({80}));
        m.element(el::TEXT, text(100, 500, 1, "A"));
    }, &large);
    ASSERT_FALSE(a.fonts.empty());
    ASSERT_FALSE(b.fonts.empty());
    // A ratio is compared because the heights are in device units: 80 / 20 = 4 whatever the scale.
    // The 0.1 leaves room for rounding to whole units.
    EXPECT_NEAR(double(b.fonts.back().height) / a.fonts.back().height, 4.0, 0.1);
    ASSERT_FALSE(b.colours.empty());
    EXPECT_EQ(b.colours.back(), RGB(255, 0, 0));
    Pixels px = render(large.metafile, 200, 200);
    bool red = false;
    // The pixels hold red in the high byte (0xFF0000), while the COLORREF checked above holds it
    // in the low byte (0x0000FF). One fully red pixel is enough, so blended edge pixels do no
    // harm.
    for (uint32_t p : px.bgr)
        red = red || (p & 0xFFFFFF) == 0xFF0000;
    EXPECT_TRUE(red) << "the letter is drawn in the text colour";
}

TEST(Text, PathsOtherThanRightAreDrawnCharacterByCharacter)
{
    REQUIRE_IMPORT();
    struct Case {
        int path;
        // A 0 means that the coordinate must not change at all, since the sign is compared
        // exactly.
        int dx, dy;   // sign of the step from the first to the second character (device y runs up)
    } cases[] = {{1, -1, 0}, {2, 0, 1}, {3, 0, -1}};
    for (const Case& c : cases) {
        Import im;
        const TextRecords r = importText("text-path-" + std::to_string(c.path), [&](BinaryCgm& m) {
            m.element(el::CHARACTER_HEIGHT, words({50}));
            m.element(el::TEXT_PATH, words({c.path}));
            m.element(el::TEXT, text(500, 500, 1, "AB"));
        }, &im);
        ASSERT_EQ(r.outs.size(), 2u) << c.path;
        EXPECT_EQ(r.outs[0].text, L"A");
        EXPECT_EQ(r.outs[1].text, L"B");
        const LONG dx = r.outs[1].x - r.outs[0].x;
        const LONG dy = r.outs[1].y - r.outs[0].y;
        // Gives the sign as -1, 0 or 1: a step of -30 yields 0 - 1 = -1.
        EXPECT_EQ((dx > 0) - (dx < 0), c.dx) << c.path << ": " << dx;
        EXPECT_EQ((dy > 0) - (dy < 0), c.dy) << c.path << ": " << dy;
        // Upright characters: no turn (a full turn is none).
        ASSERT_FALSE(r.fonts.empty()) << c.path;
        EXPECT_EQ(r.fonts.back().escapement % 3600, 0) << c.path;
    }
}

TEST(Text, AppendTextContinuesTheString)
{
    REQUIRE_IMPORT();
    Import im;
    const TextRecords r = importText("text-append", [](BinaryCgm& m) {
        m.element(el::CHARACTER_HEIGHT, words({50}));
        // Final flag 0 keeps the string open across the colour change, until the APPEND TEXT with
        // flag 1 ends it.
        m.element(el::TEXT, text(100, 500, 0, "Ab"));
        m.element(el::COLOUR_SELECTION_MODE, words({1}));
        m.element(el::TEXT_COLOUR, colour(0, 0, 255));
        m.element(el::APPEND_TEXT, appendText(1, "cd"));
    }, &im);
    ASSERT_EQ(r.outs.size(), 2u);
    EXPECT_EQ(r.outs[0].text, L"Ab");
    EXPECT_EQ(r.outs[1].text, L"cd");
    // The second piece must start further right at the same height, so it follows the first
    // instead of being drawn over it.
    EXPECT_GT(r.outs[1].x, r.outs[0].x);
    EXPECT_EQ(r.outs[1].y, r.outs[0].y);
    ASSERT_FALSE(r.colours.empty());
    EXPECT_EQ(r.colours.back(), RGB(0, 0, 255)) << "the appended piece keeps its own colour";
}

TEST(Text, RestrictedTextStaysInsideItsBox)
{
    REQUIRE_IMPORT();
    // Box: 600 x 100 VDC from (200, 400); on a 200-pixel picture x 40..160, y 100..120.
    const int left = 40, right = 160, top = 100, bottom = 120;
    const struct {
        int fit;   // RestrictedTextFit: 0 BoxCap, 1 IsotropicCap, 2 Basic2, 3 Justified, 4 Suppress
        bool fills;   // the text spans most of the box width
        // True wants no ink outside the box; false wants some, so an unfitted text that happened
        // to fit would fail too.
        bool inside;
    } modes[] = {{0, true, true}, {1, false, true}, {2, false, true}, {3, true, true}, {4, false, false}};
    for (const auto& mode : modes) {
        Import im;
        Settings s;
        s.restrictedTextFit = mode.fit;
        // Width and height of the box, its corner, then final flag 1.
        BinaryCgm::Bytes p = words({600, 100, 200, 400, 1});
        BinaryCgm::str(p, "HELLO WORLD");
        importFile(picture("text-restricted-" + std::to_string(mode.fit), [&](BinaryCgm& m) {
                       // Three times the height of the box, so the text can stay inside only if
                       // the fitting mode shrinks it.
                       m.element(el::CHARACTER_HEIGHT, words({300}));
                       m.element(el::RESTRICTED_TEXT, p);
                   }),
                   &im, s);
        ASSERT_EQ(im.result, 0);
        Pixels px = render(im.metafile, 200, 200);
        // minX and maxX start beyond opposite edges. On a blank picture maxX stays -1, which the
        // check after the loops catches; otherwise a blank picture would pass as having nothing
        // outside.
        int outside = 0, minX = 200, maxX = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                if (px.at(x, y) == White)
                    continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                // One pixel of tolerance on each side for rounding and edge smoothing.
                if (x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1)
                    ++outside;
            }
        ASSERT_GE(maxX, 0) << mode.fit << ": the text is drawn";
        if (mode.inside)
            EXPECT_EQ(outside, 0) << mode.fit;
        else
            EXPECT_GT(outside, 0) << mode.fit << ": Suppress leaves the text as large as it is";
        // Three quarters of the width is 120 * 3 / 4 = 90 pixels. Modes with fills false get no
        // width check.
        if (mode.fills)
            EXPECT_GT(maxX - minX, (right - left) * 3 / 4) << mode.fit;
    }
}

TEST(Text, CompanionFileMapsAFontNameAndABadFileChangesNothing)
{
    REQUIRE_IMPORT();
    // The host initialises COM; the filter never does.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string cfg = "match \"SANSSERIF\" \"5\"\n";   // the generic family to row 4, Arial
    const std::string fontMap =
        windowsPath(testfiles::writeTemp("companion.cfg", std::vector<uint8_t>(cfg.begin(), cfg.end())));
    auto file = [](const std::string& name, const std::string& xml) {
        return windowsPath(testfiles::writeTemp(name, std::vector<uint8_t>(xml.begin(), xml.end())));
    };
    // The first substitute does not exist, so Arial can come only from the second, sans-serif, by
    // way of the row in the font map above. The name here also differs from the FONT LIST entry in
    // case and in its hyphen, and has to match all the same.
    const std::string mapping = file("mapping.aci",
                                     "<?xml version=\"1.0\"?><aci><fontMap><mapList cgmFont=\"Helvetica Narrow\" "
                                     "substitutionList=\"No Such Face, sans-serif\"/></fontMap></aci>");
    // Cut off inside a tag, so it is not well-formed XML.
    const std::string broken = file("broken.aci", "<aci><fontMap><mapList cgmFont=");
    // FONT LIST is a descriptor element: before the picture.
    BinaryCgm m;
    BinaryCgm::Bytes extent = words({0, 0, 1000, 1000});
    BinaryCgm::Bytes names;
    BinaryCgm::str(names, "HELVETICA-NARROW");
    m.beginMetafile("companion").version(1).element(el::FONT_LIST, names);
    m.beginPicture("p").element(el::VDC_EXTENT, extent).beginPictureBody();
    m.element(el::CHARACTER_HEIGHT, words({50}));
    m.element(el::TEXT, text(100, 500, 1, "Label"));
    m.endPicture().endMetafile();
    // The cases share this one picture and font map, so a different face can come only from the
    // companion file.
    const std::string withFontList = windowsPath(testfiles::writeTemp("text-companion-list.cgm", m.data));
    // Mapping file, no file, broken file, missing file. The last two must give the same face as no
    // file at all, and the import must still return 0.
    struct Case {
        std::string aci;
        const wchar_t* face;
    } cases[] = {{mapping, L"Arial"}, {"", L"Courier New"}, {broken, L"Courier New"},
                 {"Z:\\no\\such\\file.aci", L"Courier New"}};
    for (const Case& c : cases) {
        Settings s;
        s.fontMap = fontMap;
        s.aciFile = c.aci;
        Import im;
        importFile(withFontList, &im, s);
        ASSERT_EQ(im.result, 0) << c.aci;
        const TextRecords r = textRecords(im.metafile);
        ASSERT_FALSE(r.fonts.empty()) << c.aci;
        EXPECT_EQ(r.fonts.back().face, c.face) << c.aci;
    }
    CoUninitialize();
}

TEST(Text, ShippedFontMapGivesEachFamilyItsFace)
{
    REQUIRE_IMPORT();
    // Weights are those of LOGFONT: 400 is normal, 700 bold.
    struct Case {
        const char* fontList;
        const wchar_t* face;
        LONG weight;
        BYTE italic;
    } cases[] = {
        {"Helvetica", L"Arial", 400, 0},           {"Helvetica-BoldOblique", L"Arial", 700, 1},
        {"Times-Roman", L"Times New Roman", 400, 0}, {"TIMES-BOLD", L"Times New Roman", 700, 0},
        {"Courier", L"Courier New", 400, 0},       {"Symbol", L"Symbol", 400, 0},
        {"Hershey Simplex", L"Arial", 400, 0},
    };
    for (const Case& c : cases) {
        BinaryCgm m;
        BinaryCgm::Bytes names;
        BinaryCgm::str(names, c.fontList);
        m.beginMetafile("shipped").version(1).element(el::FONT_LIST, names);
        m.beginPicture("p").element(el::VDC_EXTENT, words({0, 0, 1000, 1000})).beginPictureBody();
        m.element(el::CHARACTER_HEIGHT, words({50}));
        m.element(el::TEXT, text(100, 500, 1, "Label"));
        m.endPicture().endMetafile();
        Settings s;
        s.fontMap = windowsPath(SHIPPED_FONT_MAP);
        Import im;
        importFile(windowsPath(testfiles::writeTemp("text-shipped.cgm", m.data)), &im, s);
        ASSERT_EQ(im.result, 0) << c.fontList;
        // The loop checks each font record, not just the last one. Without this flag a metafile
        // with no font record would pass unchecked.
        bool found = false;
        for (const Record& rec : records(im.metafile)) {
            if (rec.type != EMR_EXTCREATEFONTINDIRECTW)
                continue;
            const auto* face = reinterpret_cast<const wchar_t*>(rec.data.data() + 32);
            EXPECT_EQ(std::wstring(face, wcsnlen(face, LF_FACESIZE)), c.face) << c.fontList;
            // Offsets 20 and 24 are the weight and the italic byte of the LOGFONTW that starts at
            // 4. They are read here directly because FontRecord does not keep them.
            EXPECT_EQ(at<LONG>(rec.data, 20), c.weight) << c.fontList;
            EXPECT_EQ(rec.data[24], c.italic) << c.fontList;
            found = true;
        }
        EXPECT_TRUE(found) << c.fontList;
    }
}

TEST(Text, CharacterSetsGiveTheirCharacters)
{
    REQUIRE_IMPORT();
    // Five rows reach the same e acute from different bytes. In the UTF-8 row C3 A9 gives (3 << 6)
    // + 0x29 = 0xE9. The last row repeats the oem row with the override on, so byte 0x82 comes
    // through as U+0082.
    struct Case {
        const char* name;
        int type;                  // CHARACTER SET LIST entry, -1 none
        std::string designation;
        std::string bytes;
        int16_t overrideCharSet;
        wchar_t expected;
    } cases[] = {
        {"default", -1, "", "\xE9", 0, L'\xE9'},                  // ISO Latin 1 by default
        {"ansi", 4, "+-:", "\xE9", 0, L'\xE9'},
        {"oem", 4, ")-:", "\x82", 0, L'\xE9'},                    // code page 437/850 e acute
        {"latin1", 0, "B", "\xE9", 0, L'\xE9'},
        {"utf8", 4, "%/I", "\xC3\xA9", 0, L'\xE9'},
        {"oem-overridden", 4, ")-:", "\x82", 1, L'\x82'},         // the default set instead
    };
    for (const Case& c : cases) {
        BinaryCgm m;
        m.beginMetafile(c.name).version(1);
        // The default row has type -1 and writes no list, leaving the choice of set to the filter.
        if (c.type >= 0) {
            BinaryCgm::Bytes list = words({c.type});
            BinaryCgm::str(list, c.designation);
            m.element(el::CHARACTER_SET_LIST, list);
        }
        m.beginPicture("p").element(el::VDC_EXTENT, words({0, 0, 1000, 1000})).beginPictureBody();
        m.element(el::CHARACTER_HEIGHT, words({50}));
        m.element(el::TEXT, text(100, 500, 1, c.bytes));
        m.endPicture().endMetafile();
        Settings s;
        s.overrideCharSet = c.overrideCharSet;
        Import im;
        importFile(windowsPath(testfiles::writeTemp(std::string("text-cset-") + c.name + ".cgm", m.data)), &im, s);
        ASSERT_EQ(im.result, 0) << c.name;
        const TextRecords r = textRecords(im.metafile);
        ASSERT_EQ(r.outs.size(), 1u) << c.name;
        // Comparing with a string of length 1 also proves that the two UTF-8 bytes became one
        // character. The message prints the code, which stays readable when the character is not.
        EXPECT_EQ(r.outs[0].text, std::wstring(1, c.expected)) << c.name << ": " << int(r.outs[0].text[0]);
    }
}

TEST(Text, SpacingAndExpansionWidenTheText)
{
    REQUIRE_IMPORT();
    // Distance between the leftmost and rightmost ink columns. A blank picture gives -1 - 400 =
    // -401, which the check on plain catches before it is used as a divisor.
    auto inkWidth = [](const std::string& name, const std::function<void(BinaryCgm&)>& attributes) {
        Import im;
        importFile(picture(name, [&](BinaryCgm& m) {
                       m.element(el::CHARACTER_HEIGHT, words({60}));
                       attributes(m);
                       m.element(el::TEXT, text(50, 500, 1, "HHHH"));
                   }),
                   &im);
        EXPECT_EQ(im.result, 0) << name;
        Pixels px = render(im.metafile, 400, 400);
        int minX = 400, maxX = -1;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if (px.at(x, y) != White) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        return maxX - minX;
    };
    const int plain = inkWidth("text-plain-width", [](BinaryCgm&) {});
    const int spaced = inkWidth("text-spaced", [](BinaryCgm& m) { m.element(el::CHARACTER_SPACING, fixedReal(0.5)); });
    const int expanded = inkWidth("text-expanded", [](BinaryCgm& m) { m.element(el::CHARACTER_EXPANSION_FACTOR, fixedReal(2.0)); });
    ASSERT_GT(plain, 0);
    // Three gaps of half the height (60 VDC = 24 pixels) each.
    EXPECT_NEAR(spaced - plain, 3 * 12, 6);
    // Ink width leaves out the blank margins of the outer letters, so the ratio is only close to
    // 2.
    EXPECT_NEAR(double(expanded) / plain, 2.0, 0.25);
}

TEST(Text, ContinuousAlignmentPlacesTheTextAsItsFraction)
{
    REQUIRE_IMPORT();
    // Returns the ink's bounding box as left, top, right, bottom, and the number of text records
    // through outs. A blank picture leaves it at 400, 400, -1, -1.
    auto ink = [](const std::string& name, int h, double ch, int v, double cv, size_t* outs) {
        Import im;
        importFile(picture(name, [&](BinaryCgm& m) {
                       m.element(el::CHARACTER_HEIGHT, words({60}));
                       m.element(el::TEXT_ALIGNMENT, words({h, v}) + fixedReal(ch) + fixedReal(cv));
                       m.element(el::TEXT, text(500, 500, 1, "HHHH"));
                   }),
                   &im);
        EXPECT_EQ(im.result, 0) << name;
        *outs = textRecords(im.metafile).outs.size();
        Pixels px = render(im.metafile, 400, 400);
        int box[4] = {400, 400, -1, -1};
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if (px.at(x, y) != White) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
        return std::vector<int>(box, box + 4);
    };
    size_t centredOuts = 0, continuousOuts = 0;
    // Horizontal choice 2 is centre and 4 is continuous, here with fraction 0.5, which names the
    // same point. Both use the base line vertically, so the two boxes should agree.
    const std::vector<int> centred = ink("text-centre-base", 2, 0, 4, 0, &centredOuts);
    const std::vector<int> continuous = ink("text-continuous-half", 4, 0.5, 4, 0, &continuousOuts);
    EXPECT_EQ(centredOuts, 1u);
    EXPECT_EQ(continuousOuts, 4u) << "GDI cannot align continuously: one character at a time";
    // Two blank pictures would have equal boxes and pass the comparison below.
    ASSERT_GE(centred[2], 0);
    // Compares the four edges, with 3 pixels of room because letters placed one by one are rounded
    // separately.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(continuous[k], centred[k], 3) << k;
}
