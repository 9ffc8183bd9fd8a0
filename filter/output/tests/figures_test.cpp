// Closed figures collected by the output layer: one polygon set with the
// edge flags of its pieces, joins drawn only where CONNECTING EDGE asks,
// edges keeping the attributes they were collected with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/figures/figures.h"
#include "layer_fixture.h"

namespace {
using Log = std::vector<std::string>;

// Holds one open figure: the constructor resolves the area attributes, begins the figure and
// discards the log, tests then add pieces, and end() closes it and returns what was drawn. The
// destructor releases the figure while the output state still exists, since the base fixture frees
// that state afterwards.
struct Figure : LayerFixture {
    Figure()
    {
        // Must run in this body, because the base constructor resets the output layer's services.
        installFigureServices();
        // As the metafile driver: the interior is drawn, the edges are left.
        driver.answers[Slot_polygonSet] = 2;
        attach();
        block().edgeVisibility = 1;
        os->attributeChangeBits = ChangeAll;
        resolveAreaAttributes();
        outFigure(FigureBegin, nullptr, 0, &status);
        take();
    }
    ~Figure() { outFigureRelease(); }

    void line(std::vector<DevicePoint> points)
    {
        outPolyline(points.data(), int32_t(points.size()), &status, 1);
    }
    // Only marks the change. It takes effect with the next piece or connect(), so edges collected
    // earlier are not recoloured.
    void edgeColour(int32_t index)
    {
        block().edgeColour = indexColour(index);
        os->attributeChangeBits |= ChangeEdge;
    }
    // As CONNECTING EDGE does with the figure's services.
    void connect()
    {
        // The snapshot has to come before the resolve, which replaces the edge attributes that the
        // edges collected so far still need.
        if (os->attributeChangeBits & ChangeEdge) {
            outFigureEdgeSnapshot();
            outEdgeAttributes();
        }
        // The flag sits on the last collected point and governs the edge leaving it, which is the
        // join to the next piece. The pointer may be null, and then there is nothing to mark.
        if (int32_t* flag = outFigureLastEdgeFlag())
            *flag |= EdgeVisible;
    }
    Log end()
    {
        outFigure(FigureCloseSubPath, nullptr, 0, &status);
        outFigure(FigureEnd, nullptr, 0, &status);
        Log out;
        // Polygon sets lose their bracketed attributes, while polylines keep them from the colour
        // on. That is why expected polylines end in "c1 w1]" without an opening bracket.
        for (const std::string& l : drawn())
            if (l.rfind("polyline", 0) == 0 || l.rfind("polygonSet", 0) == 0)
                out.push_back(l.substr(0, l.find(" [")) + (l.rfind("polyline", 0) == 0 ? l.substr(l.find(" c")) : ""));
        return out;
    }
    int status = 0;
};

TEST(Figures, PiecesJoinByInvisibleEdgesIntoOnePolygonSet)
{
    Figure f;
    f.line({{0, 0}, {10, 0}});
    f.line({{10, 10}, {0, 10}});
    // The 0 on the second point hides the join from 10,0 to 10,10, so the edges come out as two
    // polylines. The closing edge back to 0,0 is not drawn either.
    EXPECT_EQ(f.end(), (Log{"polygonSet 4: 0,0 10,0 10,10 0,10 flags 1,0,1,2", "polyline 2: 0,0 10,0 c1 w1]",
                            "polyline 2: 10,10 0,10 c1 w1]"}));
}

TEST(Figures, ConnectingEdgeDrawsTheJoin)
{
    Figure f;
    f.line({{0, 0}, {10, 0}});
    f.connect();
    f.line({{10, 10}, {0, 10}});
    EXPECT_EQ(f.end(), (Log{"polygonSet 4: 0,0 10,0 10,10 0,10 flags 1,1,1,2", "polyline 4: 0,0 10,0 10,10 0,10 c1 w1]"}));
}

TEST(Figures, EdgesKeepTheColourTheyWereCollectedWith)
{
    Figure f;
    f.line({{0, 0}, {10, 0}});
    f.edgeColour(3);
    f.line({{10, 10}, {0, 10}});
    // The polygon set draws the second piece in colour 3; the first comes
    // from its snapshot in colour 1.
    EXPECT_EQ(f.end(), (Log{"polygonSet 4: 0,0 10,0 10,10 0,10 flags 0,0,1,2", "polyline 2: 10,10 0,10 c3 w1]",
                            "polyline 2: 0,0 10,0 c1 w1]"}));
}

TEST(Figures, AConnectingEdgeAfterAColourChangeTakesTheNewColour)
{
    Figure f;
    f.line({{0, 0}, {10, 0}});
    f.edgeColour(3);
    f.connect();
    f.line({{10, 10}, {0, 10}});
    f.edgeColour(4);
    f.line({{0, 10}, {0, 5}});
    const Log got = f.end();
    // Stops the test here on a wrong count, since the lines below index the log.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "polygonSet 6: 0,0 10,0 10,10 0,10 0,10 0,5 flags 0,0,0,0,1,2");
    EXPECT_EQ(got[1], "polyline 2: 0,10 0,5 c4 w1]");
    EXPECT_EQ(got[2], "polyline 2: 0,0 10,0 c1 w1]");
    EXPECT_EQ(got[3], "polyline 3: 10,0 10,10 0,10 c3 w1]") << "the join belongs to the second piece";
}

TEST(Figures, FewerThanThreePointsDrawNothing)
{
    Figure f;
    f.line({{0, 0}, {10, 0}});
    EXPECT_EQ(f.end(), Log{});
}

// Each square is stored with its first point repeated, so two squares of 4 make 10 points. The 2
// in fifth place ends the first sub-path, which keeps the squares from being joined by an edge.
TEST(Figures, ClosedPrimitivesEndTheirSubPath)
{
    Figure f;
    const DevicePoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const DevicePoint inner[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    int status = 0;
    outFigure(FigureCloseSubPath, nullptr, 0, &status);
    outPolygon(square, 4, &status, FillModeFill, 1);
    outFigure(FigureCloseSubPath, nullptr, 0, &status);
    outPolygon(inner, 4, &status, FillModeFill, 1);
    const Log got = f.end();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "polygonSet 10: 0,0 10,0 .. 2,2 flags 1,1,1,1,2,1,1,1");
}

TEST(Figures, DisjointPairsLeaveTheirGapsInvisible)
{
    Figure f;
    const DevicePoint pairs[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    int status = 0;
    outDisjointPolyline(pairs, 4, &status, 1);
    const Log got = f.end();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "polygonSet 4: 0,0 10,0 10,10 0,10 flags 1,0,1,2");
}

}  // namespace
