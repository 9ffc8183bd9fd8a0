// Drawing entries of the metafile driver: device window and clipping, the
// background, polylines, closed areas and cell arrays.
#include <emmintrin.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <initializer_list>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "output/gdi/gdi_conversions.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "output/gdi/guard_band.h"

namespace {

const ImportOptions& options() { return GslHost().options(); }



LONG clampCoordinate(LONG v) { return v < -32767 ? -32767 : (v > 32767 ? 32767 : v); }

float clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void progressStep(int* status)
{
    GslHost().progressStep();
    setStatus(status, ImportPendingResult());
}

// Brush, background mode and edge pen of a closed area; the result (0, or 2
// when the edge is left to the output layer).
int selectAreaObjects(const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int patternClass,
                      bool polygonSet)
{
    GenFillBrush(fill);
    GenBkMode(fill->transparency);
    if (fill->interiorStyle == InteriorHollow)
        return edge->visibility ? 2 : 0;
    if (polygonSet) {
        // Edge flags cannot be expressed in one PolyPolygon.
        GenLinePen(edge->edgeType, -1.0f, edge->colour, 0);
        return edge->visibility ? 2 : 0;
    }
    if (!edge->visibility) {
        GenLinePen(edge->edgeType, -1.0f, edge->colour, 0);
        return 0;
    }
    if ((patternClass != 1 && patternClass != 4) || LineSimulationNeeded(edge->edgeType, edge->widthDevice, 0)) {
        GenLinePen(edge->edgeType, -1.0f, edge->colour, 0);
        return 2;
    }
    GenLinePen(edge->edgeType, edge->widthDevice, edge->colour, 0);
    return 0;
}

int patternClassOf(const FillAttributeRecord* fill)
{
    int32_t entry = -1;
    return PatternWinCompat(fill, &entry);
}

}  // namespace

// ---- Window, clipping and background -------------------------------------------------

int GSLsetVdcWindow(void*, float x1, float y1, float x2, float y2, int* status)
{
    setStatus(status, 0);
    int32_t* r = GslState.deviceRect;
    r[0] = truncatedLong(x1);
    r[1] = truncatedLong(y1);
    r[2] = truncatedLong(x2);
    r[3] = truncatedLong(y2);
    if (options().InsertWindow) {
        // The window flips VDC's upward y only in an anisotropic mapping; the
        // viewport keeps the device rectangle on 0..16383, where the saved
        // clip region lies.
        SetMapMode(GslMetafileDc, MM_ANISOTROPIC);
        SetWindowOrgEx(GslMetafileDc, r[0], r[3], nullptr);
        SetWindowExtEx(GslMetafileDc, r[2] - r[0], r[1] - r[3], nullptr);
        SetViewportOrgEx(GslMetafileDc, 0, 0, nullptr);
        SetViewportExtEx(GslMetafileDc, r[2] - r[0], r[3] - r[1], nullptr);
    }
    // One saved region per picture: the previous picture's is released.
    if (GslState.savedClipRegion)
        DeleteObject(GslState.savedClipRegion);
    GslState.savedClipRegion = CreateRectRgn(0, 0, DefaultDeviceMax, DefaultDeviceMax);
    return 0;
}

int GSLclipRect(void*, float x1, float y1, float x2, float y2, int* status)
{
    setStatus(status, 0);
    if (GslState.clipSelected)
        SelectClipRgn(GslMetafileDc, GslState.savedClipRegion);
    const double ax = GslState.clipAdjust[0];
    const double ay = GslState.clipAdjust[1];
    const LONG left = clampCoordinate(truncatedLong(double(x1) - ax));
    const LONG right = clampCoordinate(truncatedLong(double(x2) + ax));
    const LONG top = clampCoordinate(truncatedLong(double(y2) + ay));
    const LONG bottom = clampCoordinate(truncatedLong(double(y1) - ay));
    IntersectClipRect(GslMetafileDc, left, top, right, bottom);
    GslState.clipSelected = 1;
    GslState.clipBox[0] = left < right ? left : right;
    GslState.clipBox[1] = top < bottom ? top : bottom;
    GslState.clipBox[2] = left < right ? right : left;
    GslState.clipBox[3] = top < bottom ? bottom : top;
    return 0;
}

int GSLbackground(void* user, int, int32_t, const float* components, float, float, float, float, int drawFlag, int,
                  int* status)
{
    setStatus(status, 0);
    if (!drawFlag)
        return 0;
    auto packedByte = [](float c) { return uint32_t(clamp01(c) * 255.0f + 0.5f); };
    int32_t packed = 0;
    if (components)
        packed = int32_t(packedByte(components[0]) + 256u * packedByte(components[1]) +
                         65536u * packedByte(components[2]));
    FireHostCallback(4, &packed, nullptr, nullptr);

    switch (options().BackgroundMode) {
    case 1:
        return 1;
    case 2: {
        // The option colour may hold any registry value.
        const float colour[4] = {clamp01(options().BackGroundRed), clamp01(options().BackGroundGreen),
                                 clamp01(options().BackGroundBlue), 0.0f};
        FillAttributeRecord fill{};
        fill.interiorStyle = InteriorSolid;
        fill.transparency = 1;
        std::memcpy(fill.colour, colour, sizeof fill.colour);
        std::memcpy(fill.auxiliaryColour, colour, sizeof fill.auxiliaryColour);
        EdgeAttributeRecord edge{};
        edge.visibility = 0;
        edge.edgeType = 1;
        const int32_t* r = GslState.deviceRect;
        const DevicePoint corners[4] = {{float(r[0]), float(r[1])},
                                        {float(r[2]), float(r[1])},
                                        {float(r[2]), float(r[3])},
                                        {float(r[0]), float(r[3])}};
        GSLpolygon(user, &edge, &fill, 4, corners, status);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- Lines and areas ------------------------------------------------------------------------

int GSLpolyline(void*, const LineAttributeRecord* line, int32_t count, const DevicePoint* points, int* status)
{
    setStatus(status, 0);
    // Dashes with opaque gaps are drawn by the output layer.
    if (!line->transparency && line->lineType != 1)
        return 1;
    GenBkMode(line->transparency);
    GenLinePen(line->lineType, line->widthDevice, line->colour, 1);
    if (LineSimulationNeeded(line->lineType, line->widthDevice, 1)) {
        if (LineStyleSimulate(points, count, line) == ErrOutOfMemory) {
            setStatus(status, ErrOutOfMemory);
            return 0;
        }
    } else if (GuardedPolyline(points, count, line->widthDevice) != 0) {
        setStatus(status, ErrOutOfMemory);
        return 1;
    }
    progressStep(status);
    return 0;
}

int GSLpolygon(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
               const DevicePoint* points, int* status)
{
    setStatus(status, 0);
    const int c = patternClassOf(fill);
    const int result = selectAreaObjects(edge, fill, c, false);
    int32_t n = 0;
    POINT* p = GuardPolygon(CurrentGuardBand(edge->widthDevice), points, count, &n);
    if (!p) {
        setStatus(status, ErrOutOfMemory);
        return 1;
    }
    // All of it beyond the guard band: nothing to see.
    switch (n > 0 ? c : -1) {
    case -1:
        break;
    case 0: {
        const int started = StartFillPattern(fill, points, count);
        if (started == 1) {
            kqr_free(p);
            setStatus(status, ErrOutOfMemory);
            return 0;
        }
        Polygon(GslMetafileDc, p, n);
        // Without the pattern the black interior stands, as for an unknown index.
        if (started == 0)
            EndFillPattern();
        break;
    }
    case 3:
        DoTransparentPatternSim(p, n, fill);
        break;
    default:
        Polygon(GslMetafileDc, p, n);
        break;
    }
    kqr_free(p);
    progressStep(status);
    return result;
}

int GSLpolygonSet(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
                  const DevicePoint* points, const int32_t* flags, int* status)
{
    setStatus(status, 0);
    const int c = patternClassOf(fill);
    const int result = selectAreaObjects(edge, fill, c, true);
    if (c == 2 || c == 3)
        return 1;
    POINT* p = nullptr;
    INT* counts = nullptr;
    int32_t polygons = 0;
    if (GenPPPoints(points, flags, count, &p, &counts, &polygons) != 0) {
        setStatus(status, ErrOutOfMemory);
        return 0;
    }
    if (polygons > 0) {
        if (c == 0) {
            const int started = StartFillPattern(fill, points, count);
            if (started == 1) {
                kqr_free(p);
                kqr_free(counts);
                setStatus(status, ErrOutOfMemory);
                return 0;
            }
            PolyPolygon(GslMetafileDc, p, counts, polygons);
            if (started == 0)
                EndFillPattern();
        } else {
            PolyPolygon(GslMetafileDc, p, counts, polygons);
        }
    }
    kqr_free(p);
    kqr_free(counts);
    progressStep(status);
    return result;
}

int GSLrectangle(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* corners,
                 int* status)
{
    setStatus(status, 0);
    const int c = patternClassOf(fill);
    if (c == 0 || c == 2 || c == 3 || fill->interiorStyle == InteriorHollow)
        return 1;
    const int result = selectAreaObjects(edge, fill, c, false);
    // Sides beyond the guard band are moved onto it.
    const GuardBand band = CurrentGuardBand(edge->widthDevice);
    const LONG x1 = truncatedLong(std::fmax(std::fmin(corners[0].x, corners[1].x), band.left));
    const LONG y1 = truncatedLong(std::fmax(std::fmin(corners[0].y, corners[1].y), band.top));
    const LONG x2 = truncatedLong(std::fmin(std::fmax(corners[0].x, corners[1].x), band.right));
    const LONG y2 = truncatedLong(std::fmin(std::fmax(corners[0].y, corners[1].y), band.bottom));
    Rectangle(GslMetafileDc, x1, y1, x2 < INT_MAX ? x2 + 1 : x2, y2 < INT_MAX ? y2 + 1 : y2);
    progressStep(status);
    return result;
}

int GSLcircle(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* centre,
              float radius, int* status)
{
    setStatus(status, 0);
    const int c = patternClassOf(fill);
    if (c == 0 || c == 2 || c == 3 || fill->interiorStyle == InteriorHollow)
        return 1;
    const int result = selectAreaObjects(edge, fill, c, false);
    Ellipse(GslMetafileDc, truncatedLong(double(centre->x) - radius), truncatedLong(double(centre->y) - radius),
            truncatedLong(double(centre->x) + radius), truncatedLong(double(centre->y) + radius));
    progressStep(status);
    return result;
}

// ---- Cell arrays ---------------------------------------------------------------------------------

namespace {

constexpr int32_t CellHeaderBytes = 44;

void freeCellImages()
{
    // The colour image's memory waits for the next array (GslDriverState).
    if (GslState.cellImage) {
        kqr_free(GslState.cellImageSpare);
        GslState.cellImageSpare = GslState.cellImage;
        GslState.cellImageSpareBytes = GslState.cellImageBytes;
    }
    kqr_free(GslState.cellMask);
    GslState.cellImage = nullptr;
    GslState.cellMask = nullptr;
}

// A zeroed colour image of `bytes` bytes, in the spare memory when it is
// large enough; null when memory runs out.
BITMAPINFOHEADER* zeroedCellImage(size_t bytes)
{
    if (GslState.cellImageSpare && GslState.cellImageSpareBytes >= bytes) {
        GslState.cellImage = GslState.cellImageSpare;
        GslState.cellImageBytes = GslState.cellImageSpareBytes;
        std::memset(GslState.cellImage, 0, bytes);
    } else {
        kqr_free(GslState.cellImageSpare);
        GslState.cellImage = static_cast<BITMAPINFOHEADER*>(kqr_calloc(1, bytes));
        GslState.cellImageBytes = bytes;
    }
    GslState.cellImageSpare = nullptr;
    return GslState.cellImage;
}

uint8_t* cellRowPixels(BITMAPINFOHEADER* image, int32_t row)
{
    return reinterpret_cast<uint8_t*>(image) + CellHeaderBytes + size_t(row) * size_t(GslState.cellStride);
}

// Colour and mask images with one header; false when the size from the
// file is out of bounds or memory runs out.
bool startCellImages(int32_t nx, int32_t ny)
{
    freeCellImages();
    if (nx < 1 || ny < 1)
        return false;
    GslState.cellNx = nx;
    GslState.cellNy = ny;
    // Rows that run along y are stored as the image's columns.
    if (GslState.cellTransposed)
        std::swap(nx, ny);
    const int64_t stride = (3 * int64_t(nx) + 3) & ~int64_t(3);
    const int64_t pixels = stride * int64_t(ny);
    if (stride > INT32_MAX || pixels > CellImageByteLimit)
        return false;
    const size_t bytes = size_t(CellHeaderBytes + pixels);
    zeroedCellImage(bytes);
    GslState.cellMask = static_cast<BITMAPINFOHEADER*>(kqr_calloc(1, bytes));
    if (!GslState.cellImage || !GslState.cellMask) {
        freeCellImages();
        return false;
    }
    for (BITMAPINFOHEADER* h : {GslState.cellImage, GslState.cellMask}) {
        h->biSize = 40;
        h->biWidth = nx;
        h->biHeight = ny;
        h->biPlanes = 1;
        h->biBitCount = 24;
        h->biCompression = BI_RGB;
        h->biSizeImage = DWORD(pixels);
    }
    GslState.cellStride = int32_t(stride);
    GslState.cellRow = 0;
    GslState.cellColumn = 0;
    GslState.cellTransparent = 0;
    return true;
}

// ColourComponentToByte, inlined: it runs once for each cell.
inline uint8_t componentByte(float component)
{
    if (!(component > 0.0f))
        return 0;
    if (component >= 1.0f)
        return 255;
    return uint8_t(component * 255.0f);
}

int32_t runCells(float count)
{
    if (!(count > 0.0f))
        return 0;
    return count >= float(INT32_MAX) ? INT32_MAX : int32_t(count);
}

// One run of four floats: its cells (at most `room`) and colour bytes.
struct CellRun {
    int32_t cells;
    uint8_t red, green, blue;
};

inline CellRun cellRun(const float* run, int32_t room)
{
    const int32_t n = runCells(run[0]);
    return {n < room ? n : room, componentByte(run[1]), componentByte(run[2]), componentByte(run[3])};
}

// The run's colour as the blue, green, red bytes of a DIB cell (the low
// three bytes), by componentByte's rule for all three components at once:
// the same single-precision product, truncated.
inline __m128i runBytes(const float* run)
{
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(run), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
}

// Blue, green, red from (count, red, green, blue) bytes.
inline uint32_t cellBytes(uint32_t countRedGreenBlue) { return __builtin_bswap32(countRedGreenBlue) & 0xFFFFFFu; }

inline uint32_t runPixel(const float* run)
{
    const __m128i bytes = runBytes(run);
    return cellBytes(uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(bytes, bytes), bytes))));
}

// Four runs of one cell each, the common case of a photograph's rows: the
// next four cells without waiting for each run's count.
inline bool storeFourSingleCells(const float* runs, uint8_t* c)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 counts = _mm_setr_ps(runs[0], runs[4], runs[8], runs[12]);
    if (_mm_movemask_ps(_mm_cmpeq_ps(counts, one)) != 0xF)
        return false;
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(runBytes(runs), runBytes(runs + 4)),
                                            _mm_packs_epi32(runBytes(runs + 8), runBytes(runs + 12)));
    uint32_t cell[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), packed);
    for (int k = 0; k < 3; ++k) {
        const uint32_t bgr = cellBytes(cell[k]);
        std::memcpy(c + 3 * k, &bgr, 4);
    }
    const uint32_t last = cellBytes(cell[3]);
    std::memcpy(c + 9, &last, 2);
    c[11] = uint8_t(last >> 16);
    return true;
}

void storeCellRuns(int32_t rows, const float* cells, int32_t cellFloats)
{
    const int32_t nx = GslState.cellNx;
    const int32_t ny = GslState.cellNy;
    int32_t at = 0;
    if (rows < 1)
        rows = 1;
    for (int32_t r = 0; r < rows && cellFloats - at >= 4; ++r) {
        // A row delivered in chunks over several calls is continued. Both
        // images start zeroed and each row is begun once: an untouched mask
        // costs no memory.
        if (GslState.cellColumn == 0)
            ++GslState.cellRow;
        const int32_t row = GslState.cellRow - 1;
        const bool stored = row < ny;
        // Neighbouring cells of a row are 3 bytes apart, or a stride when
        // rows run along y.
        const bool transposed = GslState.cellTransposed != 0;
        const size_t step = transposed ? size_t(GslState.cellStride) : 3;
        auto pixel = [&](BITMAPINFOHEADER* image, int32_t column) {
            return transposed ? cellRowPixels(image, column) + 3 * size_t(row)
                              : cellRowPixels(image, row) + 3 * size_t(column);
        };
        int32_t column = GslState.cellColumn;
        if (stored && !transposed && !GslState.transparentIndicator) {
            // The common case, one pass over the row: no cell is transparent
            // and the mask stays zero. Each cell but a run's last is written
            // as four bytes, the fourth overwritten by the next cell: no byte
            // outside the run is touched.
            uint8_t* c = pixel(GslState.cellImage, column);
            while (column < nx && cellFloats - at >= 4) {
                if (nx - column >= 4 && cellFloats - at >= 16 && storeFourSingleCells(cells + at, c)) {
                    c += 12;
                    column += 4;
                    at += 16;
                    continue;
                }
                const float* run = cells + at;
                at += 4;
                const int32_t room = nx - column;
                int32_t n = runCells(run[0]);
                n = n < room ? n : room;
                if (n == 0)
                    continue;
                const uint32_t colour = runPixel(run);
                for (const uint8_t* last = c + 3 * size_t(n - 1); c < last; c += 3)
                    std::memcpy(c, &colour, 4);
                std::memcpy(c, &colour, 2);
                c[2] = uint8_t(colour >> 16);
                c += 3;
                column += n;
            }
        } else {
            for (; column < nx && cellFloats - at >= 4; at += 4) {
                const CellRun run = cellRun(cells + at, nx - column);
                const int32_t n = run.cells;
                const bool transparent = GslState.transparentIndicator != 0 &&
                                         run.red == GslState.transparentColour[0] &&
                                         run.green == GslState.transparentColour[1] &&
                                         run.blue == GslState.transparentColour[2];
                if (transparent && n > 0)
                    GslState.cellTransparent = 1;
                if (stored && n > 0) {
                    // Both images start zeroed: an opaque cell's mask stays 0,
                    // a transparent cell's colour stays black.
                    uint8_t* c = pixel(GslState.cellImage, column);
                    uint8_t* m = pixel(GslState.cellMask, column);
                    for (int32_t k = 0; k < n; ++k, c += step, m += step) {
                        if (transparent) {
                            m[0] = m[1] = m[2] = 255;
                        } else {
                            c[0] = run.blue;
                            c[1] = run.green;
                            c[2] = run.red;
                        }
                    }
                }
                column += n;
            }
        }
        GslState.cellColumn = column >= nx ? 0 : column;
    }
}

void drawCellImages()
{
    const DevicePoint* k = GslState.cellCorners;   // P, Q, R
    double x = k[0].x;
    double y = k[1].y;
    double w = double(k[2].x) - k[0].x;
    double h = double(k[2].y) - k[1].y;
    if (GslState.cellTransposed) {
        // Image columns follow the rows' progression, image rows the cells.
        y = k[2].y;
        w = double(k[1].x) - k[2].x;
        h = double(k[0].y) - k[2].y;
    }
    x += w >= 0 ? -0.5 : 0.5;
    y += h >= 0 ? -0.5 : 0.5;
    w += w >= 0 ? 0.5 : -0.5;
    h += h >= 0 ? 0.5 : -0.5;
    const int dx = truncatedLong(x), dy = truncatedLong(y), dw = truncatedLong(w), dh = truncatedLong(h);
    const int nx = GslState.cellTransposed ? GslState.cellNy : GslState.cellNx;
    const int ny = GslState.cellTransposed ? GslState.cellNx : GslState.cellNy;
    auto* maskInfo = reinterpret_cast<BITMAPINFO*>(GslState.cellMask);
    auto* colourInfo = reinterpret_cast<BITMAPINFO*>(GslState.cellImage);
    const void* maskBits = cellRowPixels(GslState.cellMask, 0);
    const void* colourBits = cellRowPixels(GslState.cellImage, 0);
    if (GslState.cellTransparent) {
        StretchDIBits(GslMetafileDc, dx, dy, dw, dh, 0, 0, nx, ny, maskBits, maskInfo, DIB_RGB_COLORS, SRCAND);
        StretchDIBits(GslMetafileDc, dx, dy, dw, dh, 0, 0, nx, ny, colourBits, colourInfo, DIB_RGB_COLORS,
                      SRCPAINT);
    } else {
        SetStretchBltMode(GslMetafileDc, COLORONCOLOR);
        StretchDIBits(GslMetafileDc, dx, dy, dw, dh, 0, 0, nx, ny, colourBits, colourInfo, DIB_RGB_COLORS,
                      SRCCOPY);
        SetStretchBltMode(GslMetafileDc, HALFTONE);
    }
}

}  // namespace

int GSLcellArray(void*, const DevicePoint* corners, const DevicePoint*, int32_t nx, int32_t ny, int32_t rows,
                 const float* cells, int32_t cellFloats, int32_t, int32_t, const uint8_t* flags, int* status)
{
    setStatus(status, 0);
    const bool first = flags && flags[0];
    const bool last = flags && flags[1];
    if (first) {
        GslState.cellRefused = 0;
        GslState.cellTransposed =
            corners && std::fabs(double(corners[2].y) - corners[0].y) > std::fabs(double(corners[2].x) - corners[0].x)
                ? 1
                : 0;
        if (!corners || !startCellImages(nx, ny)) {
            // The output layer draws the cells of a refused array itself.
            GslState.cellRefused = 1;
            return 1;
        }
        std::memcpy(GslState.cellCorners, corners, sizeof GslState.cellCorners);
    }
    if (GslState.cellRefused || !GslState.cellImage)
        return 1;
    if (cells && cellFloats > 0)
        storeCellRuns(rows, cells, cellFloats);
    if (last) {
        drawCellImages();
        freeCellImages();
    }
    return 0;
}
