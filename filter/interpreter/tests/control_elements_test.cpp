/*
 * Runs control elements through the interpreter and checks what a driver then receives. Each test
 * lists elements with their parameters already encoded; pictures() wraps them in a binary
 * metafile, writes it to a temporary file and interprets it with a RecordingDriver. The entries
 * defined here turn calls into text lines, and the tests compare those lines, the error codes, or
 * both. The entries are plain functions, so they reach the log through the global recorder, which
 * must be set as long as a front can call them. The hook onPick is global as well and has to be
 * cleared after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "cgm_builder.h"
#include "interpreter/elements/control_elements.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "front_driver.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
const auto words = BinaryCgm::words;
const auto octets = BinaryCgm::octets;
using Bytes = BinaryCgm::Bytes;

// One element with its parameter octets already encoded, so a test can choose a precision the
// builder knows nothing of. Brace elision lets the code be written as two bare numbers: {4, 1,
// points} fills code from 4 and 1 and params from points.
struct Element {
    ElementId code;
    Bytes params;
};

// Each value takes 32 bits. The same helper serves fixed point once the caller has scaled the
// value, as in 100 << 23, or has split it into a whole and a fraction word, as in 100, 0.
Bytes longs(std::initializer_list<int64_t> values)
{
    Bytes b;
    for (int64_t v : values)
        BinaryCgm::i32(b, v);
    return b;
}

// Fixed point with 16-bit whole and fraction parts (the binary default).
Bytes fixed16(std::initializer_list<double> values)
{
    Bytes b;
    for (double v : values) {
        // Floor, not truncation, keeps the fraction from going negative: -0.25 becomes whole -1
        // and fraction 0.75 * 65536 = 49152, which add up to -0.25 again.
        const double whole = std::floor(v);
        BinaryCgm::i16(b, int(whole));
        BinaryCgm::i16(b, int((v - whole) * 65536.0 + 0.5));
    }
    return b;
}

Bytes singles(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        uint32_t bits = 0;
        // Copies the bit pattern instead of converting the number: 100.0f goes out as 0x42C80000,
        // not as 100.
        std::memcpy(&bits, &v, sizeof bits);
        BinaryCgm::i32(b, bits);
    }
    return b;
}

Bytes doubles(std::initializer_list<double> values)
{
    Bytes b;
    for (double v : values) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        // The high half goes first: 100.0 has the bits 0x4059000000000000 and is written as
        // 0x40590000, then 0.
        BinaryCgm::i32(b, int64_t(bits >> 32));
        BinaryCgm::i32(b, int64_t(bits & 0xFFFFFFFFu));
    }
    return b;
}

const Element polyline{el::POLYLINE, words({100, 100, 200, 100})};
const Element polygon{el::POLYGON, words({100, 100, 200, 100, 200, 200})};
Element text()
{
    // Position 100,100, then the final flag: 1 says the string is complete and no APPEND TEXT
    // follows.
    Bytes p = words({100, 100, 1});
    BinaryCgm::str(p, "A");
    return {el::TEXT, p};
}
const Element beginFigure{el::BEGIN_FIGURE, {}};
const Element endFigure{el::END_FIGURE, {}};

Element save(int name) { return Element{el::SAVE_PRIMITIVE_CONTEXT, words({name})}; }
Element restore(int name) { return Element{el::RESTORE_PRIMITIVE_CONTEXT, words({name})}; }
// The index is written as a single octet, so it has to stay within 0 to 255.
Element lineColour(int index) { return Element{el::LINE_COLOUR, octets({index})}; }
Element clipRectangle(int x1, int y1, int x2, int y2) { return Element{el::CLIP_RECTANGLE, words({x1, y1, x2, y2})}; }

// ---- Driver entries --------------------------------------------------------

RecordingDriver* recorder;

void note(const std::string& line)
{
    // Lines that arrive while no recorder is set are dropped.
    if (recorder)
        recorder->log.push_back(line);
}

int lineEntry(void*, const LineAttributeRecord* r, int* status)
{
    *status = 0;
    // Only type and colour are logged, enough to tell a saved line record from a changed one.
    note("line t" + std::to_string(r->lineType) + " c" + std::to_string(r->colourIndex));
    return 0;
}

int fillEntry(void*, const FillAttributeRecord* r, int* status)
{
    *status = 0;
    std::string stages;
    for (int32_t i = 0; i < r->stageCount; ++i) {
        char t[16];
        // %g keeps the number short and each stage brings its own leading blank, so stages 0.25
        // and 0.75 give "stages[ 0.25 0.75]" and an empty list gives "stages[]".
        std::snprintf(t, sizeof t, " %g", double(r->stages[i]));
        stages += t;
    }
    note("fill s" + std::to_string(r->interiorStyle) + " interp" + std::to_string(r->interpolatedStyle) +
         " stages[" + stages + "] colours" + std::to_string(r->interpolationColourCount));
    return 0;
}

int textEntry(void*, const TextAttributeRecord* r, int* status)
{
    *status = 0;
    // The length of the score list is logged and not its entries, so tests that compare lists give
    // them different lengths.
    note("text scores" + std::to_string(r->scoreCount) + " mode" + std::to_string(r->textPathMode));
    return 0;
}

int newRegionEntry(void*, int* status)
{
    *status = 0;
    note("newRegion");
    return 0;
}

int primitiveContextEntry(void*, int32_t operation, int* status)
{
    *status = 0;
    note("primitiveContext " + std::to_string(operation));
    return 0;
}

int protectionEntry(void*, int32_t region, int32_t indicator, int* status)
{
    *status = 0;
    note("protection " + std::to_string(region) + " " + std::to_string(indicator));
    return 0;
}

int deviceExtent(void*, float* rectangle, int* status)
{
    *status = 0;
    // The same square as the default VDC extent, so coordinates map one to one and a point at
    // 100,100 is logged as 100,100.
    rectangle[0] = 0.0f;
    rectangle[1] = 0.0f;
    rectangle[2] = 1000.0f;
    rectangle[3] = 1000.0f;
    return 0;
}

int figureService(int stage, const DevicePoint*, int32_t, int* status)
{
    *status = 0;
    note("figure " + std::to_string(stage));
    return 0;
}

// PICK IDENTIFIER runs a step between two elements of the body.
std::function<void(int32_t)> onPick;
// Lets a test run code at a chosen point of the body: the element's identifier is handed to
// onPick, and without a hook the call does nothing.
int pickEntry(void*, int32_t identifier, int* status)
{
    *status = 0;
    if (onPick)
        onPick(identifier);
    return 0;
}

// At END PICTURE: what the instance still holds of the picture.
int delimiterEntry(void*, int code, const char* name, int* status)
{
    *status = 0;
    // The name may be null; the line then ends after the code.
    note("delimiter " + std::to_string(code) + (name ? std::string(" ") + name : ""));
    if (code == 5) {
        // Read during the END PICTURE call, while the output state still holds what the body left
        // there. The "contexts" line is also the mark by which pictures() finds the end of a body.
        const OutputState& os = *currentOutputState();
        note("contexts " + std::to_string(os.primitiveContextCount) + " regions " +
             std::to_string(os.currentAttributes.protectionRegionCount));
    }
    return 0;
}

// The slot has to be named by the caller because it cannot be deduced from SlotEntry<Slot>. In
// return, an entry whose signature does not suit its slot fails to compile.
template <DriverSlot Slot>
void install(RecordingDriver& d, SlotEntry<Slot> entry)
{
    setDriverEntry<Slot>(d.table, entry);
}

struct PictureSetup {
    std::vector<Element> metafile;   // after BEGIN METAFILE and VERSION 4
    std::vector<std::vector<Element>> bodies = {{}};
    // Must be encoded for the VDC type and precision that the metafile elements leave in force,
    // because it is read before anything in the body. The default suits 16-bit integers.
    Bytes extent = words({0, 0, 1000, 1000});
    // Whether the driver fills its primitive-context slot; left empty, the interpreter has to keep
    // the contexts inside segments too.
    bool contextEntry = false;
    // Runs once the front is open (and has installed the layer's services).
    std::function<void()> afterOpen;
};

struct Picture {
    std::vector<std::string> log;   // the picture bodies, with END PICTURE
    // The whole log, including what comes before a body's background polygon and is therefore
    // absent from log.
    std::vector<std::string> all;
    std::vector<int> errors;
};

// Pictures with VDC extent 0..1000 on a 1000-unit device.
Picture pictures(const PictureSetup& setup)
{
    BinaryCgm m;
    m.beginMetafile().version(4);
    for (const Element& e : setup.metafile)
        m.element(e.code, e.params);
    for (const auto& body : setup.bodies) {
        // Every picture repeats the extent in its own descriptor, so all bodies of a setup start
        // from the same coordinates.
        m.beginPicture().element(el::VDC_EXTENT, setup.extent).beginPictureBody();
        for (const Element& e : body)
            m.element(e.code, e.params);
        m.endPicture();
    }
    m.endMetafile();

    RecordingDriver d;
    // Set before the front opens and cleared only after its scope has closed, so an entry called
    // at either end still finds the log.
    recorder = &d;
    // Comes before the installs below, so that the entries of this test win wherever both fill the
    // same slot.
    d.addOutputEntries();
    install<Slot_lineAttributes>(d, lineEntry);
    install<Slot_fillAttributes>(d, fillEntry);
    install<Slot_textAttributes>(d, textEntry);
    install<Slot_newRegion>(d, newRegionEntry);
    install<Slot_protectionRegionIndicator>(d, protectionEntry);
    install<Slot_inquireDeviceExtent>(d, deviceExtent);
    install<Slot_pickIdentifier>(d, pickEntry);
    install<Slot_delimiter>(d, delimiterEntry);
    if (setup.contextEntry)
        install<Slot_primitiveContext>(d, primitiveContextEntry);
    Picture run;
    {
        Front f;
        EXPECT_EQ(f.open(testfiles::writeTemp("control-elements.cgm", m.data), d), 0);
        if (setup.afterOpen)
            setup.afterOpen();
        // The range {1, 0} runs from the first picture to the last; setups with two bodies rely on
        // getting both.
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0);
    }
    recorder = nullptr;
    // Each body starts after its background polygon.
    int stage = 0;
    // Stage 0 waits for "bracket 1 kind 1", stage 1 for the background polygon, and stage 2
    // collects. A line is stored before the stage can change, so the polygon itself stays out
    // while the closing "contexts" line gets in. That line also returns the scan to stage 0, ready
    // for the next picture.
    for (const std::string& line : d.log) {
        if (stage == 2)
            run.log.push_back(line);
        if (line.compare(0, 8, "contexts") == 0)
            stage = 0;
        else if (stage == 0 && line == "bracket 1 kind 1")
            stage = 1;
        else if (stage == 1 && line.compare(0, 8, "polygon ") == 0)
            stage = 2;
    }
    run.errors = d.errors;
    run.all = d.log;
    // Setting DUMP_LOG in the environment, even to an empty value, prints the complete log, which
    // helps when an expected line is missing.
    if (std::getenv("DUMP_LOG"))
        for (const auto& line : d.log)
            std::printf("%s\n", line.c_str());
    return run;
}

Picture picture(const std::vector<Element>& body)
{
    PictureSetup setup;
    setup.bodies = {body};
    return pictures(setup);
}

// Looks only at the bodies, in log order. The trailing blank in prefixes such as "line " or "text
// " matters: it keeps out lines whose first word merely starts the same way.
std::vector<std::string> lines(const Picture& run, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : run.log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

// The points of every polyline, without the attribute part.
std::vector<std::string> polylines(const Picture& run)
{
    std::vector<std::string> out;
    // The attribute part starts at " ["; a line without one is kept whole, since substr then gets
    // npos as its length.
    for (std::string line : lines(run, "polyline "))
        out.push_back(line.substr(0, line.find(" [")));
    return out;
}
}

// ---- Precisions ---------------------------------------------------------------

// VDC precisions decide how every later VDC value of the picture is read.
TEST(ControlElements, VdcPrecisionsChangeLaterReads)
{
    // Type 1 selects real VDC. It goes among the metafile elements, so the extent is already read
    // as real.
    const Element realVdc{el::VDC_TYPE, words({1})};
    // Every case draws this same line in its own encoding. A wrong operand size or scale would
    // give other coordinates or another number of points.
    const std::string expected = "polyline 2: 100,100 200,100";
    struct Case {
        const char* name;
        std::vector<Element> metafile;
        // Read before the elements of the next field, hence still in the default precision: 16-bit
        // integers, or 16.16 fixed point for real VDC.
        Bytes extent;
        std::vector<Element> before;
        // Encoded as the elements before it demand. With 24-bit integers 100 is the octets 0, 0,
        // 100; with 9 whole and 23 fraction bits 200 is 200 << 23 = 1677721600, which still fits a
        // signed 32-bit word. Where a precision is to be ignored, the points keep the default
        // form.
        Bytes points;
    } cases[] = {
        {"integer 32", {}, words({0, 0, 1000, 1000}), {Element{el::VDC_INTEGER_PRECISION, words({32})}}, longs({100, 100, 200, 100})},
        {"integer 24", {}, words({0, 0, 1000, 1000}), {Element{el::VDC_INTEGER_PRECISION, words({24})}},
         octets({0, 0, 100, 0, 0, 100, 0, 0, 200, 0, 0, 100})},
        {"integer 8 is ignored", {}, words({0, 0, 1000, 1000}), {Element{el::VDC_INTEGER_PRECISION, words({8})}}, words({100, 100, 200, 100})},
        {"real: fixed 16.16 by default", {realVdc}, fixed16({0, 0, 1000, 1000}), {}, fixed16({100, 100, 200, 100})},
        {"real (9, 23) floating", {realVdc}, fixed16({0, 0, 1000, 1000}), {Element{el::VDC_REAL_PRECISION, words({0, 9, 23})}},
         singles({100, 100, 200, 100})},
        {"real (12, 52) floating", {realVdc}, fixed16({0, 0, 1000, 1000}), {Element{el::VDC_REAL_PRECISION, words({0, 12, 52})}},
         doubles({100, 100, 200, 100})},
        {"real (12, 52) with the fixed form is still a double", {realVdc}, fixed16({0, 0, 1000, 1000}),
         {Element{el::VDC_REAL_PRECISION, words({1, 12, 52})}}, doubles({100, 100, 200, 100})},
        {"real (9, 23) after (12, 52) is single again", {realVdc}, fixed16({0, 0, 1000, 1000}),
         {Element{el::VDC_REAL_PRECISION, words({0, 12, 52})}, Element{el::VDC_REAL_PRECISION, words({0, 9, 23})}}, singles({100, 100, 200, 100})},
        {"real (9, 23) with the fixed form: 9 whole bits, 23 fraction bits", {realVdc}, fixed16({0, 0, 1000, 1000}),
         {Element{el::VDC_REAL_PRECISION, words({1, 9, 23})}}, longs({100 << 23, 100 << 23, 200 << 23, 100 << 23})},
        {"real (32, 32) fixed", {realVdc}, fixed16({0, 0, 1000, 1000}), {Element{el::VDC_REAL_PRECISION, words({1, 32, 32})}},
         longs({100, 0, 100, 0, 200, 0, 100, 0})},
        {"real (32, 32) with the floating form is still 64-bit fixed", {realVdc}, fixed16({0, 0, 1000, 1000}),
         {Element{el::VDC_REAL_PRECISION, words({0, 32, 32})}}, longs({100, 0, 100, 0, 200, 0, 100, 0})},
        {"real (16, 16) floating is an IEEE single", {realVdc}, fixed16({0, 0, 1000, 1000}),
         {Element{el::VDC_REAL_PRECISION, words({0, 16, 16})}}, singles({100, 100, 200, 100})},
        {"real (10, 20) is ignored", {realVdc}, fixed16({0, 0, 1000, 1000}), {Element{el::VDC_REAL_PRECISION, words({0, 10, 20})}},
         fixed16({100, 100, 200, 100})},
    };
    for (const Case& c : cases) {
        PictureSetup setup;
        setup.metafile = c.metafile;
        setup.extent = c.extent;
        std::vector<Element> body = c.before;
        // Class 4, id 1 is POLYLINE. It goes last, after the precision it is meant to test.
        body.push_back({4, 1, c.points});
        setup.bodies = {body};
        Picture run = pictures(setup);
        EXPECT_EQ(polylines(run), std::vector<std::string>{expected}) << c.name;
        // Holds for the ignored precisions as well: they are passed over without an error code.
        EXPECT_EQ(run.errors, std::vector<int>{}) << c.name;
    }
}

// A precision of the defaults replacement holds for every picture; one of a
// picture body ends with its picture.
TEST(ControlElements, PrecisionsLastForTheirPictureUnlessDefaults)
{
    // Serves only as an encoder here: the complete inner element, header included, becomes the
    // parameter data of METAFILE DEFAULTS REPLACEMENT.
    BinaryCgm inner;
    inner.element(el::VDC_INTEGER_PRECISION, words({32}));
    PictureSetup defaults;
    defaults.metafile = {{el::METAFILE_DEFAULTS_REPLACEMENT, inner.data}};
    // The default already governs the picture descriptor, so the extent needs 32-bit values too.
    defaults.extent = longs({0, 0, 1000, 1000});
    defaults.bodies = {{{el::POLYLINE, longs({100, 100, 200, 100})}}, {{el::POLYLINE, longs({300, 300, 400, 300})}}};
    Picture run = pictures(defaults);
    EXPECT_EQ(polylines(run), (std::vector<std::string>{"polyline 2: 100,100 200,100", "polyline 2: 300,300 400,300"}));
    EXPECT_EQ(run.errors, std::vector<int>{});

    PictureSetup body;
    // The first body switches after its extent was read, so the extent stays in 16-bit words. The
    // second body goes back to words: if 32 bits were still in force, its eight octets would make
    // one point instead of two.
    body.bodies = {{Element{el::VDC_INTEGER_PRECISION, words({32})}, {el::POLYLINE, longs({100, 100, 200, 100})}},
                   {{el::POLYLINE, words({300, 300, 400, 300})}}};
    run = pictures(body);
    EXPECT_EQ(polylines(run), (std::vector<std::string>{"polyline 2: 100,100 200,100", "polyline 2: 300,300 400,300"}));
    EXPECT_EQ(run.errors, std::vector<int>{});
}

// ---- Clipping -------------------------------------------------------------------

TEST(ControlElements, ClipRectangleAndIndicatorReachTheDriverOncePerChange)
{
    // Indicator 0 widens the clip area to the extent and indicator 1 brings back 100,100 500,400,
    // so the rectangle is kept while clipping is off. The repeated rectangle and the repeated 0
    // add no line.
    Picture run = picture({clipRectangle(100, 100, 500, 400), clipRectangle(100, 100, 500, 400), polyline,
                           Element{el::CLIP_INDICATOR, words({0})}, Element{el::CLIP_INDICATOR, words({0})}, Element{el::CLIP_INDICATOR, words({1})},
                           // Outside the extent the area is empty, not the gap between the two.
                           clipRectangle(2000, 2000, 3000, 3000)});
    EXPECT_EQ(lines(run, "clipRectangle"),
              // The picture body starts with the clip area of the extent.
              (std::vector<std::string>{"clipRectangle 0,0 1000,1000", "clipRectangle 100,100 500,400",
                                        "clipRectangle 0,0 1000,1000", "clipRectangle 100,100 500,400",
                                        "clipRectangle 2000,2000 2000,2000"}));
    EXPECT_EQ(run.errors, std::vector<int>{});
}

// Inside the defaults replacement the rectangle becomes a default: nothing
// is sent then, and every picture body starts clipped to it.
TEST(ControlElements, ClipRectangleOfTheDefaultsStartsEveryPicture)
{
    BinaryCgm inner;
    inner.element(el::CLIP_RECTANGLE, words({100, 100, 500, 400}));
    PictureSetup setup;
    setup.metafile = {{el::METAFILE_DEFAULTS_REPLACEMENT, inner.data}};
    setup.bodies = {{polyline}, {polyline}};
    Picture run = pictures(setup);
    // Searched in run.all, because the clip calls around the start of the body may precede the
    // background polygon, where run.log does not reach yet. Delimiter 4, BEGIN PICTURE BODY, shows
    // where each body starts.
    std::vector<std::string> seen;
    for (const std::string& line : run.all)
        if (line.rfind("clipRectangle", 0) == 0 || line.rfind("delimiter 4", 0) == 0)
            seen.push_back(line);
    // Once with the mapping, once as the picture body's clip area.
    EXPECT_EQ(seen, (std::vector<std::string>{"delimiter 4", "clipRectangle 100,100 500,400",
                                              "clipRectangle 100,100 500,400", "delimiter 4",
                                              "clipRectangle 100,100 500,400", "clipRectangle 100,100 500,400"}));
    EXPECT_EQ(run.errors, std::vector<int>{});
}

TEST(ControlElements, ClippingModesReachTheDriverWhenTheyChange)
{
    // The bits name the modes that changed: 1 for line, 2 for marker, 4 for edge. The second LINE
    // CLIPPING MODE 1 changes nothing and sends nothing, while the out-of-range 5 is taken as 0
    // and so goes out as a change from 1.
    Picture run = picture({Element{el::LINE_CLIPPING_MODE, words({1})}, Element{el::LINE_CLIPPING_MODE, words({1})}, Element{el::MARKER_CLIPPING_MODE, words({2})},
                           Element{el::EDGE_CLIPPING_MODE, words({2})}, Element{el::LINE_CLIPPING_MODE, words({5})}});
    EXPECT_EQ(lines(run, "clippingModes"),
              // The first call marks all three: the driver knew none of them.
              (std::vector<std::string>{"clippingModes bits7 1,0,0", "clippingModes bits2 1,2,0",
                                        "clippingModes bits4 1,2,2", "clippingModes bits1 0,2,2"}));
}

// ---- Other control state ------------------------------------------------------------

// NEW REGION closes the sub-path of a figure the interpreter collects;
// PROTECTION REGION INDICATOR keeps one entry per region and tells the
// driver; TRANSPARENT CELL COLOUR goes out with the next fill.
TEST(ControlElements, RegionsAndTransparentCellColourReachTheDriver)
{
    // The service table outlives the run, so its figure entry is saved here and put back
    // afterwards; otherwise later tests would still call figureService.
    auto* services = outputLayerServices();
    auto* savedFigure = services->figure;
    PictureSetup setup;
    // Region 2 is set twice but ends up as one entry, which is why three indicator elements leave
    // "regions 2". The second TRANSPARENT CELL COLOUR has indicator 2, which reaches the driver as
    // 0 with colour 4 unchanged.
    setup.bodies = {{beginFigure, Element{el::NEW_REGION, {}}, polyline, endFigure, Element{el::PROTECTION_REGION_INDICATOR, words({2, 1})},
                     Element{el::PROTECTION_REGION_INDICATOR, words({3, 0})}, Element{el::PROTECTION_REGION_INDICATOR, words({2, 0})}, Element{el::TRANSPARENT_CELL_COLOUR, words({1}) + octets({4})},
                     polygon, Element{el::TRANSPARENT_CELL_COLOUR, words({2}) + octets({4})}, polygon}};
    setup.afterOpen = [services] { services->figure = figureService; };
    Picture run = pictures(setup);
    services->figure = savedFigure;
    std::vector<std::string> seen;
    for (const std::string& line : run.log)
        for (const char* prefix : {"newRegion", "figure", "protection", "transparentCell", "contexts"})
            if (line.rfind(prefix, 0) == 0)
                seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"figure 0", "newRegion", "figure 1", "figure 2", "protection 2 1", "protection 3 0",
                                              "protection 2 0", "transparentCellColour 1 c4",
                                              "transparentCellColour 0 c4", "contexts 0 regions 2"}));
    EXPECT_EQ(run.errors, std::vector<int>{});
}

// ---- Primitive contexts ---------------------------------------------------------------

TEST(ControlElements, RestoredContextReachesTheNextPrimitive)
{
    struct Case {
        const char* name;
        std::vector<Element> body;
        // The line records the driver gets, in order. With two names, colours 3 and 4 are saved as
        // 1 and 2, so restoring 1 and then 2 draws with c3 and then c4.
        std::vector<std::string> records;
        // What END PICTURE finds. Restoring does not use a record up, so one saved name still
        // counts as 1. In the last case the save holds one protection region, a second is added,
        // and the restore brings the count back to 1.
        std::string held;
    } cases[] = {
        {"save, change, restore",
         {lineColour(3), save(1), lineColour(5), Element{el::LINE_TYPE, words({2})}, polyline, restore(1), polyline},
         {"line t2 c5", "line t1 c3"}, "contexts 1 regions 0"},
        {"a second save under one name replaces the record",
         {lineColour(3), save(1), lineColour(4), save(1), lineColour(5), restore(1), polyline},
         {"line t1 c4"}, "contexts 1 regions 0"},
        {"two names", {lineColour(3), save(1), lineColour(4), save(2), restore(1), polyline, restore(2), polyline},
         {"line t1 c3", "line t1 c4"}, "contexts 2 regions 0"},
        {"a name never saved changes nothing", {lineColour(3), restore(9), polyline}, {"line t1 c3"},
         "contexts 0 regions 0"},
        {"the protection regions come back",
         {Element{el::PROTECTION_REGION_INDICATOR, words({2, 1})}, save(1), Element{el::PROTECTION_REGION_INDICATOR, words({3, 0})}, restore(1), polyline},
         {"line t1 c1"}, "contexts 1 regions 1"},
    };
    for (const Case& c : cases) {
        Picture run = picture(c.body);
        EXPECT_EQ(lines(run, "line "), c.records) << c.name;
        EXPECT_EQ(lines(run, "contexts"), std::vector<std::string>{c.held}) << c.name;
        EXPECT_EQ(run.errors, std::vector<int>{}) << c.name;
    }
}

// The copied lists come back too, and the restored clip state is sent.
TEST(ControlElements, RestoredContextBringsBackListsAndClipping)
{
    // Style 2 and its geometry come first, then the stage count 2, two fixed-point stages and
    // three colours, one more than there are stages.
    const Element interpolated{el::INTERPOLATED_INTERIOR, words({2, 0, 0, 10, 10, 2}) + fixed16({0.25, 0.75}) + octets({1, 2, 3})};
    // Differs from the saved interior in style and colours, so anything of it that survived the
    // restore would show in the fill line.
    const Element otherInterpolated{5, 43, words({3, 0, 0, 10, 10, -1}) + octets({4, 5, 6})};
    // One state is set up and saved, each part of it is then overwritten, and the restore comes
    // before anything is drawn. The score lists hold one pair and two pairs, so "scores1" can only
    // be the saved list. Clip rectangle and line mode are logged three times after the start: set,
    // overwritten, restored.
    Picture run = picture({interpolated, Element{el::TEXT_SCORE_TYPE, words({1, 1})}, clipRectangle(100, 100, 500, 400),
                           Element{el::LINE_CLIPPING_MODE, words({1})}, save(1), otherInterpolated, Element{el::TEXT_SCORE_TYPE, words({2, 1, 3, 1})},
                           clipRectangle(0, 0, 200, 200), Element{el::LINE_CLIPPING_MODE, words({2})}, restore(1), polygon, text()});
    EXPECT_EQ(lines(run, "fill "), std::vector<std::string>{"fill s0 interp2 stages[ 0.25 0.75] colours3"});
    EXPECT_EQ(lines(run, "text "), std::vector<std::string>{"text scores1 mode0"});
    EXPECT_EQ(lines(run, "clipRectangle"),
              (std::vector<std::string>{"clipRectangle 0,0 1000,1000", "clipRectangle 100,100 500,400",
                                        "clipRectangle 0,0 200,200", "clipRectangle 100,100 500,400"}));
    EXPECT_EQ(lines(run, "clippingModes"),
              (std::vector<std::string>{"clippingModes bits7 1,0,0", "clippingModes bits1 2,0,0",
                                        "clippingModes bits1 1,0,0"}));
    EXPECT_EQ(run.errors, std::vector<int>{});
}

// A copy that cannot be made gives -104 and leaves the block and the
// records as they were. PICK IDENTIFIER switches the allocation limit
// between elements: every request above 1 KB fails in between.
TEST(ControlElements, ContextCopiesThatFailLeaveEverythingAsItWas)
{
    Bytes scores;
    for (int type = 1; type <= 200; ++type)
        scores = scores + words({type, 1});   // 1600 bytes of list
    // Identifier 1 sets the limit to 1024 bytes, less than the 1600 of the list; identifier 0
    // lifts it again.
    onPick = [](int32_t identifier) { kqrFailAbove(identifier == 1 ? 1024 : 0); };
    // Type 999 is new and makes the list 201 long. Under the limit save(2) and restore(1) both
    // fail, so the first text still has 201 scores. With the limit lifted, the same restore(1)
    // succeeds and the second text has 200, which shows that the failed restore did not damage the
    // record.
    Picture run = picture({Element{el::TEXT_SCORE_TYPE, scores}, save(1), Element{el::TEXT_SCORE_TYPE, words({999, 1})}, Element{el::PICK_IDENTIFIER, words({1})}, save(2),
                           restore(1), Element{el::PICK_IDENTIFIER, words({0})}, text(), restore(1), text()});
    // The hook and the allocation limit are both global; left set, they would act on the tests
    // that follow.
    onPick = nullptr;
    kqrFailAbove(0);
    EXPECT_EQ(run.errors, (std::vector<int>{-104, -104}));
    EXPECT_EQ(lines(run, "text "), (std::vector<std::string>{"text scores201 mode0", "text scores200 mode0"}));
    // Only name 1 is held: the failed save(2) left no record behind.
    EXPECT_EQ(lines(run, "contexts"), std::vector<std::string>{"contexts 1 regions 0"});
}

// Inside a segment a driver with a primitive-context entry keeps the
// contexts itself; without one the interpreter does.
TEST(ControlElements, InsideASegmentTheDriversEntryTakesTheContext)
{
    const Element beginSegment{el::BEGIN_SEGMENT, words({1})};
    const Element endSegment{el::END_SEGMENT, {}};
    // With the entry, save and restore go to the driver as operations 1 and 2 and the
    // interpreter's own colour stays 5, so the polyline after the segment gets c5. Without it, the
    // interpreter restores colour 3 itself and sends just that one record.
    for (bool entry : {true, false}) {
        PictureSetup setup;
        setup.contextEntry = entry;
        setup.bodies = {{beginSegment, lineColour(3), save(1), lineColour(5), restore(1), endSegment, polyline}};
        Picture run = pictures(setup);
        std::vector<std::string> seen;
        for (const std::string& line : run.log)
            for (const char* prefix : {"primitiveContext", "line ", "contexts"})
                if (line.rfind(prefix, 0) == 0)
                    seen.push_back(line);
        if (entry) {
            // All attributes go out before the driver saves them.
            EXPECT_EQ(seen, (std::vector<std::string>{"line t1 c3", "primitiveContext 1", "primitiveContext 2",
                                                      "line t1 c5", "contexts 0 regions 0"}));
        } else {
            EXPECT_EQ(seen, (std::vector<std::string>{"line t1 c3", "contexts 1 regions 0"}));
        }
    }
}
