// The character-encoding readers: a drawing written in the character
// encoding reads into the driver calls of its clear-text twin; opcodes,
// basic format numbers, substitution, point lists and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "character_builder.h"
#include "front_driver.h"
#include "interpreter/records/interpreter_context.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
struct Walk {
    std::vector<std::string> log;
    std::vector<int> errors;
    int status = 0;
};

// The precision declarations are written per encoding.
bool encodingSpecific(const std::string& call)
{
    return call.rfind("mfd 4 ", 0) == 0 || call.rfind("mfd 5 ", 0) == 0 || call.rfind("mfd 7 ", 0) == 0;
}

Walk walkBytes(const std::string& bytes, FrontWord last = 0)
{
    const std::string name =
        std::string("character-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".cgm";
    RecordingDriver driver;
    driver.addOutputEntries();
    Walk w;
    Front f;
    w.status = f.open(testfiles::writeTemp(name, bytes), driver);
    if (w.status == 0)
        w.status = f.command(CmdPicturesByNumber, {1, last});
    for (const auto& call : driver.log)
        if (!encodingSpecific(call))
            w.log.push_back(call);
    w.errors = driver.errors;
    return w;
}

std::vector<std::string> polylines(const Walk& w)
{
    std::vector<std::string> out;
    for (const auto& call : w.log)
        if (call.rfind("polyline ", 0) == 0 || call.rfind("disjointPolyline ", 0) == 0)
            out.push_back(call);
    return out;
}

// BEGIN METAFILE (with declarations) to BEGIN PICTURE BODY of a 100 x 100
// picture; the body follows.
CharacterCgm start(const std::string& declarations = "", const std::string& name = "test", bool direct = false)
{
    CharacterCgm m;
    m.op(el::BEGIN_METAFILE).raw(declarations).string(name);
    m.op(el::METAFILE_VERSION).integer(3);
    m.op(el::BEGIN_PICTURE).string("p");
    m.op(el::VDC_EXTENT).integer(0).integer(0).integer(100).integer(100);
    if (direct)
        m.op(el::COLOUR_SELECTION_MODE).integer(1);
    m.op(el::BEGIN_PICTURE_BODY);
    return m;
}

std::string finish(CharacterCgm& m)
{
    m.op(el::END_PICTURE).op(el::END_METAFILE);
    return m.data;
}

const char* const ClearStart = "BEGMF 'test'; MFVERSION 3; BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY;\n";
}

TEST(CharacterEncoding, DrawingReadsLikeItsClearTextTwin)
{
    CharacterCgm m = start();
    m.op(el::POLYLINE).points({0, 0, 10, 10, 37, -1});
    m.op(el::DISJOINT_POLYLINE).points({0, 0, 10, 0, 0, 20, 10, 20});
    m.op(el::LINE_COLOUR).integer(2);
    m.op(el::LINE_WIDTH).real(2.5);
    m.op(el::INTERIOR_STYLE).integer(1);
    m.op(el::POLYGON).points({0, 0, 50, 0, 50, 50});
    m.op(el::TEXT).integer(10).integer(10).integer(1).string("Hi");
    const Walk character = walkBytes(finish(m));
    const Walk clear = walkBytes(std::string(ClearStart) +
                                 "LINE (0,0) (10,10) (37,-1); DISJTLINE (0,0) (10,0) (0,20) (10,20); LINECOLR 2;"
                                 "LINEWIDTH 2.5; INTSTYLE solid; POLYGON (0,0) (50,0) (50,50); TEXT (10,10) final 'Hi';"
                                 "ENDPIC; ENDMF;");
    ASSERT_EQ(clear.status, 0);
    ASSERT_EQ(character.status, 0);
    EXPECT_EQ(character.log, clear.log);
    EXPECT_EQ(character.errors, std::vector<int>{});
    ASSERT_EQ(polylines(character).size(), 2u);
}

// Opcodes and basic format integers as the encoding's tables give them.
TEST(CharacterEncoding, OpcodesAndBasicFormatIntegers)
{
    // "0" " " BEGIN METAFILE, "!" DISJOINT POLYLINE, 0x61 0x45 is 37 and
    // 0x51 is -1.
    CharacterCgm m = start();
    m.raw("!").integer(0).integer(0).raw("\x61\x45\x51");
    const Walk w = walkBytes(finish(m));
    ASSERT_EQ(w.status, 0);
    ASSERT_EQ(w.log.front(), "delimiter 1 test");
    ASSERT_EQ(polylines(w).size(), 1u);
    EXPECT_EQ(polylines(w)[0], "disjointPolyline 2: 0,0 0.37,-0.01 [t1 c1 w1.024]");
    // "1" "," is END METAFILE DEFAULTS REPLACEMENT (class 1, id 0): the
    // state check refuses it in a picture body.
    CharacterCgm d = start();
    d.raw("1,").op(el::POLYLINE).points({0, 0, 10, 10});
    const Walk refused = walkBytes(finish(d));
    bool seen = false;
    for (const auto& call : refused.log)
        seen = seen || (call.rfind("error ", 0) == 0 && call.find(" at 1/0") != std::string::npos);
    EXPECT_TRUE(seen);
}

// "~G" declared: "~G" in the data is 0x07 and a raw 0x07 is ignored; an
// undeclared "~x" is "~x"; "~0" is no declaration.
TEST(CharacterEncoding, SubstitutionDeclarations)
{
    struct Case {
        std::string declarations;
        std::string name;
        std::string delivered;
    } cases[] = {
        {"~G\x1b\\", "A~GB", "A\x07" "B"},
        {"~G\x1b\\", "A\x07" "C", "AC"},
        {"~G\x1b\\", "A~xB", "A~xB"},
        {"~>\x1b\\", "A~>B", "A~B"},
        {"~G~J\x1b\\", "~J~G", "\n\x07"},
        {"", "plain", "plain"},
    };
    for (const Case& c : cases) {
        CharacterCgm m = start(c.declarations, c.name);
        m.op(el::POLYLINE).points({0, 0, 10, 10});
        const Walk w = walkBytes(finish(m));
        ASSERT_FALSE(w.log.empty()) << c.name;
        EXPECT_EQ(w.log.front(), "delimiter 1 " + c.delivered) << c.name;
        EXPECT_EQ(polylines(w).size(), 1u) << c.name;
    }
    CharacterCgm bad = start("~0\x1b\\");
    const Walk w = walkBytes(finish(bad));
    EXPECT_NE(std::find(w.errors.begin(), w.errors.end(), -19), w.errors.end());
    EXPECT_TRUE(polylines(w).empty());
}

// After the first point a 0x50 announces a mode: 1 goes on with
// displacements, another reads codes from the bit stream.
TEST(CharacterEncoding, PointListModes)
{
    CharacterCgm m = start();
    m.op(el::POLYLINE).integer(10).integer(10).raw("\x50" + CharacterCgm::stream("000001")).integer(5).integer(0);
    m.op(el::POLYLINE).integer(10).integer(10).raw("\x50" + CharacterCgm::stream("000010" "10" "01" "00" "10" "110" "0" "110" "1"));
    const Walk w = walkBytes(finish(m));
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(polylines(w), (std::vector<std::string>{
                                "polyline 2: 0.1,0.1 0.15,0.1 [t1 c1 w1.024]",
                                "polyline 4: 0.1,0.1 0.11,0.09 0.11,0.1 0.13,0.08 [t1 c1 w1.024]",
                            }));
}

// An incremental list after the absolute first point (10,10): the mode
// byte of mode 2, then the codes' bit stream.
std::string incrementalList(const std::vector<int>& codes)
{
    return CharacterCgm::basic(10) + CharacterCgm::basic(10) + "\x50" +
           CharacterCgm::stream("000010" + CharacterCgm::incremental(codes));
}

// Codes of magnitude 20 and more control the list: -24 ends it, 24 and -23
// add 40 and 20 to the displacement being built, 20 and 21 raise and lower
// the scale exponent (0 to 3) the displacements are scaled by.
TEST(CharacterEncoding, IncrementalControlCodes)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        const char* clear;  // the points as clear text
    } cases[] = {
        {"data codes past 16", {19, 17, -18, -16, -24}, "(10,10) (29,27) (11,11)"},
        {"24 adds 40, -23 adds 20", {24, 5, -23, -3, -23, 24, 0, 2, -24}, "(10,10) (55,27) (115,29)"},
        {"escapes before a negative code", {24, -19, 0, -24}, "(10,10) (31,10)"},
        {"20 doubles", {20, 3, 20, 1, -24}, "(10,10) (16,14)"},
        {"the exponent stops at 3", {20, 20, 20, 20, 1, 1, -24}, "(10,10) (18,18)"},
        {"21 halves, not below 0", {21, 3, 20, 21, 2, -24}, "(10,10) (13,12)"},
        {"the scale applies to the built value", {20, 24, 1, 0, -24}, "(10,10) (92,10)"},
        {"-24 ends the list", {1, 1, -24, 1, 1}, "(10,10) (11,11)"},
    };
    for (const Case& c : cases) {
        CharacterCgm m = start();
        m.op(el::POLYLINE).raw(incrementalList(c.codes));
        const Walk character = walkBytes(finish(m));
        const Walk clear = walkBytes(std::string(ClearStart) + "LINE " + c.clear + "; ENDPIC; ENDMF;");
        ASSERT_EQ(character.status, 0) << c.name;
        ASSERT_EQ(polylines(clear).size(), 1u) << c.name;
        EXPECT_EQ(polylines(character), polylines(clear)) << c.name;
        EXPECT_EQ(character.errors, std::vector<int>{}) << c.name;
    }
}

// The end code after an x leaves an odd number of coordinates; a control
// code without a meaning here stops the list as illegal data.
TEST(CharacterEncoding, IncrementalListErrors)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        int error;
    } cases[] = {
        {"end after an x", {1, 1, 1, -24}, -47},
        {"unknown control code 22", {1, 22, 1}, -51},
        {"unknown control code -20", {-20, 1, 1}, -51},
    };
    for (const Case& c : cases) {
        CharacterCgm m = start();
        m.op(el::POLYLINE).raw(incrementalList(c.codes));
        m.op(el::POLYLINE).points({0, 0, 10, 10});
        const Walk w = walkBytes(finish(m));
        EXPECT_NE(std::find(w.errors.begin(), w.errors.end(), c.error), w.errors.end()) << c.name;
        EXPECT_EQ(polylines(w).back().rfind("polyline 2: 0,0 0.1,0.1", 0), 0u) << c.name << ": the next element is read";
    }
}

// An incremental list read in chunks goes on in the stream where the last
// chunk stopped, inside a byte too: DISJOINT POLYLINE reads two points at
// a time, POLYLINE 1024.
TEST(CharacterEncoding, IncrementalListsGoOnAcrossChunks)
{
    CharacterCgm m = start();
    m.op(el::DISJOINT_POLYLINE).raw(incrementalList({1, 1, 2, 2, 3, 3, 1, 0, 0, 1, -24}));
    // Six bits for the first displacement, four for each further one: the
    // second chunk starts inside a byte.
    std::vector<int> ramp{2, 0};
    std::string clearRamp = "(10,10) (12,10)";
    for (int i = 1; i <= 1100; ++i) {
        ramp.push_back(i % 2);
        ramp.push_back(0);
        clearRamp += " (" + std::to_string(12 + (i + 1) / 2) + ",10)";
    }
    ramp.push_back(-24);
    m.op(el::POLYLINE).raw(incrementalList(ramp));
    const Walk character = walkBytes(finish(m));
    const Walk clear = walkBytes(std::string(ClearStart) + "DISJTLINE (10,10) (11,11) (13,13) (16,16) (17,16) (17,17);" +
                                 "LINE " + clearRamp + "; ENDPIC; ENDMF;");
    ASSERT_EQ(character.status, 0);
    ASSERT_EQ(polylines(clear).size(), 3u) << "the long line goes to the driver in two runs";
    EXPECT_EQ(polylines(character), polylines(clear));
    EXPECT_EQ(character.errors, std::vector<int>{});
}

// The scale exponent belongs to the mode: it stays from list to list while
// the mode does, and a change of mode starts it at 0 again.
TEST(CharacterEncoding, IncrementalScaleStaysWithTheMode)
{
    CharacterCgm m = start();
    m.op(el::POLYLINE).raw(incrementalList({20, 1, 1, -24}));
    m.op(el::POLYLINE).raw(incrementalList({1, 1, -24}));
    m.op(el::POLYLINE).integer(10).integer(10).raw("\x50" + CharacterCgm::stream("000001")).integer(1).integer(1);
    m.op(el::POLYLINE).raw(incrementalList({1, 1, -24}));
    const Walk character = walkBytes(finish(m));
    const Walk clear = walkBytes(std::string(ClearStart) + "LINE (10,10) (12,12); LINE (10,10) (12,12);" +
                                 "LINE (10,10) (11,11); LINE (10,10) (11,11); ENDPIC; ENDMF;");
    ASSERT_EQ(polylines(clear).size(), 4u);
    EXPECT_EQ(polylines(character), polylines(clear));
    EXPECT_EQ(character.errors, std::vector<int>{});
}

// Real VDC whose default exponent is far below -8: the displacement unit
// 2^(-exponent - 8) times 2^exponent is 2^-8, though the unit alone is past
// the float range.
TEST(CharacterEncoding, IncrementalUnitOfAVerySmallDefaultExponent)
{
    CharacterCgm m;
    m.op(el::BEGIN_METAFILE).string("test");
    m.op(el::METAFILE_VERSION).integer(3);
    m.op(el::VDC_TYPE).integer(1);
    m.op(el::BEGIN_PICTURE).string("p");
    m.op(el::VDC_EXTENT).real(0).real(0).real(1).real(1);
    m.op(el::BEGIN_PICTURE_BODY);
    m.op(el::VDC_REAL_PRECISION).integer(10).integer(-10).integer(-200).integer(1);
    m.op(el::POLYLINE).integer(0).integer(0).raw("\x50" + CharacterCgm::stream("000010" + CharacterCgm::incremental({1, 2, -24})));
    const Walk character = walkBytes(finish(m));
    const Walk clear = walkBytes("BEGMF 'test'; MFVERSION 3; VDCTYPE real; BEGPIC 'p'; VDCEXT 0 0 1 1; BEGPICBODY;"
                                 "LINE (0,0) (0.00390625,0.0078125); ENDPIC; ENDMF;");
    ASSERT_EQ(polylines(clear).size(), 1u);
    EXPECT_EQ(polylines(character), polylines(clear));
    EXPECT_EQ(character.errors, std::vector<int>{});
}

TEST(CharacterEncoding, BadInputEndsWithAnError)
{
    const std::string longNumber = "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x5f";
    for (const std::string& body : {std::string("\x20") + longNumber + "\x40",   // integer outside 32 bits
                                     std::string("\x20\x40"),                     // one VDC value
                                     std::string("\x24\x40\x40\x41\x1bXnever closed"),
                                     std::string("\x3f\x3f\x80\xff\x01")}) {
        CharacterCgm m = start();
        m.raw(body);
        const Walk w = walkBytes(finish(m), 1);
        EXPECT_FALSE(w.errors.empty()) << testing::PrintToString(body);
    }
    CharacterCgm m = start("~G\x1b\\");
    m.op(el::POLYLINE).points({0, 0, 10, 10, 20, 5});
    m.op(el::INTERIOR_STYLE).integer(1).op(el::POLYGON).points({0, 0, 50, 0, 50, 50});
    m.op(el::TEXT).integer(10).integer(10).integer(1).string("it~Gs");
    const std::string whole = finish(m);
    ASSERT_EQ(walkBytes(whole, 1).status, 0);
    const size_t end = whole.size() - 4;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const Walk w = walkBytes(whole.substr(0, cut), 1);
        if (cut < end)
            EXPECT_NE(w.status, 0) << "cut at " << cut;
    }
}

// Direct colours: the components interleaved bit by bit, six bits a byte,
// at the default colour precision of 6 bits and value extent 0..63.
TEST(CharacterEncoding, DirectColoursAreInterleavedBitStreams)
{
    struct Case {
        const char* bits;   // r g b interleaved, most significant first
        const char* clear;  // the same colour at 0..255
    } cases[] = {
        {"100100100100100100", "255 0 0"},
        {"010010010010010010", "0 255 0"},
        {"111111111111111111", "255 255 255"},
        {"100000100000100000", "170 0 0"},
    };
    for (const Case& c : cases) {
        CharacterCgm m = start("", "test", true);
        m.op(el::LINE_COLOUR).raw(CharacterCgm::stream(c.bits));
        m.op(el::POLYLINE).points({0, 0, 10, 10});
        const Walk character = walkBytes(finish(m));
        const Walk clear = walkBytes(std::string("BEGMF 'test'; MFVERSION 3; BEGPIC 'p'; VDCEXT 0 0 100 100; COLRMODE direct;"
                                                 "BEGPICBODY; LINECOLR ") +
                                     c.clear + "; LINE (0,0) (10,10); ENDPIC; ENDMF;");
        ASSERT_EQ(polylines(character).size(), 1u) << c.bits;
        EXPECT_EQ(polylines(character), polylines(clear)) << c.bits;
        EXPECT_EQ(character.errors, std::vector<int>{}) << c.bits;
    }
}

// The defaults replacement of the descriptor reaches the picture.
TEST(CharacterEncoding, DefaultsReplacement)
{
    CharacterCgm m;
    m.op(el::BEGIN_METAFILE).string("test");
    m.op(el::METAFILE_VERSION).integer(3);
    m.op(el::METAFILE_DEFAULTS_REPLACEMENT).op(el::LINE_COLOUR).integer(2).op(1, 0);  // the encoding's end of the replacement: no element of its own
    m.op(el::BEGIN_PICTURE).string("p");
    m.op(el::VDC_EXTENT).integer(0).integer(0).integer(100).integer(100);
    m.op(el::BEGIN_PICTURE_BODY);
    m.op(el::POLYLINE).points({0, 0, 10, 10});
    const Walk character = walkBytes(finish(m));
    const Walk clear = walkBytes(std::string("BEGMF 'test'; MFVERSION 3; BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY;"
                                             "LINECOLR 2; LINE (0,0) (10,10); ENDPIC; ENDMF;"));
    ASSERT_EQ(polylines(character).size(), 1u);
    EXPECT_EQ(polylines(character), polylines(clear));
    EXPECT_EQ(character.errors, std::vector<int>{});
}

// A string longer than one chunk: the chunks join to the whole string, an
// escape pair of a nested string split between chunks included.
TEST(CharacterEncoding, LongStringsArriveInChunksThatJoin)
{
    const std::string name = std::string(16383, 'a') + "\x1bXb\x1b\\" + std::string(100, 'c');
    CharacterCgm m = start("", name);
    m.op(el::POLYLINE).points({0, 0, 10, 10});
    const Walk w = walkBytes(finish(m));
    ASSERT_EQ(w.status, 0);
    std::string joined;
    size_t chunks = 0;
    for (const auto& call : w.log) {
        if (call.rfind("delimiter 1 ", 0) == 0) {
            joined += call.substr(12);
            ++chunks;
        }
    }
    EXPECT_EQ(chunks, 2u);
    EXPECT_EQ(joined, name);
    EXPECT_EQ(polylines(w).size(), 1u);
}
