/*
 * Checks how the producer of a metafile steers the GDI driver. DetectProducer turns a description
 * into the MetafileSource number kept in the shared import options, and the colour, marker and
 * font services answer according to that number. The fixture zeroes the options around each test,
 * so a test has to set the source before it calls a service.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "interpreter/records/colour_tables.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_services.h"
#include "filter/import_options.h"

namespace {
struct ProducerQuirks : ::testing::Test {
    void SetUp() override { std::memset(CurrentOptions(), 0, sizeof(ImportOptions)); }
    void TearDown() override { std::memset(CurrentOptions(), 0, sizeof(ImportOptions)); }
    // Input and result share one global field, so a description that matches nothing gives back
    // the source passed in, as "IsoDraw" does with 1.
    int32_t detect(int32_t source, const char* description)
    {
        CurrentOptions()->MetafileSource = source;
        DetectProducer(description);
        return CurrentOptions()->MetafileSource;
    }
};
}

TEST_F(ProducerQuirks, DetectionByDescription)
{
    struct Case {
        int32_t source;
        const char* description;
        int32_t found;
    } cases[] = {
        {1, "made by Lotus Freelance Graphics", 5},   // FREELANCE is tested first
        {1, "lotus 1-2-3", 4},
        {1, "CorelDRAW! CGM ver 1.00", 6},
        {1, "Harvard Graphics", 2},
        {1, "gss*cgi", 3},
        {1, "IsoDraw", 1},
        {0, "HARVARD", 0},                          // Suppress detects nothing
        {4, "Harvard", 4},                          // a named producer stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect(c.source, c.description), c.found) << c.description;
}

TEST_F(ProducerQuirks, DefaultColoursAndRemaps)
{
    ProducerColourRecord record{};
    // 99 is a sentinel: it must survive the call under source 1 and give way to 13 under source 5.
    record.maxColourCount = 99;
    CurrentOptions()->MetafileSource = 1;
    // Starts nonzero so that the 0 below proves the service writes it.
    int status = 5;
    GSLinqProducerDefaults(nullptr, 1, &record, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record.foreground[0], 0.0f);
    EXPECT_EQ(record.background[0], 1.0f);
    EXPECT_EQ(record.background[2], 1.0f);
    EXPECT_EQ(record.maxColourCount, 99) << "kept without a producer";
    EXPECT_EQ(record.paletteFlag, 0);

    CurrentOptions()->MetafileSource = 5;
    GSLinqProducerDefaults(nullptr, 1, &record, &status);
    EXPECT_EQ(record.maxColourCount, 13);
    EXPECT_EQ(record.paletteFlag, 1);

    struct Marker {
        int32_t source, type, remapped;
    } markers[] = {{4, 3, 33}, {5, 3, 13}, {2, 3, 3}, {1, 3, 3}};
    for (const Marker& m : markers) {
        CurrentOptions()->MetafileSource = m.source;
        // The service rewrites the type in place, so each case needs its own copy.
        int32_t type = m.type;
        GSLproducerMarkerType(nullptr, &type, &status);
        EXPECT_EQ(type, m.remapped) << m.source;
    }

    CurrentOptions()->MetafileSource = 2;
    EXPECT_EQ(ProducerFontIndex(7), 15);
    EXPECT_EQ(ProducerFontIndex(8), 15);
    EXPECT_EQ(ProducerFontIndex(1), 5);
    EXPECT_EQ(ProducerFontIndex(40), 6);
    CurrentOptions()->MetafileSource = 4;
    EXPECT_EQ(ProducerFontIndex(2), 7);
    // Index 2 gave 7 under source 4; without a producer it falls to 0.
    CurrentOptions()->MetafileSource = 1;
    EXPECT_EQ(ProducerFontIndex(2), 0);
}
