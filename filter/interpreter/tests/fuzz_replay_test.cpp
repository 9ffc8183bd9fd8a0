// The fuzz targets' input path in the normal test run: a real file through
// the import-like prefix draws, and every input that once failed a target
// ends with a known result code (the sanitizers watch the rest).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "metafile_input.h"
#include "sdr_input.h"
#include "interpreter/records/errors.h"
#include "test_files.h"

namespace {
std::vector<uint8_t> importLike(const std::vector<uint8_t>& metafile)
{
    std::vector<uint8_t> input(ImportLikePrefix, ImportLikePrefix + MetafileInputPrefixSize);
    input.push_back(0);   // no font map
    input.push_back(0);
    input.insert(input.end(), metafile.begin(), metafile.end());
    return input;
}

MetafileRun run(const std::vector<uint8_t>& input)
{
    return runMetafileInput(input.data(), input.size(), testfiles::tempPath("fuzz-replay"));
}

bool knownResult(int status)
{
    const char* text = nullptr;
    vrnErrMsg(status, &text);
    return status == 0 || (text && std::strcmp(text, "Unknown error") != 0 &&
                           std::strncmp(text, "vrnErrMsg:", 10) != 0);
}
}

TEST(FuzzReplay, ImportLikePrefixDrawsEveryRealFile)
{
    auto files = testfiles::corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        MetafileRun r = run(importLike(testfiles::readAll(path)));
        EXPECT_EQ(r.status, 0) << path;
        EXPECT_GT(r.points, 0) << path;
        EXPECT_EQ(r.messages, 0) << path;
    }
}

TEST(FuzzReplay, CommandsFromThePrefixChooseThePicture)
{
    auto files = testfiles::filesIn(CGM_GENERATED_DIR, {"multipage-binary.cgm"});
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        std::vector<uint8_t> input = importLike(testfiles::readAll(path));
        input[11] = 1 | (1 << 3);   // picture 2 only
        MetafileRun second = run(input);
        input[11] = 1 | (5 << 3);   // picture 6: none
        MetafileRun missing = run(input);
        EXPECT_EQ(second.status, 0) << path;
        EXPECT_GT(second.points, 0) << path;
        EXPECT_EQ(missing.status, ErrNoSuchPicture) << path;
        EXPECT_EQ(missing.points, 0) << path;
    }
}

// Prefix byte 10's top bit gives the driver a host's own entries: with
// option 33 (byte 0, 32) a structure's polyline also reaches the polyline
// region entry.
TEST(FuzzReplay, AHostsOwnEntriesReceiveTheRegionsOfAStructure)
{
    BinaryCgm m;
    BinaryCgm::Bytes begin;
    BinaryCgm::str(begin, "part");
    BinaryCgm::str(begin, "grobject");
    BinaryCgm::i16(begin, 0);
    m.beginMetafile().version(4).beginPicture().beginPictureBody();
    m.element(el::BEGIN_APPLICATION_STRUCTURE, begin).element(el::BEGIN_APPLICATION_STRUCTURE_BODY).polyline({0, 0, 100, 0, 100, 100, 0, 100}).element(el::END_APPLICATION_STRUCTURE);
    m.endPicture().endMetafile();
    std::vector<uint8_t> input = importLike(m.data);
    input[0] |= 32;
    const MetafileRun plain = run(input);
    input[10] = 0x80;
    const MetafileRun host = run(input);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(host.status, 0);
    EXPECT_GT(plain.points, 0);
    EXPECT_EQ(host.points, plain.points + 4);
}

std::vector<uint8_t> oneText(const std::string& text)
{
    BinaryCgm m;
    BinaryCgm::Bytes params;
    BinaryCgm::i16(params, 100);
    BinaryCgm::i16(params, 100);
    BinaryCgm::i16(params, 1);
    BinaryCgm::str(params, text);
    m.beginMetafile().version(4).beginPicture().beginPictureBody();
    m.element(el::CHARACTER_HEIGHT, {0, 100}).element(el::TEXT, params);
    m.endPicture().endMetafile();
    return importLike(m.data);
}

// Without text entries the text is drawn with the outline fonts the build
// generates: glyph outlines reach the driver as points.
TEST(FuzzReplay, TextIsDrawnWithTheGeneratedFonts)
{
    const MetafileRun none = run(oneText(""));
    const MetafileRun text = run(oneText("Hello"));
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.messages, 0);
    EXPECT_GT(text.points, none.points + 20);
}

// With a host's entries (byte 10, top bit) the driver's text entry draws
// a text or refuses it by its first byte ('(' by its answer, ')' by the
// status word); a refused text is drawn character by character and, those
// refused too, in outline.
TEST(FuzzReplay, TheTextEntriesDrawOrRefuseByTheFirstByte)
{
    struct Case {
        const char* text;
        bool drawn;
        int texts;
    } cases[] = {
        {"Ab", true, 1},
        {"((", false, 3},
        {"))", false, 3},
    };
    std::vector<uint8_t> empty = oneText("");
    empty[10] = 0x80;
    const MetafileRun none = run(empty);
    for (const Case& c : cases) {
        std::vector<uint8_t> input = oneText(c.text);
        input[10] = 0x80;
        const MetafileRun r = run(input);
        EXPECT_EQ(r.status, 0) << c.text;
        EXPECT_EQ(r.texts, c.texts) << c.text;
        if (c.drawn)
            EXPECT_EQ(r.points, none.points) << c.text;
        else
            EXPECT_GT(r.points, none.points + 20) << c.text;
    }
}

// A scratch file that cannot be written stops the run with a message
// instead of passing an input that never reached the interpreter.
TEST(FuzzReplayDeathTest, AScratchFileThatCannotBeWrittenStopsTheRun)
{
    const std::vector<uint8_t> input = oneText("Hello");
    const std::string scratch = testfiles::tempPath("fuzz-replay-no-such-folder") + "/input";
    EXPECT_DEATH(runMetafileInput(input.data(), input.size(), scratch), "cannot write the scratch file");
}

TEST(FuzzReplay, EveryRegressionInputEndsWithAKnownResult)
{
    auto files = testfiles::filesIn(CGM_FUZZ_REGRESSION_DIR, {".bin"});
    ASSERT_FALSE(files.empty()) << CGM_FUZZ_REGRESSION_DIR;
    for (const auto& path : files) {
        std::vector<uint8_t> input = testfiles::readAll(path);
        if (testfiles::baseName(path).compare(0, 4, "sdr-") == 0) {
            runSdrInput(input.data(), input.size(), testfiles::tempPath("fuzz-replay"));
            continue;
        }
        MetafileRun r = run(input);
        EXPECT_TRUE(knownResult(r.status)) << path << ": " << r.status;
    }
}

// Members at the precisions the prefix sets; a getter of another type
// reports on standard output, through the console function.
TEST(FuzzReplay, RecordMembersAtThePrefixPrecisions)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        int members;
        int messages;
    } cases[] = {
        {"16-bit integers", {0, 0, 0, 0, 0, 6, 0, 2, 0, 7, 0xFF, 0xFD}, 1, 0},
        {"32-bit integers", {3, 0, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 7}, 1, 0},
        {"string then real", {0, 0, 0, 0, 0, 13, 0, 1, 3, 'a', 'b', 'c', 0, 12, 0, 1, 0, 1, 0, 0}, 2, 0},
        {"another type's getter", {0, 0, 0, 2, 0, 13, 0, 1, 3, 'a', 'b', 'c'}, 1, 1},
        {"nested record", {0, 0, 0, 0, 0, 1, 0, 1, 6, 0, 6, 0, 1, 0, 5}, 1, 0},
    };
    for (const Case& c : cases) {
        SdrRun r = runSdrInput(c.input.data(), c.input.size(), testfiles::tempPath("fuzz-sdr"));
        EXPECT_EQ(r.members, c.members) << c.name;
        EXPECT_EQ(r.messages, c.messages) << c.name;
    }
}
