// Polygon sets cut into simple polygons: the pieces cover exactly the
// even-odd area of the set (holes stay empty, forks, merges and stacked
// parts keep every trapezoid), stay within the piece limit, and reach the
// driver's polygon entry without a second decomposition.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "output/polygons/polygon_set_decomposition.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
using Ring = std::vector<DevicePoint>;
std::vector<Ring>* sunk;
int sinkStatus;

int collect(void*, int32_t count, const DevicePoint* points, int* status)
{
    sunk->push_back(Ring(points, points + count));
    *status = sinkStatus;
    return 0;
}

// Even-odd inside test of one point against rings.
bool inside(const std::vector<Ring>& rings, double x, double y)
{
    bool in = false;
    for (const Ring& r : rings)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            if ((r[i].y > y) != (r[j].y > y) &&
                x < (double(r[j].x) - r[i].x) * (y - r[i].y) / (double(r[j].y) - r[i].y) + r[i].x)
                in = !in;
    return in;
}

struct Set {
    std::vector<DevicePoint> points;
    std::vector<int32_t> flags;
    void ring(const Ring& r)
    {
        for (size_t i = 0; i < r.size(); ++i) {
            points.push_back(r[i]);
            flags.push_back(i + 1 == r.size() ? EdgeCloseVisible : EdgeVisible);
        }
    }
    std::vector<Ring> rings() const
    {
        std::vector<Ring> out(1);
        for (size_t i = 0; i < points.size(); ++i) {
            out.back().push_back(points[i]);
            if (flags[i] > 1 && i + 1 < points.size())
                out.emplace_back();
        }
        return out;
    }
};

Ring box(float x1, float y1, float x2, float y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; }

std::vector<Ring> decompose(const Set& s, int32_t limit = 1000, int* result = nullptr)
{
    std::vector<Ring> out;
    sunk = &out;
    sinkStatus = 0;
    const int r = decomposePolygonSet(nullptr, int32_t(s.points.size()), s.points.data(), s.flags.data(), limit,
                                      1e-5f, collect);
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, 0);
    sunk = nullptr;
    return out;
}

// Every sample point is covered by exactly as many pieces as the set's
// even-odd rule says (0 or 1): nothing dropped, nothing doubled.
void expectSameArea(const Set& s, const std::vector<Ring>& pieces, const char* name)
{
    const std::vector<Ring> rings = s.rings();
    struct Box {
        float x1, y1, x2, y2;
    };
    std::vector<Box> boxes;
    for (const Ring& p : pieces) {
        Box b{p[0].x, p[0].y, p[0].x, p[0].y};
        for (const DevicePoint& q : p)
            b = {std::fmin(b.x1, q.x), std::fmin(b.y1, q.y), std::fmax(b.x2, q.x), std::fmax(b.y2, q.y)};
        boxes.push_back(b);
    }
    int wrong = 0;
    for (double y = -20.13; y < 60; y += 0.5)
        for (double x = -20.17; x < 60; x += 0.5) {
            int covered = 0;
            for (size_t k = 0; k < pieces.size(); ++k)
                if (x >= boxes[k].x1 && x <= boxes[k].x2 && y >= boxes[k].y1 && y <= boxes[k].y2)
                    covered += inside({pieces[k]}, x, y);
            wrong += covered != (inside(rings, x, y) ? 1 : 0);
        }
    EXPECT_EQ(wrong, 0) << name;
}

TEST(Decomposition, ASquareIsOnePolygon)
{
    Set s;
    s.ring(box(0, 0, 10, 10));
    const auto pieces = decompose(s);
    ASSERT_EQ(pieces.size(), 1u);
    const Ring expected = {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ASSERT_EQ(pieces[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(pieces[0][i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(pieces[0][i].y, expected[i].y) << i;
    }
}

TEST(Decomposition, PiecesCoverTheEvenOddAreaExactly)
{
    struct Case {
        const char* name;
        std::vector<Ring> rings;
    };
    const Case cases[] = {
        {"ring: the hole stays empty", {box(0, 0, 40, 40), box(10, 10, 30, 30)}},
        {"two holes side by side", {box(0, 0, 50, 30), box(5, 5, 20, 25), box(30, 5, 45, 25)}},
        {"stacked parts", {box(0, 0, 10, 10), box(0, 20, 10, 30), box(20, 5, 30, 25)}},
        {"overlapping squares leave the common part empty", {box(0, 0, 10, 10), box(5, 0, 15, 10)}},
        {"fork: a U", {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}}},
        {"merge: an upside-down U", {{{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}}}},
        {"slanted sides", {{{0, 0}, {40, 10}, {30, 40}, {5, 30}}, {{15, 15}, {25, 15}, {20, 25}}}},
        {"self-intersecting bow tie", {{{0, 0}, {30, 30}, {30, 0}, {0, 30}}}},
        {"star", {{{20, 0}, {26, 38}, {-4, 14}, {44, 14}, {14, 38}}}},
    };
    for (const Case& c : cases) {
        Set s;
        for (const Ring& r : c.rings)
            s.ring(r);
        expectSameArea(s, decompose(s), c.name);
    }
}

TEST(Decomposition, PiecesStayWithinTheLimit)
{
    // A 200-gon and a ring of them: pieces of at most 7 points, closing
    // point included, still covering the same area.
    Set s;
    Ring outer, inner;
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * Pi * i / 200;
        outer.push_back({float(20 + 20 * std::cos(a)), float(20 + 20 * std::sin(a))});
        inner.push_back({float(20 + 8 * std::cos(a)), float(20 + 8 * std::sin(a))});
    }
    s.ring(outer);
    s.ring(inner);
    const auto pieces = decompose(s, 7);
    for (const Ring& p : pieces)
        EXPECT_LE(p.size(), 7u);
    expectSameArea(s, pieces, "ring of 200-gons by 7");
}

TEST(Decomposition, DegenerateSetsGiveNothing)
{
    Set flat;
    flat.ring({{0, 0}, {10, 0}, {20, 0}});
    EXPECT_TRUE(decompose(flat).empty()) << "all edges horizontal";
    Set line;
    line.ring({{0, 0}, {10, 10}, {0, 0}});
    EXPECT_TRUE(decompose(line).empty()) << "two distinct points";
}

TEST(Decomposition, TheSinksStatusEndsTheOutput)
{
    Set s;
    s.ring(box(0, 0, 10, 10));
    s.ring(box(0, 20, 10, 30));
    std::vector<Ring> out;
    sunk = &out;
    sinkStatus = -68;
    EXPECT_EQ(decomposePolygonSet(nullptr, int32_t(s.points.size()), s.points.data(), s.flags.data(), 100, 1e-5f,
                                  collect),
              -68);
    sunk = nullptr;
    EXPECT_EQ(out.size(), 1u);
}

TEST(Decomposition, AMillionPointsAreCut)
{
    // A fine circle: a million vertices, two active edges per strip.
    Set circle;
    Ring r;
    for (int i = 0; i < 1000000; ++i) {
        const double a = 2 * Pi * i / 1000000;
        r.push_back({float(20 + 20 * std::cos(a)), float(20 + 20 * std::sin(a))});
    }
    circle.ring(r);
    int result = -1;
    const auto pieces = decompose(circle, 4096, &result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(pieces.empty());
}

TEST(Decomposition, ACombTooComplexToCutIsRefused)
{
    int result = -1;
    // A comb of 30000 teeth: every strip holds all of them; the set is
    // refused (the caller outlines it) rather than cut for hours.
    Set comb;
    Ring teeth;
    for (int i = 0; i < 30000; ++i) {
        teeth.push_back({float(i), 0.0f});
        teeth.push_back({float(i) + 0.5f, 1000.0f + float(i % 7)});
    }
    teeth.push_back({30000.0f, -10.0f});
    teeth.push_back({0.0f, -10.0f});
    comb.ring(teeth);
    decompose(comb, 4096, &result);
    EXPECT_EQ(result, 1);
}

TEST(Decomposition, AStarCutIntoFarMorePointsThanItHasIsRefused)
{
    // Stars of 101 points whose edges cross more others the larger the
    // step. With pieces of at most six points, step 10 is cut into about
    // 48,000 points; step 50 would be 1.2 million and is refused (the
    // caller outlines it) instead of handing them all on.
    struct Case {
        int step;
        int result;
    } cases[] = {{10, 0}, {50, 1}};
    for (const Case& c : cases) {
        Set star;
        Ring r;
        for (int i = 0; i < 101; ++i) {
            const double a = 2 * Pi * ((i * c.step) % 101) / 101;
            r.push_back({float(500 + 400 * std::cos(a)), float(500 + 400 * std::sin(a))});
        }
        star.ring(r);
        int result = -1;
        const auto pieces = decompose(star, 6, &result);
        EXPECT_EQ(result, c.result) << "step " << c.step;
        EXPECT_EQ(pieces.empty(), c.result != 0) << "step " << c.step;
    }
}

// ---- Through the output layer ------------------------------------------------------------

TEST(Decomposition, PiecesReachThePolygonEntryWithoutASecondDecomposition)
{
    LayerFixture f;
    installDecompositionService();
    f.driver.answers[Slot_polygonSet] = 1;   // refused: the layer decomposes
    f.attach();
    f.os->maxPointsPerPolygon = 6;
    f.block().interiorStyle = 1;
    f.os->attributeChangeBits = ChangeAll;
    f.resolveAreaAttributes();
    f.take();
    Set s;
    Ring outer;
    for (int i = 0; i < 60; ++i) {
        const double a = 2 * Pi * i / 60;
        outer.push_back({float(20 + 20 * std::cos(a)), float(20 + 20 * std::sin(a))});
    }
    s.ring(outer);
    s.ring(box(15, 15, 25, 25));
    int status = 0;
    outPolygonSet(int32_t(s.points.size()), s.points.data(), s.flags.data(), &status);
    int polygons = 0;
    for (const std::string& line : f.drawn()) {
        if (line.rfind("polygon ", 0) == 0) {
            ++polygons;
            EXPECT_LE(std::stoi(line.substr(8)), 6) << line;
        }
        EXPECT_NE(line.rfind("polyline", 0), 0u) << "no outline in place of a fill: " << line;
    }
    EXPECT_GT(polygons, 10);
}

}  // namespace

namespace {

// A closed ring of n points on a circle (the last repeats the first).
std::vector<DevicePoint> closedRing(int n)
{
    std::vector<DevicePoint> p;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = 2 * Pi * i / (n - 1);
        p.push_back({float(50 + 40 * std::cos(a)), float(50 + 40 * std::sin(a))});
    }
    p.push_back(p.front());
    return p;
}

}  // namespace

TEST(Decomposition, ThePolygonLimitAtItsBoundary)
{
    // Option 28 at 8: a ring of 8 points goes to the polygon entry whole;
    // 9 points are cut into pieces of at most 8.
    for (const int n : {8, 9}) {
        LayerFixture f;
        installDecompositionService();
        f.os->maxPointsPerPolygon = 8;
        f.block().interiorStyle = 1;
        f.os->attributeChangeBits = ChangeAll;
        f.resolveAreaAttributes();
        f.take();
        const std::vector<DevicePoint> ring = closedRing(n);
        int status = 0;
        outPolygon(ring.data(), n, &status, FillModeFill, 0);
        std::vector<int> sizes;
        for (const std::string& line : f.drawn())
            if (line.rfind("polygon ", 0) == 0)
                sizes.push_back(std::stoi(line.substr(8)));
        if (n == 8) {
            EXPECT_EQ(sizes, std::vector<int>{8});
        } else {
            EXPECT_GE(sizes.size(), 2u);
            for (int s : sizes)
                EXPECT_LE(s, 8);
        }
    }
}
