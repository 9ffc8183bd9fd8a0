// The closing point of a piece: a piece whose distinct points just fill
// the point store (16, 32, 64) is closed with a copy of its first point,
// taken before the store grows.
#include <gtest/gtest.h>

#include <vector>

#include "output/pipeline/primitives.h"
#include "output/polygons/polygon_set_decomposition.h"

namespace {

std::vector<std::vector<DevicePoint>>* closingPieces;

int collectPiece(void*, int32_t count, const DevicePoint* points, int* status)
{
    closingPieces->emplace_back(points, points + count);
    *status = 0;
    return 0;
}

// One ring with zig-zag sides, a vertex on each side at every height:
// the sweep joins its trapezoids into one piece of exactly these points.
std::vector<DevicePoint> zigZagRing(int heights)
{
    std::vector<DevicePoint> ring;
    for (int i = 0; i < heights; ++i)
        ring.push_back({float(i % 2 ? 20 : 0), float(10 * i)});
    for (int i = heights - 1; i >= 0; --i)
        ring.push_back({float(i % 2 ? 180 : 200), float(10 * i)});
    return ring;
}

}  // namespace

TEST(DecompositionClosing, APieceThatFillsItsStoreIsClosedWithItsFirstPoint)
{
    for (int distinct : {14, 16, 18, 32, 64}) {
        const std::vector<DevicePoint> ring = zigZagRing(distinct / 2);
        std::vector<int32_t> flags(ring.size(), EdgeVisible);
        flags.back() = EdgeCloseVisible;
        std::vector<std::vector<DevicePoint>> pieces;
        closingPieces = &pieces;
        const int r = decomposePolygonSet(nullptr, int32_t(ring.size()), ring.data(), flags.data(), 100, 1e-5f,
                                          collectPiece);
        closingPieces = nullptr;
        EXPECT_EQ(r, 0) << distinct;
        ASSERT_EQ(pieces.size(), 1u) << distinct;
        const std::vector<DevicePoint>& piece = pieces[0];
        ASSERT_EQ(piece.size(), size_t(distinct) + 1) << distinct;
        EXPECT_EQ(piece.back().x, piece.front().x) << distinct;
        EXPECT_EQ(piece.back().y, piece.front().y) << distinct;
        // Every vertex of the ring is one of the piece's points.
        for (const DevicePoint& v : ring) {
            bool found = false;
            for (const DevicePoint& q : piece)
                found = found || (q.x == v.x && q.y == v.y);
            EXPECT_TRUE(found) << distinct << ": " << v.x << "," << v.y;
        }
    }
}
