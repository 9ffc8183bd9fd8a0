// PATTERN TABLE fills, which GDI lacks: each entry is prepared once (colour
// list and per-cell index, 8 x 8 in the Fast mode); a fill is drawn as one
// small DIB of one pixel per cell stretched over the area, either by
// exclusive-or (image, black interior, image again) or, with the transparent
// cell colour in the pattern, by a mask image and a paint image built scan
// line by scan line from the polygon's sides.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "interpreter/records/alloc.h"

namespace {

// Fast resamples every pattern to 8 x 8 and Normal treats only those that are 8 x 8 already that
// way. Correct and Exact keep the cells as they are; Exact also drops the minimum size in
// cellSize.
enum PatternModeOption : int32_t { PatternNormal = 0, PatternFast = 1, PatternCorrect = 2, PatternExact = 3 };

// Largest simulated image side in cells; finer patterns are drawn coarser
// so that sizes from the file cannot demand unbounded images.
constexpr int32_t MaxImageCells = 4096;

const ImportOptions& options() { return GslHost().options(); }

// The comment records around a fill; false when the comment failed.
template <class... Values>
bool comment(const char* format, Values... values)
{
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, values...);
    if (n < 0)
        return false;
    // snprintf returns the length the full text would have had, so a cut text is recorded with the
    // 159 characters that fit.
    const int length = n < int(sizeof text) ? n : int(sizeof text) - 1;
    return GdiComment(GslMetafileDc, UINT(length), reinterpret_cast<const BYTE*>(text)) != FALSE;
}

// The first entry with the index wins. The result points into GslState's table.
PatternTableEntry* findEntry(const FillAttributeRecord* fill)
{
    for (int32_t i = 0; i < GslState.patternCount; ++i)
        if (GslState.patterns[i].patternIndex == fill->patternIndex)
            return &GslState.patterns[i];
    return nullptr;
}

// Colour words are 0x00RRGGBB: 0x00FF8000 gives red 255, green 128 and blue 0.
RGBQUAD quad(uint32_t word)
{
    RGBQUAD q;
    q.rgbBlue = BYTE(word);
    q.rgbGreen = BYTE(word >> 8);
    q.rgbRed = BYTE(word >> 16);
    q.rgbReserved = 0;
    return q;
}

// Compares the three colour bytes and ignores the top byte of the word.
bool isTransparentColour(uint32_t word)
{
    return BYTE(word >> 16) == GslState.transparentColour[0] && BYTE(word >> 8) == GslState.transparentColour[1] &&
           BYTE(word) == GslState.transparentColour[2];
}

// BITMAPINFO with room for the colour list as its colour table.
BITMAPINFO* allocInfo(const PatternTableEntry& e)
{
    // Longer lists get no colour table, because their images are written with 24 bits per pixel.
    const int32_t colours = e.colourCount <= 256 ? e.colourCount : 0;
    auto* info = static_cast<BITMAPINFO*>(kqr_calloc(1, sizeof(BITMAPINFOHEADER) + size_t(colours + 1) * sizeof(RGBQUAD)));
    if (!info)
        return nullptr;
    for (int32_t i = 0; i < colours; ++i)
        info->bmiColors[i] = quad(e.colourList[i]);
    return info;
}

// Cell size in device units: the pattern size vectors, outside Exact at
// least 1/75 of the device rectangle.
void cellSize(const PatternTableEntry& e, const FillAttributeRecord* fill, float* cw, float* ch)
{
    // Components 2 and 3 are the width vector, 0 and 1 the height vector. The length counts, not
    // the direction: (3, 4) gives 5.
    double w = std::floor(std::hypot(double(fill->patternSize[2]), double(fill->patternSize[3])) + 0.5);
    double h = std::floor(std::hypot(double(fill->patternSize[0]), double(fill->patternSize[1])) + 0.5);
    if (!std::isfinite(w))
        w = 0.0;
    if (!std::isfinite(h))
        h = 0.0;
    if (options().PatternMode != PatternExact) {
        // The minimum holds for the whole pattern, not for one cell. deviceRect[2] = 1000 gives 13
        // after the integer division, so a pattern four cells wide has cells of at least 3.25.
        const double minW = double(GslState.deviceRect[2] / 75);
        const double minH = std::trunc(double(GslState.deviceRect[3]) * (1.0 / 75.0));
        if (w < minW)
            w = minW;
        if (h < minH)
            h = minH;
    }
    *cw = float(w / e.nx);
    *ch = float(h / e.ny);
    // cellsOver and the transparent fill divide by the cell size.
    if (*cw == 0.0f)
        *cw = 1.0f;
    if (*ch == 0.0f)
        *ch = 1.0f;
}

// Cells that cover `extent` at `cell` each, bounded; the cell grows when
// the count would pass the bound.
int32_t cellsOver(double extent, float* cell)
{
    // An extent of 100 with cells of 30 needs 4 cells. An extent of 10000 with cells of 1 is held
    // at 4096, and the cell grows to about 2.44.
    double n = std::ceil(extent / double(*cell));
    // Written as a negation so that NaN also ends up as 1.
    if (!(n >= 1.0))
        n = 1.0;
    if (n > MaxImageCells) {
        *cell = float(extent / MaxImageCells);
        n = MaxImageCells;
    }
    return int32_t(n);
}

// A growing byte buffer for the images.
struct Bytes {
    // Has no destructor: the owner frees data with kqr_free. Once failed is set it stays set, so
    // callers may append many times and check it at the end.
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool failed = false;
    // Makes room for `more` further bytes without changing size. Growth is by at least step, so
    // that small appends do not reallocate each time.
    bool reserve(size_t more, size_t step)
    {
        if (size + more <= capacity)
            return true;
        size_t next = capacity + (more > step ? more : step);
        void* block = data;
        if (growArray(next, &block, 1) != 0) {
            failed = true;
            return false;
        }
        data = static_cast<uint8_t*>(block);
        capacity = next;
        return true;
    }
    // Records of a metafile are whole 32-bit words: the image is padded.
    void padToWords()
    {
        // A size of 13 is filled up to 16.
        while (size % 4 != 0 && !failed) {
            if (!reserve(1, 512))
                return;
            data[size++] = 0;
        }
    }
    void put(uint8_t a, uint8_t b)
    {
        if (!reserve(2, 512))
            return;
        data[size++] = a;
        data[size++] = b;
    }
};

// One row of colour indexes as BI_RLE8 runs, then the end of line.
void encodeRle8Row(Bytes& out, const int32_t* indexes, int32_t n)
{
    // A run's length is stored in one byte, hence the limit of 255, and so is the index, so this
    // suits at most 256 colours. The row 5, 5, 5, 7 becomes the pairs (3, 5), (1, 7) and (0, 0).
    for (int32_t j = 0; j < n && !out.failed;) {
        int32_t run = 1;
        while (j + run < n && run < 255 && indexes[j + run] == indexes[j])
            ++run;
        out.put(uint8_t(run), uint8_t(indexes[j]));
        j += run;
    }
    out.put(0, 0);
}

// One row as 24-bit pixels padded to four bytes; index -1 takes `outside`.
void encodeRgbRow(Bytes& out, const int32_t* indexes, int32_t n, const uint32_t* colours, uint32_t outside)
{
    // Rounds up to a multiple of four: 5 pixels take 15 bytes and a stride of 16.
    const size_t stride = (size_t(n) * 3 + 3) & ~size_t(3);
    if (!out.reserve(stride, stride))
        return;
    uint8_t* p = out.data + out.size;
    std::memset(p, 0, stride);
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t w = indexes[j] < 0 ? outside : colours[indexes[j]];
        // DIB pixels are stored in the order blue, green, red.
        p[3 * j] = BYTE(w);
        p[3 * j + 1] = BYTE(w >> 8);
        p[3 * j + 2] = BYTE(w >> 16);
    }
    out.size += stride;
}

// One row as uncompressed 8-bit indexes, padded to four bytes as DIB rows must be: 5 columns take
// 8 bytes.
void encodeIndexRow(Bytes& out, const int32_t* indexes, int32_t n)
{
    const size_t stride = (size_t(n) + 3) & ~size_t(3);
    if (!out.reserve(stride, 512))
        return;
    uint8_t* p = out.data + out.size;
    std::memset(p, 0, stride);
    for (int32_t j = 0; j < n; ++j)
        p[j] = uint8_t(indexes[j]);
    out.size += stride;
}

// The exclusive-or fill between StartFillPattern and EndFillPattern.
struct XorFill {
    BITMAPINFO* info;
    Bytes pixels;
    int32_t dibWidth, dibHeight;
    int32_t x, y, width, height;
    PatternTableEntry* entry;
};
// One fill can be pending at a time. A non-null info marks it as pending, and EndFillPattern
// relies on that.
XorFill xorFill;

void stretchXor()
{
    // One colour per cell: the cells' colours are not blended when stretched.
    SetStretchBltMode(GslMetafileDc, COLORONCOLOR);
    // y is the lower edge and the negative height reaches up from it. This mirrors the bottom-up
    // image, so its first stored row lands at the smallest y.
    StretchDIBits(GslMetafileDc, xorFill.x, xorFill.y, xorFill.width, -xorFill.height, 0, 0, xorFill.dibWidth,
                  xorFill.dibHeight, xorFill.pixels.data, xorFill.info, DIB_RGB_COLORS, SRCINVERT);
}

// The reset to an empty XorFill clears the pending mark and prevents a second free.
void releaseXor()
{
    kqr_free(xorFill.pixels.data);
    kqr_free(xorFill.info);
    xorFill = XorFill{};
}

void headerOf(BITMAPINFO* info, int32_t width, int32_t height, int bits, DWORD compression, size_t bytes,
              int32_t colours)
{
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = compression;
    h.biSizeImage = DWORD(bytes);
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    // For 8-bit images a biClrUsed of 0 would mean a full table of 256, so the real count is
    // given.
    h.biClrUsed = DWORD(bits == 8 ? colours : 0);
    h.biClrImportant = h.biClrUsed;
}

// ---- Scan-line tables of the transparent fill ----------------------------------

struct ScanEdge {
    int32_t x1, y1, x2, y2;   // relative to the box, y1 < y2
};

// Owns edges, crossings and row, which freeScanTables releases; entry is borrowed from the pattern
// table. columns and rows must be set, and at least 1, before buildScanTables divides by them.
struct ScanTables {
    const PatternTableEntry* entry;
    int32_t transparentIndex;
    int32_t columns, rows;
    float xStep, yStep;
    ScanEdge* edges;
    int32_t edgeCount;
    int32_t* crossings;
    int32_t* row;   // one colour index per column, -1 transparent or outside
};

// Compares instead of subtracting, since a difference of two large coordinates could overflow.
int byFirstY(const void* a, const void* b)
{
    const int32_t ya = static_cast<const ScanEdge*>(a)->y1;
    const int32_t yb = static_cast<const ScanEdge*>(b)->y1;
    return ya < yb ? -1 : ya > yb ? 1 : 0;
}

int ascending(const void* a, const void* b)
{
    const int32_t va = *static_cast<const int32_t*>(a);
    const int32_t vb = *static_cast<const int32_t*>(b);
    return va < vb ? -1 : va > vb ? 1 : 0;
}

void freeScanTables(ScanTables& t)
{
    kqr_free(t.edges);
    kqr_free(t.crossings);
    kqr_free(t.row);
    t.edges = nullptr;
    t.crossings = nullptr;
    t.row = nullptr;
}

int buildScanTables(ScanTables& t, const POINT* points, int32_t count, const RECT& box)
{
    t.xStep = float(box.right - box.left) / float(t.columns);
    t.yStep = float(box.bottom - box.top) / float(t.rows);
    t.row = static_cast<int32_t*>(kqr_calloc(size_t(t.columns), sizeof(int32_t)));
    // Each point starts at most one edge, and an edge crosses a scan line at most once, so count
    // elements are enough for both arrays.
    t.edges = static_cast<ScanEdge*>(kqr_calloc(size_t(count), sizeof(ScanEdge)));
    t.crossings = static_cast<int32_t*>(kqr_calloc(size_t(count), sizeof(int32_t)));
    if (!t.row || !t.edges || !t.crossings) {
        freeScanTables(t);
        return -1;
    }
    t.edgeCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        POINT a = points[i];
        // The last point connects back to the first, so the polygon need not be closed by the
        // caller.
        POINT b = points[i + 1 < count ? i + 1 : 0];
        // Level edges are left out: they bound no scan line, and scanRow divides by the height of
        // an edge.
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        t.edges[t.edgeCount++] = {a.x - box.left, a.y - box.top, b.x - box.left, b.y - box.top};
    }
    std::qsort(t.edges, size_t(t.edgeCount), sizeof(ScanEdge), byFirstY);
    return 0;
}

// Row r of the image as colour indexes into t.row.
void scanRow(ScanTables& t, int32_t r)
{
    // Cells outside the polygon start as transparent, so one rule in the drawing keeps the
    // destination for both.
    for (int32_t j = 0; j < t.columns; ++j)
        t.row[j] = t.transparentIndex;
    if (t.edgeCount == 0)
        return;
    // The row is sampled at its upper edge: with a yStep of 2.5, row 3 looks at y = 7.
    const int32_t y = int32_t(float(r) * t.yStep);
    int32_t n = 0;
    for (int32_t i = 0; i < t.edgeCount; ++i) {
        const ScanEdge& e = t.edges[i];
        // The lower end is excluded, so a corner shared by an edge from 0 to 10 and one from 10 to
        // 20 counts once at y = 10. Counting it twice would flip inside and outside for the rest
        // of the row. On the edge (0, 0) to (10, 20), y = 5 crosses at 2.5, cut to 2.
        if (e.y1 <= y && y < e.y2)
            t.crossings[n++] = y == e.y1 ? e.x1
                                         : int32_t(double(e.x2 - e.x1) * double(y - e.y1) / double(e.y2 - e.y1) +
                                                   e.x1);
    }
    if (n == 0)
        return;
    std::qsort(t.crossings, size_t(n), sizeof(int32_t), ascending);
    const PatternTableEntry& e = *t.entry;
    bool inside = false;
    int32_t i = 0;
    for (int32_t j = 0; j < t.columns; ++j) {
        const float p = float(j) * t.xStep;
        // Even-odd rule: each crossing at or left of the column turns inside over. With crossings
        // 4 and 12 and an xStep of 5, the columns at 5 and 10 are inside, those at 0 and 15
        // outside.
        while (i < n && float(t.crossings[i]) <= p) {
            ++i;
            inside = !inside;
        }
        // Past the last crossing the rest of the row is outside and keeps its transparent index.
        if (i >= n)
            break;
        if (inside)
            t.row[j] = e.colourIndices[(r % e.ny) * e.nx + (j % e.nx)];
    }
}

}  // namespace

// Sorts a fill into classes: 0 for a pattern without the transparent colour, 3 for one that
// contains it, 4 when the fill is no pattern or its index is not in the table. entryIndex may be
// null and is written for 0 and 3 only.
int PatternWinCompat(const FillAttributeRecord* fill, int32_t* entryIndex)
{
    if (fill->interiorStyle != InteriorPattern)
        return 4;
    for (int32_t i = 0; i < GslState.patternCount; ++i) {
        const PatternTableEntry& e = GslState.patterns[i];
        if (e.patternIndex != fill->patternIndex)
            continue;
        if (entryIndex)
            *entryIndex = i;
        if (GslState.transparentIndicator && e.colourList)
            for (int32_t k = 0; k < e.colourCount; ++k)
                if (isTransparentColour(e.colourList[k]))
                    return 3;
        return 0;
    }
    return 4;
}

int BuildFillPattern(PatternTableEntry* e)
{
    // Only 8 x 8 entries get a packed DIB: at most 64 colours, rows of 8 bytes.
    if (e->nx != 8 || e->ny != 8 || e->colourCount > 256)
        return 1;
    // In a packed DIB the pixels follow the colour table directly, so the table's length here must
    // match the biClrUsed set by headerOf.
    const size_t header = sizeof(BITMAPINFOHEADER) + size_t(e->colourCount) * sizeof(RGBQUAD);
    const size_t pixels = 64;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + pixels);
    if (!block)
        return 1;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 1;
    }
    auto* info = reinterpret_cast<BITMAPINFO*>(p);
    headerOf(info, 8, 8, 8, BI_RGB, pixels, e->colourCount);
    for (int32_t i = 0; i < e->colourCount; ++i)
        info->bmiColors[i] = quad(e->colourList[i]);
    uint8_t* bits = p + header;
    // DIB rows run from bottom to top, so pattern row 7 is stored first.
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            bits[r * 8 + c] = uint8_t(e->colourIndices[(7 - r) * 8 + c]);
    GlobalUnlock(block);
    // The old block goes only once the new one is complete; a failure above leaves the entry's
    // packed DIB as it was.
    if (e->packedDib)
        GlobalFree(e->packedDib);
    e->packedDib = block;
    return 0;
}

// Resamples a pattern of any size to 8 x 8 and builds its packed DIB. colours holds four floats
// per cell, row by row, in the entry's old size.
int MakeWinPattern(PatternTableEntry* e, const float* colours)
{
    auto* indexes = static_cast<int32_t*>(kqr_calloc(64, sizeof(int32_t)));
    if (!indexes)
        return 1;
    kqr_free(e->colourList);
    e->colourList = nullptr;
    e->colourCount = 0;
    for (int32_t j = 0; j < 8; ++j) {
        // Up to 8 rows are repeated, larger patterns thinned out: with ny = 3 the rows run 0, 1,
        // 2, 0, 1, 2, 0, 1, and with ny = 20 row 3 takes source row 7 (7.5 cut).
        const int32_t row = e->ny <= 8 ? j % e->ny : int32_t(double(j) * e->ny * 0.125);
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t column = e->nx <= 8 ? k % e->nx : int32_t(double(k) * e->nx * 0.125) % e->nx;
            const int32_t index =
                FindOrAddColour(colours + 4 * (size_t(row) * size_t(e->nx) + size_t(column)), &e->colourList,
                                &e->colourCount);
            if (index < 0) {
                kqr_free(indexes);
                return 1;
            }
            indexes[j * 8 + k] = index;
        }
    }
    kqr_free(e->colourIndices);
    e->colourIndices = indexes;
    // The size changes only after the sampling, which reads the old one, and before
    // BuildFillPattern, which accepts nothing but 8 x 8.
    e->nx = 8;
    e->ny = 8;
    return BuildFillPattern(e);
}

// Prepares an entry from its cell colours: resampled with a packed DIB, or in its own size as a
// list of distinct colours and one index per cell. Returns 0, or 1 on failure.
int StorePattern(PatternTableEntry* entry, const float* colours)
{
    const int32_t mode = options().PatternMode;
    if ((entry->nx == 8 && entry->ny == 8 && mode == PatternNormal) || mode == PatternFast)
        return MakeWinPattern(entry, colours);
    const size_t cells = size_t(entry->nx) * size_t(entry->ny);
    kqr_free(entry->colourList);
    entry->colourList = nullptr;
    entry->colourCount = 0;
    entry->colourIndices = static_cast<int32_t*>(kqr_calloc(cells, sizeof(int32_t)));
    if (!entry->colourIndices)
        return 1;
    for (size_t i = 0; i < cells; ++i) {
        const int32_t index = FindOrAddColour(colours + 4 * i, &entry->colourList, &entry->colourCount);
        if (index < 0)
            return 1;
        entry->colourIndices[i] = index;
    }
    return 0;
}

// First half of the exclusive-or fill. The caller paints the interior black and then calls
// EndFillPattern. Outside, D ^ P ^ P gives D back; inside, 0 ^ P leaves the pattern. Returns 2
// when there is no prepared entry or no point, 1 on failure, and 0 with the image kept for the
// second half.
int StartFillPattern(const FillAttributeRecord* fill, const DevicePoint* points, int32_t count)
{
    PatternTableEntry* e = findEntry(fill);
    if (!e || !e->colourIndices || !e->colourList || count < 1)
        return 2;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::fmin(minX, points[i].x);
        maxX = std::fmax(maxX, points[i].x);
        minY = std::fmin(minY, points[i].y);
        maxY = std::fmax(maxY, points[i].y);
    }
    // A fill that was started but not ended is dropped here without its second image.
    releaseXor();
    xorFill.entry = e;
    xorFill.info = allocInfo(*e);
    if (!xorFill.info)
        return 1;
    float cw, ch;
    cellSize(*e, fill, &cw, &ch);
    double aw = std::fabs(std::trunc(double(maxX) - minX));
    double ah = std::fabs(std::trunc(double(maxY) - minY));
    // A flat area still gets one unit, so that at least one cell results.
    if (aw == 0.0)
        aw = 1.0;
    if (ah == 0.0)
        ah = 1.0;
    const int32_t columns = cellsOver(aw, &cw);
    const int32_t rows = cellsOver(ah, &ch);
    const bool indexed = e->colourCount <= 256;
    const bool rle = indexed && !options().Printable;
    auto* row = static_cast<int32_t*>(kqr_calloc(size_t(columns), sizeof(int32_t)));
    if (!row) {
        releaseXor();
        return 1;
    }
    Bytes& out = xorFill.pixels;
    for (int32_t r = 0; r < rows && !out.failed; ++r) {
        // Takes the pattern's rows from the last to the first: with ny = 3 the image rows use 2,
        // 1, 0, 2 and so on.
        const int32_t patternRow = e->ny - 1 - (r % e->ny);
        for (int32_t c = 0; c < columns; ++c)
            row[c] = e->colourIndices[patternRow * e->nx + (c % e->nx)];
        if (rle)
            encodeRle8Row(out, row, columns);
        else if (indexed)
            encodeIndexRow(out, row, columns);
        else
            encodeRgbRow(out, row, columns, e->colourList, 0);
    }
    // The pair (0, 1) ends a BI_RLE8 bitmap. It comes before the padding, so the fill bytes lie
    // behind the end mark.
    if (rle)
        out.put(0, 1);
    out.padToWords();
    kqr_free(row);
    if (out.failed) {
        releaseXor();
        return 1;
    }
    headerOf(xorFill.info, columns, rows, indexed ? 8 : 24, rle ? BI_RLE8 : BI_RGB, out.size, e->colourCount);
    xorFill.dibWidth = columns;
    xorFill.dibHeight = rows;

    // The image overhangs the area by half a percent of the device rectangle on each side: 1000
    // units move x by 5 and widen by 10. The overhang does not stay visible, since the second
    // exclusive-or undoes it.
    const double mx = std::abs(GslState.deviceRect[2] - GslState.deviceRect[0]) * 0.005;
    const double my = std::abs(GslState.deviceRect[3] - GslState.deviceRect[1]) * 0.005;
    xorFill.x = int32_t(minX) - int32_t(mx);
    xorFill.y = int32_t(maxY) + int32_t(my);
    xorFill.width = int32_t(double(maxX) - minX) + int32_t(2 * mx);
    xorFill.height = int32_t(double(maxY) - minY) + int32_t(2 * my);

    if (!comment("CGMPatternSim %ld %ld %ld %ld %ld %ld %ld %ld", long(fill->patternSize[0]),
                 long(fill->patternSize[1]), long(fill->patternSize[2]), long(fill->patternSize[3]), long(e->nx),
                 long(e->ny), long(std::abs(GslState.deviceRect[2] - GslState.deviceRect[0])),
                 long(std::abs(GslState.deviceRect[3] - GslState.deviceRect[1])))) {
        releaseXor();
        return 1;
    }
    stretchXor();
    GslHost().options().PatternSimulated = 1;
    return 0;
}

// Must repeat the first image exactly for the two to cancel out outside the area, which is why
// Start keeps the pixels and the placement. Does nothing when no fill is pending.
void EndFillPattern()
{
    if (!xorFill.info)
        return;
    stretchXor();
    releaseXor();
}

// Draws the fill with a mask (SRCAND) and a paint image (SRCPAINT) over the polygon's box. The
// mask is white where the destination stays and black elsewhere; the paint image is black where it
// stays and has the cell's colour elsewhere. Returns 2 when there is no prepared entry or no
// point, 1 on failure, 0 when drawn.
int DoTransparentPatternSim(const POINT* points, int32_t count, const FillAttributeRecord* fill)
{
    PatternTableEntry* e = findEntry(fill);
    if (!e || !e->colourIndices || !e->colourList || count < 1)
        return 2;
    if (!comment("CGMTransparentPatternScanSim %d %d %d %d %d %d, %d", int(fill->patternSize[0]),
                 int(fill->patternSize[1]), int(fill->patternSize[2]), int(fill->patternSize[3]), int(e->nx),
                 int(e->ny), int(e->colourCount)))
        return 1;
    for (int32_t i = 0; i < e->colourCount; ++i) {
        const uint32_t w = e->colourList[i];
        if (!comment("CGMTransparentPatternScanSim coldef %d %d %d", int(BYTE(w >> 16)), int(BYTE(w >> 8)),
                     int(BYTE(w))))
            return 1;
    }
    // Counts in 64 bits, since nx * ny may not fit in 32.
    for (int64_t i = 0; i < int64_t(e->nx) * e->ny; ++i)
        if (!comment("CGMTransparentPatternScanSim patdef %d", int(e->colourIndices[i])))
            return 1;

    // An invisible outline record of the area.
    GenLinePen(1, -1.0f, nullptr, 0);
    SelectObject(GslMetafileDc, GetStockObject(NULL_BRUSH));
    // The stock brush was selected past the brush cache, so the cache is told not to rely on its
    // last brush.
    BrushCache.forceNewBrush = 1;
    Polygon(GslMetafileDc, points, count);

    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int32_t i = 1; i < count; ++i) {
        box.left = points[i].x < box.left ? points[i].x : box.left;
        box.right = points[i].x > box.right ? points[i].x : box.right;
        box.top = points[i].y < box.top ? points[i].y : box.top;
        box.bottom = points[i].y > box.bottom ? points[i].y : box.bottom;
    }
    BITMAPINFO* info = allocInfo(*e);
    if (!info)
        return 1;
    float cw, ch;
    cellSize(*e, fill, &cw, &ch);
    double aw = std::fabs(double(box.right) - box.left);
    double ah = std::fabs(double(box.bottom) - box.top);
    if (aw == 0.0)
        aw = 1.0;
    if (ah == 0.0)
        ah = 1.0;
    // The mask: the transparent colour white, all others black.
    ScanTables t{};
    t.entry = e;
    t.transparentIndex = -1;
    // If several entries match, the last one is taken; -1 stays when none does.
    for (int32_t i = 0; i < e->colourCount; ++i)
        if (isTransparentColour(e->colourList[i]))
            t.transparentIndex = i;
    const bool indexed = e->colourCount <= 256;
    // Only whole cells count here, and they are stretched to the box: a width of 100 with cells of
    // 30 gives 3 columns of 33.3 each. The bound applies before the conversion to an integer,
    // which a huge quotient would overflow.
    int32_t columns = int32_t(std::fmin(aw / cw, double(MaxImageCells)));
    int32_t rows = int32_t(std::fmin(ah / ch, double(MaxImageCells)));
    t.columns = columns < 1 ? 1 : columns;
    t.rows = rows < 1 ? 1 : rows;
    if (buildScanTables(t, points, count, box) != 0) {
        kqr_free(info);
        return 1;
    }
    // Images: indexed as BI_RLE8, more than 256 colours as two 24-bit images.
    Bytes mask, paint;
    for (int32_t r = 0; r < t.rows && !mask.failed && !paint.failed; ++r) {
        scanRow(t, r);
        if (indexed) {
            for (int32_t j = 0; j < t.columns; ++j)
                if (t.row[j] < 0)
                    t.row[j] = 0;   // no transparent entry: cannot happen for class 3
            // Reserves more than a row can need, which is two bytes per column plus two, so that
            // the many small put() calls do not grow the buffer one by one.
            mask.reserve(size_t(10) * t.columns + 50, size_t(10) * t.columns + 50);
            encodeRle8Row(mask, t.row, t.columns);
        } else {
            // Transparent cells and the outside keep the destination.
            for (int32_t j = 0; j < t.columns; ++j)
                if (t.row[j] == t.transparentIndex)
                    t.row[j] = -1;
            // The paint row must be written before the loop below turns the indexes in t.row into
            // 0 and 1 for the mask.
            encodeRgbRow(paint, t.row, t.columns, e->colourList, 0);
            for (int32_t j = 0; j < t.columns; ++j)
                t.row[j] = t.row[j] < 0 ? 0 : 1;
            static const uint32_t maskColours[2] = {0xFFFFFF, 0x000000};
            encodeRgbRow(mask, t.row, t.columns, maskColours, 0xFFFFFF);
        }
    }
    if (indexed)
        mask.put(0, 1);
    mask.padToWords();
    paint.padToWords();
    const bool failed = mask.failed || paint.failed;
    const int32_t x = box.left;
    const int32_t y = box.bottom;
    // Both images use the same rectangle, ten units larger than the box, so mask and paint stay
    // aligned cell by cell.
    const int32_t width = (box.right - box.left) + 10;
    const int32_t height = (box.bottom - box.top) + 10;
    if (!failed) {
        SetStretchBltMode(GslMetafileDc, COLORONCOLOR);
        if (indexed) {
            headerOf(info, t.columns, t.rows, 8, BI_RLE8, mask.size, e->colourCount);
            // The same pixels are sent twice and only the colour table changes, so no paint image
            // is needed. White under SRCAND and black under SRCPAINT both leave the destination
            // alone.
            for (int32_t i = 0; i < e->colourCount; ++i)
                info->bmiColors[i] = quad(i == t.transparentIndex ? 0xFFFFFFu : 0u);
            StretchDIBits(GslMetafileDc, x, y, width, -height, 0, 0, t.columns, t.rows, mask.data, info,
                          DIB_RGB_COLORS, SRCAND);
            for (int32_t i = 0; i < e->colourCount; ++i)
                info->bmiColors[i] = quad(i == t.transparentIndex ? 0u : e->colourList[i]);
            StretchDIBits(GslMetafileDc, x, y, width, -height, 0, 0, t.columns, t.rows, mask.data, info,
                          DIB_RGB_COLORS, SRCPAINT);
        } else {
            headerOf(info, t.columns, t.rows, 24, BI_RGB, mask.size, 0);
            StretchDIBits(GslMetafileDc, x, y, width, -height, 0, 0, t.columns, t.rows, mask.data, info,
                          DIB_RGB_COLORS, SRCAND);
            headerOf(info, t.columns, t.rows, 24, BI_RGB, paint.size, 0);
            StretchDIBits(GslMetafileDc, x, y, width, -height, 0, 0, t.columns, t.rows, paint.data, info,
                          DIB_RGB_COLORS, SRCPAINT);
        }
    }
    // Released before the failure check, so both outcomes pass through here.
    kqr_free(mask.data);
    kqr_free(paint.data);
    kqr_free(info);
    freeScanTables(t);
    if (failed)
        return 1;
    if (!comment("CGMTransparentPatternScanSim End"))
        return 1;
    GslHost().options().PatternSimulated = 1;
    return 0;
}
