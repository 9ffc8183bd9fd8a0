// How many points a closed figure needs before END FIGURE fills it: three
// make the smallest polygon set, fewer draw nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/figures/figures.h"
#include "layer_fixture.h"

namespace {
using Log = std::vector<std::string>;

TEST(FigurePointCount, ThreePointsAreTheSmallestFigure)
{
    struct Case {
        std::vector<DevicePoint> points;
        Log sets;
    } cases[] = {
        {{{0, 0}}, {}},
        {{{0, 0}, {10, 0}}, {}},
        {{{0, 0}, {10, 0}, {10, 10}}, {"polygonSet 3: 0,0 10,0 10,10 flags 1,1,2"}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {"polygonSet 4: 0,0 10,0 10,10 0,10 flags 1,1,1,2"}},
    };
    for (const Case& c : cases) {
        LayerFixture f;
        installFigureServices();
        f.driver.answers[Slot_polygonSet] = 2;   // takes the interior, leaves the edges
        f.attach();
        f.block().edgeVisibility = 1;
        f.os->attributeChangeBits = ChangeAll;
        f.resolveAreaAttributes();
        int status = 0;
        outFigure(FigureBegin, nullptr, 0, &status);
        outPolyline(c.points.data(), int32_t(c.points.size()), &status, 1);
        outFigure(FigureCloseSubPath, nullptr, 0, &status);
        outFigure(FigureEnd, nullptr, 0, &status);
        Log sets;
        for (const std::string& line : f.drawn())
            if (line.rfind("polygonSet", 0) == 0)
                sets.push_back(line.substr(0, line.find(" [")));
        EXPECT_EQ(sets, c.sets) << c.points.size() << " points";
        outFigureRelease();
    }
}

}  // namespace
