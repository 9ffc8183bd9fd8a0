/*
 * Collects the data of one tile and draws its visible cells on the device. Descriptors are kept in
 * the shared record g; the data calls then run through stage 0 (begin), 1 (append a chunk) and 2
 * (draw and free). Drawing places the tile and, by compression type, fills it in one colour, draws
 * a bit map in two colours, or reads colour rows from the data or from a decoded temporary file.
 * Rows leave as runs of equal cells, to the cell array output or to the image bands. The array
 * descriptor must be kept before a tile's descriptor, and both before stage 2, or nothing is
 * drawn.
 */
#include "output/raster/tiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"
#include "output/pipeline/effective_attributes.h"
#include "output/pipeline/primitives.h"
#include "output/raster/cell_array.h"
#include "output/raster/image_bands.h"
#include "output/raster/t6_decoder.h"
#include "output/raster/tile_images.h"

namespace {

// State that lasts from one element call to the next. Each have flag tells whether its descriptor
// may be used. bits and the two parameters pointers own their memory. bytes counts the stored
// bytes and bitCount the bits to be read from them, so bitCount is at most 8 x bytes.
struct KeptTiles {
    TileArrayDescriptor array;
    bool haveArray;
    BitonalTileRecord bitonal;
    bool haveBitonal;
    TileRecord tile;
    bool haveTile;
    uint8_t* bits;
    size_t bytes;
    size_t capacity;
    int64_t bitCount;
};
KeptTiles g{};

OutputState& state() { return *currentOutputState(); }
int32_t tileNumber() { return tileArrayState()->tileNumber; }

// Takes the pointer by reference and nulls it, so that the same bytes are not freed a second time.
void freeParameters(const uint8_t*& p)
{
    kqr_free(const_cast<uint8_t*>(p));
    p = nullptr;
}

// A copy of the parameter bytes; false when memory runs out.
bool copyParameters(int32_t length, const uint8_t* from, const uint8_t** to)
{
    *to = nullptr;
    // from was passed by value, so clearing *to first does no harm when both come from the same
    // field, as in outTileDescriptor. Having no bytes to copy is a success with *to null.
    if (length < 1 || !from)
        return true;
    auto* copy = static_cast<uint8_t*>(kqr_malloc(size_t(length)));
    if (!copy)
        return false;
    std::memcpy(copy, from, size_t(length));
    *to = copy;
    return true;
}

// Rounds a row up to the next multiple of padding: 13 cells with padding 8 give 16, and 16 stay
// 16. A padding of 0 or less changes nothing.
int64_t paddedRow(int64_t cells, int32_t padding)
{
    if (padding > 0 && cells % padding != 0)
        cells += padding - cells % padding;
    return cells;
}

// ---- Drawing helpers ----------------------------------------------------------------

// A tile's visible parallelogram filled in one colour, without edge.
void fillTile(const TilePlacement& pl, const float* rgb, int32_t index)
{
    OutputState& os = state();
    OutputLayerState& layer = *os.outputLayer;
    // Writes over the layer's own fill and edge attributes without saving them. The change bits
    // have to be set before the two send calls.
    layer.fill.interiorStyle = InteriorSolid;
    layer.fill.changeBits |= FillBitStyle;
    layer.edge.visibility = 0;
    layer.edge.changeBits |= EdgeBitVisibility;
    // Runs of two floats hold a length and an index, so there the colour goes out as an index;
    // otherwise the index is -1. The components are copied in both cases.
    layer.fill.colourIndex = outCellArrayFloatsPerColour() == 2 ? index : -1;
    std::memcpy(layer.fill.colour, rgb, 3 * sizeof(float));
    layer.fill.changeBits |= FillBitColour;
    outSendFillAttributes();
    outSendEdgeAttributes();
    const DevicePoint* c = pl.corners;
    // The fourth corner completes the parallelogram as c0 + c2 - c1: (0,0), (4,0), (4,2) give
    // (0,2). The first corner is repeated to close the outline.
    const DevicePoint quad[5] = {c[0], c[1], c[2], {c[0].x + c[2].x - c[1].x, c[0].y + c[2].y - c[1].y}, c[0]};
    int status = 0;
    outPolygon(quad, 5, &status, FillModeFill, 0);
    os.attributeChangeBits |= 0x08 | 0x10;
}

// The placement's diagonal corner goes second here, so its last two corners change places. Whoever
// calls this has to finish with outCellArrayEndDevice.
void beginRows(const TilePlacement& pl)
{
    const DevicePoint corners[3] = {pl.corners[0], pl.corners[2], pl.corners[1]};   // P, Q, R
    outCellArrayBeginDevice(corners, pl.visiblePath, pl.visibleLine);
}

// Run floats of one row in the driver's form.
struct RunRow {
    // The vector is not shrunk between rows, so runs, not its size, tells how much is valid. A run
    // is a length followed by an index (per 2) or by three components (per 4).
    std::vector<float> floats;
    int32_t runs = 0;
    int per = 4;
    void start(int perColour)
    {
        per = perColour;
        runs = 0;
    }
    void add(const float* rgb, int32_t index)
    {
        // A cell is compared with the latest run only: cells A A B A give runs of length 2, 1 and
        // 1.
        float* last = runs > 0 ? floats.data() + size_t(runs - 1) * size_t(per) : nullptr;
        if (last && (per == 2 ? last[1] == float(index)
                              : last[1] == rgb[0] && last[2] == rgb[1] && last[3] == rgb[2])) {
            last[0] += 1.0f;
            return;
        }
        // Grows to twice the need, so that a row of many runs does not resize for each. The resize
        // may move the floats, so last must not be used after it.
        if (floats.size() < size_t(runs + 1) * size_t(per))
            floats.resize(size_t(runs + 1) * size_t(per) * 2);
        float* run = floats.data() + size_t(runs++) * size_t(per);
        run[0] = 1.0f;
        if (per == 2) {
            run[1] = float(index);
        } else {
            run[1] = rgb[0];
            run[2] = rgb[1];
            run[3] = rgb[2];
        }
    }
    // Four-float runs of `count` decoded 8-bit triples. Distinct bytes give
    // distinct components, so the runs are those add() makes of the same
    // cells as floats. Without a branch on the cells: whether a cell starts
    // a run cannot be predicted in a photograph.
    void addBytes(const uint8_t* triples, int32_t count, const float* unit)
    {
        per = 4;
        // Room for the worst case, a run for each cell, so the loop needs no size check.
        if (floats.size() < 4 * size_t(count))
            floats.resize(4 * size_t(count));
        float* base = floats.data();
        // The keys below have a top byte of 0 and so differ from this one. The first cell
        // therefore starts a run, and n is at least 1 when n - 1 is used.
        uint32_t previous = 0xFF000000u;   // no cell's key
        int32_t n = 0;
        int32_t length = 0;
        for (const uint8_t* at = triples; at < triples + 3 * size_t(count); at += 3) {
            const uint32_t key = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
            const bool starts = key != previous;
            previous = key;
            n += starts;
            length = starts ? 1 : length + 1;
            // The current run is rewritten for each cell: A A B writes run 0 with length 1, again
            // with length 2, then run 1 with length 1.
            float* run = base + 4 * size_t(n - 1);
            run[0] = float(length);
            run[1] = unit[at[0]];
            run[2] = unit[at[1]];
            run[3] = unit[at[2]];
        }
        runs = n;
    }
};

// Components of 8-bit samples.
const float* unitComponents()
{
    // Built at the first call and shared from then on; it replaces a division for each component.
    // 255 maps to exactly 1.
    static const auto unit = [] {
        std::vector<float> t(256);
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = float(v) / 255.0f;
        return t;
    }();
    return unit.data();
}

// Pseudo index of a direct colour for drivers that take indexes only.
int32_t indexOf(const float* rgb)
{
    CgmColour c{};
    setColrRGB(&c, rgb[0], rgb[1], rgb[2]);
    int32_t index = 0;
    mapRgb2IColr(&index, &c);
    return index;
}

// ---- Bitonal bit maps -------------------------------------------------------------------

bool bitAt(const uint8_t* bits, int64_t bitCount, int64_t at)
{
    // Highest bit first: bit 10 lies in byte 1, shifted down by 7 - 2 = 5. The bound is tested
    // first, so positions past the data read as 0 without touching memory.
    return at < bitCount && (bits[at >> 3] >> (7 - (at & 7))) & 1;
}

// Rows of `rowBits` bits, cell i of row r at bit r x rowBits + i; cells past
// the data show the background.
void drawBitonalBits(const TilePlacement& pl, const TileColour& background, const TileColour& foreground,
                     int64_t rowBits, const uint8_t* bits, int64_t bitCount)
{
    // Drawn as cell rows, each cell takes 3 bytes of the driver's image.
    if (int64_t(pl.visiblePath) * pl.visibleLine > TileImageByteLimit / 3) {
        vrnTrace("tile too large.\n");
        return;
    }
    beginRows(pl);
    RunRow row;
    for (int32_t j = pl.firstLine; j < pl.firstLine + pl.visibleLine; ++j) {
        row.start(outCellArrayFloatsPerColour());
        // j and i count from the tile's own first row and cell, not from the visible part, so a
        // clipped tile still picks the right bits: with 16 bits a row, cell 3 of row 2 is bit 35.
        const int64_t base = int64_t(j) * rowBits;
        for (int32_t i = pl.firstPath; i < pl.firstPath + pl.visiblePath; ++i) {
            const TileColour& c = bitAt(bits, bitCount, base + i) ? foreground : background;
            row.add(c.components, c.index);
        }
        outCellArrayFloatRow(row.runs, row.floats.data());
    }
    outCellArrayEndDevice();
}

// Fills in both index and components, so the colour suits either form of run.
TileColour indexedTileColour(int32_t index)
{
    TileColour c{};
    c.index = index;
    colrIndexToGsl(index, c.components);
    return c;
}

void traceDecodingError() { vrnTrace("error decoding compressed tile.\n"); }

// ---- Colour rows ---------------------------------------------------------------------------

// Most significant bit first, bounded by the data.
struct BitCursor {
    // bits is the number of readable bits and at the next one to read. past stays set once a read
    // has failed.
    const uint8_t* data;
    int64_t bits;
    int64_t at;
    bool past = false;
    uint32_t read(int n)
    {
        // A value that does not fit whole gives 0 and moves to the end, so later reads fail as
        // well. Callers can thus read a group of values and test past once afterwards.
        if (at + n > bits) {
            past = true;
            at = bits;
            return 0;
        }
        uint32_t v = 0;
        for (int k = 0; k < n; ++k, ++at)
            v = (v << 1) | ((data[at >> 3] >> (7 - (at & 7))) & 1u);
        return v;
    }
    void align(int to)
    {
        // Counted from the start of the data: from bit 37, align(32) moves to 64. This may go
        // beyond the end; the next read then reports it.
        if (at % to != 0)
            at += to - at % to;
    }
};

// Colour component normalisation of binary cells at precision p.
struct ComponentScale {
    double minimum[3];
    double span[3];
};

// The colour model's range is used only if, for all three components, the maximum fits the
// precision and differs from the minimum, which also keeps span from being 0. Otherwise all three
// use the full range: at precision 8, a model maximum of 1023 leads to 0..255.
ComponentScale scaleFor(int precision)
{
    ComponentScale s{};
    // 32-bit values keep their top 31 bits, as the colour reader keeps them.
    const double most = precision >= 32 ? 2147483647.0 : double((uint64_t(1) << precision) - 1);
    const ColourModelEntry* e = currentColrModelEntry();
    bool fits = e != nullptr;
    for (int i = 0; e && i < 3; ++i)
        fits = fits && e->maximum[i] <= most && e->maximum[i] != e->minimum[i];
    for (int i = 0; i < 3; ++i) {
        s.minimum[i] = fits ? e->minimum[i] : 0.0;
        s.span[i] = fits ? double(e->maximum[i]) - e->minimum[i] : most;
    }
    return s;
}

float normalised(const ComponentScale& s, int i, uint32_t v)
{
    // Values outside the range are clamped: with minimum 16 and span 219, 235 and 250 both give 1,
    // and 10 gives 0.
    const double f = (double(v) - s.minimum[i]) / s.span[i];
    return float(f < 0 ? 0 : f > 1 ? 1 : f);
}

// Where a colour tile's rows come from; each call fills the next row of
// `cells` triples and answers false when no more rows come.
struct RowSource {
    // When raw is set, rows come from the decoded file; otherwise compression selects how cursor
    // is read. raw is only borrowed: drawColourTile opens and closes it.
    int32_t compression;
    bool clearText;
    int precision;
    int countPrecision;
    ComponentScale scale;
    BitCursor cursor;
    FILE* raw = nullptr;
    int32_t rowBytes = 0;
    std::vector<uint8_t> rawRow;
    float missing[3];

    bool next(float* rgb, int32_t cells)
    {
        if (raw)
            return rawNext(rgb, cells);
        // The whole row is preset, so cells that the data does not reach keep the missing colour.
        fillMissing(rgb, 0, cells);
        // past comes from an earlier row: the row in which a read first fails still answers true,
        // and the one after it false.
        if (cursor.past)
            return false;
        if (compression == TileBitmap)
            return bitmapNext(rgb, cells);
        return runLengthNext(rgb, cells);
    }
    void fillMissing(float* rgb, int32_t from, int32_t cells)
    {
        for (int32_t i = from; i < cells; ++i)
            std::memcpy(rgb + 3 * size_t(i), missing, sizeof missing);
    }
    // The next decoded row into rawRow; false past the last.
    bool readRaw() { return std::fread(rawRow.data(), 1, size_t(rowBytes), raw) == size_t(rowBytes); }
    bool rawNext(float* rgb, int32_t cells)
    {
        if (!readRaw()) {
            fillMissing(rgb, 0, cells);
            return false;
        }
        const float* unit = unitComponents();
        // An image narrower than the tile leaves the cells beyond it in the missing colour; a
        // wider one is cut.
        const int32_t have = rowBytes / 3 < cells ? rowBytes / 3 : cells;
        const uint8_t* from = rawRow.data();
        for (int32_t i = 0; i < 3 * have; ++i)
            rgb[i] = unit[from[i]];
        fillMissing(rgb, have, cells);
        return true;
    }
    void colour(float* to)
    {
        // Clear text components are 8 bits whatever the precision. At 32 bits the lowest bit is
        // dropped to match the range in scaleFor: 0xFFFFFFFF becomes 0x7FFFFFFF.
        for (int k = 0; k < 3; ++k)
            to[k] = clearText ? float(cursor.read(8)) / 255.0f
                              : normalised(scale, k, precision >= 32 ? cursor.read(32) >> 1 : cursor.read(precision));
    }
    bool bitmapNext(float* rgb, int32_t cells)
    {
        for (int32_t i = 0; i < cells && !cursor.past; ++i) {
            float c[3];
            colour(c);
            if (!cursor.past)
                std::memcpy(rgb + 3 * size_t(i), c, sizeof c);
        }
        // Binary rows start at multiples of 32 bits: 5 cells of 3 x 8 bits take 120, so the next
        // row starts at 128. Clear text rows follow without a gap.
        if (!clearText)
            cursor.align(32);
        return true;
    }
    bool runLengthNext(float* rgb, int32_t cells)
    {
        int64_t i = 0;
        while (i < cells && !cursor.past) {
            // The cast to signed makes a 32-bit count with its top bit set negative; like a count
            // of 0 it yields no cells, and the next run is read.
            const int64_t count = clearText ? int64_t(cursor.read(16)) : int64_t(int32_t(cursor.read(countPrecision)));
            float c[3];
            colour(c);
            if (cursor.past)
                break;
            // A run longer than the rest of the row is cut; nothing carries over into the next
            // row.
            for (int64_t k = 0; k < count && i < cells; ++k, ++i)
                std::memcpy(rgb + 3 * size_t(i), c, sizeof c);
        }
        // The next binary row starts at a multiple of 16 bits: after one that ends at bit 40, at
        // 48.
        if (!clearText)
            cursor.align(16);
        return true;
    }
};

// Both temporary files of a JPEG or PNG tile, deleted with it.
struct TempFiles {
    std::string data;
    std::string raw;
    ~TempFiles()
    {
        // An empty name means that the file was not made. Early returns in decodeToRaw and
        // drawColourTile rely on this clean-up.
        if (!data.empty())
            std::remove(data.c_str());
        if (!raw.empty())
            std::remove(raw.c_str());
    }
};

bool writeFile(const char* path, const uint8_t* bytes, size_t n)
{
    FILE* f = openForWriting(path);
    if (!f)
        return false;
    const bool ok = n == 0 || std::fwrite(bytes, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

// Decodes a JPEG or PNG tile into its raw file; false when it is not drawn
// here (a failure, or the driver's imageTile entry drew it).
bool decodeToRaw(const TileRecord& tile, const TilePlacement& pl, const uint8_t* data, int64_t bits,
                 TempFiles& files, int32_t* rowBytes)
{
    const TileArrayDescriptor& a = g.array;
    // Bits of an incomplete last byte are dropped: 83 bits give 10 bytes.
    const size_t bytes = size_t(bits / 8);
    if (!makeTempFile(&files.data))
        return false;
    if (tile.compressionType == TilePng) {
        if (!writePngTileFile(files.data.c_str(), data, bytes, uint32_t(a.cellsPerTilePath),
                              uint32_t(a.cellsPerTileLine)))
            return false;
    } else if (!writeFile(files.data.c_str(), data, bytes)) {
        return false;
    }
    if (!makeTempFile(&files.raw))
        return false;
    // PNG is decoded at once; the driver's entry below is offered JPEG tiles only.
    if (tile.compressionType == TilePng)
        return readPngTile(files.data.c_str(), files.raw.c_str(), rowBytes, TileImageByteLimit) == 0 &&
               *rowBytes > 0;
    OutputState& os = state();
    // The driver may take the JPEG file itself. When its entry answers 0 the tile is done, and
    // false keeps the caller from drawing it again; otherwise the file is decoded here.
    if (auto call = driverEntry<Slot_imageTile>(os.driver)) {
        const DevicePoint band[3] = {pl.corners[0], pl.corners[2], pl.corners[1]};
        int status = 0;
        if (call(os.driverUser, pl.corners, band, a.cellsPerTilePath, a.cellsPerTileLine, files.data.c_str(), 8, 1,
                 &status) == 0)
            return false;
    }
    readJpegTile(files.data.c_str(), files.raw.c_str(), rowBytes, TileImageByteLimit);
    return *rowBytes > 0;
}

// The colour path: every row of the tile read, the visible ones drawn.
void drawColourTile(const TileRecord& tile, const TilePlacement& pl, const uint8_t* data, int64_t bits)
{
    const TileArrayDescriptor& a = g.array;
    const InterpreterContext* ctx = currentContext();
    RowSource source{};
    source.compression = tile.compressionType;
    source.clearText = ctx && ctx->encoding == EncodingClearText;
    // A tile precision of 0 or less means the colour precision in force, or 8 without a context.
    source.precision = tile.cellColourPrecision > 0 ? tile.cellColourPrecision
                                                    : (ctx ? ctx->element.precision.colourPrecision : 8);
    source.countPrecision = ctx ? ctx->element.precision.integerPrecision : 16;
    const bool fromData = tile.compressionType == TileBitmap || tile.compressionType == TileRunLength;
    // JPEG and PNG rows are 8-bit in any case, so only tiles read straight from the data are
    // checked. A read builds a 32-bit value, hence the upper bound.
    if (fromData && !source.clearText && (source.precision < 1 || source.precision > 32))
        return;
    if (tile.compressionType == TileRunLength && !source.clearText &&
        (source.countPrecision < 1 || source.countPrecision > 32))
        return;
    source.scale = scaleFor(source.precision);
    source.cursor = {data, bits, 0};
    // Missing cells take the colour of index 0.
    colrIndexToGsl(0, source.missing);

    TempFiles files;
    if (tile.compressionType == TileJpeg || tile.compressionType == TilePng) {
        if (!decodeToRaw(tile, pl, data, bits, files, &source.rowBytes)) {
                    return;
        }
        source.raw = openBuffered(files.raw.c_str(), false);
        if (!source.raw)
            return;
        source.rawRow.resize(size_t(source.rowBytes));
    }

    // Settled once for the whole tile, because the begin, row and end calls must all go to the
    // same output.
    const bool bands = imageBandsWanted();
    if (bands)
        imageBandTileBegin(pl.corners[0], pl.pathStep, pl.lineStep, pl.visiblePath, pl.visibleLine);
    else
        beginRows(pl);
    // Holds a full row of the tile, since the cells before the first visible one have to be read
    // to reach it. withinLimit has already ruled out a width below 1.
    std::vector<float> rgb(3 * size_t(a.cellsPerTilePath));
    RunRow row;
    // Decoded rows that hold every visible cell become four-float runs
    // straight from their bytes.
    const bool fromBytes = source.raw && !bands && outCellArrayFloatsPerColour() == 4 &&
                           int64_t(source.rowBytes / 3) >= int64_t(pl.firstPath) + pl.visiblePath;
    // Rows can only be read in order, so reading starts at row 0. With firstLine 10 and
    // visibleLine 5, rows 0 to 9 are read and dropped, 10 to 14 are drawn, and later ones are not
    // read.
    for (int32_t j = 0; j < pl.firstLine + pl.visibleLine; ++j) {
        const bool more = fromBytes ? source.readRaw() : source.next(rgb.data(), a.cellsPerTilePath);
        if (j < pl.firstLine) {
            if (!more)
                break;
            continue;
        }
        if (fromBytes && more) {
            row.addBytes(source.rawRow.data() + 3 * size_t(pl.firstPath), pl.visiblePath, unitComponents());
            if (outCellArrayFloatRow(row.runs, row.floats.data()) != 0)
                break;
            continue;
        }
        // readRaw does not touch rgb, so a row past the decoded ones is filled here; next() does
        // this by itself.
        if (fromBytes)
            source.fillMissing(rgb.data(), 0, a.cellsPerTilePath);
        // Rows past the data show the background like missing cells.
        row.start(bands ? 4 : outCellArrayFloatsPerColour());
        for (int32_t i = pl.firstPath; i < pl.firstPath + pl.visiblePath; ++i) {
            const float* c = rgb.data() + 3 * size_t(i);
            row.add(c, row.per == 2 ? indexOf(c) : 0);
        }
        const int r = bands ? imageBandTileRow(row.runs, row.floats.data())
                            : outCellArrayFloatRow(row.runs, row.floats.data());
        // An answer other than 0 stops the rows, but the end call below still has to be made.
        if (r != 0)
            break;
    }
    if (bands)
        imageBandTileEnd();
    else
        outCellArrayEndDevice();
    // Closed before files goes out of scope, since Windows does not remove a file that is still
    // open.
    if (source.raw)
        std::fclose(source.raw);
}

// Without a context the model passes as RGB; another model is reported as an error and the tile is
// not drawn.
bool colourModelIsRgb()
{
    const InterpreterContext* ctx = currentContext();
    if (ctx && ctx->element.colourModel != ColourRgb) {
        vrnError(ErrColourModel);
        return false;
    }
    return true;
}

// ---- Stage 2 ------------------------------------------------------------------------------

bool placeTile(TilePlacement* pl)
{
    // A tile without a visible cell counts as not placed, so the drawing functions can rely on at
    // least one cell in each direction.
    if (!g.haveArray || outTileGeometry(g.array, tileNumber(), pl) != 0)
        return false;
    return pl->visiblePath > 0 && pl->visibleLine > 0;
}

// Whether the whole tile at `bitsPerCell` fits the image limit.
bool withinLimit(int64_t bitsPerCell)
{
    const int64_t cells = int64_t(g.array.cellsPerTilePath) * int64_t(g.array.cellsPerTileLine);
    if (g.array.cellsPerTilePath < 1 || g.array.cellsPerTileLine < 1)
        return false;
    // Dividing the limit instead of multiplying the cells keeps the comparison within 64 bits. At
    // 24 bits a cell it allows a third of TileImageByteLimit in cells.
    if (cells > TileImageByteLimit * 8 / bitsPerCell) {
        vrnTrace("tile too large.\n");
        return false;
    }
    return true;
}

void drawBitonalTile()
{
    TilePlacement pl;
    if (!g.haveBitonal || !placeTile(&pl))
        return;
    const BitonalTileRecord& t = g.bitonal;
    switch (t.compressionType) {
    case TileNullBackground:
        fillTile(pl, t.background.components, t.background.index);
        return;
    case TileNullForeground:
        fillTile(pl, t.foreground.components, t.foreground.index);
        return;
    case TileT6: {
        uint8_t* decoded = nullptr;
        int64_t decodedBits = 0;
        if (outDecodeT6Tile(t.rowPadding, g.bits, g.bitCount, &decoded, &decodedBits) != 0) {
            traceDecodingError();
            return;
        }
        drawBitonalBits(pl, t.background, t.foreground, paddedRow(g.array.cellsPerTilePath, t.rowPadding), decoded,
                        decodedBits);
        // The decoded bit map belongs to this function, unlike g.bits, which stage 2 frees.
        kqr_free(decoded);
        return;
    }
    case TileBitmap:
        drawBitonalBits(pl, t.background, t.foreground, paddedRow(g.array.cellsPerTilePath, t.rowPadding), g.bits,
                        g.bitCount);
        return;
    default:
        return;
    }
}

void drawTile()
{
    TilePlacement pl;
    if (!g.haveTile || !placeTile(&pl))
        return;
    const TileRecord& t = g.tile;
    const uint8_t* bits = g.bits;
    int64_t bitCount = g.bitCount;
    uint8_t* decoded = nullptr;
    int32_t compression = t.compressionType;
    switch (compression) {
    case TileNullBackground:
    case TileNullForeground: {
        // The compression type's own value serves as the colour index, so the numbering of these
        // two constants matters.
        const TileColour c = indexedTileColour(compression);
        fillTile(pl, c.components, c.index);
        return;
    }
    case TileT6:
        // bitCount goes in by value as the coded length and comes back through the last argument
        // as the decoded one.
        if (outDecodeT6Tile(t.rowPadding, bits, bitCount, &decoded, &bitCount) != 0) {
            traceDecodingError();
            vrnError(ErrTileDecoding);
            return;
        }
        // From here on the tile is a plain bit map. decoded keeps the ownership, so the free at
        // the end does not touch g.bits.
        bits = decoded;
        compression = TileBitmap;
        break;
    case TileBitmap:
    case TileRunLength:
    case TileJpeg:
    case TilePng:
        break;
    default:
        vrnError(ErrCompressionType);
        return;
    }
    // No early return from here on, because decoded still has to be freed.
    if (colourModelIsRgb()) {
        const InterpreterContext* ctx = currentContext();
        // One-bit cells, by the tile's own precision or, when that is 0, by the one in force, are
        // drawn in two colours. These come from the kept bitonal descriptor if there is one, else
        // from indexes 0 and 1.
        const bool bitonal = compression == TileBitmap &&
                             (t.cellColourPrecision == 1 ||
                              (t.cellColourPrecision == 0 && ctx && ctx->element.precision.colourPrecision == 1));
        if (bitonal) {
            const TileColour background = g.haveBitonal ? g.bitonal.background : indexedTileColour(0);
            const TileColour foreground = g.haveBitonal ? g.bitonal.foreground : indexedTileColour(1);
            drawBitonalBits(pl, background, foreground, paddedRow(g.array.cellsPerTilePath, t.rowPadding), bits,
                            bitCount);
        } else if (withinLimit(24)) {
            // A copy carries the changed type, so that the kept descriptor stays as it was
            // received.
            TileRecord asDrawn = t;
            asDrawn.compressionType = compression;
            drawColourTile(asDrawn, pl, bits, bitCount);
        }
    }
    kqr_free(decoded);
}

// Both kinds of tile share these stages and differ only in draw. draw returns nothing, so stage 2
// closes the bracket, frees the data and answers 0 even when no cell was drawn.
int collectStage(int stage, int32_t bitCount, const uint8_t* data, void (*draw)())
{
    OutputState& os = state();
    switch (stage) {
    case 0:
        outPrimitiveBracket(BracketBegin, &os.driverStatus);
        return outTileCollect(0, 0, nullptr);
    case 1:
        return outTileCollect(1, bitCount, data);
    case 2:
        draw();
        outPrimitiveBracket(BracketEnd, &os.driverStatus);
        outTileCollectedFree();
        return 0;
    default:
        return 0;
    }
}

}  // namespace

int outTileDescriptor(int kind, const void* record)
{
    switch (kind) {
    case TileKeepArray:
        if (!record)
            return -1;
        g.array = *static_cast<const TileArrayDescriptor*>(record);
        g.haveArray = true;
        return 0;
    case TileKeepBitonal:
    case TileKeepTile: {
        if (!g.haveArray || !record)
            return -1;
        if (kind == TileKeepBitonal) {
            freeParameters(g.bitonal.parameters);
            // The flag is down while the record is replaced. If copying the parameters fails, the
            // descriptor counts as not kept and its pointer is null rather than the caller's.
            g.haveBitonal = false;
            g.bitonal = *static_cast<const BitonalTileRecord*>(record);
            if (!copyParameters(g.bitonal.parameterLength, g.bitonal.parameters, &g.bitonal.parameters))
                return ErrOutOfMemory;
            g.haveBitonal = true;
        } else {
            freeParameters(g.tile.parameters);
            g.haveTile = false;
            // This brings in the caller's pointer; copyParameters then puts an owned copy in its
            // place, so the caller's bytes need not outlive the call.
            g.tile = *static_cast<const TileRecord*>(record);
            if (!copyParameters(g.tile.parameterLength, g.tile.parameters, &g.tile.parameters))
                return ErrOutOfMemory;
            g.haveTile = true;
        }
        return 0;
    }
    case TileFreeAll:
        freeParameters(g.bitonal.parameters);
        freeParameters(g.tile.parameters);
        outTileCollectedFree();
        // Comes after the frees, because it overwrites the pointers they need.
        g = KeptTiles{};
        return 0;
    default:
        return -1;
    }
}

// Points at the kept record itself, so its contents change with the next array and are cleared by
// TileFreeAll.
const TileArrayDescriptor* outTileArray() { return g.haveArray ? &g.array : nullptr; }

int outBitonalTileMode(int32_t compressionType)
{
    TileArrayState* s = tileArrayState();
    s->requestedType = compressionType;
    s->deliveredType = compressionType;
    // The type returned here is also recorded as deliveredType, beside the requested one; 0 means
    // that the requested type stands.
    if (compressionType == TileT6 && devHasCompression(TileBitmap)) {
        s->deliveredType = TileBitmap;
        return TileBitmap;
    }
    return 0;
}

int outTileCollect(int stage, int32_t bitCount, const uint8_t* data)
{
    if (stage == 0) {
        // The allocation is kept, so chunks can reuse it; outTileCollectedFree gives it back.
        g.bytes = 0;
        g.bitCount = 0;
        return 0;
    }
    if (bitCount <= 0 || !data)
        return 0;
    const size_t n = (size_t(bitCount) + 7) / 8;
    if (g.bytes + n > g.capacity) {
        // Doubles from 4096 upwards: 5000 bytes into an empty buffer make it 8192. Many small
        // chunks thus cause few reallocations.
        size_t want = g.capacity ? g.capacity : 4096;
        while (want < g.bytes + n)
            want *= 2;
        auto* grown = static_cast<uint8_t*>(kqr_realloc(g.bits, want));
        if (!grown)
            return ErrOutOfMemory;
        // bits and capacity change together and only after the allocation succeeded.
        g.bits = grown;
        g.capacity = want;
    }
    std::memcpy(g.bits + g.bytes, data, n);
    // Bits count from the start of each chunk's whole bytes.
    g.bitCount = int64_t(g.bytes) * 8 + bitCount;
    // After chunks of 12 and 8 bits, bytes is 3 and bitCount 2 x 8 + 8 = 24: the unused bits of
    // the second byte are counted in.
    g.bytes += n;
    return 0;
}

// Hands out the live buffer: a later chunk may move it, and outTileCollectedFree releases it, so
// the caller must not free it.
const uint8_t* outTileCollected(int64_t* bitCount)
{
    if (bitCount)
        *bitCount = g.bitCount;
    return g.bits;
}

void outTileCollectedFree()
{
    kqr_free(g.bits);
    g.bits = nullptr;
    g.bytes = g.capacity = 0;
    g.bitCount = 0;
}

// On success *bits belongs to the caller, who releases it with kqr_free; on failure it is null and
// *bitCount 0.
int outDecodeT6Tile(int32_t rowPadding, const uint8_t* data, int64_t dataBits, uint8_t** bits, int64_t* bitCount)
{
    *bits = nullptr;
    *bitCount = 0;
    const int64_t width = paddedRow(g.array.cellsPerTilePath, rowPadding);
    const int64_t height = g.array.cellsPerTileLine;
    // The order matters: width is known to be at least 1 before it divides the limit. Dividing
    // also avoids forming height x width before it is bounded.
    if (!g.haveArray || width < 1 || height < 1 || width > INT32_MAX - 25 ||
        height > TileImageByteLimit * 8 / width || !data) {
        return -1;
    }
    // Room for whole bytes in each row: a width of 1728 takes 216 bytes, one of 13 takes 2.
    // decodeT6 gets size by address, and *bitCount is taken from what it holds afterwards.
    size_t size = size_t(height * ((width - 1) / 8 + 1));
    auto* out = static_cast<uint8_t*>(kqr_calloc(size, 1));
    if (!out || decodeT6(data, size_t((dataBits + 7) / 8), int32_t(width), int32_t(height), out, &size) != 0) {
        kqr_free(out);
        return -1;
    }
    *bits = out;
    *bitCount = int64_t(size) * 8;
    return 0;
}

int outBitonalTileData(int stage, int32_t bitCount, const uint8_t* data)
{
    return collectStage(stage, bitCount, data, drawBitonalTile);
}

int outTileData(int stage, int32_t bitCount, const uint8_t* data)
{
    return collectStage(stage, bitCount, data, drawTile);
}

// A single state for all callers, made at the first call; outBitonalTileMode writes the types
// there and placeTile takes the tile's number from it.
TileArrayState* tileArrayState()
{
    static TileArrayState openArray;
    return &openArray;
}
