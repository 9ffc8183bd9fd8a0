// The driver reaches the import only through the host it is handed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/records/errors.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_host.h"
#include "filter/gdi_host.h"

namespace {

// Stands in for the import: it keeps each call it needs for the checks and answers from fields a
// test can set.
class RecordingHost final : public GdiHost {
public:
    ImportOptions block{};
    int32_t pending = 0;
    int steps = 0;
    std::vector<int32_t> counted;
    std::vector<std::string> traced;
    std::vector<int32_t> fired;
    std::vector<int32_t> reportedCodes;
    bool registered = false;

    ImportOptions& options() override { return block; }
    void progressStep() override { ++steps; }
    int32_t pendingResult() override { return pending; }
    void countError(int32_t code) override { counted.push_back(code); }
    int32_t trace(const char* text) override
    {
        traced.emplace_back(text);
        return 0;
    }
    bool callbackRegistered(int32_t) override { return registered; }
    int32_t fireCallback(int32_t kind, void*, const void* second, const void*) override
    {
        fired.push_back(kind);
        // For kind 2 the second argument points to the error code; it is copied here because the
        // pointer need not outlive the call.
        if (kind == 2)
            reportedCodes.push_back(*static_cast<const int32_t*>(second));
        return 0;
    }
    void selectStandardPalette(HDC) override {}
};

// The attached host is global to the driver. TearDown puts the filter's host back before the
// member host is destroyed, so no later test reaches a dead object.
class HandedHost : public ::testing::Test {
protected:
    RecordingHost host;
    void SetUp() override { GslAttachHost(&host); }
    void TearDown() override { GslAttachHost(&FilterGdiHost()); }
};

// The poll hands on the pending value itself, while the read turns any such value into -1, here
// -3000.
TEST_F(HandedHost, AbortPollsAnswerTheHostsPendingResult)
{
    EXPECT_EQ(GSLpollAbort(nullptr), 0);
    EXPECT_EQ(GSLreadAbort(nullptr, 100, 10), 0);
    host.pending = -3000;
    EXPECT_EQ(GSLpollAbort(nullptr), -3000);
    EXPECT_EQ(GSLreadAbort(nullptr, 100, 10), -1);
}

TEST_F(HandedHost, OpeningStepsProgressAndTakesThePendingResult)
{
    struct Case {
        int32_t pending;
    } cases[] = {{0}, {-3000}};
    for (const Case& c : cases) {
        host.pending = c.pending;
        host.steps = 0;
        // Starts at 1, so the 0 expected in the first case proves that status was written.
        int status = 1;
        GSLopenWs(nullptr, 0, 0, 0, &status);
        EXPECT_EQ(host.steps, 1);
        EXPECT_EQ(status, c.pending);
    }
}

// Of the two codes only ErrOutOfMemory reaches countError. GSLerror reports through callback kind
// 2, and does so although registered is false here.
TEST_F(HandedHost, ErrorsAreCountedAndReportedThroughTheHost)
{
    GSLcountError(nullptr, ErrOutOfMemory, 0, 0, 0, 0);
    GSLcountError(nullptr, ErrNoSuchPicture, 0, 0, 0, 0);
    EXPECT_EQ(host.counted, std::vector<int32_t>{ErrOutOfMemory});
    GSLerror(nullptr, ErrOutOfMemory);
    EXPECT_EQ(host.fired, std::vector<int32_t>{2});
    EXPECT_EQ(host.reportedCodes, std::vector<int32_t>{ErrOutOfMemory});
}

// The reset has to write through options() of the attached host; clearing some other block would
// leave the 1 in place.
TEST_F(HandedHost, TheTranslationResetAnswersIntoTheHostsBlock)
{
    host.block.PatternSimulated = 1;
    ResetDriverTranslationState();
    EXPECT_EQ(host.block.PatternSimulated, 0);
}

// At level 0 nothing reaches trace. A text of 2000 characters arrives as 1023, which fits a buffer
// of 1024 with its terminator.
TEST_F(HandedHost, TraceFollowsTheHostsLevelAndIsCut)
{
    GslTraceFormat("off %d", 1);
    EXPECT_TRUE(host.traced.empty());
    host.block.ImpTraceLevel = 1;
    GslTraceFormat("on %d", 2);
    GslTraceFormat("%s", std::string(2000, 'x').c_str());
    ASSERT_EQ(host.traced.size(), 2u);
    EXPECT_EQ(host.traced[0], "on 2");
    EXPECT_EQ(host.traced[1], std::string(1023, 'x'));
}

}  // namespace
