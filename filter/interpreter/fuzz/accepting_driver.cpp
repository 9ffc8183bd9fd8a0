/*
 * Provides an output driver that draws nothing but reads what it is handed, so that a wrong count,
 * a null record or an array shorter than its count shows up at the call that passed it. Entries
 * read their arrays and records through shared touch helpers, which abort on a broken rule, and
 * then answer either success or, for primitives, a fixed refusal. The constructor fills the driver
 * table according to mode bits; slots it leaves out make the interpreter take other paths. The
 * user pointer given to entries is the AcceptingDriver itself, which holds the fixed answer, the
 * host switch and the tallies.
 */
#include "accepting_driver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/elements/attribute_elements.h"
#include "interpreter/elements/control_elements.h"
#include "interpreter/elements/delimiter_elements.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/elements/picture_descriptor.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "output/pipeline/curves.h"
#include "output/pipeline/primitives.h"
#include "output/raster/cell_array.h"
#include "output/raster/image_bands.h"
#include "output/raster/tiles.h"
#include "output/structures/aps_regions.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/output_state.h"

namespace {
// No count the interpreter hands over may reach this: the largest point
// buffer option keeps every run far below it.
constexpr int32_t CountLimit = 1 << 26;

// Entries that use the user pointer rely on it being the AcceptingDriver object; any other pointer
// here would be undefined behaviour.
AcceptingDriver& self(void* user) { return *static_cast<AcceptingDriver*>(user); }

// Aborting rather than returning an error stops the process inside the offending call, with the
// slot's name printed and the call stack intact. As it never returns, code after a check may use
// the pointer or count without a further branch.
[[noreturn]] void fail(const char* slot, const char* what, long value)
{
    std::fprintf(stderr, "accepting driver: %s: %s (%ld)\n", slot, what, value);
    std::abort();
}

// Zero is a valid count. A negative one ends here too, which catches a size that wrapped around in
// 32-bit arithmetic before it was passed on.
void checkCount(const char* slot, int32_t count)
{
    if (count < 0 || count > CountLimit)
        fail(slot, "count out of range", count);
}

// Sums what it reads so the reads are not optimised away.
volatile float g_sink;

// Reads the array byte by byte, so a memory checker such as AddressSanitizer reports an array that
// is shorter than its count says. The length is computed in size_t: three int32_t flags give 12
// bytes. Reading through unsigned char is allowed for an object of any type, so one template
// serves points, reals, flags and whole records.
template <class T>
void touch(const char* slot, const T* values, int32_t count)
{
    checkCount(slot, count);
    // A null array is accepted with a count of zero; the loop below then does not run.
    if (count > 0 && !values)
        fail(slot, "null array with a count", count);
    // The sum wraps modulo 256 and its value means nothing; it exists only to be stored in the
    // volatile sink.
    unsigned char sum = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (size_t i = 0; i < size_t(count) * sizeof(T); ++i)
        sum = static_cast<unsigned char>(sum + bytes[i]);
    g_sink = sum;
}

// While the instance clamps (as the import does) every device coordinate is
// finite: clamped points and what the layers derive from them. Without the
// clamp a far VDC coordinate may map to infinity, as the mapping defines;
// derived shapes (a cell array's fourth corner, arcs, text boxes) may lie
// past the clamp range, so that is not checked.
void checkCoordinate(const char* slot, float v, int32_t index)
{
    // With no current output state, or with clamp mode 0, the coordinate passes unchecked.
    const OutputState* os = currentOutputState();
    if (os && os->vdcClampMode != 0 && !std::isfinite(v))
        fail(slot, "device coordinate not finite", index);
}

void touchPoints(void* user, const char* slot, const DevicePoint* points, int32_t count)
{
    // Count and pointer are checked here first, so the loop below can index the points.
    touch(slot, points, count);
    for (int32_t i = 0; i < count; ++i) {
        checkCoordinate(slot, points[i].x, i);
        checkCoordinate(slot, points[i].y, i);
    }
    // The running total is what pollAbort compares with its limit. An entry that passes several
    // arrays adds each of them: a cell array counts six points, three corners and three of the
    // band.
    self(user).pointsSeen += count;
}

void touchText(const char* text)
{
    // Null is accepted as no text. strlen reads up to the terminating zero, so a text without one
    // is read past its end, where a memory checker can notice it.
    if (text)
        g_sink = float(std::strlen(text));
}

void touchLine(const LineAttributeRecord* r)
{
    // The line record is required with each primitive that uses it; reading one field afterwards
    // shows that the pointer leads to readable memory.
    if (!r)
        fail("line record", "null", 0);
    g_sink = r->widthDevice;
}

void touchArea(const EdgeAttributeRecord* e, const FillAttributeRecord* f)
{
    // Both records are required together, even where a shape has only a visible edge or only a
    // fill.
    if (!e || !f)
        fail("area records", "null", 0);
    g_sink = e->widthDevice + float(f->interiorStyle);
}

// The common ending of the primitives. A refusal is told by the return value alone, 1 when the
// driver was built with RefusePrimitives and 0 otherwise; the status stays 0, so refusing is not
// reported as an error.
int answer(void* user, int* status)
{
    *status = 0;
    return self(user).primitiveAnswer;
}
}

// ---- Primitives --------------------------------------------------------

namespace {
// The pattern the other primitives follow: read the attribute records, read the points under the
// slot's own name so that a failure message tells which call was wrong, then give the fixed
// answer.
int polyline(void* u, const LineAttributeRecord* r, int32_t n, const DevicePoint* p, int* status)
{
    touchLine(r);
    touchPoints(u, "polyline", p, n);
    return answer(u, status);
}

int disjointPolyline(void* u, const LineAttributeRecord* r, int32_t n, const DevicePoint* p, int* status)
{
    touchLine(r);
    touchPoints(u, "disjointPolyline", p, n);
    return answer(u, status);
}

int polymarker(void* u, const MarkerAttributeRecord* r, int32_t n, const DevicePoint* p, int* status)
{
    // The marker record is read directly, without the null check that line and area records get.
    g_sink = r->sizeDevice;
    touchPoints(u, "polymarker", p, n);
    return answer(u, status);
}

int polygon(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, int32_t n, const DevicePoint* p,
            int* status)
{
    touchArea(e, f);
    touchPoints(u, "polygon", p, n);
    return answer(u, status);
}

int polygonSet(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, int32_t n, const DevicePoint* p,
               const int32_t* flags, int* status)
{
    touchArea(e, f);
    touchPoints(u, "polygonSet", p, n);
    // There is one flag for each point, not one for each polygon, so the flags are read to the
    // same length as the points.
    touch("polygonSet flags", flags, n);
    return answer(u, status);
}

int polybezier(void* u, const LineAttributeRecord* r, int, int32_t n, const DevicePoint* p, const uint8_t* chunkFlags,
               int* status)
{
    touchLine(r);
    touchPoints(u, "polybezier", p, n);
    // The flags are two bytes for the whole call, however many points come with it.
    touch("polybezier flags", chunkFlags, 2);
    return answer(u, status);
}

int rectangle(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* corners,
              int* status)
{
    touchArea(e, f);
    // A rectangle comes as two corner points, not four.
    touchPoints(u, "rectangle", corners, 2);
    return answer(u, status);
}

int circle(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* centre, float,
           int* status)
{
    touchArea(e, f);
    // Only the centre is a point; the radius is a plain value and is not looked at.
    touchPoints(u, "circle", centre, 1);
    return answer(u, status);
}

int dot(void* u, const LineAttributeRecord* r, const DevicePoint* p, int* status)
{
    touchLine(r);
    touchPoints(u, "dot", p, 1);
    return answer(u, status);
}

// Answers 0 itself rather than through answer, so RefusePrimitives does not touch clipping. To run
// without a clip polygon, the slot is left out with NoClipPolygon.
int clipPolygon(void* u, int32_t n, const DevicePoint* p, int* status)
{
    touchPoints(u, "clipPolygon", p, n);
    *status = 0;
    return 0;
}

int cellArray(void* u, const DevicePoint* corners, const DevicePoint* band, int32_t nx, int32_t ny, int32_t rows,
              const float* runs, int32_t floatCount, int32_t, int32_t, const uint8_t* flags, int* status)
{
    // The corners and the band are three points each, enough to fix a parallelogram whose fourth
    // corner follows from the others.
    touchPoints(u, "cellArray corners", corners, 3);
    touchPoints(u, "cellArray band", band, 3);
    // These three are checked for range only. The length of the runs comes from floatCount, not
    // from a product of nx and rows.
    checkCount("cellArray nx", nx);
    checkCount("cellArray ny", ny);
    checkCount("cellArray rows", rows);
    touch("cellArray runs", runs, floatCount);
    touch("cellArray flags", flags, 2);
    return answer(u, status);
}

// Edge, fill and line records must be present, while the marker and text records are passed over
// unread. The data is counted bytes, so it may be null when length is 0.
int gdp(void* u, int32_t, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const LineAttributeRecord* l,
        const MarkerAttributeRecord*, const TextAttributeRecord*, int32_t n, const DevicePoint* p, int32_t length,
        const uint8_t* data, int* status)
{
    touchArea(e, f);
    touchLine(l);
    touchPoints(u, "gdp", p, n);
    touch("gdp data", data, length);
    return answer(u, status);
}

// The symbol record is left unread here; symbolAttributes is the entry that reads one.
int polysymbol(void* u, const SymbolAttributeRecord*, int, int32_t, int32_t n, const DevicePoint* p, int* status)
{
    touchPoints(u, "polysymbol", p, n);
    return answer(u, status);
}

int bitonalTile(void* u, const BitonalTileRecord* t, int* status)
{
    // A tile without parameters may carry any pointer, so parameters is looked at only when there
    // is a length.
    if (t->parameterLength > 0)
        touch("bitonalTile parameters", t->parameters, t->parameterLength);
    return answer(u, status);
}

int tile(void* u, const TileRecord* t, int* status)
{
    if (t->parameterLength > 0)
        touch("tile parameters", t->parameters, t->parameterLength);
    return answer(u, status);
}

int tileData(void* u, int, int32_t bitCount, const uint8_t* bytes, int* status)
{
    // The bit count is checked before it is rounded up, so adding 7 cannot overflow. Bits fill
    // whole bytes: 8 bits are read as 1 byte, 9 bits as (9 + 7) / 8 = 2, and 0 bits as none.
    checkCount("tileData bits", bitCount);
    touch("tileData", bytes, (bitCount + 7) / 8);
    return answer(u, status);
}
}

// ---- Curves and closed shapes -------------------------------------------

namespace {
int circularArc(void* u, const LineAttributeRecord* r, const DevicePoint* c, const DevicePoint* s, float, float, int,
                int* status)
{
    // The two points are separate arrays of one, so each is read with a count of 1; the reals and
    // the integer are not examined.
    touchLine(r);
    touchPoints(u, "circularArc", c, 1);
    touchPoints(u, "circularArc", s, 1);
    return answer(u, status);
}

int circularArcClose(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c, float,
                     const DevicePoint* s, float, int, int* status)
{
    touchArea(e, f);
    touchPoints(u, "circularArcClose", c, 1);
    touchPoints(u, "circularArcClose", s, 1);
    return answer(u, status);
}

int ellipse(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
            const DevicePoint* d, int* status)
{
    // One point comes from the first array and two from the second, so an ellipse adds three to
    // the points seen.
    touchArea(e, f);
    touchPoints(u, "ellipse", c, 1);
    touchPoints(u, "ellipse", d, 2);
    return answer(u, status);
}

int ellipticalArc(void* u, const LineAttributeRecord* r, const DevicePoint* c, const DevicePoint* d,
                  const DevicePoint* v, float, int, int* status)
{
    // The arrays hold one, two and two points, so the arc adds five to the points seen. The closed
    // form below reads the same layout with area records in place of the line record.
    touchLine(r);
    touchPoints(u, "ellipticalArc", c, 1);
    touchPoints(u, "ellipticalArc", d, 2);
    touchPoints(u, "ellipticalArc", v, 2);
    return answer(u, status);
}

int ellipticalArcClose(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
                       const DevicePoint* d, const DevicePoint* v, float, int, int* status)
{
    touchArea(e, f);
    touchPoints(u, "ellipticalArcClose", c, 1);
    touchPoints(u, "ellipticalArcClose", d, 2);
    touchPoints(u, "ellipticalArcClose", v, 2);
    return answer(u, status);
}

int hyperbolicArc(void* u, const LineAttributeRecord* r, const HyperbolicArcRecord* a, int* status)
{
    touchLine(r);
    // The record is read whole, as an array of one. Its reals get no finiteness check, and it adds
    // nothing to the points seen; the parabolic arc is treated alike.
    touch("hyperbolicArc", a, 1);
    return answer(u, status);
}

int parabolicArc(void* u, const LineAttributeRecord* r, const ParabolicArcRecord* a, int* status)
{
    touchLine(r);
    touch("parabolicArc", a, 1);
    return answer(u, status);
}

// Reads a spline whose knot count follows from its other sizes: order 4 with 10 points needs 14
// knots. Both numbers have been checked by then, order by checkCount and count by touchPoints, so
// their sum stays within 32 bits. Null weights are accepted, otherwise there is one weight per
// point.
void touchSpline(void* u, const char* slot, const DeviceSplineRecord* s)
{
    checkCount(slot, s->order);
    touchPoints(u, slot, s->points, s->count);
    touch(slot, s->knots, s->count + s->order);
    if (s->weights)
        touch(slot, s->weights, s->count);
}

int nub(void* u, const LineAttributeRecord* r, const DeviceSplineRecord* s, int* status)
{
    touchLine(r);
    touchSpline(u, "nub", s);
    return answer(u, status);
}

int nurb(void* u, const LineAttributeRecord* r, const DeviceSplineRecord* s, int* status)
{
    touchLine(r);
    touchSpline(u, "nurb", s);
    return answer(u, status);
}

int connectingEdge(void* u, const EdgeAttributeRecord* e, int* status)
{
    // This slot has no points; the edge record is all there is to read.
    g_sink = e->widthDevice;
    return answer(u, status);
}
}

// ---- Attributes -----------------------------------------------------------

namespace {
// The ending for entries that are not primitives: success in both the status and the return value,
// whatever the primitive answer is. A refusing driver thus still takes attributes, descriptors and
// delimiters.
int accept(int* status)
{
    *status = 0;
    return 0;
}

int lineAttributes(void*, const LineAttributeRecord* r, int* status)
{
    touchLine(r);
    return accept(status);
}

int markerAttributes(void*, const MarkerAttributeRecord* r, int* status)
{
    g_sink = r->sizeDevice;
    return accept(status);
}

int fillAttributes(void*, const FillAttributeRecord* r, int* status)
{
    // Stages and interpolation colours have separate counts; the indexes share the count of the
    // colours.
    touch("fill stages", r->stages, r->stageCount);
    touch("fill indexes", r->interpolationIndexes, r->interpolationColourCount);
    checkCount("fill colours", r->interpolationColourCount);
    // Each colour is read as four floats, so 3 colours give 12. The count has passed its range
    // check before the multiplication, which keeps the product within 32 bits.
    touch("fill colours", r->interpolationColours, 4 * r->interpolationColourCount);
    return accept(status);
}

int edgeAttributes(void*, const EdgeAttributeRecord* r, int* status)
{
    g_sink = r->widthDevice;
    return accept(status);
}

int textAttributes(void*, const TextAttributeRecord* r, int* status)
{
    // Of the text record only the font name is followed; a null name is accepted.
    touchText(r->fontName);
    return accept(status);
}

int symbolAttributes(void*, const SymbolAttributeRecord* r, int* status)
{
    g_sink = r->height;
    return accept(status);
}

int clippingModes(void*, const ClippingModesRecord* r, int* status)
{
    g_sink = float(r->lineMode);
    return accept(status);
}

int transparentCell(void*, int32_t, const float* colour, int32_t, int* status)
{
    // The colour may be absent, in which case only the other values count; when given it has three
    // components.
    if (colour)
        touch("transparentCellColour", colour, 3);
    return accept(status);
}

// Entries like this one receive plain values only, so there is no memory to read and they just
// acknowledge the call.
int clipRectangle(void*, float, float, float, float, int* status) { return accept(status); }
int vdcWindow(void*, float, float, float, float, int* status) { return accept(status); }
int pictureModes(void*, int, int, int, int, int, int* status) { return accept(status); }
int backgroundColour(void*, int, const float* reals, int* status)
{
    // The three reals are required here, unlike the components of background below, which may be
    // null.
    touch("backgroundColour", reals, 3);
    return accept(status);
}

int background(void*, int, int32_t, const float* components, float, float, float, float, int, int, int* status)
{
    if (components)
        touch("background", components, 3);
    return accept(status);
}

int colourTable(void*, int, int, const float* reals, int* status)
{
    // Three reals are read for each call, that is, one colour and not a whole table.
    touch("colourTable", reals, 3);
    return accept(status);
}

int lineTypeDefinition(void*, int32_t, float, int32_t n, const int32_t* elements, int* status)
{
    // The elements are read to their own count n; a definition without elements may pass null.
    touch("lineTypeDefinition", elements, n);
    return accept(status);
}

int hatchStyle(void*, int32_t, int32_t, float, float, float, float, float, int32_t n, const int32_t* gaps,
               const int32_t* types, int* status)
{
    // Gaps and types run in parallel, so both arrays must hold n values.
    touch("hatchStyleDefinition gaps", gaps, n);
    touch("hatchStyleDefinition types", types, n);
    return accept(status);
}

int geometricPattern(void* u, int32_t, int32_t, const DevicePoint* corners, int* status)
{
    // These corners count towards the points seen like those of a primitive, although the entry
    // itself only accepts a definition.
    touchPoints(u, "geometricPatternDefinition", corners, 2);
    return accept(status);
}

int patternTable(void*, int32_t, int32_t nx, int32_t ny, const float* cells, int32_t components, int* status)
{
    checkCount("patternTable nx", nx);
    checkCount("patternTable ny", ny);
    checkCount("patternTable components", components);
    // The cells lie in one flat array with all components of a cell counted: 4 by 2 cells of 3
    // components are read as 24 floats.
    touch("patternTable", cells, int32_t(int64_t(nx) * ny * components));
    return accept(status);
}

int pickIdentifier(void*, int32_t, int* status) { return accept(status); }
int newRegion(void*, int* status) { return accept(status); }
int primitiveContext(void*, int32_t, int* status) { return accept(status); }
int protectionRegionIndicator(void*, int32_t, int32_t, int* status) { return accept(status); }
// Serves the line, edge and marker type slots alike. The type comes by pointer and is left as it
// was, so the interpreter goes on with its own value.
int typeHook(void*, int32_t* type, int* status)
{
    g_sink = float(*type);
    return accept(status);
}
// As with typeHook, the three values are read but not changed.
int fillHook(void*, int32_t* style, int32_t* hatch, int32_t* pattern, int* status)
{
    g_sink = float(*style + *hatch + *pattern);
    return accept(status);
}
}

// ---- Delimiters, descriptors, reports, inquiries ---------------------------

namespace {
int delimiter(void* u, int code, const char* name, int* status)
{
    // The name may be null, which touchText accepts; the test below therefore checks it again
    // before copying.
    touchText(name);
    // Names that come with code 3 are copied into the driver, as the text need not outlive the
    // call. The list stops at 16 so that a metafile with very many pictures cannot make it grow
    // without end.
    if (code == 3 && name && self(u).pictureNames.size() < 16)
        self(u).pictureNames.emplace_back(name);
    return accept(status);
}

int bracket(void*, int, int, int, int, int* status) { return accept(status); }

// Ids 2 and 13 carry a text, 14 (text, type) pairs; the rest integers.
int metafileDescriptor(void*, int id, const intptr_t* values, int count, int* status)
{
    // The array itself is read before any of its values is used as a pointer. With id 14 and a
    // count of 4, the values at 0 and 2 are followed as texts, and those at 1 and 3 are left as
    // plain numbers.
    touch("metafileDescriptor", values, count);
    for (int i = 0; i < count; ++i)
        if (id == 2 || id == 13 || (id == 14 && i % 2 == 0))
            touchText(reinterpret_cast<const char*>(values[i]));
    return accept(status);
}

int pictureDescriptor(void*, int, const intptr_t* values, int count, int* status)
{
    // These values are not followed as texts; only the array is read.
    touch("pictureDescriptor", values, count);
    return accept(status);
}

int colourCalibration(void*, const ColourCalibrationRecord* r, int* status)
{
    // Both lengths are checked before they are multiplied by 2, 3 or 4 below, which keeps the
    // products within 32 bits. Tables, colours and colour reals may each be missing on their own;
    // a colour takes four values in one array and three in the other.
    checkCount("colourCalibration tables", r->tableLength);
    checkCount("colourCalibration colours", r->colourCount);
    for (const float* table : r->tables)
        if (table)
            touch("colourCalibration table", table, 2 * r->tableLength);
    if (r->colours)
        touch("colourCalibration colours", r->colours, 4 * r->colourCount);
    if (r->colourReals)
        touch("colourCalibration reals", r->colourReals, 3 * r->colourCount);
    return accept(status);
}

int symbolLibrary(void*, const SymbolLibraryRecord* r, int* status)
{
    // The list of names is read first, as the loop takes each pointer and length from it. The
    // names are counted texts and need no terminating zero.
    touch("symbolLibraryList", r->names, r->count);
    for (int32_t i = 0; i < r->count; ++i)
        touch("symbolLibraryList name", r->names[i].text, r->names[i].length);
    return accept(status);
}

int colourUse(void*, int, const float* reals, int* status)
{
    // A call without colour components passes null, which is accepted.
    if (reals)
        touch("colourUse", reals, 3);
    return accept(status);
}

// Only the number of reports is kept, not their contents; the 0 returned lets the interpretation
// go on.
int errorCount(void* u, int, int, int, int, int)
{
    ++self(u).errorsCounted;
    return 0;
}

// A host cancels a long drawing or a long read, as the import's abort
// callback may.
constexpr long HostPointLimit = 200000;
constexpr int32_t HostReadLimit = 65536;
// Outside host mode both functions answer 0. In host mode 200000 points still pass and 200001
// cancel the drawing, and a read position above 65536 cancels the reading. The entries here only
// add to the points seen, so a drawing once cancelled stays cancelled.
int pollAbort(void* u) { return self(u).host && self(u).pointsSeen > HostPointLimit ? 1 : 0; }
int readAbort(void* u, int32_t, int32_t position) { return self(u).host && position > HostReadLimit ? -1 : 0; }

// Makes no choice of its own: the values behind the pointers stay as the interpreter set them, and
// only the proposed font name is read. Both the outer pointer and the name it leads to may be
// null.
int selectFont(void*, int32_t*, const char** name, int32_t*, int* status)
{
    if (name)
        touchText(*name);
    return accept(status);
}

// One template serves all the plain inquiry slots, its record type following from the slot it is
// assigned to. The record is left untouched, so the values the caller put there stand as the
// driver's answer.
template <class Record>
int inquiry(void*, int, Record*, int* status)
{
    return accept(status);
}

// A host's driver draws tiles: null, bitmap and JPEG tiles itself, T.6
// tiles once the interpreter has decoded them to bitmaps.
int capabilityFlags(void*, int, int32_t* record, int* status)
{
    *record = (1 << 8) | (1 << 9) | (1 << 4) | (1 << 1);
    return accept(status);
}
// A host's driver takes colours as indexes of a few pseudo colours, as a
// palette device does.
int producerDefaults(void* u, int, ProducerColourRecord* r, int* status)
{
    // Outside host mode the record keeps what the caller put in, as with the plain inquiries. The
    // host's answer switches from component colours to indexes, with 16 as the most colours.
    if (self(u).host) {
        r->indexFlag = 1;
        r->componentFlag = 0;
        r->maxColourCount = 16;
    }
    return accept(status);
}

}

// ---- A host's own entries: segments, figures, structures and their
// regions, tile arrays, images, escapes, device mapping ----------------------

namespace {
// Shared by the slots that close something and carry no data: the ends of figures, protection
// regions and tile arrays.
int plainEntry(void*, int* status) { return accept(status); }
int protectionRegion(void*, int32_t, int* status) { return accept(status); }
int beginFigure(void*, const FillAttributeRecord* f, const EdgeAttributeRecord* e, int* status)
{
    // A figure brings its fill and edge records when it begins, and both must be present.
    touchArea(e, f);
    return accept(status);
}
int endPicture(void*, int, int, int* status) { return accept(status); }

int beginAps(void*, const char* id, int32_t idLength, const char* type, int32_t typeLength, int32_t, int* status)
{
    // Identifier and type are counted texts, so they are read by length and not up to a zero; an
    // empty one may be null.
    touch("beginAps id", id, idLength);
    touch("beginAps type", type, typeLength);
    return accept(status);
}
// Serves both the begin of a structure's body and the end of the structure, which have no status
// to set.
int apsBody(void*) { return 0; }
int apsAttribute(void*, const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength, int* status)
{
    // The type is read as counted text and the data as raw bytes; the contents of the data are not
    // interpreted.
    touch("apsAttribute type", type, typeLength);
    touch("apsAttribute data", data, dataLength);
    return accept(status);
}

// The common ending of the region entries. The box is required and holds four floats, whereas the
// identifier may be null, as a region need not have one.
void touchRegion(const float* box, const ApsCounted* id)
{
    touch("region box", box, 4);
    if (id)
        touch("region id", id->bytes, id->length);
}

// Region entries return nothing, so neither a refusal nor an error can come from them. Their
// points still add to the points seen, and thus bring a host's cancellation nearer.
void apsPolylineRegion(void* u, const LineAttributeRecord* r, const DevicePoint* p, int32_t n, const float* box,
                       const ApsCounted* id)
{
    touchLine(r);
    touchPoints(u, "apsPolylineRegion", p, n);
    touchRegion(box, id);
}
void apsCircleRegion(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c, float,
                     const float* box, const ApsCounted* id)
{
    touchArea(e, f);
    touchPoints(u, "apsCircleRegion", c, 1);
    touchRegion(box, id);
}
void apsPolygonRegion(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* p,
                      int32_t n, const float* box, const ApsCounted* id)
{
    touchArea(e, f);
    touchPoints(u, "apsPolygonRegion", p, n);
    touchRegion(box, id);
}
void apsRectangleRegion(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
                        const float* box, const ApsCounted* id)
{
    touchArea(e, f);
    touchPoints(u, "apsRectangleRegion", c, 2);
    touchRegion(box, id);
}
void apsEllipseRegion(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
                      const DevicePoint* ends, const float* box, const ApsCounted* id)
{
    touchArea(e, f);
    touchPoints(u, "apsEllipseRegion", c, 1);
    // The end points have their own slot text, so a failure message tells them from the single
    // point before.
    touchPoints(u, "apsEllipseRegion ends", ends, 2);
    touchRegion(box, id);
}
void apsPolygonSetRegion(void* u, const EdgeAttributeRecord* e, const FillAttributeRecord* f, int32_t n,
                         const DevicePoint* p, const int32_t* flags, const float* box, const ApsCounted* id)
{
    touchArea(e, f);
    touchPoints(u, "apsPolygonSetRegion", p, n);
    // As in the polygon set primitive, there is one flag per point.
    touch("apsPolygonSetRegion flags", flags, n);
    touchRegion(box, id);
}

// The segment entries have no status argument; the 0 they return is their whole answer.
int beginSegment(void*, int, int32_t) { return 0; }
int endSegment(void*) { return 0; }
int copySegment(void*, int32_t, const float* matrix, int)
{
    // The matrix is six floats, as for a two-dimensional affine transformation, and must be
    // present.
    touch("copySegment", matrix, 6);
    return 0;
}
int inheritanceFilter(void*, const int32_t* designators, int count, int)
{
    touch("inheritanceFilter", designators, count);
    return 0;
}
int clipInheritance(void*, int) { return 0; }
int segmentTransformation(void*, int32_t, const float* matrix)
{
    touch("segmentTransformation", matrix, 6);
    return 0;
}
// One function for highlighting, display priority and pick priority, which share the same
// signature.
int segmentValue(void*, int32_t) { return 0; }

// Refusing drivers leave the tiles to the layer.
int beginTileArray(void* u, const TileArrayDescriptor*, int* status) { return answer(u, status); }
int imageTile(void* u, const DevicePoint* corners, const DevicePoint* band, int32_t width, int32_t height,
              const char* path, int32_t, int32_t, int* status)
{
    // Ends through answer, so a refusing host driver turns down whole image tiles as it does other
    // primitives. The path may be null.
    touchPoints(u, "imageTile corners", corners, 3);
    touchPoints(u, "imageTile band", band, 3);
    checkCount("imageTile width", width);
    checkCount("imageTile height", height);
    touchText(path);
    return answer(u, status);
}
int imageBand(void* u, const DevicePoint* start, const DevicePoint* far, const DevicePoint* endOfRow, int32_t nx,
              int32_t rows, int* status)
{
    // The three points come through separate pointers, not as an array, so each is read with a
    // count of 1.
    touchPoints(u, "imageBand start", start, 1);
    touchPoints(u, "imageBand far", far, 1);
    touchPoints(u, "imageBand end of row", endOfRow, 1);
    checkCount("imageBand nx", nx);
    checkCount("imageBand rows", rows);
    // Ends through accept, unlike imageTile: image bands are taken even by a driver that refuses
    // primitives.
    return accept(status);
}
int imageRows(void*, int32_t byteCount, const uint8_t* bytes, int* status)
{
    touch("imageRows", bytes, byteCount);
    return accept(status);
}
int imagePalette(void*, int32_t count, const float* entries, int* status)
{
    // The palette has a fixed capacity, far tighter than the general count limit, so it is tested
    // on its own. A palette entry is four floats, so 16 colours are read as 64; a negative count
    // fails in touch.
    if (count > ImagePaletteCapacity)
        fail("imagePalette", "more colours than a palette holds", count);
    touch("imagePalette", entries, 4 * count);
    return accept(status);
}

int escape(void*, int32_t, int32_t length, const uint8_t* bytes, int* status)
{
    // Escapes, messages and application data are all handled as counted bytes whose meaning is
    // left alone.
    touch("escape", bytes, length);
    return accept(status);
}
int message(void*, int32_t, int32_t length, const uint8_t* bytes, int* status)
{
    touch("message", bytes, length);
    return accept(status);
}
int applicationData(void*, int32_t, int32_t length, const uint8_t* bytes, int* status)
{
    touch("applicationData", bytes, length);
    return accept(status);
}

// Words: font properties 3 length, 4 text; glyph mapping 2 and 6 lengths,
// 3 and 7 texts.
int fontProperties(void*, const intptr_t* words, int* status)
{
    // Pointers and lengths share one array of words, so the text is recovered by a cast. The
    // length is narrowed to 32 bits before touch checks its range.
    touch("fontProperties", reinterpret_cast<const char*>(words[4]), int32_t(words[3]));
    return accept(status);
}
int glyphMapping(void*, const intptr_t* words, int* status)
{
    touch("glyphMapping", reinterpret_cast<const char*>(words[3]), int32_t(words[2]));
    touch("glyphMapping", reinterpret_cast<const char*>(words[7]), int32_t(words[6]));
    return accept(status);
}
uint8_t resolveFontName(void*, const char* name, const char** result)
{
    // The requested name is only read; the result is the same for every request. It points to a
    // string literal, which lives as long as the program, so the caller has nothing to free.
    touchText(name);
    *result = "Host Sans";
    return 2;
}

int vdcExtent(void*, int, float, float* extent, int* status)
{
    // The extent is passed as a changeable array of four, but the driver leaves it as it is.
    touch("vdcExtent", extent, 4);
    return accept(status);
}
// A device whose y axis runs down, as a window's does.
int inquireDeviceExtent(void*, float* rectangle, int* status)
{
    // The first corner is (0, 7500) and the second (10000, 0), so y falls from the first to the
    // second, which is what turns the axis round. The area is 4 to 3, wider than high.
    const float device[4] = {0.0f, 7500.0f, 10000.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        rectangle[i] = device[i];
    return accept(status);
}

// Adds the entries a complete host would offer. It has to run after the constructor's common part,
// because it sets one slot a second time.
void putHostEntries(OutputDriverTable& t)
{
    setDriverEntry<Slot_beginSegment>(t, beginSegment);
    setDriverEntry<Slot_endSegment>(t, endSegment);
    setDriverEntry<Slot_copySegment>(t, copySegment);
    setDriverEntry<Slot_inheritanceFilter>(t, inheritanceFilter);
    setDriverEntry<Slot_clipInheritance>(t, clipInheritance);
    setDriverEntry<Slot_segmentTransformation>(t, segmentTransformation);
    setDriverEntry<Slot_segmentHighlighting>(t, segmentValue);
    setDriverEntry<Slot_segmentDisplayPriority>(t, segmentValue);
    setDriverEntry<Slot_segmentPickPriority>(t, segmentValue);
    setDriverEntry<Slot_beginFigure>(t, beginFigure);
    setDriverEntry<Slot_endFigure>(t, plainEntry);
    setDriverEntry<Slot_beginProtectionRegion>(t, protectionRegion);
    setDriverEntry<Slot_endProtectionRegion>(t, plainEntry);
    setDriverEntry<Slot_endPicture>(t, endPicture);
    setDriverEntry<Slot_beginAps>(t, beginAps);
    setDriverEntry<Slot_beginApsBody>(t, apsBody);
    setDriverEntry<Slot_endAps>(t, apsBody);
    setDriverEntry<Slot_apsAttribute>(t, apsAttribute);
    setDriverEntry<Slot_apsPolylineRegion>(t, apsPolylineRegion);
    setDriverEntry<Slot_apsCircleRegion>(t, apsCircleRegion);
    setDriverEntry<Slot_apsPolygonRegion>(t, apsPolygonRegion);
    setDriverEntry<Slot_apsRectangleRegion>(t, apsRectangleRegion);
    setDriverEntry<Slot_apsEllipseRegion>(t, apsEllipseRegion);
    setDriverEntry<Slot_apsPolygonSetRegion>(t, apsPolygonSetRegion);
    setDriverEntry<Slot_beginTileArray>(t, beginTileArray);
    setDriverEntry<Slot_endTileArray>(t, plainEntry);
    setDriverEntry<Slot_imageTile>(t, imageTile);
    setDriverEntry<Slot_imageBand>(t, imageBand);
    setDriverEntry<Slot_imageRows>(t, imageRows);
    setDriverEntry<Slot_imagePalette>(t, imagePalette);
    setDriverEntry<Slot_escape>(t, escape);
    setDriverEntry<Slot_message>(t, message);
    setDriverEntry<Slot_applicationData>(t, applicationData);
    setDriverEntry<Slot_fontProperties>(t, fontProperties);
    setDriverEntry<Slot_glyphMapping>(t, glyphMapping);
    setDriverEntry<Slot_resolveFontName>(t, resolveFontName);
    // Replaces the plain inquiry the constructor put here, so that a host reports its tile
    // abilities in place of leaving the record as it was.
    setDriverEntry<Slot_inquireCapabilityFlags>(t, capabilityFlags);
    setDriverEntry<Slot_vdcExtent>(t, vdcExtent);
    setDriverEntry<Slot_inquireDeviceExtent>(t, inquireDeviceExtent);
}
}

// The mode bits are independent and can be combined. A first group of slots is filled whatever the
// mode; the No bits then leave out groups, RefusePrimitives changes the answer of primitives
// without removing them, and HostEntries both adds slots and switches on the host behaviour inside
// shared entries such as producerDefaults and pollAbort.
AcceptingDriver::AcceptingDriver(uint8_t mode)
    : primitiveAnswer((mode & RefusePrimitives) ? 1 : 0), host((mode & HostEntries) != 0)
{
    OutputDriverTable& t = table;
    setDriverEntry<Slot_delimiter>(t, delimiter);
    setDriverEntry<Slot_bracket>(t, bracket);
    setDriverEntry<Slot_metafileDescriptor>(t, metafileDescriptor);
    setDriverEntry<Slot_pictureDescriptor>(t, pictureDescriptor);
    setDriverEntry<Slot_colourCalibration>(t, colourCalibration);
    setDriverEntry<Slot_symbolLibraryList>(t, symbolLibrary);
    setDriverEntry<Slot_colourUse>(t, colourUse);
    setDriverEntry<Slot_errorCount>(t, errorCount);
    setDriverEntry<Slot_pollAbort>(t, pollAbort);
    setDriverEntry<Slot_readAbort>(t, readAbort);
    setDriverEntry<Slot_producerDefaults>(t, producerDefaults);
    // The template argument is deduced from each slot's type, so the same name fills slots with
    // different records.
    setDriverEntry<Slot_inquireCapabilityFlags>(t, inquiry);
    setDriverEntry<Slot_inquireWorkstation>(t, inquiry);
    setDriverEntry<Slot_inquireLineWidths>(t, inquiry);
    setDriverEntry<Slot_inquireEdgeWidths>(t, inquiry);
    setDriverEntry<Slot_inquireMarkerSizes>(t, inquiry);
    setDriverEntry<Slot_inquireFillCaps>(t, inquiry);
    setDriverEntry<Slot_inquireFeatureFlags>(t, inquiry);
    setDriverEntry<Slot_inquireFigureSupport>(t, inquiry);
    setDriverEntry<Slot_inquireSegmentSupport>(t, inquiry);
    setDriverEntry<Slot_vdcWindow>(t, vdcWindow);
    setDriverEntry<Slot_clipRectangle>(t, clipRectangle);
    setDriverEntry<Slot_pictureModes>(t, pictureModes);
    setDriverEntry<Slot_pickIdentifier>(t, pickIdentifier);
    setDriverEntry<Slot_newRegion>(t, newRegion);
    setDriverEntry<Slot_primitiveContext>(t, primitiveContext);
    setDriverEntry<Slot_protectionRegionIndicator>(t, protectionRegionIndicator);
    setDriverEntry<Slot_selectFont>(t, selectFont);
    // Clipping has a bit of its own, so it can be absent while all the primitives are there.
    if (!(mode & NoClipPolygon))
        setDriverEntry<Slot_clipPolygon>(t, clipPolygon);
    if (!(mode & NoAttributeEntries)) {
        // Without these the interpreter draws the background and keeps the
        // tables and definitions itself.
        setDriverEntry<Slot_backgroundColour>(t, backgroundColour);
        setDriverEntry<Slot_background>(t, background);
        setDriverEntry<Slot_colourTable>(t, colourTable);
        setDriverEntry<Slot_lineTypeDefinition>(t, lineTypeDefinition);
        setDriverEntry<Slot_hatchStyleDefinition>(t, hatchStyle);
        setDriverEntry<Slot_geometricPatternDefinition>(t, geometricPattern);
        setDriverEntry<Slot_patternTable>(t, patternTable);
        setDriverEntry<Slot_lineAttributes>(t, lineAttributes);
        setDriverEntry<Slot_markerAttributes>(t, markerAttributes);
        setDriverEntry<Slot_fillAttributes>(t, fillAttributes);
        setDriverEntry<Slot_edgeAttributes>(t, edgeAttributes);
        setDriverEntry<Slot_textAttributes>(t, textAttributes);
        setDriverEntry<Slot_symbolAttributes>(t, symbolAttributes);
        setDriverEntry<Slot_clippingModes>(t, clippingModes);
        setDriverEntry<Slot_transparentCellColour>(t, transparentCell);
        setDriverEntry<Slot_lineTypeHook>(t, typeHook);
        setDriverEntry<Slot_edgeTypeHook>(t, typeHook);
        setDriverEntry<Slot_markerTypeHook>(t, typeHook);
        setDriverEntry<Slot_fillHook>(t, fillHook);
    }
    // Leaving a slot out differs from RefusePrimitives: here there is no entry to call at all,
    // whereas a refusing entry is called, reads its data and then answers 1.
    if (!(mode & NoPrimitives)) {
        setDriverEntry<Slot_polyline>(t, polyline);
        setDriverEntry<Slot_disjointPolyline>(t, disjointPolyline);
        setDriverEntry<Slot_polymarker>(t, polymarker);
        setDriverEntry<Slot_polygon>(t, polygon);
        setDriverEntry<Slot_polygonSet>(t, polygonSet);
        setDriverEntry<Slot_polybezier>(t, polybezier);
        setDriverEntry<Slot_rectangle>(t, rectangle);
        setDriverEntry<Slot_circle>(t, circle);
        setDriverEntry<Slot_dot>(t, dot);
        setDriverEntry<Slot_cellArray>(t, cellArray);
        setDriverEntry<Slot_gdp>(t, gdp);
        setDriverEntry<Slot_polysymbol>(t, polysymbol);
        setDriverEntry<Slot_bitonalTile>(t, bitonalTile);
        setDriverEntry<Slot_tile>(t, tile);
        setDriverEntry<Slot_tileData>(t, tileData);
        // Bitonal and colour tiles deliver their data in the same form, so one function serves
        // both slots.
        setDriverEntry<Slot_bitonalTileData>(t, tileData);
    }
    // Curves are separate from the primitives above, so a driver can offer polylines and polygons
    // but no arcs or splines.
    if (!(mode & NoCurves)) {
        setDriverEntry<Slot_circularArc>(t, circularArc);
        setDriverEntry<Slot_circularArcClose>(t, circularArcClose);
        setDriverEntry<Slot_ellipse>(t, ellipse);
        setDriverEntry<Slot_ellipticalArc>(t, ellipticalArc);
        setDriverEntry<Slot_ellipticalArcClose>(t, ellipticalArcClose);
        setDriverEntry<Slot_hyperbolicArc>(t, hyperbolicArc);
        setDriverEntry<Slot_parabolicArc>(t, parabolicArc);
        setDriverEntry<Slot_nub>(t, nub);
        setDriverEntry<Slot_nurb>(t, nurb);
        setDriverEntry<Slot_connectingEdge>(t, connectingEdge);
    }
    // Host entries come last, since they overwrite a slot filled above. They do not depend on the
    // No bits, so a host may still lack primitives or curves.
    if (mode & HostEntries)
        putHostEntries(t);
}
