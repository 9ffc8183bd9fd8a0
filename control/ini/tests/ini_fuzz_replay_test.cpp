// The ini fuzz target's input path in the normal test run: its seeds and
// every input that once failed it pass its checks (a failed check aborts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini_input.h"
#include "test_files.h"

namespace {
IniRun run(const std::string& text)
{
    return runIniInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

IniRun runFile(const std::string& path)
{
    const std::vector<uint8_t> bytes = testfiles::readAll(path);
    return runIniInput(bytes.data(), bytes.size());
}
}

// Every seed, and every input that once failed the target.
TEST(IniFuzzReplay, SeedsAndRegressionInputsPassTheChecks)
{
    const std::vector<std::string> seeds = testfiles::filesIn(CGM_INI_SEED_DIR, {".ini"});
    ASSERT_GE(seeds.size(), 4u) << CGM_INI_SEED_DIR;
    int roundTrips = 0;
    for (const std::string& path : seeds) {
        const IniRun r = runFile(path);
        EXPECT_GT(r.printedBytes, 0u) << path;
        EXPECT_GT(r.valueBytes, 0u) << path;
        EXPECT_EQ(r.errors, 0) << path;
        roundTrips += r.roundTripChecked;
    }
    EXPECT_EQ(roundTrips, int(seeds.size()) - 1);   // all but the one with bracketed keys
    const std::vector<std::string> regressions = testfiles::filesIn(CGM_INI_REGRESSION_DIR, {".bin"});
    for (const std::string& path : regressions) {
        const IniRun r = runFile(path);
        EXPECT_TRUE(r.refused || r.printedBytes > 0) << path;
    }
    // Sections nested past the limit are refused, not followed down.
    EXPECT_TRUE(runFile(CGM_INI_REGRESSION_DIR "/ini-deep-sections-overflowed-the-stack.bin").refused);
}

// Which texts the round trip is checked on: the bracketed form and stray
// carriage returns do not read back as written.
TEST(IniFuzzReplay, RoundTripCheckedOnPlainText)
{
    struct Case {
        const char* text;
        bool checked;
    } cases[] = {
        {"<s>\nk=v\r\n</s>\r", true},
        {"<s>\n[k a=1]=v\n</s>\n", false},
        {"<s>\nk=v\r\r\n</s>\n", false},
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text).roundTripChecked, c.checked) << c.text;
}
