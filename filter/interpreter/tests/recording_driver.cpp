/*
 * Turns the calls a filter makes on its driver table into text lines that tests can compare. The
 * constructor installs the basic entries and makes the object the active one; the add methods
 * install further groups, so a test decides which entries its driver has. Each entry formats its
 * arguments with the shared text helpers and appends a line through record, except for the abort
 * entries, which keep pairs or return a preset answer. Output entries then take their status and
 * return value from maps on the driver, which lets a test simulate refusals and failures.
 */
#include "recording_driver.h"

#include <cstdio>
#include <cstring>

#include "output/raster/cell_array.h"
#include "interpreter/records/colour_tables.h"
#include "output/pipeline/curves.h"
#include "output/pipeline/primitives.h"

namespace {
// The entries ignore their context argument and find the driver here instead, so one recorder at a
// time receives events: the one constructed last.
RecordingDriver* active;

// Without an active driver the line is dropped, so a late call does no harm to a destroyed log.
void record(const std::string& line)
{
    if (active)
        active->log.push_back(line);
}

int delimiter(void*, int code, const char* name, int* status)
{
    *status = 0;
    // A null name adds nothing, giving "delimiter 4", while an empty name would still leave a
    // trailing space.
    record("delimiter " + std::to_string(code) + (name ? std::string(" ") + name : std::string()));
    return 0;
}

int bracket(void*, int first, int phase, int second, int kind, int* status)
{
    *status = 0;
    // Primitive brackets are too many to log; tests count them instead.
    (void)first;
    // Kind 7 also carries the second argument, as in "bracket 1 kind 7 id 5"; the first argument
    // is left out for all kinds.
    record("bracket " + std::to_string(phase) + " kind " + std::to_string(kind) +
           (kind == 7 ? " id " + std::to_string(second) : std::string()));
    return 0;
}

int errorCount(void*, int code, int cls, int id, int, int)
{
    // The code goes into errors, so a test can check for an empty list, and into the log together
    // with class and id, where its place among the other events shows.
    if (active)
        active->errors.push_back(code);
    record("error " + std::to_string(code) + " at " + std::to_string(cls) + "/" + std::to_string(id));
    return 0;
}

int readAbort(void*, int32_t fileSize, int32_t position)
{
    // Kept as (file size, position) pairs and not written to the log.
    if (active)
        active->readAborts.emplace_back(fileSize, position);
    return 0;
}

// The answer is a field of the driver, so a test can change it between commands.
int pollAbort(void*) { return active ? active->pollAbortAnswer : 0; }

// The word is the address of a zero-terminated string. Zero has to be caught first, because
// building a std::string from a null pointer is undefined.
std::string textWord(intptr_t word) { return word ? reinterpret_cast<const char*>(word) : "(null)"; }

std::string realText(intptr_t word)
{
    // The low 32 bits of the word are the bit pattern of a float, not a number to convert:
    // 0x3F800000 prints as "1". Copying the bytes avoids reading an integer through a float
    // pointer.
    uint32_t bits = uint32_t(word);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Descriptor reports: ids 2 and 13 carry a text, 14 (text, type) pairs;
// the rest integers.
int metafileDescriptor(void*, int id, const intptr_t* values, int count, int* status)
{
    *status = 0;
    std::string line = "mfd " + std::to_string(id);
    for (int i = 0; i < count; ++i) {
        // For id 14 the even positions are addresses and the odd ones numbers, so a pair of "abc"
        // and 0 is logged as "mfd 14 abc 0". Treating a number as text would dereference it.
        const bool text = id == 2 || id == 13 || (id == 14 && i % 2 == 0);
        line += " " + (text ? textWord(values[i]) : std::to_string(values[i]));
    }
    record(line);
    return 0;
}

// Picture descriptor reports: id 1 carries the factor as a real.
int pictureDescriptor(void*, int id, const intptr_t* values, int count, int* status)
{
    *status = 0;
    std::string line = "pcd " + std::to_string(id);
    // With id 1, the values 1 and 0x3F000000 give "pcd 1 1 0.5".
    for (int i = 0; i < count; ++i)
        line += " " + ((id == 1 && i == 1) ? realText(values[i]) : std::to_string(values[i]));
    record(line);
    return 0;
}

}

// Output, cell array, clip polygon, curve and inquiry entries are not installed here; a test that
// needs them calls the matching add method.
RecordingDriver::RecordingDriver()
{
    setDriverEntry<Slot_delimiter>(table, delimiter);
    setDriverEntry<Slot_bracket>(table, bracket);
    setDriverEntry<Slot_errorCount>(table, errorCount);
    setDriverEntry<Slot_readAbort>(table, readAbort);
    setDriverEntry<Slot_pollAbort>(table, pollAbort);
    setDriverEntry<Slot_metafileDescriptor>(table, metafileDescriptor);
    setDriverEntry<Slot_pictureDescriptor>(table, pictureDescriptor);
    // Takes over from a driver that is still alive; that one receives nothing more, even after
    // this one is destroyed.
    active = this;
}

RecordingDriver::~RecordingDriver()
{
    // The check keeps the destruction of an older driver from silencing a newer one.
    if (active == this)
        active = nullptr;
}

std::vector<std::string> RecordingDriver::eventsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    // A plain prefix match, not a match of whole words: "mfd 2" would also find a line starting
    // with "mfd 20". A line shorter than the prefix does not match.
    for (const auto& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

// ---- Output-layer entries -------------------------------------------------

namespace {
// %g keeps six significant digits, so 0.1234567 becomes "0.123457" and 1234567 becomes
// "1.23457e+06". Expected lines must be written in this form, and smaller differences do not show.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string pointText(const DevicePoint& p) { return number(p.x) + "," + number(p.y); }

// All points up to 8, else the first, the second and the last.
std::string pointsText(int32_t count, const DevicePoint* points)
{
    // Three points give "3:" and all three pairs; nine give "9:", points 0 and 1, " .. " and point
    // 8. A count of 0 gives just "0:" and does not touch the pointer.
    std::string line = std::to_string(count) + ":";
    if (count <= 8) {
        for (int32_t i = 0; i < count; ++i)
            line += " " + pointText(points[i]);
    } else {
        line += " " + pointText(points[0]) + " " + pointText(points[1]) + " .. " + pointText(points[count - 1]);
    }
    return line;
}

// Looks like "[t1 c2 w0.5]", with the device width rather than the relative one.
std::string lineText(const LineAttributeRecord* r)
{
    return "[t" + std::to_string(r->lineType) + " c" + std::to_string(r->colourIndex) + " w" +
           number(r->widthDevice) + "]";
}

// Shared by the closed shapes. The edge record contributes its visibility alone, so a changed edge
// colour or width has to be checked through the edgeAttributes line.
std::string areaText(const EdgeAttributeRecord* e, const FillAttributeRecord* f)
{
    return "[s" + std::to_string(f->interiorStyle) + " c" + std::to_string(f->colourIndex) + " e" +
           std::to_string(e->visibility) + "]";
}

// Gives an output entry its result for the slot it was installed in. Both status and return value
// are 0 unless the test has put something in the maps.
int answerFor(DriverSlot slot, int* status)
{
    if (!active) {
        *status = 0;
        return 0;
    }
    // Status and return value are looked up separately, so a test can set a nonzero status with a
    // return of 0, or the reverse.
    auto s = active->statusWrites.find(slot);
    *status = s == active->statusWrites.end() ? 0 : s->second;
    auto a = active->answers.find(slot);
    return a == active->answers.end() ? 0 : a->second;
}

int polylineOut(void*, const LineAttributeRecord* r, int32_t n, const DevicePoint* p, int* status)
{
    // The line is written before the answer is looked up, as in the other output entries, so a
    // call that is answered with a failure still shows in the log.
    record("polyline " + pointsText(n, p) + " " + lineText(r));
    return answerFor(Slot_polyline, status);
}

int disjointOut(void*, const LineAttributeRecord* r, int32_t n, const DevicePoint* p, int* status)
{
    record("disjointPolyline " + pointsText(n, p) + " " + lineText(r));
    return answerFor(Slot_disjointPolyline, status);
}

int polymarkerOut(void*, const MarkerAttributeRecord* r, int32_t n, const DevicePoint* p, int* status)
{
    record("polymarker " + pointsText(n, p) + " [m" + std::to_string(r->markerType) + " s" +
           number(r->sizeDevice) + " c" + std::to_string(r->colourIndex) + "]");
    return answerFor(Slot_polymarker, status);
}

int polygonOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, int32_t n, const DevicePoint* p,
               int* status)
{
    record("polygon " + pointsText(n, p) + " " + areaText(e, f));
    return answerFor(Slot_polygon, status);
}

int polygonSetOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, int32_t n,
                  const DevicePoint* p, const int32_t* flags, int* status)
{
    std::string text = "polygonSet " + pointsText(n, p) + " flags";
    // Stops after eight flags, also when there are more points. With ten points the flags of 0 to
    // 7 are listed, whereas pointsText shows points 0, 1 and 9.
    for (int32_t i = 0; i < n && i < 8; ++i)
        text += (i ? "," : " ") + std::to_string(flags[i]);
    record(text + " " + areaText(e, f));
    return answerFor(Slot_polygonSet, status);
}

int polybezierOut(void*, const LineAttributeRecord* r, int continuity, int32_t n, const DevicePoint* p,
                  const uint8_t* chunkFlags, int* status)
{
    // chunkFlags must hold two bytes, logged as first and last. A curve sent in several calls
    // gives one line per call, and these flags tell the lines apart.
    record("polybezier " + std::to_string(continuity) + " " + pointsText(n, p) + " first" +
           std::to_string(chunkFlags[0]) + " last" + std::to_string(chunkFlags[1]) + " " + lineText(r));
    return answerFor(Slot_polybezier, status);
}

int rectangleOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* corners,
                 int* status)
{
    // Reads exactly two corners and logs them in the order given, without sorting them.
    record("rectangle " + pointText(corners[0]) + " " + pointText(corners[1]) + " " + areaText(e, f));
    return answerFor(Slot_rectangle, status);
}

int circleOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* centre,
              float radius, int* status)
{
    record("circle " + pointText(*centre) + " r" + number(radius) + " " + areaText(e, f));
    return answerFor(Slot_circle, status);
}

int dotOut(void*, const LineAttributeRecord* r, const DevicePoint* p, int* status)
{
    record("dot " + pointText(*p) + " " + lineText(r));
    return answerFor(Slot_dot, status);
}

int lineAttributesOut(void*, const LineAttributeRecord* r, int* status)
{
    // The width appears as relative/device, such as "w2/0.7", so a test can check the scaling as
    // well as the attribute itself.
    record("lineAttributes t" + std::to_string(r->lineType) + " w" + number(r->widthRelative) + "/" +
           number(r->widthDevice) + " c" + std::to_string(r->colourIndex) + " aux" +
           std::to_string(r->auxiliaryColourIndex) + " tr" + std::to_string(r->transparency));
    return answerFor(Slot_lineAttributes, status);
}

int markerAttributesOut(void*, const MarkerAttributeRecord* r, int* status)
{
    record("markerAttributes t" + std::to_string(r->markerType) + " s" + number(r->sizeRelative) + "/" +
           number(r->sizeDevice) + " c" + std::to_string(r->colourIndex));
    return answerFor(Slot_markerAttributes, status);
}

int fillAttributesOut(void*, const FillAttributeRecord* r, int* status)
{
    // Reads every stage and colour, so arrays shorter than their counts
    // show up under the address sanitizer.
    double stageSum = 0;
    // Summing forces a read of each element; the total also lets the log line show the content,
    // not just the count.
    for (int32_t i = 0; i < r->stageCount; ++i)
        stageSum += r->stages[i];
    long indexSum = 0;
    // Reads the fourth of four floats for each colour, so two colours reach element 7. The
    // comparison is there to make use of that read and adds 1 just when the value equals 1234.5.
    // Indexes 3 and 5 are otherwise logged as "colours2=8".
    for (int32_t i = 0; i < r->interpolationColourCount; ++i)
        indexSum += r->interpolationIndexes[i] + (r->interpolationColours[4 * i + 3] == 1234.5f ? 1 : 0);
    record("fillAttributes s" + std::to_string(r->interiorStyle) + " c" + std::to_string(r->colourIndex) + " h" +
           std::to_string(r->hatchIndex) + " p" + std::to_string(r->patternIndex) + " stages" +
           std::to_string(r->stageCount) + "=" + number(stageSum) + " colours" +
           std::to_string(r->interpolationColourCount) + "=" + std::to_string(indexSum));
    return answerFor(Slot_fillAttributes, status);
}

int edgeAttributesOut(void*, const EdgeAttributeRecord* r, int* status)
{
    record("edgeAttributes v" + std::to_string(r->visibility) + " t" + std::to_string(r->edgeType) + " w" +
           number(r->widthRelative) + "/" + number(r->widthDevice) + " c" + std::to_string(r->colourIndex));
    return answerFor(Slot_edgeAttributes, status);
}

int textAttributesOut(void*, const TextAttributeRecord* r, int* status)
{
    // The quotes keep an empty font name visible in the line.
    record("textAttributes font" + std::to_string(r->fontIndex) + " '" + r->fontName + "' h" +
           number(r->characterHeight) + " base " + number(r->baseX) + "," + number(r->baseY) + " up " +
           number(r->upX) + "," + number(r->upY) + " path" + std::to_string(r->textPath) + " align" +
           std::to_string(r->horizontalAlignment) + "," + std::to_string(r->verticalAlignment) + " scores" +
           std::to_string(r->scoreCount));
    return answerFor(Slot_textAttributes, status);
}

int symbolAttributesOut(void*, const SymbolAttributeRecord* r, int* status)
{
    record("symbolAttributes lib" + std::to_string(r->libraryIndex) + " c" + std::to_string(r->colourIndex) +
           " size" + number(r->height) + "x" + number(r->width));
    return answerFor(Slot_symbolAttributes, status);
}

// The colour floats are ignored, so a change in them alone leaves the line the same; indicator and
// index are what a test can check.
int transparentCellOut(void*, int32_t indicator, const float*, int32_t index, int* status)
{
    record("transparentCellColour " + std::to_string(indicator) + " c" + std::to_string(index));
    return answerFor(Slot_transparentCellColour, status);
}

int clipRectangleOut(void*, float x1, float y1, float x2, float y2, int* status)
{
    record("clipRectangle " + number(x1) + "," + number(y1) + " " + number(x2) + "," + number(y2));
    return answerFor(Slot_clipRectangle, status);
}

int clipPolygonOut(void*, int32_t n, const DevicePoint* p, int* status)
{
    record("clipPolygon " + pointsText(n, p));
    return answerFor(Slot_clipPolygon, status);
}

int clippingModesOut(void*, const ClippingModesRecord* r, int* status)
{
    record("clippingModes bits" + std::to_string(r->changeBits) + " " + std::to_string(r->lineMode) + "," +
           std::to_string(r->markerMode) + "," + std::to_string(r->edgeMode));
    return answerFor(Slot_clippingModes, status);
}

// One line per call: size, band, every run as count:index or
// count:(r,g,b), the local precision and the first/last flags.
int cellArrayOut(void*, const DevicePoint*, const DevicePoint* band, int32_t nx, int32_t ny, int32_t rows,
                 const float* runs, int32_t floatCount, int32_t precision, int32_t, const uint8_t* flags,
                 int* status)
{
    // The arguments do not say which form the runs have, so it is taken from the cell array state:
    // four floats are a count and r, g, b, two are a count and an index. The state must still
    // describe this cell array when the entry is called.
    const int per = outCellArrayState()->floatsPerColour == 4 ? 4 : 2;
    // The band is given by three points, all of them read here.
    std::string text = "cellArray " + std::to_string(nx) + "x" + std::to_string(ny) + " rows" +
                       std::to_string(rows) + " band " + pointText(band[0]) + " " + pointText(band[1]) + " " +
                       pointText(band[2]) + " runs";
    // A trailing group that is not complete is left out: with four floats per run and a floatCount
    // of 10, runs start at 0 and 4 and the last two floats are not read. The run 5, 0, 0, 1 prints
    // as " 5:(0,0,1)".
    for (int32_t i = 0; i + per <= floatCount; i += per) {
        text += " " + number(runs[i]) + ":";
        if (per == 2)
            text += number(runs[i + 1]);
        else
            text += "(" + number(runs[i + 1]) + "," + number(runs[i + 2]) + "," + number(runs[i + 3]) + ")";
    }
    record(text + " p" + std::to_string(precision) + " first" + std::to_string(flags[0]) + " last" +
           std::to_string(flags[1]));
    return answerFor(Slot_cellArray, status);
}
}

// Covers the plain primitives, the attribute reports and clipping, but not the clip polygon, cell
// array and curve entries. Those have their own methods, so a test can also run a driver that
// lacks them.
void RecordingDriver::addOutputEntries()
{
    setDriverEntry<Slot_polyline>(table, polylineOut);
    setDriverEntry<Slot_disjointPolyline>(table, disjointOut);
    setDriverEntry<Slot_polymarker>(table, polymarkerOut);
    setDriverEntry<Slot_polygon>(table, polygonOut);
    setDriverEntry<Slot_polygonSet>(table, polygonSetOut);
    setDriverEntry<Slot_polybezier>(table, polybezierOut);
    setDriverEntry<Slot_rectangle>(table, rectangleOut);
    setDriverEntry<Slot_circle>(table, circleOut);
    setDriverEntry<Slot_dot>(table, dotOut);
    setDriverEntry<Slot_lineAttributes>(table, lineAttributesOut);
    setDriverEntry<Slot_markerAttributes>(table, markerAttributesOut);
    setDriverEntry<Slot_fillAttributes>(table, fillAttributesOut);
    setDriverEntry<Slot_edgeAttributes>(table, edgeAttributesOut);
    setDriverEntry<Slot_textAttributes>(table, textAttributesOut);
    setDriverEntry<Slot_symbolAttributes>(table, symbolAttributesOut);
    setDriverEntry<Slot_transparentCellColour>(table, transparentCellOut);
    setDriverEntry<Slot_clipRectangle>(table, clipRectangleOut);
    setDriverEntry<Slot_clippingModes>(table, clippingModesOut);
}

void RecordingDriver::addCellArrayEntry() { setDriverEntry<Slot_cellArray>(table, cellArrayOut); }

namespace {
// The entry is not told which slot it was called through, so each slot gets its own instance with
// the number built in. Record is deduced from the function type that the slot expects. The record
// itself is not written to, so it keeps whatever the caller put there.
template <DriverSlot Slot, class Record>
int inquiry(void*, int, Record*, int* status)
{
    *status = 0;
    record("inquire " + std::to_string(Slot));
    return 0;
}

int producerDefaults(void*, int, ProducerColourRecord*, int* status)
{
    *status = 0;
    // As with the other inquiries, status 0 reports success while the record stays as the caller
    // prepared it.
    record("inquire " + std::to_string(Slot_producerDefaults));
    return 0;
}
}

// The order of these lines has no effect on the log, which follows the calls of the filter. Call
// this before opening a file if the inquiry made during opening is to be recorded.
void RecordingDriver::addInquiryEntries()
{
    setDriverEntry<Slot_inquireCapabilityFlags>(table, inquiry<Slot_inquireCapabilityFlags>);
    setDriverEntry<Slot_inquireWorkstation>(table, inquiry<Slot_inquireWorkstation>);
    setDriverEntry<Slot_producerDefaults>(table, producerDefaults);
    setDriverEntry<Slot_inquireLineWidths>(table, inquiry<Slot_inquireLineWidths>);
    setDriverEntry<Slot_inquireEdgeWidths>(table, inquiry<Slot_inquireEdgeWidths>);
    setDriverEntry<Slot_inquireMarkerSizes>(table, inquiry<Slot_inquireMarkerSizes>);
    setDriverEntry<Slot_inquireFillCaps>(table, inquiry<Slot_inquireFillCaps>);
    setDriverEntry<Slot_inquireFeatureFlags>(table, inquiry<Slot_inquireFeatureFlags>);
    setDriverEntry<Slot_inquireFigureSupport>(table, inquiry<Slot_inquireFigureSupport>);
    setDriverEntry<Slot_inquireSegmentSupport>(table, inquiry<Slot_inquireSegmentSupport>);
}

void RecordingDriver::addClipPolygonEntry() { setDriverEntry<Slot_clipPolygon>(table, clipPolygonOut); }

namespace {
std::string splineText(const DeviceSplineRecord* s)
{
    std::string line = "order" + std::to_string(s->order) + " " + pointsText(s->count, s->points) + " knots";
    // There are count + order knots, of which up to eight are listed: four points of order 4 show
    // all 8, five points leave out the ninth. A wrong knot beyond that does not show in the line.
    for (int32_t i = 0; i < s->count + s->order && i < 8; ++i)
        line += (i ? "," : " ") + number(s->knots[i]);
    line += " t" + number(s->start) + ".." + number(s->end);
    // Null weights are allowed and drop the whole section, which is why the nub and nurb entries
    // can share this helper.
    if (s->weights) {
        line += " weights";
        for (int32_t i = 0; i < s->count && i < 8; ++i)
            line += (i ? "," : " ") + number(s->weights[i]);
    }
    return line;
}

int circularArcOut(void*, const LineAttributeRecord* r, const DevicePoint* c, const DevicePoint* s, float radius,
                   float sweep, int closure, int* status)
{
    // Centre, start, radius and signed sweep are logged as received; the end point is not computed
    // here.
    record("circularArc " + pointText(*c) + " start " + pointText(*s) + " r" + number(radius) + " sweep " +
           number(sweep) + " closure " + std::to_string(closure) + " " + lineText(r));
    return answerFor(Slot_circularArc, status);
}

int circularArcCloseOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
                        float radius, const DevicePoint* s, float sweep, int closure, int* status)
{
    // The radius comes before the start point in this parameter list, the other way round from
    // circularArcOut. The text uses the same order in both, so the lines can be compared.
    record("circularArcClose " + pointText(*c) + " start " + pointText(*s) + " r" + number(radius) + " sweep " +
           number(sweep) + " closure " + std::to_string(closure) + " " + areaText(e, f));
    return answerFor(Slot_circularArcClose, status);
}

int ellipseOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
               const DevicePoint* d, int* status)
{
    // d holds two points, printed after the centre in the order received.
    record("ellipse " + pointText(*c) + " " + pointText(d[0]) + " " + pointText(d[1]) + " " + areaText(e, f));
    return answerFor(Slot_ellipse, status);
}

int ellipticalArcOut(void*, const LineAttributeRecord* r, const DevicePoint* c, const DevicePoint* d,
                     const DevicePoint* v, float sweep, int closure, int* status)
{
    // Both d and v are arrays of two points. The word "vectors" separates them, so a mix-up of the
    // two shows in the log.
    record("ellipticalArc " + pointText(*c) + " " + pointText(d[0]) + " " + pointText(d[1]) + " vectors " +
           pointText(v[0]) + " " + pointText(v[1]) + " sweep " + number(sweep) + " closure " +
           std::to_string(closure) + " " + lineText(r));
    return answerFor(Slot_ellipticalArc, status);
}

int ellipticalArcCloseOut(void*, const EdgeAttributeRecord* e, const FillAttributeRecord* f, const DevicePoint* c,
                          const DevicePoint* d, const DevicePoint* v, float sweep, int closure, int* status)
{
    record("ellipticalArcClose " + pointText(*c) + " " + pointText(d[0]) + " " + pointText(d[1]) + " vectors " +
           pointText(v[0]) + " " + pointText(v[1]) + " sweep " + number(sweep) + " closure " +
           std::to_string(closure) + " " + areaText(e, f));
    return answerFor(Slot_ellipticalArcClose, status);
}

int hyperbolicArcOut(void*, const LineAttributeRecord* r, const HyperbolicArcRecord* a, int* status)
{
    // The geometry arrives in one record here instead of as separate arguments, but the line keeps
    // the layout of the elliptical arcs up to the vectors. It has no sweep or closure.
    record("hyperbolicArc " + pointText(a->centre) + " " + pointText(a->transverse) + " " + pointText(a->conjugate) +
           " vectors " + pointText(a->start) + " " + pointText(a->end) + " " + lineText(r));
    return answerFor(Slot_hyperbolicArc, status);
}

int parabolicArcOut(void*, const LineAttributeRecord* r, const ParabolicArcRecord* a, int* status)
{
    record("parabolicArc " + pointText(a->tangentIntersection) + " " + pointText(a->start) + " " +
           pointText(a->end) + " " + lineText(r));
    return answerFor(Slot_parabolicArc, status);
}

int nubOut(void*, const LineAttributeRecord* r, const DeviceSplineRecord* s, int* status)
{
    record("nub " + splineText(s) + " " + lineText(r));
    return answerFor(Slot_nub, status);
}

int nurbOut(void*, const LineAttributeRecord* r, const DeviceSplineRecord* s, int* status)
{
    record("nurb " + splineText(s) + " " + lineText(r));
    return answerFor(Slot_nurb, status);
}

int connectingEdgeOut(void*, const EdgeAttributeRecord* e, int* status)
{
    // No geometry is passed to this entry, so its place in the log relative to the neighbouring
    // primitives is what ties it to a figure.
    record("connectingEdge v" + std::to_string(e->visibility));
    return answerFor(Slot_connectingEdge, status);
}
}

// Kept apart from addOutputEntries, so the same picture can be played with and without curve
// entries in the table and the two logs compared.
void RecordingDriver::addCurveEntries()
{
    setDriverEntry<Slot_circularArc>(table, circularArcOut);
    setDriverEntry<Slot_circularArcClose>(table, circularArcCloseOut);
    setDriverEntry<Slot_ellipse>(table, ellipseOut);
    setDriverEntry<Slot_ellipticalArc>(table, ellipticalArcOut);
    setDriverEntry<Slot_ellipticalArcClose>(table, ellipticalArcCloseOut);
    setDriverEntry<Slot_hyperbolicArc>(table, hyperbolicArcOut);
    setDriverEntry<Slot_parabolicArc>(table, parabolicArcOut);
    setDriverEntry<Slot_nub>(table, nubOut);
    setDriverEntry<Slot_nurb>(table, nurbOut);
    setDriverEntry<Slot_connectingEdge>(table, connectingEdgeOut);
}
