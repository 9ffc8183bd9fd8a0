// The clear-text readers: hand-written elements read through the reader
// table, and every clear-text fixture read into the same driver calls as its
// binary twin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_driver.h"
#include "interpreter/records/interpreter_context.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
// Picks the generated files whose path contains the clear-text suffix. The list may come back
// empty, so the caller has to assert that it isn't, or its loop would check nothing.
std::vector<std::string> clearTextFixtures()
{
    std::vector<std::string> files;
    for (const auto& path : testfiles::generatedFiles())
        if (path.find("-clear.cgm") != std::string::npos)
            files.push_back(path);
    return files;
}

std::string binaryTwin(std::string path)
{
    // The 10 is the length of "-clear.cgm", so a-clear.cgm becomes a-binary.cgm. The path must
    // contain that suffix: without it rfind gives npos and replace throws std::out_of_range.
    path.replace(path.rfind("-clear.cgm"), 10, "-binary.cgm");
    return path;
}

// The precision declarations are written per encoding (ranges in clear
// text, bit widths in binary): the metafile driver is told each as it is.
bool encodingSpecific(const std::string& call)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test. The blank
    // after the number belongs to the prefix and keeps "mfd 4 " from matching a longer number such
    // as 40.
    return call.rfind("mfd 4 ", 0) == 0 || call.rfind("mfd 5 ", 0) == 0 || call.rfind("mfd 7 ", 0) == 0;
}

// Outcome of one read. The status is that of the open or, if the open succeeded, of the picture
// command; the log lacks the encoding-specific calls, while the errors are kept in full and in
// order.
struct Walk {
    std::vector<std::string> log;
    std::vector<int> errors;
    int status = 0;
};

// Every picture (last 0), or only the first (1).
Walk walkFile(const std::string& path, FrontWord last = 0)
{
    // Declared before the front, so it is destroyed after it and the front doesn't outlive the
    // driver it was given.
    RecordingDriver driver;
    driver.addOutputEntries();
    Walk w;
    Front f;
    w.status = f.open(path, driver);
    if (w.status == 0)
        w.status = f.command(CmdPicturesByNumber, {1, last});
    for (const auto& call : driver.log)
        if (!encodingSpecific(call))
            w.log.push_back(call);
    w.errors = driver.errors;
    return w;
}

std::vector<std::string> walk(const std::string& path)
{
    Walk w = walkFile(path);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a vector can't do.
    EXPECT_EQ(w.status, 0) << path;
    return w.log;
}

// One picture of 100 x 100 VDC around the body.
std::string metafile(const std::string& body, const std::string& descriptor = "")
{
    // Body and descriptor go in as they are, so each element in them must bring its own
    // terminator.
    return "BEGMF 'test'; MFVERSION 3; " + descriptor + " BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY;\n" + body +
           "\nENDPIC; ENDMF;\n";
}

Walk walkText(const std::string& text, FrontWord last = 0)
{
    // Named after the running test, so different tests use different files, while repeated calls
    // inside one test reuse the name. Each walk is finished before the next text is written.
    const std::string name = std::string("clear-text-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".cgm";
    return walkFile(testfiles::writeTemp(name, text), last);
}

bool hasError(const Walk& w, int code)
{
    for (int e : w.errors)
        if (e == code)
            return true;
    return false;
}

std::vector<std::string> primitives(const Walk& w)
{
    // Attribute calls are kept beside the lines and polygons, so a colour or interior style that
    // was read wrongly makes two logs differ even where the points agree.
    std::vector<std::string> out;
    for (const auto& call : w.log)
        if (call.rfind("polyline", 0) == 0 || call.rfind("polygon", 0) == 0 || call.rfind("fillAttributes", 0) == 0 ||
            call.rfind("lineAttributes", 0) == 0)
            out.push_back(call);
    return out;
}
}

TEST(ClearText, FixturesGiveTheDriverCallsOfTheirBinaryTwins)
{
    auto files = clearTextFixtures();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        auto clear = walk(path);
        auto binary = walk(binaryTwin(path));
        // Two logs that are both nearly empty would compare equal, so a minimum is asked for
        // first. The size check after it keeps the indexing of the binary log in range.
        ASSERT_GT(clear.size(), 10u) << path;
        ASSERT_EQ(clear.size(), binary.size()) << path;
        for (size_t i = 0; i < clear.size(); ++i)
            ASSERT_EQ(clear[i], binary[i]) << path << " call " << i;
    }
}

// Each written form reads into the same calls as its plain form.
TEST(ClearText, WrittenFormsReadAsTheirPlainForm)
{
    // Some written forms traced: 16#A and 2#101 are 10 and 5 in base 16 and base 2, and -16#f is
    // -15; 1.5E1 and 150e-1 are both 15, and .5 and 5E-1 both 0.5.
    struct Case {
        const char* written;
        const char* plain;
        const char* descriptor;
    } cases[] = {
        {"LINE 0,0 10,10;", "LINE (0, 0) (10, 10);", ""},
        {"line 0 0, 10 10 /", "LINE (0, 0) (10, 10);", ""},
        {"INCRLINE (0,0) (10,10);", "LINE (0, 0) (10, 10);", ""},
        {"Li$ne 0,0 1_0,10;", "LINE (0, 0) (10, 10);", ""},
        {"LINE 16#A,2#101 -16#f,+7;", "LINE (10, 5) (-15, 7);", ""},
        {"LINE 0,0 % a comment; LINE 1,1 % 10,10;", "LINE (0, 0) (10, 10);", ""},
        {";; LINE 0,0\t10,10\r\n;;", "LINE (0, 0) (10, 10);", ""},
        {"LINE 1.5E1,0 .5,2.;", "LINE (15, 0) (0.5, 2);", "VDCTYPE real;"},
        {"LINE 150e-1,0 5E-1,+2.0;", "LINE (15, 0) (0.5, 2);", "VDCTYPE real;"},
        {"INTSTYLE Solid; POLYGON (0,0) (10,0) (10,10);", "INTSTYLE solid; POLYGON (0,0) (10,0) (10,10);", ""},
        {"LINE (0,0) (10,10);", "LINECOLR 2; LINE (0, 0) (10, 10);", "BEGMFDEFAULTS; LINECOLR 2; ENDMFDEFAULTS;"},
    };
    for (const Case& c : cases) {
        Walk written = walkText(metafile(c.written, c.descriptor));
        // VDCTYPE goes to both forms, because it decides how the coordinates are read. The
        // defaults block is left out of the plain form, which sets the same colour in the picture
        // body instead.
        Walk plain = walkText(metafile(c.plain, std::string(c.descriptor).find("DEFAULTS") == std::string::npos ? c.descriptor : ""));
        ASSERT_EQ(plain.status, 0) << c.plain;
        ASSERT_FALSE(primitives(plain).empty()) << c.plain;
        EXPECT_EQ(primitives(written), primitives(plain)) << c.written;
    }
    // Both forms of the INTSTYLE case would also agree if the element had no effect in either;
    // finding s1 in the first entry shows that the style arrived.
    EXPECT_NE(primitives(walkText(metafile("INTSTYLE Solid; POLYGON (0,0) (10,0) (10,10);")))[0].find("s1"),
              std::string::npos);
}

// Bad parameter data: the error code the element reports, and the next
// element still read.
TEST(ClearText, BadParametersGiveTheirErrorCodes)
{
    const std::string longName(200, 'X');
    const std::string longNumber(200, '9');
    // In these cases -51 goes with unreadable numbers, -46 with unbalanced parentheses, -47 with a
    // coordinate short of its pair, -16 with a refused keyword and -45 with a refused element
    // name. 2147483648 is 2 to the power 31, one more than a signed 32-bit integer holds.
    struct Case {
        std::string body;
        int error;
    } cases[] = {
        {"LINE +,0 10,10;", -51},
        {"LINE 0,0 10,1x;", -51},
        {"LINE 17#1,0 10,10;", -51},
        {"LINE 1#1,0 10,10;", -51},
        {"LINE 16#1#2,0 10,10;", -51},
        {"LINE 2147483648,0 10,10;", -51},
        {"LINE " + longNumber + ",0 10,10;", -51},
        {"LINE (0,0 (10,10);", -46},
        {"LINE 0,0) 10,10;", -46},
        {"LINE 0,0 10;", -47},
        {"INTSTYLE soled;", -16},
        {"INTSTYLE " + longName + ";", -16},
        {"INTSTYLE pie;", -16},
        {longName + " 1 2 3;", -45},
        {"DASHCAP 1;", -45},
        {"DRAWINGSET;", -45},
        {"LINE \x80\xff\x01,0 10,10;", -51},
        {"\x80\xff\x01\x02;", -45},
        {"LINEWIDTH 1.5.5;", -13},
        {"LINEWIDTH -;", -51},
        {"LINEWIDTH 1e99;", -51},
    };
    for (const Case& c : cases) {
        // A good LINE follows the bad element. Its end point 10,10 on the extent of 100 is logged
        // as 0.1,0.1, the line searched for below.
        Walk w = walkText(metafile(c.body + " LINE 0,0 10,10;"));
        EXPECT_TRUE(hasError(w, c.error)) << c.body << ": wanted " << c.error;
        bool drawn = false;
        for (const auto& call : w.log)
            drawn = drawn || call.rfind("polyline 2: 0,0 0.1,0.1", 0) == 0;
        EXPECT_TRUE(drawn) << c.body << ": the next element was not read";
    }
}

// Data left over after the parameters is too much data (-37) only for an
// element that ran: a number the reader refused ends the element with its
// own error.
TEST(ClearText, TooMuchDataOnlyAfterAnElementThatRan)
{
    struct Case {
        const char* body;
        std::vector<int> errors;
    } cases[] = {
        {"LINEWIDTH 2;", {}},
        {"LINEWIDTH 2 3;", {-37}},
        {"LINEWIDTH 1.5.5 3;", {-13}},
        {"LINE +,0 10,10;", {-51}},
    };
    for (const Case& c : cases) {
        const Walk w = walkText(metafile(c.body));
        EXPECT_EQ(w.status, 0) << c.body;
        // The whole list is compared, so a -37 following the -13 or -51 fails the case.
        EXPECT_EQ(w.errors, c.errors) << c.body;
    }
}

// A METAFILE DESCRIPTION longer than one chunk of 16384 characters reaches
// the driver in two reports; a doubled quote on either side of the chunk
// boundary stays one quote.
TEST(ClearText, LongDescriptionComesInChunks)
{
    const size_t chunk = 16384;
    struct Case {
        const char* name;
        // In the first case 16383 letters and the one quote that the doubled pair stands for make
        // exactly 16384 characters; in the second the letters alone fill the chunk.
        std::string written;  // between the quotes
        std::string first, second;
    } cases[] = {
        {"quote ends the first chunk", std::string(chunk - 1, 'x') + "''HARVARD" + std::string(100, 'y'),
         std::string(chunk - 1, 'x') + "'", "HARVARD" + std::string(100, 'y')},
        {"quote starts the second chunk", std::string(chunk, 'x') + "''z", std::string(chunk, 'x'), "'z"},
    };
    for (const Case& c : cases) {
        const Walk w = walkText(metafile("LINE 0,0 10,10;", "MFDESC '" + c.written + "';"));
        EXPECT_EQ(w.status, 0) << c.name;
        EXPECT_EQ(w.errors, std::vector<int>{}) << c.name;
        std::vector<std::string> descriptions;
        for (const auto& call : w.log)
            if (call.rfind("mfd 2 ", 0) == 0)
                descriptions.push_back(call.substr(6));
        ASSERT_EQ(descriptions.size(), 2u) << c.name;
        EXPECT_EQ(descriptions[0], c.first) << c.name;
        EXPECT_EQ(descriptions[1], c.second) << c.name;
    }
}

// Input that ends inside a string, a comment or an element, and every cut
// of a small file: an error code, never a crash, hang or overrun.
TEST(ClearText, TruncatedAndUnterminatedInputEndsWithAnError)
{
    for (const char* text : {"BEGMF 'never closed;", "BEGMF 't'; % never closed ; ENDMF;", "BEGMF 't'; MFVERSION 1"}) {
        Walk w = walkText(text, 1);
        EXPECT_NE(w.status, 0) << text;
    }
    const std::string whole = metafile("LINEWIDTH 1.5; TEXT (1,1) final 'it''s'; LINE (0,0) (10,10); "
                                       "INTSTYLE hatch; POLYGON 0,0 10,0 10,10;");
    // The uncut text has to read without error, or the failures expected of the cuts would prove
    // nothing.
    ASSERT_EQ(walkText(whole).status, 0);
    const size_t end = whole.find("ENDPIC");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        Walk w = walkText(whole.substr(0, cut), 1);
        // A cut before ENDPIC must fail. From there on either status is accepted, and the read
        // only has to return.
        if (cut < end)
            EXPECT_NE(w.status, 0) << "cut at " << cut;
    }
}

// Pictures by name compare whole names, ignoring case.
TEST(ClearText, PicturesByNameCompareWholeNames)
{
    const std::string path = testfiles::writeTemp(
        "clear-text-names.cgm", std::string("BEGMF 'names'; MFVERSION 1;\n"
                                            "BEGPIC ''; BEGPICBODY; ENDPIC;\n"
                                            "BEGPIC 'A'; BEGPICBODY; ENDPIC;\n"
                                            "BEGPIC 'AB'; BEGPICBODY; ENDPIC;\n"
                                            "BEGPIC 'ABC'; BEGPICBODY; ENDPIC;\n"
                                            "ENDMF;\n"));
    struct Case {
        const char* wanted;
        const char* opened;   // none: not found
    } cases[] = {
        {"ABC", "delimiter 3 ABC"}, {"abc", "delimiter 3 ABC"}, {"ab", "delimiter 3 AB"},
        {"A", "delimiter 3 A"},     {"ABCD", nullptr},         {"B", nullptr},
    };
    for (const Case& c : cases) {
        RecordingDriver driver;
        Front f;
        ASSERT_EQ(f.open(path, driver), 0);
        // The parameters are a count of one and the name's address carried in an integer word. The
        // name is a string literal, so it stays valid during the command.
        const int status = f.command(CmdPicturesByName, {1, reinterpret_cast<FrontWord>(c.wanted)});
        if (c.opened) {
            EXPECT_EQ(status, 0) << c.wanted;
            // Comparing with a list of exactly one entry also catches "ab" opening A or ABC
            // besides AB.
            EXPECT_EQ(driver.eventsStartingWith("delimiter 3"), std::vector<std::string>{c.opened}) << c.wanted;
        } else {
            EXPECT_NE(status, 0) << c.wanted;
            EXPECT_TRUE(driver.eventsStartingWith("delimiter 3").empty()) << c.wanted;
        }
    }
}
