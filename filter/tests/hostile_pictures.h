// Small files whose geometry once cost a metafile of hundreds of megabytes
// or a playback of minutes: a dashed polyline of forty segments far beyond
// its 10 x 10 VDC extent, and a wide line between points at 1e30.
#pragma once
#include <cstdint>
#include <vector>

#include "cgm_builder.h"

namespace hostile {

// 206 bytes: type 2, width 3, forty segments of 30000 VDC (49 million
// device units each, 150000 dashes).
inline std::vector<uint8_t> farDashes()
{
    BinaryCgm m;
    m.beginMetafile("d").version(1).beginPicture("p");
    m.element(el::VDC_EXTENT, BinaryCgm::words({0, 0, 10, 10}));
    m.beginPictureBody();
    m.element(el::LINE_TYPE, BinaryCgm::words({2}));      // dash
    m.element(el::LINE_WIDTH, BinaryCgm::words({3, 0}));   // LINE WIDTH 3.0 (scaled)
    std::vector<int> xy;
    for (int i = 0; i <= 40; ++i) {
        xy.push_back(i % 2 ? 15000 : -15000);
        xy.push_back(5 * i);
    }
    m.polyline(xy);
    m.endPicture().endMetafile();
    return m.data;
}

// 90 bytes: a real-VDC picture of 1000 x 1000 with a polyline 200 VDC
// wide from (1e30, 1e30) through (-1e30, -1e30) to (500, 500).
inline std::vector<uint8_t> farPoint()
{
    BinaryCgm m;
    m.beginMetafile("f").version(1);
    m.element(el::VDC_TYPE, BinaryCgm::words({1}));   // real
    m.beginPicture("p");
    m.element(el::LINE_WIDTH_SPECIFICATION_MODE, BinaryCgm::words({0}));   // absolute
    // The extent at the default VDC precision (16.16 fixed point).
    m.element(el::VDC_EXTENT, BinaryCgm::words({0, 0, 0, 0, 1000, 0, 1000, 0}));
    m.beginPictureBody();
    m.element(el::VDC_REAL_PRECISION, BinaryCgm::words({0, 9, 23}));   // VDC REAL PRECISION floating 32
    BinaryCgm::Bytes width;
    BinaryCgm::f32(width, 200.0f);
    m.element(el::LINE_WIDTH, width);
    BinaryCgm::Bytes points;
    for (float v : {1e30f, 1e30f, -1e30f, -1e30f, 500.0f, 500.0f})
        BinaryCgm::f32(points, v);
    m.element(el::POLYLINE, points);
    m.endPicture().endMetafile();
    return m.data;
}

}  // namespace hostile
