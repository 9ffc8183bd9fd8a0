// Line type 14 draws its dashes as zig-zags of pseudo-random heights: every
// metafile attached starts the generator from the same seed, so one file
// read twice gives the same points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "front_driver.h"
#include "test_files.h"

namespace {

// A device of 1000 units: dashes of line type 14 take its width.
int deviceExtent(void*, float* rectangle, int* status)
{
    const float device[4] = {0, 0, 1000, 1000};
    std::copy(device, device + 4, rectangle);
    *status = 0;
    return 0;
}

// Long segments in line type 14, one picture.
BinaryCgm::Bytes zigZagMetafile()
{
    BinaryCgm m;
    m.beginMetafile("zigzag").beginPicture("p").beginPictureBody();
    m.element(el::LINE_TYPE, BinaryCgm::words({14}));
    m.polyline({0, 0, 30000, 0, 30000, 30000, 0, 30000, 0, 1000, 29000, 29000});
    m.endPicture().endMetafile();
    return m.data;
}

std::vector<std::string> drawnPolylines(const std::string& path)
{
    RecordingDriver driver;
    driver.addOutputEntries();
    // A driver without line types: the output layer draws the dashes.
    driver.answers[Slot_polyline] = 1;
    setDriverEntry<Slot_inquireDeviceExtent>(driver.table, deviceExtent);
    {
        Front front;
        EXPECT_EQ(front.open(path, driver), 0);
        EXPECT_EQ(front.command(CmdPicturesByNumber, {1, 1}), 0);
    }
    return driver.eventsStartingWith("polyline ");
}

}  // namespace

TEST(ZigZagSeed, OneFileReadTwiceGivesTheSameZigZags)
{
    const std::string path = testfiles::writeTemp("zigzag.cgm", zigZagMetafile());
    const std::vector<std::string> first = drawnPolylines(path);
    const std::vector<std::string> second = drawnPolylines(path);
    // Dashes drawn as zig-zags: four points each.
    size_t zigZags = 0;
    for (const std::string& line : first)
        zigZags += line.compare(0, 11, "polyline 4:") == 0;
    EXPECT_GE(zigZags, 5u);
    EXPECT_EQ(first, second);
}
