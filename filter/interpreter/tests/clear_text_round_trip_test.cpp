// Binary metafiles written as clear text by the fixture writer read into the
// same driver calls as the binary files themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgm_builder.h"
#include "clear_text_writer.h"
#include "front_driver.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
// Precision declarations are written per encoding (bit widths in binary,
// ranges in clear text); the metafile driver is told each as it is.
bool precisionReport(const std::string& call)
{
    for (const char* prefix : {"mfd 4 ", "mfd 5 ", "mfd 6 ", "mfd 7 ", "mfd 8 ", "mfd 16 "})
        if (call.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::vector<std::string> walk(const std::string& path, int* status)
{
    RecordingDriver driver;
    driver.addOutputEntries();
    Front f;
    *status = f.open(path, driver);
    if (*status == 0)
        *status = f.command(CmdPicturesByNumber, {1, 0});
    std::vector<std::string> log;
    for (const auto& call : driver.log)
        if (!precisionReport(call))
            log.push_back(call);
    return log;
}
}

TEST(ClearTextRoundTrip, ConvertibleFilesReadAsTheirBinaryOriginals)
{
    std::vector<std::string> files = testfiles::corpusFiles();
    for (const auto& path : testfiles::generatedFiles())
        if (path.find("-clear.cgm") == std::string::npos)
            files.push_back(path);
    ASSERT_FALSE(files.empty());
    std::vector<std::string> converted, refused;
    for (const auto& path : files) {
        const std::vector<uint8_t> binary = testfiles::readAll(path);
        if (binary.empty() || binary[0] != 0)
            continue;
        std::string unsupported;
        const std::string text = binaryToClearText(binary, &unsupported);
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        if (text.empty()) {
            refused.push_back(name + " (" + unsupported + ")");
            continue;
        }
        int binaryStatus = 0, clearStatus = 0;
        const auto expected = walk(path, &binaryStatus);
        const auto got = walk(testfiles::writeTemp("round-trip.cgm", text), &clearStatus);
        EXPECT_EQ(clearStatus, binaryStatus) << name;
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << name << " call " << i;
        converted.push_back(name);
    }
    std::string list;
    for (const auto& n : converted)
        list += " " + n;
    std::string skipped;
    for (const auto& n : refused)
        skipped += " " + n;
    std::printf("converted:%s\nnot converted:%s\n", list.c_str(), skipped.c_str());
    // The corpus and gnuplot's files convert but for structured data records
    // (application structure attributes, font properties) and pattern tables.
    EXPECT_GE(converted.size(), testfiles::corpusFiles().empty() ? 5u : 25u);
}

TEST(ClearTextRoundTrip, APrecisionNoReaderTakesIsNotWritten)
{
    // Precisions of 0 and 33 bits: no range to write for them.
    for (int bits : {0, 33}) {
        for (ElementId e : {el::INTEGER_PRECISION, el::INDEX_PRECISION, el::COLOUR_PRECISION, el::COLOUR_INDEX_PRECISION,
                            el::NAME_PRECISION}) {
            BinaryCgm m;
            m.beginMetafile().element(e, BinaryCgm::words({bits})).endMetafile();
            std::string unsupported;
            EXPECT_EQ(binaryToClearText(m.data, &unsupported), "") << "1/" << e.id << " of " << bits << " bits";
            EXPECT_EQ(unsupported, "1/" + std::to_string(e.id)) << bits << " bits";
        }
    }
}
