/*
 * Checks the front's command interface through Front, for the most part with a RecordingDriver
 * attached. The option tests look at the written-back word, the status and the field that changed;
 * the instance tests use up the slots and call with a closed handle. The others open a metafile,
 * ask for pictures by number or name and examine the driver's log, where "delimiter" lines mark
 * the limits of the metafile and its pictures. Front closes its instance in its destructor, which
 * frees the slot for the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgm_builder.h"
#include "front_driver.h"
#include "interpreter/front/front.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
std::string threePictures()
{
    BinaryCgm m;
    m.beginMetafile("three").version(1);
    for (const char* name : {"one", "two", "three"})
        m.beginPicture(name).beginPictureBody().polyline({0, 0, 100, 100}).endPicture();
    m.endMetafile();
    return testfiles::writeTemp("three-pictures.cgm", m.data);
}
}

TEST(FrontOptions, ClampsAndWriteBacks)
{
    Front f;
    OutputState& os = *f.handle;
    struct Case {
        int option;
        FrontWord value;
        FrontWord writtenBack;
        int status;
    } cases[] = {
        {11, 1025, 1024, 0}, {11, 1024, 1024, 0}, {28, 301, 300, 0}, {30, 7, 6, 0},
        {18, 450, 90, 0},    {18, -450, -90, 0},  {18, 360, 0, 0},   {2, 8, 8, -1},
        {2, 16, 16, 0},      {13, 100, 100, 0},   {25, 9, 9, 0},     {31, 12, 12, 0},
    };
    // The cases run in order on one instance, so the fields checked afterwards hold the last value
    // set. Options 11, 28 and 30 round down to even numbers, as 7 becomes 6, and option 18 drops
    // whole turns, as 450 becomes 90. Option 2 refuses 8 with -1 but leaves the word as it was.
    for (const Case& c : cases) {
        FrontWord written = 0;
        EXPECT_EQ(f.option(c.option, c.value, &written), c.status) << c.option << "=" << c.value;
        EXPECT_EQ(written, c.writtenBack) << c.option << "=" << c.value;
    }
    EXPECT_EQ(os.maxPointsPerCall, 1024);
    EXPECT_EQ(os.maxPointsPerPolygon, 300);
    EXPECT_EQ(os.maxPointsPerPolygonSet, 6);
    EXPECT_NEAR(os.rotation, 0.0f, 1e-6f);
    EXPECT_EQ(os.vdcClampMode, 16);
    EXPECT_EQ(os.clampRange[1], 32767.0f);
    // Option 13 was last 100, which leaves memory input off; 101 further down is the first size
    // that turns it on.
    EXPECT_EQ(os.memoryInputOn, 0);
    // Option 25 wrote 9 back and reported 0, yet the field is -1: neither the word nor the status
    // shows that the value was not taken.
    EXPECT_EQ(os.restrictedTextFit, -1);
    EXPECT_EQ(os.metafileProducer, 1);

    EXPECT_EQ(f.option(18, -450), 0);
    // The word is in degrees and the field in radians: -450 leaves -90, which is -pi/2.
    EXPECT_NEAR(os.rotation, -3.1415926535f / 2, 1e-6f);
    EXPECT_EQ(f.option(13, 101), 0);
    EXPECT_EQ(os.memoryInputOn, 1);
    EXPECT_EQ(os.memoryInputSize, 101);
    EXPECT_EQ(f.option(2, 32), 0);
    EXPECT_EQ(os.clampRange[0], -2147483648.0f);
    EXPECT_EQ(f.option(25, 7), 0);
    EXPECT_EQ(os.restrictedTextFit, 7);
    EXPECT_EQ(f.option(24, 0x1234), 0);
    EXPECT_EQ(os.greyFuzzPercent, 0x34);
    EXPECT_EQ(f.option(10, 5), 0);
    EXPECT_EQ(os.textAttributeSwitch, 0);
    EXPECT_EQ(f.option(99, 5), 0);
}

TEST(FrontOptions, PointsPerCallNeverMakesATinyOrHugeBuffer)
{
    Front f;
    // Each of these is answered with 0 yet leaves the default of 5000. Rounding 1 down to even
    // would give an empty buffer, whereas 3 below gives 2.
    for (FrontWord v : {0, 1, -2, -1000, 0x7FFFFFFE})
        EXPECT_EQ(f.option(11, v), 0) << v;
    EXPECT_EQ(f.handle->maxPointsPerCall, 5000);
    EXPECT_EQ(f.option(11, 3), 0);
    EXPECT_EQ(f.handle->maxPointsPerCall, 2);
}

TEST(Front, SixthInstanceIsRefused)
{
    // The vector keeps every slot taken until the test ends; its elements' destructors then close
    // the instances.
    std::vector<Front> open(MaxInstances);
    for (const Front& f : open)
        ASSERT_NE(f.handle, nullptr);
    Front sixth;
    EXPECT_EQ(sixth.handle, nullptr);
    EXPECT_EQ(sixth.status, -68);
}

TEST(Front, AHandleThatIsNotOpenIsRefused)
{
    Front a;
    Front b;
    // The copy is needed because command sets a.handle to null on close.
    OutputState* stale = a.handle;
    a.command(CmdClose, {});
    ASSERT_EQ(currentOutputState(), nullptr);
    // b is made current so that a call falling back to the current instance would show up as a
    // changed value in b.
    selectOutputState(b.handle);

    FrontWord value = 64;
    int status = 0;
    vrnSetOption(stale, 11, 1, &value, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(b.handle->maxPointsPerCall, 5000) << "the current instance must not change";

    int count = 1;
    FrontWord words[4] = {1, 1, 0, 0};
    vrnCommand(stale, CmdPicturesByNumber, &count, words, &status);
    EXPECT_NE(status, 0);
    vrnCommand(stale, CmdClose, &count, words, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(openInstanceCount(), 1);
}

TEST(Front, PicturesByNumberAsTheImportDriverAsks)
{
    RecordingDriver driver;
    Front f;
    ASSERT_EQ(f.open(threePictures(), driver), 0);
    EXPECT_EQ(driver.eventsStartingWith("delimiter"), (std::vector<std::string>{"delimiter 1 three"}));
    driver.log.clear();
    // The first word is the count of numbers that follow, here one, for picture 2. Picture one is
    // passed over without a delimiter line reaching the driver.
    EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 2}), 0);
    EXPECT_EQ(driver.eventsStartingWith("delimiter"),
              (std::vector<std::string>{"delimiter 3 two", "delimiter 4", "delimiter 5"}));
    EXPECT_TRUE(driver.errors.empty()) << ::testing::PrintToString(driver.eventsStartingWith("error"));
}

TEST(Front, NumberZeroInterpretsTheRestAndIgnoresLaterWords)
{
    RecordingDriver driver;
    Front f;
    ASSERT_EQ(f.open(threePictures(), driver), 0);
    driver.log.clear();
    // Three numbers are announced: 2 gives the second picture, 0 everything after it, and 5 is not
    // looked up, since a number with no picture would return -108.
    EXPECT_EQ(f.command(CmdPicturesByNumber, {3, 2, 0, 5}), 0);
    EXPECT_EQ(driver.eventsStartingWith("delimiter 3"),
              (std::vector<std::string>{"delimiter 3 two", "delimiter 3 three"}));
    EXPECT_EQ(driver.eventsStartingWith("delimiter 2").size(), 1u);
    EXPECT_EQ(f.command(CmdPicturesByNumber, {0}), 0);
}

TEST(Front, PicturesAreFoundBackwardAndByName)
{
    RecordingDriver driver;
    Front f;
    ASSERT_EQ(f.open(threePictures(), driver), 0);
    EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 3}), 0);
    driver.log.clear();
    // The third picture has already been interpreted, so the first can only be reached by going
    // back.
    EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 1}), 0);
    EXPECT_EQ(driver.eventsStartingWith("delimiter 3"), (std::vector<std::string>{"delimiter 3 one"}));
    driver.log.clear();
    // The name in the file is "two", so the comparison ignores case.
    EXPECT_EQ(f.command(CmdPicturesByName, {1, reinterpret_cast<FrontWord>("TWO")}), 0);
    EXPECT_EQ(driver.eventsStartingWith("delimiter 3"), (std::vector<std::string>{"delimiter 3 two"}));
    EXPECT_EQ(f.command(CmdPicturesByName, {1, reinterpret_cast<FrontWord>("four")}), -108);
    EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 9}), -108);
}

TEST(Front, OpenFailsOnAMissingFile)
{
    Front f;
    int encoding = 0;
    FILE* stream = nullptr;
    EXPECT_EQ(vrnOpenFile(f.handle, testfiles::tempPath("missing.cgm").c_str(), &encoding, &stream), -30);
    EXPECT_EQ(stream, nullptr);
}

TEST(Front, RealMetafilesOpenAndGiveTheirFirstPicture)
{
    std::vector<std::string> files = testfiles::corpusFiles();
    // Paths containing "clear" are left out; the check below keeps the loop from passing with no
    // files at all.
    for (const auto& path : testfiles::generatedFiles())
        if (path.find("clear") == std::string::npos)
            files.push_back(path);
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        RecordingDriver driver;
        Front f;
        ASSERT_EQ(f.open(path, driver), 0) << path;
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 1}), 0) << path << ::testing::PrintToString(driver.eventsStartingWith("error"));
        EXPECT_EQ(driver.eventsStartingWith("delimiter 5").size(), 1u) << path;
    }
}

// Option 13 given again once the metafile is attached (a host between
// pictures) sizes the next metafile's buffer; the running input keeps the
// one it has, so a larger size read more than the buffer held.
TEST(Front, MemoryInputKeepsItsBufferWhenTheSizeChangesOnTheWay)
{
    std::string path = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
    // The file has to be larger than two buffers so that the input is refilled after the option
    // has changed.
    ASSERT_GT(testfiles::readAll(path).size(), 2u * 4096);
    std::vector<std::string> logs;
    // 0 leaves the option alone and gives the reference log; the other two are a larger and a
    // smaller size than the 4096 set by open.
    for (FrontWord later : {0, 65536, 101}) {
        RecordingDriver driver;
        driver.addOutputEntries();
        Front f;
        ASSERT_EQ(f.open(path, driver), 0);
        ASSERT_EQ(f.handle->memoryInput.capacity, 4096);
        if (later)
            f.option(13, later);
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0) << later;
        EXPECT_EQ(f.handle->memoryInput.capacity, 4096) << later;
        std::string log;
        for (const auto& line : driver.log)
            log += line + "\n";
        logs.push_back(log);
    }
    EXPECT_GT(logs[0].size(), 1000u);
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(logs[2], logs[0]);
}

// Memory input of any size reads what file input reads: an odd size once
// put every refill off the word alignment and lost most of the drawing.
TEST(Front, MemoryInputOfAnySizeReadsAsFileInputDoes)
{
    std::string path = std::string(CGM_CORPUS_DIR) + "/techdraw.cgm";
    auto logOf = [&](FrontWord size) {
        RecordingDriver driver;
        driver.addOutputEntries();
        Front f;
        // The options are set by hand because Front::open fixes option 13 at 4096.
        f.option(2, 32);
        f.option(13, size);   // 0: file input
        f.command(CmdAttachDriver, {reinterpret_cast<FrontWord>("400"), reinterpret_cast<FrontWord>(&driver.table), 0, 1});
        int encoding = 0;
        FILE* stream = nullptr;
        EXPECT_EQ(vrnOpenFile(f.handle, path.c_str(), &encoding, &stream), 0);
        EXPECT_EQ(f.command(CmdAttachMetafile, {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0}), 0) << size;
        EXPECT_EQ(f.handle->memoryInputOn, size > 100 ? 1 : 0);
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0) << size;
        EXPECT_EQ(driver.errors, std::vector<int>{}) << size;
        std::string log;
        for (const auto& line : driver.log)
            log += line + "\n";
        return log;
    };
    const std::string fromFile = logOf(0);
    EXPECT_GT(fromFile.size(), 10000u);
    // 101 is the smallest size that uses memory input, and 102 is the one even size among them.
    for (FrontWord size : {101, 102, 3941, 4095, 8191})
        EXPECT_EQ(logOf(size), fromFile) << size;
}

// An encoding whose readers do not exist yet reads no header: every way to
// a picture must end instead of reading the same nothing for ever.
TEST(Front, FilesWithoutReadersEndEveryPictureSearch)
{
    // A readable file attached with an encoding no reader exists for.
    std::string path = testfiles::writeTemp("clear-text.cgm", std::string("BEGMF 'x';\nBEGPIC 'one';\nENDMF;\n"));
    constexpr int NoSuchEncoding = 4;
    struct Case {
        int command;
        std::vector<FrontWord> words;
    } cases[] = {
        {CmdPicturesByNumber, {1, 1}},
        {CmdPicturesByNumber, {1, 3}},
        {CmdPicturesByNumber, {1, 0}},
        {CmdPicturesByName, {1, reinterpret_cast<FrontWord>("one")}},
    };
    for (const Case& c : cases) {
        RecordingDriver driver;
        Front f;
        // The attach fails, and the command is sent all the same: what counts is that it returns
        // without a picture having begun.
        EXPECT_NE(f.open(path, &driver.table, NoSuchEncoding), 0);
        f.command(c.command, c.words);
        EXPECT_TRUE(driver.eventsStartingWith("delimiter 3").empty());
    }
}
