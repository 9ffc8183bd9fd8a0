#include "interpreter/elements/cell_array_element.h"

#include <cstdint>

#include "interpreter/records/alloc.h"
#include "interpreter/readers/binary_reader.h"
#include "output/raster/cell_array.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/readers/reader_table.h"

namespace {

InterpreterContext& ctx() { return *currentContext(); }
const ReaderTable& rd() { return *ctx().readers; }

// A reader answer that must be exactly `want`: else -35 or the error.
bool got(int r, int want, int* status)
{
    if (r == want)
        return true;
    *status = r < 0 ? r : ErrInsufficientData;
    return false;
}

// Clear text: skips separators, then consumes `symbol` when it comes next.
bool takeSymbol(int symbol)
{
    const ReaderTable& t = rd();
    for (;;) {
        const int b = t.peekByte();
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == ',') {
            t.getByte();
            continue;
        }
        if (b != symbol)
            return false;
        t.getByte();
        return true;
    }
}

struct Buffers {
    CgmColour* colours;
    ColourRun* runs;
};

// Packs n cells into runs of equal neighbours; the number of runs.
int32_t packRuns(const CgmColour* cells, int32_t n, ColourRun* runs)
{
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (count > 0 && colrcmp(&runs[count - 1].colour, &cells[i]) == 0) {
            ++runs[count - 1].count;
            continue;
        }
        runs[count].count = 1;
        runs[count].colour = cells[i];
        runs[count].colour.modelEntry = 0;   // the output side assigns it
        ++count;
    }
    return count;
}

// One chunk of a run-length row. *left: cells of the row still to come.
int runLengthChunk(int32_t* left, int localPrecision, Buffers& b)
{
    const int32_t chunk = *left < CellChunkCells ? *left : CellChunkCells;
    CellColourRun* list = nullptr;
    const int r = binReadCellRuns(chunk, localPrecision, CellChunkCells, &list);
    if (r < 0) {
        freeCellColourRuns(list);
        return r;
    }
    int32_t runs = 0;
    int32_t listed = 0;
    int64_t covered = 0;
    for (CellColourRun* run = list; run; run = run->next) {
        ++listed;
        // A run past the end of the row is cut at the end: the output side
        // bounds each call by one row.
        const int32_t take = run->count < *left ? run->count : *left;
        if (take <= 0)
            continue;   // zero counts cover nothing
        b.runs[runs].count = take;
        b.runs[runs].colour = run->colour;
        b.runs[runs].colour.modelEntry = 0;
        ++runs;
        *left -= take;
        covered += take;
    }
    freeCellColourRuns(list);
    // Fewer cells than the chunk with runs to spare: the data ended.
    if (covered < chunk && listed < CellChunkCells)
        return ErrInsufficientData;
    return runs > 0 ? outCellArrayRows(CellStageChunk, runs, b.runs) : 0;
}

// One chunk of a packed row. grouped: the row was opened by a parenthesis
// (clear text); *filling: the row is being completed with *last.
int packedChunk(int32_t* left, bool grouped, bool* filling, bool* haveLast, CgmColour* last, Buffers& b)
{
    const int32_t chunk = *left < CellChunkCells ? *left : CellChunkCells;
    int32_t have = 0;
    if (!*filling) {
        const int r = rd().readColrList(chunk, b.colours);
        if (r < 0)
            return r;
        have = r > chunk ? chunk : r;
        if (have > 0) {
            *last = b.colours[have - 1];
            *haveLast = true;
        }
        if (have < chunk) {
            if (!grouped || !*haveLast)
                return ErrInsufficientData;
            *filling = true;
        }
    }
    for (int32_t i = have; i < chunk; ++i)
        b.colours[i] = *last;
    *left -= chunk;
    return outCellArrayRows(CellStageChunk, packRuns(b.colours, chunk, b.runs), b.runs);
}

// All rows; 0 or the error that ended the element.
int readRows(const CellArrayRecord& record, Buffers& b)
{
    const int encoding = ctx().encoding;
    // Without cells no row consumes data: a huge ny must not spin.
    if (record.nx < 1 || record.ny < 1)
        return 0;
    for (int32_t row = 0; row < record.ny; ++row) {
        bool grouped = false;
        if (encoding == EncodingBinary) {
            const int r = binAlignParameters(16);
            if (r < 0)
                return r;
        } else if (encoding == EncodingClearText) {
            grouped = takeSymbol('(');
        }
        int32_t left = record.nx;
        bool filling = false;
        bool haveLast = false;
        CgmColour last{};
        while (left > 0) {
            const int r = record.representationMode == 0
                              ? runLengthChunk(&left, record.localColourPrecision, b)
                              : packedChunk(&left, grouped, &filling, &haveLast, &last, b);
            if (r < 0)
                return r;
        }
        if (grouped && !takeSymbol(')'))
            vrnError(ErrClearTextParenthesis);
        const int r = outCellArrayRows(CellStageRowEnd, 0, nullptr);
        if (r < 0)
            return r;
    }
    return 0;
}

}  // namespace

void miicell(int* status)
{
    CellArrayRecord record{};
    VdcPoint corners[3];
    int32_t values[3] = {0, 0, 0};
    if (!got(rd().readPoints(3, corners), 3, status))
        return;
    for (int32_t& v : values)
        if (!got(rd().readInts(1, &v), 1, status))
            return;
    int32_t mode = 1;
    if (ctx().encoding == EncodingBinary && !got(rd().readEnums(0 /* no keyword set */, &mode), 1, status))
        return;
    // A width the readers refuse would end the whole interpretation; a bad
    // value is this element's fault only.
    const int32_t precision = values[2];
    if (precision < 0 || (ctx().encoding == EncodingBinary && precision > 32)) {
        *status = ErrIllegalData;
        return;
    }
    // Suppressed: the rest of the element is skipped unread.
    if (currentOutputState()->suppressElement)
        return;
    record.p = corners[0];
    record.q = corners[1];
    record.r = corners[2];
    record.nx = values[0];
    record.ny = values[1];
    record.localColourPrecision = values[2];
    record.representationMode = mode == 0 ? 0 : 1;

    int r = outCellArrayBegin(&record);
    if (r == 0)
        r = rd().setupColrList(record.localColourPrecision, record.representationMode);
    if (r == 0)
        r = outCellArrayRows(CellStageStart, 0, nullptr);
    Buffers b{static_cast<CgmColour*>(kqr_malloc(sizeof(CgmColour) * CellChunkCells)),
              static_cast<ColourRun*>(kqr_malloc(sizeof(ColourRun) * CellChunkCells))};
    if (r == 0 && (!b.colours || !b.runs))
        r = ErrOutOfMemory;
    if (r == 0)
        r = readRows(record, b);
    outCellArrayRows(CellStageFinish, 0, nullptr);
    kqr_free(b.colours);
    kqr_free(b.runs);
    if (r < 0)
        *status = r;
}

void registerCellArrayReader()
{
    registerPrimitiveReader(EC_CELLARRAY, miicell);
    cellArrayServices()->polyline = miiline;
}
