// The driver's text entries on a metafile DC: refusals for the text layer,
// font slots, the run's report to the host (callback 101).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/front/instance_parts.h"
#include "interpreter/records/output_state.h"
#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "output/gdi/gdi_text.h"
#include "filter/host_callbacks.h"
#include "filter/import_options.h"

namespace {

// Base vector (1, 0) and up vector (0, -1) make upright text on a device whose y grows downwards.
// The tests alter single fields on their own copy, so each refusal can be put down to that field
// alone.
TextAttributeRecord plainText(int32_t path = 0)
{
    TextAttributeRecord r{};
    r.characterHeight = 20.0f;
    r.characterExpansion = 1.0f;
    r.baseX = 1.0f;
    r.upY = -1.0f;   // device y down
    r.textPath = path;
    r.horizontalAlignment = 1;
    r.verticalAlignment = 4;
    r.characterSetIndex = 1;
    r.finalFlag = 1;
    return r;
}

// Holds what the callback last saw. Text and corners are overwritten by each report while `calls`
// adds up, so a test has to reset the whole struct before its run.
struct Reported {
    std::vector<uint8_t> text;
    float corners[8];
    int calls = 0;
};
Reported g_reported;

// Copies text and corners out, so that the test can check them after the driver call has returned.
// `length` counts bytes and not characters: "ABC" arrives as 6.
int32_t __cdecl onText(void* data, const void* corners, const void*, int32_t)
{
    const auto* counted = static_cast<const CountedText*>(data);
    g_reported.text.assign(counted->bytes, counted->bytes + counted->length);
    std::memcpy(g_reported.corners, corners, sizeof g_reported.corners);
    ++g_reported.calls;
    return 0;
}

class DriverText : public MetafileTest {
protected:
    void SetUp() override
    {
        MetafileTest::SetUp();
        // The slots are global. One left filled by an earlier test would shift the index that a
        // font selection answers with.
        for (GslFontSlot& s : GslFontSlots)
            s = GslFontSlot{};
    }
};

}  // namespace

TEST_F(DriverText, GdiRefusesWhatItCannotDrawAsOneString)
{
    // Path 2 is refused with 1 for two characters but accepted for one, since a single character
    // has no successor to place.
    const TextAttributeRecord up = plainText(2);
    EXPECT_EQ(GSLtext(ws, &up, 50, 100, "AB", 1, &status), 1);
    EXPECT_EQ(GSLtext(ws, &up, 50, 100, "A", 1, &status), 0);
    TextAttributeRecord continuous = plainText();
    continuous.horizontalAlignment = 4;
    EXPECT_EQ(GSLtext(ws, &continuous, 50, 100, "AB", 1, &status), 1);
    // One record for three calls: a refusal leaves nothing in the recording.
    EXPECT_EQ(Count(EMR_EXTTEXTOUTW), 1);
}

TEST_F(DriverText, SelectFontReachesEveryRow)
{
    // A number from 1 to 18 selects the row one below it, so "17" gives 16. Beyond that range, as
    // for "19" and "0", and for a name that is no number, row 0 is expected.
    struct Case {
        const char* name;
        int32_t row;
    } cases[] = {{"3", 2}, {"1", 0}, {"17", 16}, {"18", 17}, {"19", 0}, {"0", 0}, {"Helvetica", 0}};
    for (const Case& c : cases) {
        int32_t index = 1;
        const char* name = c.name;
        // `index` goes in as 1 and comes back as the slot chosen, which need not be 1.
        GSLselectFont(ws, &index, &name, nullptr, &status);
        ASSERT_GE(index, 0);
        EXPECT_EQ(GslFontSlots[index].row, c.row) << c.name;
    }
    // The slots are not cleared after the loop. "3" was its first case and took slot 0, so asking
    // again must find that slot and not fill another.
    int32_t again = 1;
    const char* three = "3";
    GSLselectFont(ws, &again, &three, nullptr, &status);
    EXPECT_EQ(again, 0) << "the slot made for the value answers again";
}

TEST_F(DriverText, RunReportsItsWholeWideTextAndBox)
{
    wireInstanceParts();
    OutputState* os = newOutputState();
    initOutputState();
    os->mainMatrix = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    g_cixCallbacks[CixSlotOfKind(101)] = {onText, 0};
    g_reported = Reported{};
    const TextAttributeRecord r = plainText();
    // The 0 after "AB" leaves the run open and the 1 after "C" ends it. The host hears once, with
    // all three characters, although each piece has its own text record.
    EXPECT_EQ(GSLtext(ws, &r, 10, 100, "AB", 0, &status), 0);
    EXPECT_EQ(GSLappendText(ws, &r, "C", 1, &status), 0);
    g_cixCallbacks[CixSlotOfKind(101)] = {};
    freeOutputState(os);
    ASSERT_EQ(g_reported.calls, 1);
    const std::vector<uint8_t> expected = {'A', 0, 'B', 0, 'C', 0};
    EXPECT_EQ(g_reported.text, expected);
    EXPECT_FLOAT_EQ(g_reported.corners[0], 10.0f);
    EXPECT_GT(g_reported.corners[2], 10.0f) << "the box runs along the base vector";
    EXPECT_EQ(Count(EMR_EXTTEXTOUTW), 2);
}

TEST_F(DriverText, RestrictedBoxOfZeroSideDrawsNothing)
{
    const TextAttributeRecord r = plainText();
    EXPECT_EQ(GSLrestrictedText(ws, &r, 10, 100, 0.0f, 20.0f, "AB", 1, &status), 0);
    CurrentOptions()->RestrictedTextFit = 1;
    EXPECT_EQ(GSLrestrictedText(ws, &r, 10, 100, 50.0f, 20.0f, "", 1, &status), 0);
    EXPECT_EQ(GSLrestrictedText(ws, &r, 10, 100, 50.0f, 10.0f, "WIDE TEXT", 1, &status), 0);
    // The count covers all three calls, which share one recording.
    EXPECT_EQ(Count(EMR_EXTTEXTOUTW), 2);
}
