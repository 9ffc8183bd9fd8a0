// The companion fuzz target's input path in the normal test run: its seeds
// give the font map and defaults the file describes, and every input that
// once failed it passes its checks (a failed check aborts).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "companion_input.h"
#include "interpreter/records/errors.h"
#include "test_files.h"

namespace {
CompanionRun run(const std::vector<uint8_t>& input)
{
    return runCompanionInput(input.data(), input.size(), testfiles::tempPath("companion-fuzz-replay"));
}

CompanionRun runSeed(const std::string& name)
{
    return run(testfiles::readAll(std::string(CGM_COMPANION_SEED_DIR) + "/" + name));
}
}

TEST(CompanionFuzzReplay, FontMapSeed)
{
    const CompanionRun r = runSeed("font-map.txt");
    const std::map<std::string, std::string> expected = {{"helveticanarrow", "monospace"},
                                                         {"times", "timesnewroman"}};
    EXPECT_EQ(r.fonts, expected);
    EXPECT_EQ(r.elements, 8);
    EXPECT_EQ(r.metafileStatus, 0);
}

TEST(CompanionFuzzReplay, DefaultsSeeds)
{
    struct Case {
        const char* seed;
        int32_t lineCap, lineJoin, edgeCap, lineType, dashCount;
        float mitreLimit;
    } cases[] = {
        {"defaults.txt", 2, 3, 3, -2, 4, 4.5f},
        {"line-type-bare.txt", 1, 1, 1, 1, 0, 32767.0f},
        // 32-bit atoi saturates; beyond the float range is infinity; 100 dashes at most.
        {"past-the-limits.txt", INT32_MAX, 1, 1, 1, 100, std::numeric_limits<float>::infinity()},
        {"below-the-limits.txt", INT32_MIN, 1, 1, INT32_MIN, 2, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        const CompanionRun r = runSeed(c.seed);
        const CompanionAttributeDefaults& d = r.defaults;
        EXPECT_EQ(d.lineCap, c.lineCap) << c.seed;
        EXPECT_EQ(d.lineJoin, c.lineJoin) << c.seed;
        EXPECT_EQ(d.edgeCap, c.edgeCap) << c.seed;
        EXPECT_EQ(d.lineTypeDefined, 1) << c.seed;
        EXPECT_EQ(d.lineType, c.lineType) << c.seed;
        EXPECT_EQ(d.dashCount, c.dashCount) << c.seed;
        EXPECT_EQ(d.mitreLimit, c.mitreLimit) << c.seed;
        EXPECT_EQ(r.metafileStatus, 0) << c.seed;
    }
}

// Every seed and every input that once failed the target (companion-*.bin).
TEST(CompanionFuzzReplay, SeedsAndRegressionInputsEndWithAKnownResult)
{
    std::vector<std::string> files = testfiles::filesIn(CGM_COMPANION_SEED_DIR, {".txt"});
    ASSERT_GE(files.size(), 5u) << CGM_COMPANION_SEED_DIR;
    for (const std::string& path : testfiles::filesIn(CGM_FUZZ_REGRESSION_DIR, {".bin"}))
        if (testfiles::baseName(path).compare(0, 10, "companion-") == 0)
            files.push_back(path);
    for (const std::string& path : files) {
        const int status = run(testfiles::readAll(path)).metafileStatus;
        const char* text = nullptr;
        vrnErrMsg(status, &text);
        EXPECT_TRUE(status == 0 || (text && std::strcmp(text, "Unknown error") != 0 &&
                                    std::strncmp(text, "vrnErrMsg:", 10) != 0))
            << path << ": " << status;
    }
}
