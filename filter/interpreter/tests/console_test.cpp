/*
 * Pins down where console messages go: to the sink installed last, and to standard output once the
 * sink is null. Each setConsoleSink call must hand back the sink it replaces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/records/console.h"

namespace {
std::vector<std::string> received;
void collect(const char* text) { received.emplace_back(text); }
void other(const char*) {}
}

TEST(Console, TextsGoToTheSinkInForceElseToStandardOutput)
{
    received.clear();
    EXPECT_EQ(setConsoleSink(collect), nullptr);
    consoleMessage("mixcolr: internal error\n");
    consoleMessage("rsxdlm: invalid opcode\n");
    EXPECT_EQ(setConsoleSink(other), collect);
    consoleMessage("not collected\n");
    // Null ends the redirection for the captured part below.
    EXPECT_EQ(setConsoleSink(nullptr), other);
    EXPECT_EQ(received, (std::vector<std::string>{"mixcolr: internal error\n", "rsxdlm: invalid opcode\n"}));

    testing::internal::CaptureStdout();
    consoleMessage("colrcmp: internal error\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "colrcmp: internal error\n");
}
