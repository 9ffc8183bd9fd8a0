/*
 * Builds a metafile with three pictures, plays it into a recording driver and checks what the
 * driver was told and in what order. The fixture installs the inquiry and bracket entries, then
 * opens the file, so the log already holds the descriptor part when a test body starts. Each test
 * then sends picture commands through the front and compares the logged lines. The bracket entry
 * is a plain function without access to the fixture, so it shares its results through two
 * variables at namespace scope that SetUp resets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/records/attribute_block.h"
#include "cgm_builder.h"
#include "front_driver.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
// Picture one narrows the VDC extent; the others keep the metafile default.
std::string threePictures()
{
    BinaryCgm m;
    BinaryCgm::Bytes description, extent;
    BinaryCgm::str(description, "three pictures");
    // Two corners of 16-bit integers: (0,0) and (1000,500). The tests look for the second as
    // "1000x500".
    for (int v : {0, 0, 1000, 500})
        BinaryCgm::i16(extent, v);
    m.beginMetafile("sequence").version(1).element(el::METAFILE_DESCRIPTION, description);
    m.beginPicture("one").element(el::VDC_EXTENT, extent).beginPictureBody().polyline({0, 0, 10, 10}).endPicture();
    m.beginPicture("two").beginPictureBody().polyline({0, 0, 20, 20}).endPicture();
    m.beginPicture("three").beginPictureBody().polyline({0, 0, 30, 30}).endPicture();
    m.endMetafile();
    return testfiles::writeTemp("sequence.cgm", m.data);
}

// Borrowed from the running fixture. SetUp must point it at the new driver before open, because a
// bracket call dereferences it unchecked.
RecordingDriver* recorder;
std::vector<std::string> extentsAtFirstPrimitive;

// Logs like the recorder and notes the extent each primitive starts from.
int bracketAndExtent(void*, int, int phase, int, int kind, int* status)
{
    *status = 0;
    // Unlike the recorder's own bracket entry, this line has no " id" suffix for kind 7, so the
    // expected strings can be written out in full.
    recorder->log.push_back("bracket " + std::to_string(phase) + " kind " + std::to_string(kind));
    // Phase 1 opens a bracket, and kind 7 is the polyline. Each picture holds one polyline, so
    // each picture played adds one extent; the background, kind 8, adds none.
    if (phase == 1 && kind == 7) {
        const AttributeBlock& b = *currentOutputState()->currentBlock;
        extentsAtFirstPrimitive.push_back(std::to_string(b.vdcExtent[1].x.i) + "x" +
                                          std::to_string(b.vdcExtent[1].y.i));
    }
    return 0;
}

struct SequenceTest : ::testing::Test {
    RecordingDriver driver;
    Front front;
    void SetUp() override
    {
        recorder = &driver;
        extentsAtFirstPrimitive.clear();
        // These entries have to be in the table before open, since the "inquire 84" call already
        // happens while the file is being opened.
        driver.addInquiryEntries();
        // Replaces the bracket entry that the RecordingDriver constructor installed.
        setDriverEntry<Slot_bracket>(driver.table, bracketAndExtent);
        ASSERT_EQ(front.open(threePictures(), driver), 0);
    }
};
}

TEST_F(SequenceTest, DescriptorInquiriesAndBracketsInImportOrder)
{
    // The descriptor: BEGIN METAFILE asks for the producer defaults, the
    // descriptor elements are reported, the first BEGIN PICTURE waits.
    EXPECT_EQ(driver.eventsStartingWith("delimiter"), (std::vector<std::string>{"delimiter 1 sequence"}));
    EXPECT_EQ(driver.eventsStartingWith("inquire"), (std::vector<std::string>{"inquire 84"}));
    EXPECT_EQ(driver.eventsStartingWith("mfd 2"), (std::vector<std::string>{"mfd 2 three pictures"}));
    // Drops the events from opening, so the comparison below covers the command alone.
    driver.log.clear();

    // With 0 as the second word all three pictures are played; the next test passes 1 to 3 there
    // to get a single one.
    ASSERT_EQ(front.command(CmdPicturesByNumber, {1, 0}), 0);
    // Each picture body draws its background as a primitive (kind 8) before
    // the polyline (kind 7).
    std::vector<std::string> body = {"bracket 1 kind 1", "bracket 1 kind 8", "bracket 2 kind 8",
                                     "bracket 1 kind 7", "bracket 2 kind 7", "bracket 2 kind 1", "delimiter 5"};
    std::vector<std::string> expected = {"delimiter 3 one", "delimiter 4",
                                         // The device describes itself once per instance, in this order.
                                         "inquire 83", "inquire 85", "inquire 86", "inquire 87", "inquire 88",
                                         "inquire 89", "inquire 90", "inquire 82"};
    expected.insert(expected.end(), body.begin(), body.end());
    for (const char* name : {"two", "three"}) {
        expected.push_back(std::string("delimiter 3 ") + name);
        expected.push_back("delimiter 4");
        expected.insert(expected.end(), body.begin(), body.end());
    }
    expected.push_back("delimiter 2");
    std::vector<std::string> seen;
    // Keeps three families of lines in their relative order. Other lines, such as descriptor
    // reports, do not take part in the comparison.
    for (const auto& line : driver.log)
        if (line.rfind("delimiter", 0) == 0 || line.rfind("inquire", 0) == 0 || line.rfind("bracket", 0) == 0)
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
    // Every picture starts from the metafile defaults, not from the one before.
    EXPECT_EQ(extentsAtFirstPrimitive, (std::vector<std::string>{"1000x500", "32767x32767", "32767x32767"}));
    EXPECT_TRUE(driver.errors.empty());
}

TEST_F(SequenceTest, PicturesFoundForwardBackwardAndByName)
{
    // The second entry of words is either a picture number or the address of a name. The names are
    // string literals, so the addresses stay valid for the whole loop.
    struct Step {
        std::vector<FrontWord> words;
        int command;
        const char* name;
        const char* extent;
    } steps[] = {
        {{1, 3}, CmdPicturesByNumber, "delimiter 3 three", "32767x32767"},   // forward past 1 and 2
        {{1, 1}, CmdPicturesByNumber, "delimiter 3 one", "1000x500"},        // backward through a rewind
        {{1, 2}, CmdPicturesByNumber, "delimiter 3 two", "32767x32767"},
        {{1, reinterpret_cast<FrontWord>("ONE")}, CmdPicturesByName, "delimiter 3 one", "1000x500"},
        {{1, reinterpret_cast<FrontWord>("three")}, CmdPicturesByName, "delimiter 3 three", "32767x32767"},
    };
    // Summed over the steps because the log is cleared in each one: the first step should add 1
    // and the other four 0.
    size_t deviceInquiries = 0;
    for (const Step& step : steps) {
        driver.log.clear();
        extentsAtFirstPrimitive.clear();
        ASSERT_EQ(front.command(step.command, step.words), 0) << step.name;
        // Comparing the whole vector also proves that pictures passed over on the way are not
        // announced to the driver.
        EXPECT_EQ(driver.eventsStartingWith("delimiter 3"), std::vector<std::string>{step.name});
        EXPECT_EQ(extentsAtFirstPrimitive, std::vector<std::string>{step.extent}) << step.name;
        deviceInquiries += driver.eventsStartingWith("inquire 83").size();
    }
    EXPECT_EQ(deviceInquiries, 1u) << "the device is asked once per instance";
    EXPECT_TRUE(driver.errors.empty());
}
