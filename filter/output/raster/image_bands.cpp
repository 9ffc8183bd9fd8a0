/*
 * Turns runs of coloured cells into bands of (count, palette index) byte pairs and passes a band
 * to the driver as its placement, its bytes and then its palette. Cell arrays enter through
 * imageBandSetup and imageBandStage, tiles through the imageBandTile functions, and both feed
 * addRun, which finds the index, appends the pairs and flushes once enough cells are held. They
 * share the single g_band, so one image must end before the next begins. Indices are valid only
 * with the palette sent after their band, since outside standard mode the palette is rebuilt after
 * a flush.
 */
#include "output/raster/image_bands.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "interpreter/records/alloc.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/output_state.h"
#include "output/raster/cell_array.h"

namespace {

struct BandState {
    DevicePoint origin, column, row;
    int32_t nx;
    int32_t ny;
    int32_t rowsPerBand;
    int64_t cellsDone;   // cells of the bands already sent
    int64_t bandCells;
    // Owned here and kept across flushes, which reset only length; freeBand releases it.
    uint8_t* bytes;
    size_t length;
    size_t capacity;
    ImagePalette palette;
};
BandState g_band{};

OutputState& state() { return *currentOutputState(); }

int32_t rounded255(float v)
{
    // The negated test also sends NaN to 0, so it never reaches the integer conversion.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return int32_t(v * 255.0f + 0.5f);
}

DevicePoint add(DevicePoint a, DevicePoint b) { return {a.x + b.x, a.y + b.y}; }
DevicePoint scaled(DevicePoint a, double k) { return {float(a.x * k), float(a.y * k)}; }

// The budget is divided by half the row width: a budget of 64000 and 1000 cells per row give 64000
// / 500 = 128 rows. Without a positive budget the whole image is one band. The result stays within
// 1 and ny, and is 1 even if ny is smaller.
int32_t rowsPerBand(int32_t nx, int32_t ny)
{
    const int32_t budget = state().imageBandBudget;
    int32_t rows = ny;
    if (budget > 0) {
        int32_t half = nx / 2;
        rows = budget / (half == 0 ? 1 : half);
    }
    if (rows > ny)
        rows = ny;
    return rows < 1 ? 1 : rows;
}

// The device's palette, the standard one, or an empty one.
void buildPalette()
{
    ImagePalette& p = g_band.palette;
    p.count = 0;
    if (auto inquire = outputDriverEntry<Slot_inquirePalette>()) {
        float entries[4 * ImagePaletteCapacity] = {};
        int32_t count = 0;
        int status = 0;
        inquire(state().driverUser, entries, &count, &status);
        // A device palette of one entry or none falls through to the cases below. Outside standard
        // mode the palette then starts empty and grows with the colours met.
        if (status == 0 && count > 1) {
            if (count > ImagePaletteCapacity)
                count = ImagePaletteCapacity;
            for (int32_t i = 0; i < count; ++i) {
                const float* e = entries + 4 * i;
                p.entries[i] = {e[0], e[1], e[2], e[3], imagePaletteKey(e[0], e[1], e[2]), i};
            }
            p.count = count;
            // Equal keys are not swapped, so of two device entries with the same key the lower
            // index stays first, and that is the one the search finds.
            for (int32_t i = 1; i < count; ++i)
                for (int32_t j = i; j > 0 && p.entries[j - 1].key > p.entries[j].key; --j)
                    std::swap(p.entries[j - 1], p.entries[j]);
            return;
        }
    }
    if (state().standardPaletteMode)
        standardPalette(&p);
}

bool growBytes(size_t more)
{
    if (g_band.length + more <= g_band.capacity)
        return true;
    size_t want = g_band.capacity ? g_band.capacity * 2 : 4096;
    while (want < g_band.length + more)
        want *= 2;
    // The old buffer and capacity stay in place until the new block is known to exist, so a
    // failure loses no pairs.
    auto* grown = static_cast<uint8_t*>(kqr_realloc(g_band.bytes, want));
    if (!grown)
        return false;
    g_band.bytes = grown;
    g_band.capacity = want;
    return true;
}

void freeBand()
{
    kqr_free(g_band.bytes);
    g_band.bytes = nullptr;
    g_band.length = g_band.capacity = 0;
    g_band.bandCells = 0;
}

// Sends the cells held so far, if there are any, and moves the position on. Also called at the end
// of an image for a band that is not full.
void flushBand()
{
    if (g_band.bandCells <= 0)
        return;
    OutputState& os = state();
    const int64_t nx = g_band.nx;
    const int64_t a = g_band.cellsDone;
    const int64_t n = g_band.bandCells;
    // With nx = 10 and 40 cells done, the band starts at column 0 of row 4.
    const DevicePoint start =
        add(g_band.origin, add(scaled(g_band.column, double(a % nx)), scaled(g_band.row, double(a / nx))));
    const DevicePoint endOfRow = add(start, scaled(g_band.column, double(n < nx ? n : nx)));
    // Rounded up, so a last row that is only partly filled still counts: 25 cells at nx = 10 make
    // 3 rows.
    const int32_t rows = int32_t((n + nx - 1) / nx);
    const DevicePoint far = add(endOfRow, scaled(g_band.row, double(rows)));
    int status = 0;
    if (auto band = outputDriverEntry<Slot_imageBand>())
        band(os.driverUser, &start, &far, &endOfRow, g_band.nx, rows, &status);
    if (auto put = outputDriverEntry<Slot_imageRows>())
        put(os.driverUser, int32_t(g_band.length), g_band.bytes, &status);
    float entries[4 * ImagePaletteCapacity];
    const ImagePalette& p = g_band.palette;
    // The palette is sorted by key, but the bytes refer to indices, so the colours are put back in
    // index order for the driver.
    for (int32_t i = 0; i < p.count; ++i) {
        const ImagePaletteEntry4& e = p.entries[i];
        if (e.index < 0 || e.index >= ImagePaletteCapacity)
            continue;
        float* to = entries + 4 * e.index;
        to[0] = e.red;
        to[1] = e.green;
        to[2] = e.blue;
        to[3] = e.fourth;
    }
    if (auto palette = outputDriverEntry<Slot_imagePalette>())
        palette(os.driverUser, p.count, entries, &status);
    g_band.cellsDone += n;
    g_band.bandCells = 0;
    g_band.length = 0;
    // Colours added for this band must not use up room in the next one. The standard palette never
    // grows and can stay.
    if (!os.standardPaletteMode)
        buildPalette();
}

// One run of a colour of components 0..1.
int addRun(int64_t count, float red, float green, float blue)
{
    if (count <= 0)
        return 0;
    // The lookup may add the colour to the palette, so it has to come before the flush that sends
    // that palette.
    const int32_t index = state().standardPaletteMode ? standardPaletteIndex(red, green, blue)
                                                      : imagePaletteIndex(&g_band.palette, red, green, blue);
    if (!appendBandPairs(count, index))
        return ErrOutOfMemory;
    g_band.bandCells += count;
    // Tested after the whole run is appended, so a run is never split between two bands.
    if (g_band.bandCells >= int64_t(g_band.rowsPerBand) * g_band.nx)
        flushBand();
    return 0;
}

// Any buffer left by an image that stopped on an error is released first. nx must be at least 1,
// because flushBand divides by it.
void beginBands(DevicePoint origin, DevicePoint column, DevicePoint row, int32_t nx, int32_t ny)
{
    freeBand();
    g_band.origin = origin;
    g_band.column = column;
    g_band.row = row;
    g_band.nx = nx;
    g_band.ny = ny;
    g_band.rowsPerBand = rowsPerBand(nx, ny);
    g_band.cellsDone = 0;
    buildPalette();
}

}  // namespace

uint32_t spreadBits(uint32_t v)
{
    uint32_t s = 0;
    // Leaves two free bits between neighbours for the other components: 5 (binary 101) becomes 65
    // (binary 1000001).
    for (int k = 0; k < 8; ++k)
        s |= ((v >> k) & 1u) << (3 * k);
    return s;
}

int32_t imagePaletteKey(float red, float green, float blue)
{
    // Interleaves the bits with red highest, so the top bits of all three components decide the
    // order and near keys tend to be near colours. The key takes 24 bits and stays positive.
    return int32_t(spreadBits(uint32_t(rounded255(red))) << 2 | spreadBits(uint32_t(rounded255(green))) << 1 |
                   spreadBits(uint32_t(rounded255(blue))));
}

int32_t imagePaletteIndex(ImagePalette* p, float red, float green, float blue)
{
    const int32_t key = imagePaletteKey(red, green, blue);
    // First entry whose key is not below the colour's.
    int32_t low = 0, high = p->count;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (p->entries[mid].key < key)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < p->count && p->entries[low].key == key)
        return p->entries[low].index;
    // The entry goes to its sorted place but takes the old count as its index, so indices already
    // written to the band remain valid.
    if (p->count < ImagePaletteCapacity) {
        std::memmove(p->entries + low + 1, p->entries + low, sizeof(ImagePaletteEntry4) * size_t(p->count - low));
        p->entries[low] = {red, green, blue, 0.0f, key, p->count};
        return p->count++;
    }
    // Beyond either end there is only one neighbour to choose; the comparison below needs both.
    if (low == 0)
        return p->entries[0].index;
    if (low == p->count)
        return p->entries[p->count - 1].index;
    // With neighbours 10 and 20, key 14 takes the lower entry and key 15, at equal distance, the
    // upper.
    const int64_t below = int64_t(key) - p->entries[low - 1].key;
    const int64_t above = int64_t(p->entries[low].key) - key;
    return below < above ? p->entries[low - 1].index : p->entries[low].index;
}

int32_t standardPaletteIndex(float red, float green, float blue)
{
    const double r = red * 255.0, g = green * 255.0, b = blue * 255.0;
    auto roundHalfUp = [](double v) { return std::floor(v + 0.5); };
    // Cube steps are 255 / 4 for red and blue and 255 / 8 for green, giving 0..4, 0..8 and 0..4.
    const double rs = roundHalfUp(r / 63.75), gs = roundHalfUp(g / 31.875), bs = roundHalfUp(b / 63.75);
    const double mean = (r + g + b) / 3.0;
    const double greyStep = 255.0 / 31.0;
    const double m = roundHalfUp(mean / greyStep) * greyStep;
    const double greyError = std::fabs(m - r) + std::fabs(m - g) + std::fabs(m - b);
    const double cubeError = std::fabs(r - rs * 63.75) + std::fabs(g - gs * 31.875) + std::fabs(b - bs * 63.75);
    const bool coloured = std::fabs(red - green) >= 0.0001 || std::fabs(green - blue) >= 0.0001 ||
                          std::fabs(red - blue) >= 0.0001;
    // Pure red has no cube error and gives 4 x 45 = 180. Equal components always go on to the
    // greys, even where the cube is closer.
    if (greyError > cubeError && coloured)
        return int32_t(rs * 45 + gs * 5 + bs);
    if (mean <= 0)
        return 0;
    if (mean >= 255)
        return 224;
    // The greys start at 225 and stop short of white: a mean of 63.75 gives 8 + 225 = 233, while a
    // step of 31 would be 256 and becomes the cube's white, 224.
    const int32_t grey = int32_t(roundHalfUp(mean / 8.2258063)) + 225;
    return grey > 255 ? 224 : grey;
}

void standardPalette(ImagePalette* p)
{
    p->count = 0;
    for (int ri = 0; ri < 5; ++ri)
        for (int gi = 0; gi < 9; ++gi)
            for (int bi = 0; bi < 5; ++bi) {
                const float r = ri * 0.25f, g = gi * 0.125f, b = bi * 0.25f;
                // The index formula must match standardPaletteIndex, which computes indices
                // without looking at this table.
                p->entries[p->count++] = {r, g, b, 0.0f, imagePaletteKey(r, g, b), ri * 45 + gi * 5 + bi};
            }
    for (int a = 0; a < 31; ++a) {
        const float v = float(a) / 31.0f;
        p->entries[p->count++] = {v, v, v, 0.0f, imagePaletteKey(v, v, v), 225 + a};
    }
    for (int32_t i = 1; i < p->count; ++i)
        for (int32_t j = i; j > 0 && p->entries[j - 1].key > p->entries[j].key; --j)
            std::swap(p->entries[j - 1], p->entries[j]);
}

bool appendBandPairs(int64_t count, int32_t index)
{
    const int64_t pairs = count / 255 + (count % 255 != 0 ? 1 : 0);
    if (pairs <= 0)
        return true;
    // Room for the whole run is reserved before anything is written, so a failure leaves no
    // partial run.
    if (uint64_t(pairs) > SIZE_MAX / 2 || !growBytes(size_t(pairs) * 2))
        return false;
    const uint8_t i = uint8_t(index);
    // A count of exactly 255 is left to the last pair. A run of 600 becomes 255, 255 and 90, the
    // three pairs reserved above.
    while (count >= 256) {
        g_band.bytes[g_band.length++] = 255;
        g_band.bytes[g_band.length++] = i;
        count -= 255;
    }
    if (count > 0) {
        g_band.bytes[g_band.length++] = uint8_t(count);
        g_band.bytes[g_band.length++] = i;
    }
    return true;
}

bool imageBandsWanted()
{
    OutputState& os = state();
    return os.imageSwitch && hasDriverEntry<Slot_imageBand>(os.driver) && hasDriverEntry<Slot_imageRows>(os.driver) &&
           hasDriverEntry<Slot_imagePalette>(os.driver);
}

int imageBandSetup()
{
    const CellArrayState* cell = outCellArrayState();
    if (!imageBandsWanted() || !cell->axisAligned)
        return 0;
    OutputState& os = state();
    int status = 0;
    auto band = outputDriverEntry<Slot_imageBand>();
    // Offers the driver the whole array first; a nonzero result or status declines it, and no band
    // state is touched.
    if (band(os.driverUser, &cell->p, &cell->q, &cell->r, cell->nx, cell->ny, &status) != 0 || status != 0)
        return 0;
    beginBands(cell->origin, cell->column, cell->row, cell->nx, cell->ny);
    return 1;
}

int imageBandStage(int stage, int32_t runCount, const ColourRun* runs)
{
    OutputState& os = state();
    switch (stage) {
    case CellStageChunk:
        for (int32_t i = 0; i < runCount && runs; ++i) {
            CgmColour colour = runs[i].colour;
            float rgb[4] = {};
            if (colour.kind == ColourIndexed) {
                colrIndexToGsl(colour.component[0].i, rgb);
            } else {
                // Done on the copy, so the caller's runs keep their own model entry.
                colour.modelEntry = os.colourModels.current;
                normGslColr(&colour, rgb);
            }
            const int r = addRun(runs[i].count, rgb[0], rgb[1], rgb[2]);
            if (r != 0)
                return r;
        }
        return 0;
    // Row ends need no stage of their own, as bands are measured in cells; only the last, unfilled
    // band is left to send.
    case CellStageFinish:
        flushBand();
        freeBand();
        return 0;
    default:
        return 0;
    }
}

int imageBandTileBegin(DevicePoint origin, DevicePoint column, DevicePoint row, int32_t nx, int32_t ny)
{
    beginBands(origin, column, row, nx, ny);
    return 0;
}

int imageBandTileRow(int32_t runCount, const float* runs)
{
    for (int32_t i = 0; i < runCount; ++i) {
        // Tile runs are always four floats here, the count first.
        const float* run = runs + 4 * size_t(i);
        const int r = addRun(int64_t(run[0]), run[1], run[2], run[3]);
        if (r != 0)
            return r;
    }
    return 0;
}

int imageBandTileEnd()
{
    flushBand();
    freeBand();
    return 0;
}
