#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_driver.h"
#include "interpreter/records/interpreter_context.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
std::vector<std::string> binaryMetafiles()
{
    std::vector<std::string> files = testfiles::corpusFiles();
    for (const auto& path : testfiles::generatedFiles())
        if (path.find("clear") == std::string::npos)
            files.push_back(path);
    return files;
}

// Where the first END PICTURE of a metafile ends, from a clean read.
int32_t endOfFirstPicture = -1;
int delimiterAt(void*, int code, const char*, int* status)
{
    *status = 0;
    if (code == 5 && endOfFirstPicture < 0)
        endOfFirstPicture = currentContext()->element.elementStart;
    return 0;
}
}

TEST(CorpusWalk, EveryPictureFromBeginToEndMetafileWithoutError)
{
    auto files = binaryMetafiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        RecordingDriver driver;
        Front f;
        ASSERT_EQ(f.open(path, driver), 0) << path;
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0) << path;
        EXPECT_EQ(driver.eventsStartingWith("delimiter 1").size(), 1u) << path;
        EXPECT_EQ(driver.eventsStartingWith("delimiter 2").size(), 1u) << path;
        size_t pictures = driver.eventsStartingWith("delimiter 3").size();
        EXPECT_GE(pictures, 1u) << path;
        EXPECT_EQ(driver.eventsStartingWith("delimiter 5").size(), pictures) << path;
        EXPECT_EQ(driver.eventsStartingWith("error"), std::vector<std::string>{}) << path;
    }
}

// Every cut of a real file ends in an error code or a complete first
// picture; none may crash, hang, leak or overrun (the sanitizers watch).
TEST(CorpusWalk, TruncatedFilesEndWithAnError)
{
    const char* names[] = {"AIRWRENC.CGM", "ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM", "techdraw.cgm"};
    int tried = 0;
    for (const char* name : names) {
        std::string path = std::string(CGM_CORPUS_DIR) + "/" + name;
        std::vector<uint8_t> whole = testfiles::readAll(path);
        if (whole.empty())
            continue;
        OutputDriverTable table{};
        setDriverEntry<Slot_delimiter>(table, delimiterAt);
        endOfFirstPicture = -1;
        {
            Front f;
            ASSERT_EQ(f.open(path, &table), 0) << name;
            ASSERT_EQ(f.command(CmdPicturesByNumber, {1, 1}), 0) << name;
        }
        ASSERT_GT(endOfFirstPicture, 0) << name;
        std::string cutPath = testfiles::tempPath(std::string("cut-") + name);
        // Every byte through the descriptor, then a step that still lands in
        // headers, lengths and partition words of the body.
        for (size_t cut = 0; cut < whole.size(); cut += cut < 700 ? 1 : 37) {
            testfiles::writeTemp(std::string("cut-") + name, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
            Front f;
            int status = f.open(cutPath, &table);
            if (status == 0)
                status = f.command(CmdPicturesByNumber, {1, 1});
            if (cut <= size_t(endOfFirstPicture))
                EXPECT_NE(status, 0) << name << " cut at " << cut;
            ++tried;
        }
    }
    if (tried == 0)
        FAIL() << "no corpus at " << CGM_CORPUS_DIR;
}
