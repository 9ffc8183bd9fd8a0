// Wraps tile data into binary CGM tile arrays: BEGIN TILE ARRAY, BITONAL TILE
// and TILE (long data in partitions of at most 32766 bytes), END TILE ARRAY.
#pragma once
#include <string>
#include <vector>

#include "cgm_builder.h"

namespace tilewriter {

using Bytes = BinaryCgm::Bytes;

struct ArrayGeometry {
    int x, y;                    // position (VDC, 16-bit integers)
    int path, line;              // cell path direction 0..3; line 0 (90) or 1 (270)
    int tilesPath, tilesLine;
    int cellsPath, cellsLine;    // per tile
    int cellSizePath, cellSizeLine;   // VDC, whole numbers
    int offsetPath, offsetLine;
    int imagePath, imageLine;    // cells of the image
};

// Reals in the default 16.16 fixed-point precision.
inline void fixed(Bytes& b, int whole)
{
    BinaryCgm::i16(b, whole);
    BinaryCgm::i16(b, 0);
}

inline void beginTileArray(BinaryCgm& m, const ArrayGeometry& g)
{
    Bytes p = BinaryCgm::words({g.x, g.y, g.path, g.line, g.tilesPath, g.tilesLine, g.cellsPath, g.cellsLine});
    fixed(p, g.cellSizePath);
    fixed(p, g.cellSizeLine);
    for (int v : {g.offsetPath, g.offsetLine, g.imagePath, g.imageLine})
        BinaryCgm::i16(p, v);
    m.element(el::BEGIN_TILE_ARRAY, p);
}

inline void endTileArray(BinaryCgm& m) { m.element(el::END_TILE_ARRAY); }

// Long parameter lists go in partitions.
inline void put(BinaryCgm& m, int cls, int id, const Bytes& p)
{
    if (p.size() <= 32766) {
        m.element(cls, id, p, true);
        return;
    }
    std::vector<size_t> sizes;
    for (size_t left = p.size(); left > 0;) {
        const size_t n = left > 32766 ? 32766 : left;
        sizes.push_back(n);
        left -= n;
    }
    m.partitioned(cls, id, p, sizes);
    if (p.size() & 1)
        m.data.push_back(0);
}
inline void put(BinaryCgm& m, ElementId e, const Bytes& p) { put(m, e.cls, e.id, p); }

// BITONAL TILE in direct colour selection mode (8-bit components).
inline void bitonalTile(BinaryCgm& m, int compression, int padding, const Bytes& background,
                        const Bytes& foreground, const Bytes& data)
{
    Bytes p = BinaryCgm::words({compression, padding});
    p.insert(p.end(), background.begin(), background.end());
    p.insert(p.end(), foreground.begin(), foreground.end());
    p.push_back(0);   // empty parameters record
    p.insert(p.end(), data.begin(), data.end());
    put(m, el::BITONAL_TILE, p);
}

inline void tile(BinaryCgm& m, int compression, int padding, int precision, const Bytes& data)
{
    Bytes p = BinaryCgm::words({compression, padding, precision});
    p.push_back(0);
    p.insert(p.end(), data.begin(), data.end());
    put(m, el::TILE, p);
}

// A version 4 metafile of one picture, VDC extent (0, 0) to (size, size),
// direct colour, with the given body.
template <class Body>
Bytes picture(int size, const Body& body)
{
    BinaryCgm m;
    m.beginMetafile("tiles").version(4);
    m.beginPicture("tiles");
    m.element(el::COLOUR_SELECTION_MODE, BinaryCgm::words({1}));             // direct
    m.element(el::VDC_EXTENT, BinaryCgm::words({0, 0, size, size}));
    m.beginPictureBody();
    body(m);
    m.endPicture().endMetafile();
    return m.data;
}

}  // namespace tilewriter
