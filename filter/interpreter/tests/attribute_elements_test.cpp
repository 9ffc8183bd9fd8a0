/*
 * Plays small binary metafiles through the interpreter and compares, as text, the attribute
 * records the driver receives ahead of the primitives. picture() is the hub: it encodes the
 * elements of a PictureSetup, installs entries that write each record as one log line, runs the
 * file through Front and keeps the part of the log that belongs to the body. Tests state their
 * expectation as a default record with some fields replaced by changed(), so a side effect on
 * another field shows as well. The entries are plain functions and reach the test through the
 * globals recorder and running, which hold for one picture() call; calls must therefore not be
 * nested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "cgm_builder.h"
#include "interpreter/records/driver_table.h"
#include "output/pipeline/effective_attributes.h"
#include "front_driver.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
const auto words = BinaryCgm::words;
const auto octets = BinaryCgm::octets;
using Bytes = BinaryCgm::Bytes;

// The parameters are raw bytes and nothing checks them against the element code. That lets the
// tests send elements that are too short or hold values out of range.
struct Element {
    ElementId code;
    Bytes params;
};

// ---- Parameter encodings (binary defaults: 16-bit integers, indexes,
// enumerations and VDC, 8-bit colour indexes, fixed 16.16 reals) ----------

void putReal(Bytes& b, double v)
{
    // floor keeps the fraction from going negative, as the format wants a signed whole part and an
    // unsigned fraction. 2.5 becomes 2 and 32768; -0.25 becomes -1 and 49152, which is -1 + 0.75.
    // Adding 0.5 rounds to the nearest 65536th.
    const double whole = std::floor(v);
    BinaryCgm::i16(b, int(whole));
    BinaryCgm::i16(b, int((v - whole) * 65536.0 + 0.5));
}

Bytes reals(std::initializer_list<double> values)
{
    Bytes b;
    for (double v : values)
        putReal(b, v);
    return b;
}

// The primitives are there to make the interpreter send the attribute group they need. A polygon
// brings two records, fill and edge, so it serves the tests of both.
const Element polyline{el::POLYLINE, words({100, 100, 200, 100})};
const Element polymarker{el::POLYMARKER, words({100, 100})};
const Element polygon{el::POLYGON, words({100, 100, 200, 100, 200, 200})};
Element text()
{
    // The third word is the final flag. With 1 the string is complete and the text can be drawn
    // without waiting for an appended part.
    Bytes p = words({100, 100, 1});
    BinaryCgm::str(p, "A");
    return {el::TEXT, p};
}
// The first word is the symbol's index, the other two are one position.
const Element polysymbol{el::POLYSYMBOL, words({1, 100, 100})};

// ---- Attribute records as the driver receives them -----------------------

RecordingDriver* recorder;

// Drops the line when no picture is running, so an entry called outside picture() does not touch a
// driver that is gone.
void note(const std::string& line)
{
    if (recorder)
        recorder->log.push_back(line);
}

// %g prints six significant digits, which hides float rounding and fixes the spelling the expected
// strings use: 327.67 stays 327.67, and 15/255 becomes 0.0588235.
std::string num(double v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%g", v);
    return t;
}

// A negative index means that the colour comes as components. Index 3 gives i3; a negative index
// with red gives rgb1,0,0. The fourth component is left out, so a difference there goes unnoticed.
std::string colour(int32_t index, const float* reals)
{
    if (index >= 0)
        return "i" + std::to_string(index);
    return "rgb" + num(reals[0]) + "," + num(reals[1]) + "," + num(reals[2]);
}

// Names, order and spacing of the fields must agree with DefaultLine, and the same holds for the
// other entries and their defaults. changed() finds a field by a space and its name, so each field
// needs a space in front, and its text must not begin an earlier field.
int lineEntry(void*, const LineAttributeRecord* r, int* status)
{
    *status = 0;
    note("line t" + std::to_string(r->lineType) + " w" + num(r->widthRelative) + " c" +
         colour(r->colourIndex, r->colour) + " cap" + std::to_string(r->cap) + "," + std::to_string(r->dashCap) +
         " join" + std::to_string(r->join) + " cont" + std::to_string(r->typeContinuation) + " off" +
         num(r->typeInitialOffset) + " mitre" + num(r->mitreLimit) + " tr" + std::to_string(r->transparency) +
         " aux" + colour(r->auxiliaryColourIndex, r->auxiliaryColour));
    return 0;
}

int markerEntry(void*, const MarkerAttributeRecord* r, int* status)
{
    *status = 0;
    note("marker t" + std::to_string(r->markerType) + " s" + num(r->sizeRelative) + " c" +
         colour(r->colourIndex, r->colour));
    return 0;
}

int textEntry(void*, const TextAttributeRecord* r, int* status)
{
    *status = 0;
    // Each pair is written with a leading space, so two scores read "[ 1:0 2:1]" and an empty list
    // "[]". Expected strings have to copy that space.
    std::string scores;
    for (int32_t i = 0; i < r->scoreCount; ++i)
        scores += " " + std::to_string(r->scores[i].scoreType) + ":" + std::to_string(r->scores[i].indicator);
    note("text font" + std::to_string(r->fontIndex) + " prec" + std::to_string(r->precision) + " exp" +
         num(r->characterExpansion) + " sp" + num(r->characterSpacing) + " c" + colour(r->colourIndex, r->colour) +
         " h" + num(r->characterHeight) + " up" + num(r->upX) + "," + num(r->upY) + " base" + num(r->baseX) + "," +
         num(r->baseY) + " path" + std::to_string(r->textPath) + " align" + std::to_string(r->horizontalAlignment) +
         "," + std::to_string(r->verticalAlignment) + "," + num(r->continuousHorizontal) + "," +
         num(r->continuousVertical) + " set" + std::to_string(r->characterSetIndex) + "," +
         std::to_string(r->alternateCharacterSetIndex) + " rt" + std::to_string(r->restrictedTextType) + " mode" +
         std::to_string(r->textPathMode) + " scores[" + scores + "]");
    return 0;
}

int fillEntry(void*, const FillAttributeRecord* r, int* status)
{
    *status = 0;
    std::string stages;
    for (int32_t i = 0; i < r->stageCount; ++i)
        stages += " " + num(r->stages[i]);
    std::string colours;
    // The component array holds four floats per colour, so colour i starts at 4 * i. It is read
    // only for a colour whose index is negative.
    for (int32_t i = 0; i < r->interpolationColourCount; ++i)
        colours += " " + colour(r->interpolationIndexes[i], r->interpolationColours + 4 * i);
    note("fill s" + std::to_string(r->interiorStyle) + " c" + colour(r->colourIndex, r->colour) + " h" +
         std::to_string(r->hatchIndex) + " p" + std::to_string(r->patternIndex) + " ref" +
         num(r->referencePoint[0]) + "," + num(r->referencePoint[1]) + " size" + num(r->patternSize[0]) + "," +
         num(r->patternSize[1]) + "," + num(r->patternSize[2]) + "," + num(r->patternSize[3]) + " interp" +
         std::to_string(r->interpolatedStyle) + " stages[" + stages + "] colours[" + colours + "] tr" + std::to_string(r->transparency));
    return 0;
}

int edgeEntry(void*, const EdgeAttributeRecord* r, int* status)
{
    *status = 0;
    note("edge v" + std::to_string(r->visibility) + " t" + std::to_string(r->edgeType) + " w" +
         num(r->widthRelative) + " c" + colour(r->colourIndex, r->colour) + " cap" + std::to_string(r->cap) + "," +
         std::to_string(r->dashCap) + " join" + std::to_string(r->join) + " cont" +
         std::to_string(r->typeContinuation) + " off" + num(r->typeInitialOffset) + " mitre" + num(r->mitreLimit));
    return 0;
}

int symbolEntry(void*, const SymbolAttributeRecord* r, int* status)
{
    *status = 0;
    note("symbol lib" + std::to_string(r->libraryIndex) + " c" + colour(r->colourIndex, r->colour) + " scale" +
         std::to_string(r->scaleIndicator) + " size" + num(r->height) + "x" + num(r->width) + " up" + num(r->upX) +
         "," + num(r->upY));
    return 0;
}

int pickEntry(void*, int32_t identifier, int* status)
{
    *status = 0;
    note("pick " + std::to_string(identifier));
    return 0;
}

// Index cells are one word each; component cells four reals.
int patternEntry(void*, int32_t index, int32_t nx, int32_t ny, const float* cells, int32_t components, int* status)
{
    *status = 0;
    std::string line = "pattern " + std::to_string(index) + " " + std::to_string(nx) + "x" + std::to_string(ny) +
                       (components ? " rgb" : " index");
    for (int32_t k = 0; k < nx * ny; ++k) {
        if (components) {
            line += " " + num(cells[4 * k]) + "," + num(cells[4 * k + 1]) + "," + num(cells[4 * k + 2]);
        } else {
            // The cell array is declared as float but carries integers in index mode. memcpy takes
            // the bits as they are, whereas converting the float would give a different number.
            int32_t v = 0;
            std::memcpy(&v, cells + k, sizeof v);
            line += " " + std::to_string(v);
        }
    }
    note(line);
    return 0;
}

int colourTableEntry(void*, int index, int, const float* reals, int* status)
{
    *status = 0;
    note("colourTable " + std::to_string(index) + " " + num(reals[0]) + "," + num(reals[1]) + "," + num(reals[2]));
    return 0;
}

// The answer has to match the default extent in PictureSetup. With a device of 2000 units and the
// same extent, absolute sizes such as h50 would no longer come out as written in the element.
int deviceExtent(void*, float* rectangle, int* status)
{
    *status = 0;
    rectangle[0] = 0.0f;
    rectangle[1] = 0.0f;
    rectangle[2] = 1000.0f;
    rectangle[3] = 1000.0f;
    return 0;
}

// The parameter type depends on the slot, so an entry with the wrong signature for its slot does
// not compile.
template <DriverSlot Slot>
void install(RecordingDriver& d, SlotEntry<Slot> entry)
{
    setDriverEntry<Slot>(d.table, entry);
}

// log is what the tests compare; all also keeps what came before the body, and errors holds the
// codes the driver was given, in order.
struct Picture {
    std::vector<std::string> log;   // from the first element of the body on
    std::vector<std::string> all;
    std::vector<int> errors;
};

// What a test changes around one picture.
struct PictureSetup {
    std::vector<Element> metafile;     // after BEGIN METAFILE and VERSION 4
    std::vector<Element> descriptor;   // after VDC EXTENT
    std::vector<Element> body;
    std::vector<uint8_t> extent = words({0, 0, 1000, 1000});
    uint8_t indexFlag = 1;                  // the driver's answer at BEGIN METAFILE
    std::function<void()> atBody;           // at BEGIN PICTURE BODY
    std::function<void(OutputDriverTable&)> entries;   // replaces logging ones
};
// Points at the setup of the picture being played, which belongs to the caller of picture(). The
// entries check it for null before they use it.
const PictureSetup* running;

int producerEntry(void*, int, ProducerColourRecord* record, int* status)
{
    *status = 0;
    // Only the index flag is changed. The remaining producer values stay as the interpreter
    // offered them.
    if (running)
        record->indexFlag = running->indexFlag;
    return 0;
}

int delimiterEntry(void*, int code, const char* name, int* status)
{
    *status = 0;
    note("delimiter " + std::to_string(code) + (name ? std::string(" ") + name : ""));
    // Delimiter code 4 is BEGIN PICTURE BODY. By now the current attributes have been set up for
    // the picture, so what atBody writes into them is still there when the body's elements are
    // read.
    if (code == 4 && running && running->atBody)
        running->atBody();
    return 0;
}

// One picture with VDC extent 0..1000 on a 1000-unit device, so VDC and
// device coordinates agree.
Picture picture(const PictureSetup& setup)
{
    // The order is fixed by the format: metafile elements before the first picture, picture
    // elements before the body, attributes and primitives inside it. Each list of the setup is
    // placed in its own section.
    BinaryCgm m;
    m.beginMetafile().version(4);
    for (const Element& e : setup.metafile)
        m.element(e.code, e.params);
    m.beginPicture().element(el::VDC_EXTENT, setup.extent);
    for (const Element& e : setup.descriptor)
        m.element(e.code, e.params);
    m.beginPictureBody();
    for (const Element& e : setup.body)
        m.element(e.code, e.params);
    m.endPicture().endMetafile();

    RecordingDriver d;
    // Both globals point at objects on the stack, one here and one in the caller, so they have to
    // be cleared before this function returns.
    recorder = &d;
    running = &setup;
    d.addOutputEntries();
    install<Slot_lineAttributes>(d, lineEntry);
    install<Slot_markerAttributes>(d, markerEntry);
    install<Slot_textAttributes>(d, textEntry);
    install<Slot_fillAttributes>(d, fillEntry);
    install<Slot_edgeAttributes>(d, edgeEntry);
    install<Slot_symbolAttributes>(d, symbolEntry);
    install<Slot_pickIdentifier>(d, pickEntry);
    install<Slot_patternTable>(d, patternEntry);
    install<Slot_inquireDeviceExtent>(d, deviceExtent);
    install<Slot_producerDefaults>(d, producerEntry);
    install<Slot_delimiter>(d, delimiterEntry);
    install<Slot_colourTable>(d, colourTableEntry);
    // Comes last, so an entry that a test sets replaces the logging one of the same slot.
    if (setup.entries)
        setup.entries(d.table);
    Picture run;
    {
        // The block ends the life of Front while recorder and running are still set. Entries that
        // are called during its teardown thus still find a valid driver and setup.
        Front f;
        EXPECT_EQ(f.open(testfiles::writeTemp("attribute-elements.cgm", m.data), d), 0);
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0);
    }
    recorder = nullptr;
    running = nullptr;
    // The body starts with the background polygon.
    int stage = 0;
    // Stage 0 waits for the bracket that opens the body, stage 1 for the background polygon, and
    // stage 2 keeps what follows. Stage 2 is tested first, so the line that leads into it is not
    // kept itself. If either mark does not turn up, log stays empty and the full sequence can
    // still be read in all.
    for (const std::string& line : d.log) {
        if (stage == 2)
            run.log.push_back(line);
        else if (stage == 0 && line == "bracket 1 kind 1")
            stage = 1;
        else if (stage == 1 && line.compare(0, 8, "polygon ") == 0)
            stage = 2;
    }
    run.errors = d.errors;
    run.all = d.log;
    // Setting DUMP_LOG in the environment prints the whole log, which helps to find out why a
    // record was or was not sent.
    if (std::getenv("DUMP_LOG"))
        for (const auto& line : d.log)
            std::printf("%s\n", line.c_str());
    return run;
}

Picture picture(const std::vector<Element>& body)
{
    PictureSetup setup;
    setup.body = body;
    return picture(setup);
}

// Lines of the log that start with the prefix.
std::vector<std::string> lines(const Picture& run, const std::string& prefix)
{
    // The match is at the start of the line only. Callers add the space after the word, as in
    // "line ", so a longer word that starts the same way is not counted.
    std::vector<std::string> out;
    for (const std::string& line : run.log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

std::string last(const Picture& run, const std::string& prefix)
{
    std::vector<std::string> found = lines(run, prefix);
    // Asking an empty vector for back() would be undefined. The placeholder equals no record, so a
    // test that expected one fails with a message that says what happened.
    return found.empty() ? "(none)" : found.back();
}

// Default records at the first primitive of each kind.
const std::string DefaultLine = "line t1 w1.024 ci1 cap1,1 join1 cont1 off0 mitre32767 tr1 auxi0";
const std::string DefaultMarker = "marker t3 s10 ci1";
const std::string DefaultFill = "fill s0 ci1 h1 p1 ref0,0 size0,32767,32767,0 interp1 stages[ 1] colours[ i0] tr1";
const std::string DefaultEdge = "edge v0 t1 w1.024 ci1 cap1,1 join1 cont1 off0 mitre32767";
}

// The records the next primitive carries, with nothing set: the baseline
// every case below differs from in exactly the field its element sets.
TEST(AttributeElements, DefaultRecordsAtTheFirstPrimitives)
{
    // The three primitives bring out four records, as the polygon sends fill and edge.
    Picture run = picture({polyline, polymarker, polygon});
    EXPECT_EQ(last(run, "line "), DefaultLine);
    EXPECT_EQ(last(run, "marker "), DefaultMarker);
    EXPECT_EQ(last(run, "fill "), DefaultFill);
    EXPECT_EQ(last(run, "edge "), DefaultEdge);
    EXPECT_TRUE(run.errors.empty());
}


namespace {
// The height of 327.67 is a hundredth of the default extent's 32767 and does not follow the
// 1000-unit extent of the test picture. The alignment is shown resolved: it is stored as 0,0,
// meaning normal, and for text path 0 that becomes 1,4.
const std::string DefaultText = "text font1 prec0 exp1 sp0 ci1 h327.67 up0,32767 base32767,0 path0 align1,4,0,0 "
                                "set1,1 rt1 mode0 scores[]";
const std::string DefaultSymbol = "symbol lib0 ci1 scale1 size327.67x327.67 up0,32767";

// base with each " from" replaced by " to" once.
std::string changed(std::string base, const std::vector<std::pair<std::string, std::string>>& changes)
{
    // The leading space ties the search to the start of a field: "t1" finds the type but not the
    // end of "cont1". Replacement starts one character later, so the space stays. A field that is
    // not in the base returns a message in place of a record, and the comparison fails with the
    // reason in view.
    for (const auto& c : changes) {
        const size_t at = base.find(" " + c.first);
        if (at == std::string::npos)
            return "no '" + c.first + "' in " + base;
        base.replace(at + 1, c.first.size(), c.second);
    }
    return base;
}

// The numbers are pairs of flag type and value, where 0 takes the individual value and 1 the
// bundle's. asf({0, 1}) bundles the line type.
Element asf(std::initializer_list<int> pairs) { return Element{el::ASPECT_SOURCE_FLAGS, words(pairs)}; }

// Encodes one string parameter. Two results added together form a list, which is how the font list
// is made.
Bytes name(const std::string& text)
{
    Bytes b;
    BinaryCgm::str(b, text);
    return b;
}

// One row of the table below: the elements are applied, the primitive makes the record go out, and
// the last record with the prefix must equal base with the changes made. No changes means the
// elements must leave the record at its default. metafile has an initialiser so that rows can
// leave it out.
struct RecordCase {
    const char* name;
    std::vector<Element> elements;   // before the primitive
    Element primitive;
    const char* prefix;
    const std::string* base;
    std::vector<std::pair<std::string, std::string>> changes;   // from the base record
    std::vector<Element> metafile = {};
};
}

// Each element changes exactly its field of the record the next primitive
// carries; bundles and aspect source flags choose between the individual
// values and the bundle entry at the group's position.
TEST(AttributeElements, EachElementReachesTheNextPrimitivesRecord)
{
    // Font index 2 only reaches the record when the font list has a second name, so the TEXT FONT
    // INDEX row carries this list in its metafile part.
    const Element fontList{el::FONT_LIST, name("Helvetica") + name("Times")};
    // In the line rows the default bundles differ only in their type, which equals the bundle
    // index, so bundle 3 shows as t3 with width and colour unchanged. Bundle 7 does not exist and
    // position 0 is used: LINE TYPE 4 is bundled away and t1 remains. Types from 506 up switch
    // several flags at once; after 510 the individual colour 3 gives way to the bundle's ci1.
    const RecordCase cases[] = {
        {"LINE TYPE", {Element{el::LINE_TYPE, words({4})}}, polyline, "line ", &DefaultLine, {{"t1", "t4"}}},
        {"LINE WIDTH, scaled real", {Element{el::LINE_WIDTH, reals({2.5})}}, polyline, "line ", &DefaultLine, {{"w1.024", "w2.5"}}},
        {"LINE COLOUR", {Element{el::LINE_COLOUR, octets({3})}}, polyline, "line ", &DefaultLine, {{"ci1", "ci3"}}},
        {"LINE CAP", {Element{el::LINE_CAP, words({2, 3})}}, polyline, "line ", &DefaultLine, {{"cap1,1", "cap2,3"}}},
        {"LINE JOIN", {Element{el::LINE_JOIN, words({3})}}, polyline, "line ", &DefaultLine, {{"join1", "join3"}}},
        {"LINE TYPE CONTINUATION", {Element{el::LINE_TYPE_CONTINUATION, words({2})}}, polyline, "line ", &DefaultLine, {{"cont1", "cont2"}}},
        {"LINE TYPE INITIAL OFFSET", {Element{el::LINE_TYPE_INITIAL_OFFSET, reals({0.5})}}, polyline, "line ", &DefaultLine, {{"off0", "off0.5"}}},
        {"MITRE LIMIT, line", {Element{el::MITRE_LIMIT, reals({4})}}, polyline, "line ", &DefaultLine, {{"mitre32767", "mitre4"}}},
        {"MITRE LIMIT -1 changes nothing", {Element{el::MITRE_LIMIT, reals({-1})}}, polyline, "line ", &DefaultLine, {}},
        {"AUXILIARY COLOUR", {Element{el::AUXILIARY_COLOUR, octets({5})}}, polyline, "line ", &DefaultLine, {{"auxi0", "auxi5"}}},
        {"TRANSPARENCY off", {Element{el::TRANSPARENCY, words({0})}}, polyline, "line ", &DefaultLine, {{"tr1", "tr0"}}},
        {"line type from bundle 2", {Element{el::LINE_BUNDLE_INDEX, words({2})}, asf({0, 1})}, polyline, "line ", &DefaultLine,
         {{"t1", "t2"}}},
        {"LINE BUNDLE INDEX 7 takes the first bundle", {Element{el::LINE_TYPE, words({4})}, Element{el::LINE_BUNDLE_INDEX, words({7})}, asf({0, 1})},
         polyline, "line ", &DefaultLine, {}},
        {"bundled width ignores LINE WIDTH", {Element{el::LINE_WIDTH, reals({3})}, Element{el::LINE_BUNDLE_INDEX, words({2})}, asf({1, 1})}, polyline,
         "line ", &DefaultLine, {}},
        {"ASF 510: type, width and colour from bundle 3",
         {Element{el::LINE_TYPE, words({4})}, Element{el::LINE_COLOUR, octets({3})}, Element{el::LINE_BUNDLE_INDEX, words({3})}, asf({510, 1})}, polyline, "line ",
         &DefaultLine, {{"t1", "t3"}}},
        {"ASF 511 bundles the line type too", {Element{el::LINE_TYPE, words({4})}, Element{el::LINE_BUNDLE_INDEX, words({5})}, asf({511, 1})}, polyline,
         "line ", &DefaultLine, {{"t1", "t5"}}},
        {"ASF type 30 is read and passed over", {Element{el::LINE_BUNDLE_INDEX, words({2})}, asf({30, 1, 0, 1})}, polyline, "line ",
         &DefaultLine, {{"t1", "t2"}}},
        {"ASF back to individual", {Element{el::LINE_TYPE, words({4})}, Element{el::LINE_BUNDLE_INDEX, words({2})}, asf({0, 1}), asf({0, 0})}, polyline,
         "line ", &DefaultLine, {{"t1", "t4"}}},

        {"MARKER TYPE", {Element{el::MARKER_TYPE, words({5})}}, polymarker, "marker ", &DefaultMarker, {{"t3", "t5"}}},
        {"MARKER SIZE", {Element{el::MARKER_SIZE, reals({20})}}, polymarker, "marker ", &DefaultMarker, {{"s10", "s20"}}},
        {"MARKER COLOUR", {Element{el::MARKER_COLOUR, octets({4})}}, polymarker, "marker ", &DefaultMarker, {{"ci1", "ci4"}}},
        {"marker type from bundle 2", {Element{el::MARKER_BUNDLE_INDEX, words({2})}, asf({3, 1})}, polymarker, "marker ", &DefaultMarker,
         {{"t3", "t2"}}},
        {"ASF 509 takes the bundle's colour too", {Element{el::MARKER_COLOUR, octets({6})}, Element{el::MARKER_BUNDLE_INDEX, words({4})}, asf({509, 1})},
         polymarker, "marker ", &DefaultMarker, {{"t3", "t4"}}},

        {"INTERIOR STYLE", {Element{el::INTERIOR_STYLE, words({1})}}, polygon, "fill ", &DefaultFill, {{"s0", "s1"}}},
        {"FILL COLOUR", {Element{el::FILL_COLOUR, octets({6})}}, polygon, "fill ", &DefaultFill, {{"ci1", "ci6"}}},
        {"HATCH INDEX", {Element{el::HATCH_INDEX, words({4})}}, polygon, "fill ", &DefaultFill, {{"h1", "h4"}}},
        {"PATTERN INDEX", {Element{el::PATTERN_INDEX, words({2})}}, polygon, "fill ", &DefaultFill, {{"p1", "p2"}}},
        {"PATTERN INDEX 0 is ignored", {Element{el::PATTERN_INDEX, words({0})}}, polygon, "fill ", &DefaultFill, {}},
        {"FILL REFERENCE POINT", {Element{el::FILL_REFERENCE_POINT, words({10, 20})}}, polygon, "fill ", &DefaultFill, {{"ref0,0", "ref10,20"}}},
        {"PATTERN SIZE, absolute", {Element{el::PATTERN_SIZE, words({0, 50, 60, 0})}}, polygon, "fill ", &DefaultFill,
         {{"size0,32767,32767,0", "size0,50,60,0"}}},
        {"interior style from bundle 2", {Element{el::FILL_BUNDLE_INDEX, words({2})}, asf({11, 1})}, polygon, "fill ", &DefaultFill,
         {{"s0", "s3"}}},
        {"ASF 507 takes style and hatch of bundle 4", {Element{el::FILL_BUNDLE_INDEX, words({4})}, asf({507, 1})}, polygon, "fill ",
         &DefaultFill, {{"s0", "s3"}, {"h1", "h4"}}},
        {"INTERPOLATED INTERIOR, two stages",
         {Element{el::INTERPOLATED_INTERIOR, words({2, 0, 0, 10, 10, 2}) + reals({0.25, 0.75}) + octets({1, 2, 3})}}, polygon, "fill ",
         &DefaultFill, {{"interp1", "interp2"}, {"stages[ 1]", "stages[ 0.25 0.75]"}, {"colours[ i0]", "colours[ i1 i2 i3]"}}},
        {"INTERPOLATED INTERIOR style 3, no stages, three colours",
         {Element{el::INTERPOLATED_INTERIOR, words({3, 0, 0, 10, 10, -1}) + octets({4, 5, 6})}}, polygon, "fill ", &DefaultFill,
         {{"interp1", "interp3"}, {"stages[ 1]", "stages[]"}, {"colours[ i0]", "colours[ i4 i5 i6]"}}},
        {"INTERPOLATED INTERIOR style 1, negative count: empty lists", {Element{el::INTERPOLATED_INTERIOR, words({1, 5, 5, -1})}}, polygon,
         "fill ", &DefaultFill, {{"stages[ 1]", "stages[]"}, {"colours[ i0]", "colours[]"}}},

        {"EDGE VISIBILITY", {Element{el::EDGE_VISIBILITY, words({1})}}, polygon, "edge ", &DefaultEdge, {{"v0", "v1"}}},
        {"EDGE TYPE", {Element{el::EDGE_TYPE, words({2})}}, polygon, "edge ", &DefaultEdge, {{"t1", "t2"}}},
        {"EDGE WIDTH", {Element{el::EDGE_WIDTH, reals({3})}}, polygon, "edge ", &DefaultEdge, {{"w1.024", "w3"}}},
        {"EDGE COLOUR", {Element{el::EDGE_COLOUR, octets({7})}}, polygon, "edge ", &DefaultEdge, {{"ci1", "ci7"}}},
        {"EDGE CAP", {Element{el::EDGE_CAP, words({2, 2})}}, polygon, "edge ", &DefaultEdge, {{"cap1,1", "cap2,2"}}},
        {"EDGE JOIN", {Element{el::EDGE_JOIN, words({2})}}, polygon, "edge ", &DefaultEdge, {{"join1", "join2"}}},
        {"EDGE TYPE CONTINUATION", {Element{el::EDGE_TYPE_CONTINUATION, words({3})}}, polygon, "edge ", &DefaultEdge, {{"cont1", "cont3"}}},
        {"EDGE TYPE INITIAL OFFSET", {Element{el::EDGE_TYPE_INITIAL_OFFSET, reals({0.25})}}, polygon, "edge ", &DefaultEdge, {{"off0", "off0.25"}}},
        {"MITRE LIMIT, edge", {Element{el::MITRE_LIMIT, reals({4})}}, polygon, "edge ", &DefaultEdge, {{"mitre32767", "mitre4"}}},
        {"edge type from bundle 5", {Element{el::EDGE_BUNDLE_INDEX, words({5})}, asf({15, 1})}, polygon, "edge ", &DefaultEdge,
         {{"t1", "t5"}}},
        {"ASF 506 takes the edge bundle", {Element{el::EDGE_BUNDLE_INDEX, words({3})}, asf({506, 1})}, polygon, "edge ", &DefaultEdge,
         {{"t1", "t3"}}},

        {"TEXT FONT INDEX", {Element{el::TEXT_FONT_INDEX, words({2})}}, text(), "text ", &DefaultText, {{"font1", "font2"}}, {fontList}},
        {"TEXT PRECISION", {Element{el::TEXT_PRECISION, words({2})}}, text(), "text ", &DefaultText, {{"prec0", "prec2"}}},
        {"CHARACTER EXPANSION FACTOR", {Element{el::CHARACTER_EXPANSION_FACTOR, reals({0.5})}}, text(), "text ", &DefaultText, {{"exp1", "exp0.5"}}},
        {"CHARACTER EXPANSION FACTOR 0 is 1", {Element{el::CHARACTER_EXPANSION_FACTOR, reals({0.5})}, Element{el::CHARACTER_EXPANSION_FACTOR, reals({0})}}, text(), "text ",
         &DefaultText, {}},
        {"CHARACTER SPACING", {Element{el::CHARACTER_SPACING, reals({0.25})}}, text(), "text ", &DefaultText, {{"sp0", "sp0.25"}}},
        {"CHARACTER SPACING far below zero", {Element{el::CHARACTER_SPACING, reals({-32760})}}, text(), "text ", &DefaultText,
         {{"sp0", "sp-32760"}}},
        {"CHARACTER SPACING of the producer IMAGEMARK", {Element{el::CHARACTER_SPACING, reals({-32760})}}, text(), "text ", &DefaultText,
         {{"sp0", "sp8"}}, {{el::METAFILE_DESCRIPTION, name("IMAGEMARK 2.0")}}},
        {"TEXT COLOUR", {Element{el::TEXT_COLOUR, octets({2})}}, text(), "text ", &DefaultText, {{"ci1", "ci2"}}},
        {"CHARACTER HEIGHT", {Element{el::CHARACTER_HEIGHT, words({50})}}, text(), "text ", &DefaultText, {{"h327.67", "h50"}}},
        {"CHARACTER ORIENTATION", {Element{el::CHARACTER_ORIENTATION, words({0, 10, 10, 0})}}, text(), "text ", &DefaultText,
         {{"up0,32767", "up0,10"}, {"base32767,0", "base10,0"}}},
        {"TEXT PATH", {Element{el::TEXT_PATH, words({3})}}, text(), "text ", &DefaultText, {{"path0", "path3"}, {"align1,4,0,0", "align2,1,0,0"}}},   // the normal alignment follows the path
        {"TEXT PATH 7 changes nothing", {Element{el::TEXT_PATH, words({7})}}, text(), "text ", &DefaultText, {}},
        {"TEXT ALIGNMENT", {Element{el::TEXT_ALIGNMENT, words({4, 6}) + reals({0.5, 0.25})}}, text(), "text ", &DefaultText,
         {{"align1,4,0,0", "align4,6,0.5,0.25"}}},
        {"CHARACTER SET INDEX", {Element{el::CHARACTER_SET_INDEX, words({2})}}, text(), "text ", &DefaultText, {{"set1,1", "set2,1"}}},
        {"CHARACTER SET INDEX 0 is ignored", {Element{el::CHARACTER_SET_INDEX, words({0})}}, text(), "text ", &DefaultText, {}},
        {"ALTERNATE CHARACTER SET INDEX", {Element{el::ALTERNATE_CHARACTER_SET_INDEX, words({3})}}, text(), "text ", &DefaultText,
         {{"set1,1", "set1,3"}}},
        {"RESTRICTED TEXT TYPE", {Element{el::RESTRICTED_TEXT_TYPE, words({3})}}, text(), "text ", &DefaultText, {{"rt1", "rt3"}}},
        {"RESTRICTED TEXT TYPE 7 changes nothing", {Element{el::RESTRICTED_TEXT_TYPE, words({7})}}, text(), "text ", &DefaultText, {}},
        {"TEXT SCORE TYPE: a repeated type replaces its indicator", {Element{el::TEXT_SCORE_TYPE, words({1, 1, 2, 1, 1, 0})}}, text(),
         "text ", &DefaultText, {{"scores[]", "scores[ 1:0 2:1]"}}},
        {"GENERALIZED TEXT PATH MODE", {Element{el::GENERALIZED_TEXT_PATH_MODE, words({2})}}, text(), "text ", &DefaultText, {{"mode0", "mode2"}}},
        {"GENERALIZED TEXT PATH MODE 0 keeps 1", {Element{el::GENERALIZED_TEXT_PATH_MODE, words({1})}, Element{el::GENERALIZED_TEXT_PATH_MODE, words({0})}}, text(), "text ",
         &DefaultText, {{"mode0", "mode1"}}},
        {"expansion from text bundle 2", {Element{el::TEXT_BUNDLE_INDEX, words({2})}, asf({8, 1})}, text(), "text ", &DefaultText,
         {{"exp1", "exp0.7"}}},
        {"ASF 508 takes precision and expansion of text bundle 2", {Element{el::TEXT_BUNDLE_INDEX, words({2})}, asf({508, 1})}, text(),
         "text ", &DefaultText, {{"prec0", "prec2"}, {"exp1", "exp0.7"}}},

        {"SYMBOL LIBRARY INDEX", {Element{el::SYMBOL_LIBRARY_INDEX, words({2})}}, polysymbol, "symbol ", &DefaultSymbol, {{"lib0", "lib2"}}},
        {"SYMBOL COLOUR", {Element{el::SYMBOL_COLOUR, octets({3})}}, polysymbol, "symbol ", &DefaultSymbol, {{"ci1", "ci3"}}},
        {"SYMBOL SIZE", {Element{el::SYMBOL_SIZE, words({2, 40, 30})}}, polysymbol, "symbol ", &DefaultSymbol,
         {{"scale1", "scale2"}, {"size327.67x327.67", "size40x30"}}},
        {"SYMBOL ORIENTATION", {Element{el::SYMBOL_ORIENTATION, words({0, 10, 10, 0})}}, polysymbol, "symbol ", &DefaultSymbol,
         {{"up0,32767", "up0,10"}}},
    };
    // Each row plays a picture of its own, so no attribute carries over from one row to the next.
    for (const RecordCase& c : cases) {
        PictureSetup setup;
        setup.metafile = c.metafile;
        setup.body = c.elements;
        // The primitive goes after the elements, since a record is sent only when something is
        // drawn with it.
        setup.body.push_back(c.primitive);
        Picture run = picture(setup);
        EXPECT_EQ(last(run, c.prefix), changed(*c.base, c.changes)) << c.name;
        // Holds for the rows with values that are passed over, too: PATTERN INDEX 0 or TEXT PATH 7
        // leaves the record alone and reports no error.
        EXPECT_EQ(run.errors, std::vector<int>{}) << c.name;
    }
}

// A group is sent again only when an element marked it: TEXT PRECISION out
// of range marks the text group without storing, TEXT PATH out of range and
// a LINE BUNDLE INDEX that keeps the position mark nothing.
TEST(AttributeElements, OnlyMarkedGroupsAreSentAgain)
{
    // The same primitive is drawn twice with one element in between. One record means that the
    // element marked nothing, two that its group was sent again. sameRecord tells whether the two
    // agree: LINE BUNDLE INDEX 2 sends the group again with equal contents, because the flags
    // still choose the individual values.
    struct Case {
        const char* name;
        Element first;
        Element between;
        const char* prefix;
        size_t records;
        bool sameRecord = true;
    } cases[] = {
        {"TEXT PRECISION 5", text(), Element{el::TEXT_PRECISION, words({5})}, "text ", 2},
        {"TEXT PATH 7", text(), Element{el::TEXT_PATH, words({7})}, "text ", 1},
        {"LINE BUNDLE INDEX 1 stays at position 0", polyline, Element{el::LINE_BUNDLE_INDEX, words({1})}, "line ", 1},
        {"LINE BUNDLE INDEX 2 moves", polyline, Element{el::LINE_BUNDLE_INDEX, words({2})}, "line ", 2},
        {"FILL BUNDLE INDEX 9 stays at position 0", polygon, Element{el::FILL_BUNDLE_INDEX, words({9})}, "fill ", 1},
        {"PATTERN INDEX 0", polygon, Element{el::PATTERN_INDEX, words({0})}, "fill ", 1},
        {"AUXILIARY COLOUR marks the line group", polyline, Element{el::AUXILIARY_COLOUR, octets({2})}, "line ", 2, false},
        {"TRANSPARENCY marks the fill group", polygon, Element{el::TRANSPARENCY, words({0})}, "fill ", 2, false},
        {"MITRE LIMIT -1 marks nothing", polygon, Element{el::MITRE_LIMIT, reals({-1})}, "edge ", 1},
    };
    for (const Case& c : cases) {
        Picture run = picture({c.first, c.between, c.first});
        const std::vector<std::string> records = lines(run, c.prefix);
        // Stops the test on a wrong count, since front() and back() below need at least one
        // record. With exactly one they are the same element, and the next check holds by itself.
        ASSERT_EQ(records.size(), c.records) << c.name;
        EXPECT_EQ(records.front() == records.back(), c.sameRecord) << c.name;
        EXPECT_EQ(run.errors, std::vector<int>{}) << c.name;
    }
}

// An individual aspect source flag marks its own group: the next primitive
// of the group is sent again and takes the bundle's value. Every
// individual flag type, with an individual value no default bundle has.
TEST(AttributeElements, EachIndividualAspectSourceFlagResolvesItsGroupAgain)
{
    // A row names one flag type, an element that sets the individual value, and the element that
    // picks the bundle for that group.
    struct Case {
        int type;
        Element individual;
        ElementId bundleElement;   // the group's BUNDLE INDEX element
        Element primitive;
        const char* prefix;
    };
    const Case cases[] = {
        {0, Element{el::LINE_TYPE, words({4})}, el::LINE_BUNDLE_INDEX, polyline, "line "},
        {1, Element{el::LINE_WIDTH, reals({3.5})}, el::LINE_BUNDLE_INDEX, polyline, "line "},
        {2, Element{el::LINE_COLOUR, octets({7})}, el::LINE_BUNDLE_INDEX, polyline, "line "},
        {3, Element{el::MARKER_TYPE, words({5})}, el::MARKER_BUNDLE_INDEX, polymarker, "marker "},
        {4, Element{el::MARKER_SIZE, reals({37})}, el::MARKER_BUNDLE_INDEX, polymarker, "marker "},
        {5, Element{el::MARKER_COLOUR, octets({7})}, el::MARKER_BUNDLE_INDEX, polymarker, "marker "},
        {6, Element{el::TEXT_FONT_INDEX, words({3})}, el::TEXT_BUNDLE_INDEX, text(), "text "},
        {7, Element{el::TEXT_PRECISION, words({1})}, el::TEXT_BUNDLE_INDEX, text(), "text "},
        {8, Element{el::CHARACTER_EXPANSION_FACTOR, reals({0.3})}, el::TEXT_BUNDLE_INDEX, text(), "text "},
        {9, Element{el::CHARACTER_SPACING, reals({0.45})}, el::TEXT_BUNDLE_INDEX, text(), "text "},
        {10, Element{el::TEXT_COLOUR, octets({7})}, el::TEXT_BUNDLE_INDEX, text(), "text "},
        {11, Element{el::INTERIOR_STYLE, words({2})}, el::FILL_BUNDLE_INDEX, polygon, "fill "},
        {12, Element{el::FILL_COLOUR, octets({7})}, el::FILL_BUNDLE_INDEX, polygon, "fill "},
        {13, Element{el::HATCH_INDEX, words({5})}, el::FILL_BUNDLE_INDEX, polygon, "fill "},
        {14, Element{el::PATTERN_INDEX, words({3})}, el::FILL_BUNDLE_INDEX, polygon, "fill "},
        {15, Element{el::EDGE_TYPE, words({4})}, el::EDGE_BUNDLE_INDEX, polygon, "edge "},
        {16, Element{el::EDGE_WIDTH, reals({3.5})}, el::EDGE_BUNDLE_INDEX, polygon, "edge "},
        {17, Element{el::EDGE_COLOUR, octets({7})}, el::EDGE_BUNDLE_INDEX, polygon, "edge "},
    };
    for (const Case& c : cases) {
        // The bundle index is sent before the first primitive, so between the two primitives only
        // the flag can mark the group. For type 13 the first record has h5, the individual hatch,
        // and the second h2 from fill bundle 2.
        Picture run = picture({c.individual, Element{c.bundleElement, words({2})}, c.primitive, asf({c.type, 1}),
                               c.primitive});
        const std::vector<std::string> records = lines(run, c.prefix);
        // Two records are the point of the test: were the group not marked by its flag, the second
        // primitive would go out with the old record and the count would be 1.
        ASSERT_EQ(records.size(), 2u) << "type " << c.type;
        // Without a FONT LIST neither font index names a font: the record
        // goes again unchanged.
        if (c.type != 6)
            EXPECT_NE(records.front(), records.back()) << "type " << c.type << " takes the bundle's value";
        EXPECT_EQ(run.errors, std::vector<int>{}) << "type " << c.type;
    }
}

// During a COPY SEGMENT replay only elements whose inheritance-filter flag
// has bit 0 set are applied.
TEST(AttributeElements, InheritanceFilterDecidesDuringAReplay)
{
    // LINE TYPE, the 510 flag group and FILL COLOUR are filtered out, while LINE WIDTH and
    // INTERIOR STYLE keep their default flag of 1 and get through.
    PictureSetup setup;
    // Written straight into the output state at the start of the body. Setting replayFlag makes
    // the following elements count as replayed ones, without a segment having to be defined and
    // copied.
    setup.atBody = [] {
        OutputState& os = *currentOutputState();
        os.replayFlag = 1;
        // The value 2 is not zero but has bit 0 clear, so this tells a test of the bit from a test
        // for non-zero.
        os.currentAttributes.inheritanceFlags[1] = 2;    // LINE TYPE: bit 0 clear
        os.currentAttributes.inheritanceFlags[64] = 0;   // ASF "all line"
        os.currentAttributes.inheritanceFlags[22] = 0;   // FILL COLOUR
    };
    setup.body = {Element{el::LINE_TYPE, words({4})},     Element{el::LINE_WIDTH, reals({2.5})},      Element{el::LINE_BUNDLE_INDEX, words({3})}, asf({510, 1}),
                  Element{el::FILL_COLOUR, octets({6})},   Element{el::INTERIOR_STYLE, words({1})},       polyline,            polygon};
    Picture run = picture(setup);
    // The width 2.5 shows two things: LINE WIDTH was applied, and the 510 flag was not, as it
    // would have put in the width of bundle 3. The type stays 1 because LINE TYPE was filtered.
    EXPECT_EQ(last(run, "line "), changed(DefaultLine, {{"w1.024", "w2.5"}}));
    // The style changes to 1 while the colour keeps its default index 1 and not the 6 from the
    // element.
    EXPECT_EQ(last(run, "fill "), changed(DefaultFill, {{"s0", "s1"}}));
}

namespace {
// The pattern entries of the instance as the driver's entry finds them.
std::vector<std::string> entriesAtCall;
// Stands in for patternEntry in one test. It notes which pattern entries the instance holds at the
// time of the call and then passes the call on, so the usual log line is still written. The
// reading has to happen here, because Front and its state are gone once picture() returns.
int patternAndEntries(void* user, int32_t index, int32_t nx, int32_t ny, const float* cells, int32_t components,
                      int* status)
{
    const OutputState& os = *currentOutputState();
    std::string line = "entries";
    for (int32_t i = 0; i < os.patternEntryCount; ++i) {
        const PatternEntry& e = os.patternEntries[i];
        line += " " + std::to_string(e.patternIndex) + ":";
        // The two dimensions multiply to the number of cells, stored one after the other.
        for (int32_t k = 0; k < e.dimensions[0] * e.dimensions[1]; ++k)
            line += " " + std::to_string(e.colourIndexes[k]);
    }
    entriesAtCall.push_back(line);
    return patternEntry(user, index, nx, ny, cells, components, status);
}
}

TEST(AttributeElements, PatternTableCellsReachTheDriverOnlyWhenComplete)
{
    const Element direct{el::COLOUR_SELECTION_MODE, words({1})};
    // The fourth parameter is the local colour precision, and 0 leaves the cells at their usual 8
    // bits. With 4 the octets F0 00 F0 split into the components 15 0 0 and 0 15 0, and 15 counts
    // as full intensity: red, then green. Three colours for a 2x2 table end in error -35 and no
    // call.
    struct Case {
        const char* name;
        Bytes params;
        std::vector<Element> descriptor;
        uint8_t indexFlag;
        std::vector<std::string> calls;
        std::vector<int> errors;
        // An empty string means that the driver is not called at all; "entries" means a call while
        // the instance holds no pattern entry. Only the index-only row expects a kept entry, "5: 1
        // 2", with the indexes of its two cells next to the components sent to the driver.
        std::string entries;
    } cases[] = {
        {"indexed cells as driver indexes", words({1, 2, 2, 0}) + octets({1, 2, 3, 4}), {}, 1,
         {"pattern 1 2x2 index 1 2 3 4"}, {}, "entries"},
        {"local precision 16", words({2, 2, 1, 16}) + words({300, 301}), {}, 1, {"pattern 2 2x1 index 300 301"}, {},
         "entries"},
        {"three colours of four", words({1, 2, 2, 0}) + octets({1, 2, 3}), {}, 1, {}, {-35}, ""},
        {"negative sizes", words({1, -2, -2, 0}), {}, 1, {}, {}, ""},
        {"direct colour as components", words({3, 1, 1, 0}) + octets({255, 0, 0}), {direct}, 1,
         {"pattern 3 1x1 rgb 1,0,0"}, {}, "entries"},
        {"local precision 4 fits the colour value extent", words({4, 2, 1, 4}) + octets({0xF0, 0x00, 0xF0}),
         {direct}, 1, {"pattern 4 2x1 rgb 1,0,0 0,1,0"}, {}, "entries"},
        {"index-only driver: components from the table, indexes kept", words({5, 2, 1, 0}) + octets({1, 2}), {}, 0,
         {"pattern 5 2x1 rgb 1,1,1 1,0,0"}, {}, "entries 5: 1 2"},
    };
    for (const Case& c : cases) {
        // The list is global and would otherwise still hold the calls of the row before.
        entriesAtCall.clear();
        PictureSetup setup;
        setup.descriptor = c.descriptor;
        setup.indexFlag = c.indexFlag;
        setup.body = {Element{el::PATTERN_TABLE, c.params}};
        setup.entries = [](OutputDriverTable& t) { setDriverEntry<Slot_patternTable>(t, patternAndEntries); };
        Picture run = picture(setup);
        EXPECT_EQ(lines(run, "pattern"), c.calls) << c.name;
        EXPECT_EQ(run.errors, c.errors) << c.name;
        // An expected string stands for exactly one call and an empty one for none, so a table
        // sent twice fails here as well.
        EXPECT_EQ(entriesAtCall, c.entries.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.entries})
            << c.name;
    }
}

// The extent fitted to a local colour precision holds for the table only.
TEST(AttributeElements, PatternTableLeavesTheColourValueExtentAsItWas)
{
    PictureSetup setup;
    setup.descriptor = {{el::COLOUR_SELECTION_MODE, words({1})}};
    // The table cell reads 15 at 4 bits and comes out as full red. The fill colour 15 that follows
    // is an 8-bit value and must come out as 15/255, about 0.0588; with the table's extent still
    // in force it would be 1.
    setup.body = {Element{el::PATTERN_TABLE, words({4, 1, 1, 4}) + octets({0xF0, 0x00})}, Element{el::FILL_COLOUR, octets({15, 0, 0})}, polygon};
    Picture run = picture(setup);
    EXPECT_EQ(lines(run, "pattern"), std::vector<std::string>{"pattern 4 1x1 rgb 1,0,0"});
    EXPECT_EQ(last(run, "fill "), changed(DefaultFill, {{"ci1", "crgb0.0588235,0,0"}}));
}

// Sizes from the file allocate only as far as cells arrive: with every
// request above 1 MB refused, a 30000 x 30000 table of three colours and an
// interpolated interior of 30000 stages end short of data, not of memory.
TEST(AttributeElements, CountsFromTheFileSizeNothingBeyondTheirData)
{
    // The limit goes on before the run and covers everything allocated during it. The table claims
    // 900 million cells but brings three, so an allocation by the claimed size would be refused.
    kqrFailAbove(1 << 20);
    Picture run = picture({Element{el::PATTERN_TABLE, words({6, 30000, 30000, 0}) + octets({1, 2, 3})},
                           Element{el::INTERPOLATED_INTERIOR, words({2, 0, 0, 10, 10, 30000}) + reals({0.5})}, polygon});
    // 0 lifts the limit. It has to happen before the first check and with no early exit in
    // between, as a limit left in place would reach into the tests that follow.
    kqrFailAbove(0);
    EXPECT_EQ(lines(run, "pattern"), std::vector<std::string>{});
    // One code for each of the two elements, both the one for data that ends too early.
    EXPECT_EQ(run.errors, (std::vector<int>{-35, -35}));
    // The interior's style 2 and its first stage did arrive, yet the record is the default one, so
    // an element that breaks off is dropped as a whole.
    EXPECT_EQ(last(run, "fill "), DefaultFill);
}

TEST(AttributeElements, ColourTableAndPickIdentifierReachTheDriver)
{
    // COLOUR TABLE starts at index 5 and brings two colours, so it fills 5 with red and 6 with
    // green, and the driver gets one call for each.
    Picture run = picture({polyline, Element{el::COLOUR_TABLE, octets({5, 255, 0, 0, 0, 255, 0})}, Element{el::PICK_IDENTIFIER, words({9})},
                           Element{el::LINE_COLOUR, octets({5})}, polyline});
    std::vector<std::string> calls;
    // run.log begins after the background polygon, so the default colours sent at BEGIN METAFILE
    // are not among these calls.
    for (const std::string& line : run.log)
        if (line.rfind("colourTable", 0) == 0 || line.rfind("pick", 0) == 0)
            calls.push_back(line);
    EXPECT_EQ(calls, (std::vector<std::string>{"colourTable 5 1,0,0", "colourTable 6 0,1,0", "pick 9"}));
    // The second line record names index 5 and not the red stored there. With the index flag set,
    // looking the colour up is left to the driver.
    EXPECT_EQ(lines(run, "line "), (std::vector<std::string>{DefaultLine, changed(DefaultLine, {{"ci1", "ci5"}})}));
    EXPECT_EQ(run.errors, std::vector<int>{});
}

// An element that ends before its parameters do is reported and stores
// nothing; the records stay at their defaults.
TEST(AttributeElements, ShortElementsAreReportedAndStoreNothing)
{
    // Each row cuts an element off at a different place: before the first parameter, inside a
    // number, or between the parts of a longer list. LINE CAP with one index shows that the value
    // already read is not kept either.
    struct Case {
        const char* name;
        Element element;
        // -35 reports data that ends too early. FILL REFERENCE POINT reports -47 instead, and a
        // PATTERN TABLE that has only its index ends without a report and without a call to the
        // driver.
        std::vector<int> errors;
    } cases[] = {
        {"LINE TYPE without its index", Element{el::LINE_TYPE, {}}, {-35}},
        {"LINE CAP with one index", Element{el::LINE_CAP, words({2})}, {-35}},
        {"LINE WIDTH, half a real", Element{el::LINE_WIDTH, words({2})}, {-35}},
        {"TEXT ALIGNMENT with one enumeration", Element{el::TEXT_ALIGNMENT, words({2})}, {-35}},
        {"CHARACTER ORIENTATION with three values", Element{el::CHARACTER_ORIENTATION, words({0, 1, 1})}, {-35}},
        {"TEXT SCORE TYPE without a pair", Element{el::TEXT_SCORE_TYPE, {}}, {-35}},
        {"ASPECT SOURCE FLAGS type without value", Element{el::ASPECT_SOURCE_FLAGS, words({0})}, {-35}},
        {"FILL REFERENCE POINT with one value", Element{el::FILL_REFERENCE_POINT, words({5})}, {-47}},
        {"INTERPOLATED INTERIOR with its style only", Element{el::INTERPOLATED_INTERIOR, words({2})}, {-35}},
        {"INTERPOLATED INTERIOR one colour short", Element{el::INTERPOLATED_INTERIOR, words({3, 0, 0, 1, 1, 0}) + octets({1, 2})}, {-35}},
        {"SYMBOL SIZE without the width", Element{el::SYMBOL_SIZE, words({2, 40})}, {-35}},
        {"PATTERN TABLE with its index only", Element{el::PATTERN_TABLE, words({1})}, {}},
        {"MITRE LIMIT without its real", Element{el::MITRE_LIMIT, {}}, {-35}},
    };
    for (const Case& c : cases) {
        // The primitives after the short element show that reading goes on with the next element
        // at its proper place, and they bring out the line, fill, edge and text records for the
        // checks below.
        Picture run = picture({c.element, polyline, polygon, text()});
        EXPECT_EQ(run.errors, c.errors) << c.name;
        EXPECT_EQ(last(run, "line "), DefaultLine) << c.name;
        EXPECT_EQ(last(run, "fill "), DefaultFill) << c.name;
        EXPECT_EQ(last(run, "edge "), DefaultEdge) << c.name;
        EXPECT_EQ(last(run, "text "), DefaultText) << c.name;
        EXPECT_EQ(lines(run, "pattern"), std::vector<std::string>{}) << c.name;
    }
}

// With floating-point reals an all-ones CHARACTER SPACING is undefined: it
// is reported and taken as 1.0, never handed on as a NaN.
TEST(AttributeElements, UndefinedCharacterSpacingBecomesOne)
{
    PictureSetup setup;
    // Switches reals to floating point with a 9-bit exponent field, sign included, and a 23-bit
    // fraction, the 32-bit IEEE layout. In the default fixed-point form four octets of FF would be
    // an ordinary small negative number.
    setup.metafile = {{el::REAL_PRECISION, words({0, 9, 23})}};
    setup.body = {Element{el::CHARACTER_SPACING, octets({0xFF, 0xFF, 0xFF, 0xFF})}, text()};
    Picture run = picture(setup);
    // The report does not stop the element: the text is still sent, with spacing 1 in place of the
    // default 0.
    EXPECT_EQ(last(run, "text "), changed(DefaultText, {{"sp0", "sp1"}}));
    EXPECT_EQ(run.errors, std::vector<int>{-42});
}
