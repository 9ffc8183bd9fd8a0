/*
 * Works out where one tile of a tile array lies in device space and which of its cells belong to
 * the image. outTileGeometry takes the axis signs from the current output state and passes them to
 * tileGeometry, which does the arithmetic and fills the placement only when the arguments are
 * valid.
 */
#include "output/raster/tile_geometry.h"

#include "interpreter/records/output_state.h"

namespace {
// The step is the reciprocal, so a size of 4 gives 0.25; a size of 0 gives 1.
double stepOf(float cellSize) { return cellSize != 0.0f ? 1.0 / double(cellSize) : 1.0; }
}  // namespace

int tileGeometry(const TileArrayDescriptor& a, int32_t t, float sx, float sy, TilePlacement* out)
{
    // A negative image offset would index cells before the tile's data.
    if (!out || a.pathDirection < 0 || a.pathDirection > 3 || a.tilesInPath < 1 || a.tilesInLine < 1 || t < 0 ||
        a.offsetPath < 0 || a.offsetLine < 0)
        return -1;
    const int64_t column = t % a.tilesInPath;
    const int64_t row = t / a.tilesInPath;
    if (row >= a.tilesInLine)
        return -1;
    const int64_t perP = a.cellsPerTilePath < 0 ? 0 : a.cellsPerTilePath;
    const int64_t perL = a.cellsPerTileLine < 0 ? 0 : a.cellsPerTileLine;
    // Only the first column and row skip the offset cells.
    const int64_t firstP = column == 0 ? a.offsetPath : 0;
    const int64_t firstL = row == 0 ? a.offsetLine : 0;
    int64_t countP = perP;
    int64_t countL = perL;
    // Cells past the image's end. With 100 cells per tile, 250 in the path and an offset of 10,
    // columns 0 to 2 show 90, 100 and 60 cells.
    const int64_t excessP = (column + 1) * perP - a.cellsInPath - a.offsetPath;
    const int64_t excessL = (row + 1) * perL - a.cellsInLine - a.offsetLine;
    if (excessP > 0)
        countP -= excessP;
    if (excessL > 0)
        countL -= excessL;
    const int64_t startP = perP * column + firstP;
    const int64_t startL = perL * row + firstL;
    int64_t visibleP = countP - firstP;
    int64_t visibleL = countL - firstL;
    // A tile wholly past the end keeps a position but shows no cells.
    if (visibleP < 0)
        visibleP = 0;
    if (visibleL < 0)
        visibleL = 0;

    // Unit vectors of the path and of the line progression (turned by 90 or
    // 270 degrees), each axis mirrored with the mapping.
    static const int ux[] = {1, 0, -1, 0};
    static const int uy[] = {0, 1, 0, -1};
    const int d = a.pathDirection;
    const int turn = a.lineDirection == 1 ? -1 : 1;
    // The path turned by a quarter: path 0 runs along +x and its lines along +y, or -y when
    // lineDirection is 1.
    const int vx = -uy[d] * turn;
    const int vy = ux[d] * turn;
    const double p = stepOf(a.cellSizePath);
    const double l = stepOf(a.cellSizeLine);
    const DevicePoint pathStep{float(ux[d] * sx * p), float(uy[d] * sy * p)};
    const DevicePoint lineStep{float(vx * sx * l), float(vy * sy * l)};
    const DevicePoint first{float(a.x + startP * double(pathStep.x) + startL * double(lineStep.x)),
                            float(a.y + startP * double(pathStep.y) + startL * double(lineStep.y))};
    out->pathStep = pathStep;
    out->lineStep = lineStep;
    out->corners[0] = first;
    // Corner 1 ends the first visible line and corner 2 is diagonal to corner 0.
    out->corners[1] = {float(first.x + visibleP * double(pathStep.x)), float(first.y + visibleP * double(pathStep.y))};
    out->corners[2] = {float(out->corners[1].x + visibleL * double(lineStep.x)),
                       float(out->corners[1].y + visibleL * double(lineStep.y))};
    out->firstPath = int32_t(firstP);
    out->firstLine = int32_t(firstL);
    out->visiblePath = int32_t(visibleP);
    out->visibleLine = int32_t(visibleL);
    return 0;
}

int outTileGeometry(const TileArrayDescriptor& array, int32_t tileNumber, TilePlacement* out)
{
    const OutputState* os = currentOutputState();
    float sx = 1, sy = 1;
    if (os) {
        // Only the signs are used; the matrix's scale is not applied here.
        sx = os->mainMatrix.xx < 0 ? -1.0f : 1.0f;
        sy = os->mainMatrix.yy < 0 ? -1.0f : 1.0f;
    }
    return tileGeometry(array, tileNumber, sx, sy, out);
}
