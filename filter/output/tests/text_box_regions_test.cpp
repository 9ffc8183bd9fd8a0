// The region of a text box inside an application structure: the box moves
// from the text position by every horizontal and vertical alignment, also
// the continuous ones, along the text's own base and up directions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/structures/aps_regions.h"
#include "output/structures/aps_tree.h"

namespace {

std::vector<std::string> g_boxes;

void polygonRegion(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, const DevicePoint*, int32_t,
                   const float* box, const ApsCounted*)
{
    char line[96];
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f", box[0], box[1], box[2], box[3]);
    g_boxes.push_back(line);
}

TEST(TextBoxRegions, EveryAlignmentPlacesTheBox)
{
    // A 40 x 10 box at (100, 100); boxes as x1 y1 x2 y2.
    struct Case {
        int32_t horizontal, vertical;
        float continuousHorizontal, continuousVertical;
        float baseX, baseY, upX, upY;
        const char* box;
    } cases[] = {
        {0, 4, 0, 0, 1, 0, 0, 1, "100.0 100.0 140.0 110.0"},   // normal: stays
        {1, 4, 0, 0, 1, 0, 0, 1, "100.0 100.0 140.0 110.0"},   // left
        {2, 4, 0, 0, 1, 0, 0, 1, "80.0 100.0 120.0 110.0"},    // centre
        {3, 4, 0, 0, 1, 0, 0, 1, "60.0 100.0 100.0 110.0"},    // right
        {4, 4, 0.25f, 0, 1, 0, 0, 1, "90.0 100.0 130.0 110.0"},   // continuous, a quarter in
        {1, 0, 0, 0, 1, 0, 0, 1, "100.0 100.0 140.0 110.0"},   // normal: stays
        {1, 1, 0, 0, 1, 0, 0, 1, "100.0 90.0 140.0 100.0"},    // top
        {1, 2, 0, 0, 1, 0, 0, 1, "100.0 90.0 140.0 100.0"},    // cap
        {1, 3, 0, 0, 1, 0, 0, 1, "100.0 95.0 140.0 105.0"},    // half
        {1, 5, 0, 0, 1, 0, 0, 1, "100.0 100.0 140.0 110.0"},   // bottom
        {1, 6, 0, 0.5f, 1, 0, 0, 1, "100.0 95.0 140.0 105.0"},    // continuous, half way up
        {2, 1, 0, 0, 0, 1, -1, 0, "100.0 80.0 110.0 120.0"},   // a quarter turn: centre, top
    };
    for (const Case& c : cases) {
        LayerFixture f;
        setDriverEntry<Slot_apsPolygonRegion>(f.driver.table, polygonRegion);
        f.attach();
        g_boxes.clear();
        outApsBegin("T1", 2, "grobject", 8, 0);
        TextAttributeRecord& t = f.os->outputLayer->text;
        t.baseX = c.baseX;
        t.baseY = c.baseY;
        t.upX = c.upX;
        t.upY = c.upY;
        t.horizontalAlignment = c.horizontal;
        t.verticalAlignment = c.vertical;
        t.continuousHorizontal = c.continuousHorizontal;
        t.continuousVertical = c.continuousVertical;
        outApsTextBoxRegion({100, 100}, 40, 10);
        EXPECT_EQ(g_boxes, std::vector<std::string>{c.box})
            << "alignment " << c.horizontal << "," << c.vertical << " base " << c.baseX << "," << c.baseY;
        outApsFreeTree();
    }
}

}  // namespace
