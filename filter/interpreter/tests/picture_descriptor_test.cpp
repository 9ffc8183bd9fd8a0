/*
 * Builds small binary metafiles in memory, runs them through the interpreter front and checks what
 * the elements between BEGIN PICTURE and the picture body leave behind. metafile() assembles the
 * bytes, PictureRun writes them to a temporary file and opens it, and picture(n) then interprets
 * one picture. The results are read in three places: the attribute block of the instance, the
 * reading modes of the current context, and the events and error codes the recording driver
 * collected. The block describes the picture interpreted last, so a test calls picture() before
 * looking at it. Hatch and pattern definitions go to driver entries of their own, which write into
 * a log shared by all runs and cleared before use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/records/attribute_block.h"
#include "cgm_builder.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/front/front.h"
#include "front_driver.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/elements/picture_descriptor.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
// words returns a new byte string, while f32 and f64 append to the one they are given. Both write
// floating point whatever REAL PRECISION the metafile declares, so a real at the default precision
// needs fixed() instead.
const auto i16s = BinaryCgm::words;
const auto f32 = BinaryCgm::f32;
const auto f64 = BinaryCgm::f64;
using Bytes = BinaryCgm::Bytes;
using Elements = std::function<void(BinaryCgm&)>;

// A real at the default REAL PRECISION (16.16 fixed point).
void fixed(Bytes& b, double v)
{
    // The first word holds the whole part and the second the fraction in 65536ths: 2.5 becomes 2
    // and 32768, 0.25 becomes 0 and 16384.
    const int whole = int(v >= 0 ? v : v - 1);
    BinaryCgm::i16(b, whole);
    BinaryCgm::i16(b, int((v - whole) * 65536.0));
}

// Joins parameter parts in the order given. The representations need it because a colour index is
// a single byte between or after 16-bit words, which words alone cannot express.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Version 4 so every picture descriptor element passes the state check.
Bytes metafile(const std::vector<Elements>& pictures, const Elements& descriptor = {})
{
    // The descriptor callback runs after the version and before the first BEGIN PICTURE, so a
    // precision or a defaults replacement written there is in force for the pictures that follow.
    BinaryCgm m;
    m.beginMetafile("test").version(4);
    if (descriptor)
        descriptor(m);
    for (const Elements& p : pictures) {
        m.beginPicture("p");
        // The callback writes between BEGIN PICTURE and BEGIN PICTURE BODY, the place of picture
        // descriptor elements. The body stays empty, so nothing drawn can disturb the attributes a
        // test inspects afterwards.
        p(m);
        m.beginPictureBody().endPicture();
    }
    m.endMetafile();
    return m.data;
}

struct PictureRun {
    // Declared before front on purpose of lifetime: members are destroyed in reverse order, so the
    // close command sent by the destructor of front still finds the driver and its table alive.
    RecordingDriver driver;
    Front front;
    int status = 0;

    PictureRun(const Bytes& bytes, const std::function<void(PictureRun&)>& before = {})
    {
        // The counter gives each run in the process its own file name, so a new run does not
        // overwrite the file of another one that is still open.
        static int serial = 0;
        // The hook has to run before open, which hands the driver table to the interpreter;
        // entries it sets are then in place from the start.
        if (before)
            before(*this);
        status = front.open(testfiles::writeTemp("pcd-" + std::to_string(++serial) + ".cgm", bytes), driver);
    }
    // Pictures count from 1. The result is the status of the whole command: an element refused or
    // cut short is reported to the driver and still leaves 0 here, which is why the tests check
    // driver.errors separately.
    int picture(int n) { return front.command(CmdPicturesByNumber, {1, n}); }
    // The reference points into the instance and is good until front closes; the close command
    // sets the handle to null.
    OutputState& os() { return *front.handle; }
    AttributeBlock& block() { return front.handle->currentAttributes; }
    // Asks for the current context instead of going through front.handle, so the answer belongs to
    // this run as long as its instance is the current one. The tests keep one run alive at a time.
    InterpreterContext& ctx() { return *currentContext(); }
    std::vector<std::string> events(const std::string& prefix) const { return driver.eventsStartingWith(prefix); }
    std::string errorText() const { return ::testing::PrintToString(driver.eventsStartingWith("error")); }
};

}  // namespace

// The sign check applies to the metric mode: 0.0 and -1 leave the factor at 1.0 and send no
// report, yet raise no error. A factor with all bits set is not a number and does raise one. The
// abstract mode takes its factor as it comes, and the unknown mode 7 is treated as abstract, so
// the driver hears "pcd 1 0 3".
TEST(PictureDescriptor, ScalingModeNeedsAPositiveMetricFactor)
{
    struct Case {
        const char* name;
        Bytes params;
        float factor;
        std::vector<int> errors;
        std::string report;
    } cases[] = {
        {"metric 2.5", [] { Bytes b = i16s({1}); f32(b, 2.5f); return b; }(), 2.5f, {}, "pcd 1 1 2.5"},
        {"metric 0.0", [] { Bytes b = i16s({1}); f32(b, 0.0f); return b; }(), 1.0f, {}, ""},
        {"metric -1", [] { Bytes b = i16s({1}); f32(b, -1.0f); return b; }(), 1.0f, {}, ""},
        {"metric undefined", [] { Bytes b = i16s({1}); BinaryCgm::i32(b, 0xFFFFFFFFll); return b; }(), 1.0f,
         {ErrFloatUndefined}, ""},
        {"abstract 5", [] { Bytes b = i16s({0}); f32(b, 5.0f); return b; }(), 5.0f, {}, "pcd 1 0 5"},
        {"unknown mode", [] { Bytes b = i16s({7}); f32(b, 3.0f); return b; }(), 3.0f, {}, "pcd 1 0 3"},
    };
    for (const Case& c : cases) {
        PictureRun r(metafile({[&](BinaryCgm& m) { m.element(el::SCALING_MODE, c.params); }}));
        ASSERT_EQ(r.picture(1), 0) << c.name;
        EXPECT_EQ(r.driver.errors, c.errors) << c.name << r.errorText();
        // The mode reaches the driver; the picture set-up then resets the block's.
        EXPECT_FLOAT_EQ(r.block().metricScaleFactor, c.factor) << c.name;
        // The blank after the 1 matters: the search is by prefix, and "pcd 1" would also match the
        // events of elements 11 to 17.
        const auto reports = r.events("pcd 1 ");
        EXPECT_EQ(reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report})
            << c.name;
    }
}

TEST(PictureDescriptor, ScalingFactorIsFloatingPointAtTheDeclaredWidth)
{
    // The default REAL PRECISION is fixed point, yet the factor is a float;
    // after a 64-bit declaration it is a double.
    PictureRun r(metafile({[](BinaryCgm& m) {
                       Bytes b = i16s({1});
                       // Eight bytes, as the descriptor callback below declares a 64-bit floating
                       // REAL PRECISION. Both 0.125 and 4.5 are exact in single precision too, so
                       // storing them as float loses nothing.
                       f64(b, 0.125);
                       m.element(el::SCALING_MODE, b).element(el::LINE_REPRESENTATION, [] {
                           Bytes l = i16s({2, 1});
                           f64(l, 4.5);   // LINE REPRESENTATION width, a real under the scaled mode
                           l.push_back(1);
                           return l;
                       }());
                   }},
                   [](BinaryCgm& m) { m.element(el::REAL_PRECISION, i16s({0, 12, 52})); }));
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    EXPECT_FLOAT_EQ(r.block().metricScaleFactor, 0.125f);
    // findBundle writes the zero-based place of the entry here, so bundle 3 in the third slot
    // gives 2. It returns null when no entry has the index.
    int32_t position = 0;
    const LineBundleEntry* e = findBundle(2, r.block().lineBundles, r.block().lineBundleCount, &position);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(vdcFloat(e->width), 4.5f);
}

TEST(PictureDescriptor, SpecificationModesDecideHowWidthsAreRead)
{
    // Each case: the mode element, then the representation whose width or
    // size the mode decides.
    struct Case {
        const char* name;
        ElementId modeElement;
        int mode;
        ElementId representationElement;
        // The mode decides how many bytes the width takes. Absolute 40 is one integer word, while
        // fractional 0.25 is the two words 0 and 16384. A reader in the wrong mode would take the
        // wrong length and find the colour index in the wrong place.
        Bytes representation;
        // A mode is kept twice: in the attribute block, which describes the picture, and in the
        // context, where the element readers look it up. The two member pointers let one loop
        // check that both copies were set.
        int32_t AttributeBlock::*blockMode;
        int32_t SpecificationModes::*readingMode;
        int kind;
        float width;
    } cases[] = {
        {"line absolute", el::LINE_WIDTH_SPECIFICATION_MODE, 0, el::LINE_REPRESENTATION, concat({i16s({1, 2, 40}), Bytes{1}}), &AttributeBlock::lineWidthMode, &SpecificationModes::lineWidth,
         VdcInteger, 40.0f},
        {"line fractional", el::LINE_WIDTH_SPECIFICATION_MODE, 2, el::LINE_REPRESENTATION, [] { Bytes b = i16s({1, 2}); fixed(b, 0.25); b.push_back(1); return b; }(),
         &AttributeBlock::lineWidthMode, &SpecificationModes::lineWidth, VdcReal, 0.25f},
        {"marker absolute", el::MARKER_SIZE_SPECIFICATION_MODE, 0, el::MARKER_REPRESENTATION, concat({i16s({1, 2, 33}), Bytes{1}}), &AttributeBlock::markerSizeMode,
         &SpecificationModes::markerSize, VdcInteger, 33.0f},
        {"edge millimetres", el::EDGE_WIDTH_SPECIFICATION_MODE, 3, el::EDGE_REPRESENTATION, [] { Bytes b = i16s({1, 2}); fixed(b, 1.5); b.push_back(1); return b; }(),
         &AttributeBlock::edgeWidthMode, &SpecificationModes::edgeWidth, VdcReal, 1.5f},
        {"edge absolute", el::EDGE_WIDTH_SPECIFICATION_MODE, 0, el::EDGE_REPRESENTATION, concat({i16s({1, 2, 7}), Bytes{1}}), &AttributeBlock::edgeWidthMode,
         &SpecificationModes::edgeWidth, VdcInteger, 7.0f},
    };
    for (const Case& c : cases) {
        PictureRun r(metafile({[&](BinaryCgm& m) {
            m.element(c.modeElement, i16s({c.mode})).element(c.representationElement, c.representation);
        }}));
        ASSERT_EQ(r.picture(1), 0) << c.name;
        EXPECT_TRUE(r.driver.errors.empty()) << c.name << r.errorText();
        EXPECT_EQ(r.block().*c.blockMode, c.mode) << c.name;
        EXPECT_EQ(r.ctx().modes.*c.readingMode, c.mode) << c.name;
        AttributeBlock& b = r.block();
        int32_t position = 0;
        VdcValue width{};
        int entryMode = -1;
        // Picks the bundle table by the representation element. The last branch stands for edges
        // without testing for them, so a row with a fourth kind of representation needs a branch
        // of its own.
        if (c.representationElement.id == el::LINE_REPRESENTATION.id) {
            const LineBundleEntry* e = findBundle(1, b.lineBundles, b.lineBundleCount, &position);
            ASSERT_NE(e, nullptr);
            width = e->width;
            entryMode = e->widthMode;
        } else if (c.representationElement.id == el::MARKER_REPRESENTATION.id) {
            const MarkerBundleEntry* e = findBundle(1, b.markerBundles, b.markerBundleCount, &position);
            ASSERT_NE(e, nullptr);
            width = e->size;
            entryMode = e->sizeMode;
        } else {
            const EdgeBundleEntry* e = findBundle(1, b.edgeBundles, b.edgeBundleCount, &position);
            ASSERT_NE(e, nullptr);
            width = e->width;
            entryMode = e->widthMode;
        }
        EXPECT_EQ(width.kind, c.kind) << c.name;
        EXPECT_FLOAT_EQ(vdcFloat(width), c.width) << c.name;
        EXPECT_EQ(entryMode, c.mode) << c.name << ": the entry keeps the mode it was made under";
        // Comparing the whole list proves that the mode was reported once, with the element id
        // followed by the mode.
        EXPECT_EQ(r.events("pcd " + std::to_string(c.modeElement.id)),
                  std::vector<std::string>{"pcd " + std::to_string(c.modeElement.id) + " " + std::to_string(c.mode)});
    }
}

TEST(PictureDescriptor, ModesOutsideTheStandardAreRefused)
{
    // A mode indexes the block's per-mode slots: 4 and above, or below 0,
    // must never be taken.
    for (ElementId e : {el::COLOUR_SELECTION_MODE, el::LINE_WIDTH_SPECIFICATION_MODE, el::MARKER_SIZE_SPECIFICATION_MODE,
                        el::EDGE_WIDTH_SPECIFICATION_MODE, el::INTERIOR_STYLE_SPECIFICATION_MODE}) {
        // 4 is the first value past the per-mode slots, -1 lies just below them and 300 is far
        // outside.
        for (int value : {4, -1, 300}) {
            PictureRun r(metafile({[&](BinaryCgm& m) { m.element(e, i16s({value})); }}));
            ASSERT_EQ(r.picture(1), 0);
            EXPECT_EQ(r.driver.errors, std::vector<int>{ErrInvalidEnum}) << e.id << " " << value;
            const AttributeBlock& b = r.block();
            // All five modes are checked after each refused element, not just the one addressed,
            // so a value stored in a neighbouring mode would show as well. The expected numbers
            // are the defaults: indexed colour, scaled widths and sizes (1), absolute interior
            // style (0).
            EXPECT_EQ(b.colourSelectionMode, 0);
            EXPECT_EQ(b.lineWidthMode, 1);
            EXPECT_EQ(b.markerSizeMode, 1);
            EXPECT_EQ(b.edgeWidthMode, 1);
            EXPECT_EQ(b.interiorStyleMode, 0);
            // The context holds its own copy of the colour selection mode for reading colours, and
            // it must not take the refused value either.
            EXPECT_EQ(r.ctx().element.colourSelectionMode, 0);
        }
    }
}

TEST(PictureDescriptor, EveryPictureStartsFromTheDefaultModes)
{
    // Picture 1 sets the absolute line width mode; picture 2 reads its
    // LINE REPRESENTATION width as a real again.
    PictureRun r(metafile({[](BinaryCgm& m) { m.element(el::LINE_WIDTH_SPECIFICATION_MODE, i16s({0})).element(el::LINE_REPRESENTATION, concat({i16s({1, 1, 25}), Bytes{1}})); },
                    [](BinaryCgm& m) {
                        Bytes b = i16s({1, 1});
                        // The width is the words 2 and 32768. If the absolute mode of picture 1
                        // were still in force, the reader would stop after the first word with an
                        // integer width of 2.
                        fixed(b, 2.5);
                        b.push_back(1);
                        m.element(el::LINE_REPRESENTATION, b);
                    }}));
    ASSERT_EQ(r.picture(1), 0);
    int32_t position = 0;
    // This entry lies in the block that picture 2 sets up again, so it is examined before the next
    // picture() call and not used afterwards.
    const LineBundleEntry* first = findBundle(1, r.block().lineBundles, r.block().lineBundleCount, &position);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width.kind, VdcInteger);
    EXPECT_EQ(first->width.i, 25);
    ASSERT_EQ(r.picture(2), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    EXPECT_EQ(r.ctx().modes.lineWidth, 1);
    const LineBundleEntry* second = findBundle(1, r.block().lineBundles, r.block().lineBundleCount, &position);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->width.kind, VdcReal);
    EXPECT_FLOAT_EQ(second->width.r, 2.5f);
}

TEST(PictureDescriptor, DirectColourSelectionAndBackgroundColour)
{
    // BACKGROUND COLOUR is read as a direct colour even in indexed mode; after
    // COLOUR SELECTION MODE direct the representations read direct colours.
    PictureRun r(metafile({[](BinaryCgm& m) {
        // The order is part of the test: the background comes first, while the selection mode is
        // still indexed, and the line representation comes after the switch, with three colour
        // bytes in place of one index.
        m.element(el::BACKGROUND_COLOUR, Bytes{10, 20, 30})
            .element(el::COLOUR_SELECTION_MODE, i16s({1}))
            .element(el::LINE_REPRESENTATION, concat({i16s({4, 1}), [] { Bytes b; fixed(b, 1.0); return b; }(), Bytes{200, 100, 50}}));
    }}));
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    const AttributeBlock& b = r.block();
    EXPECT_EQ(b.backgroundGiven, 1);
    EXPECT_EQ(b.backgroundColour.kind, ColourRgb);
    // The third component being 30 shows that all three bytes were read as one colour; a colour
    // index would have taken the first byte alone.
    EXPECT_EQ(b.backgroundColour.component[2].i, 30);
    EXPECT_EQ(b.colourSelectionMode, 1);
    int32_t position = 0;
    const LineBundleEntry* e = findBundle(4, b.lineBundles, b.lineBundleCount, &position);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->colour.kind, ColourRgb);
    EXPECT_EQ(e->colour.component[0].i, 200);
    EXPECT_EQ(e->colour.component[2].i, 50);
    // The background event carries no colour values, so the colour itself has to be checked in the
    // block above.
    EXPECT_EQ(r.events("pcd 7"), std::vector<std::string>{"pcd 7"});
    EXPECT_EQ(r.events("pcd 2"), std::vector<std::string>{"pcd 2 1"});
}

TEST(PictureDescriptor, VdcExtentIsTakenOnlyWithBothAxesOpen)
{
    struct Case {
        Bytes corners;
        // The second corner expected afterwards. An extent with no width or no height is dropped
        // without an error and 32767 stays. Corners in falling order are taken as written, not
        // sorted: (300,400) to (-5,-6) keeps (-5,-6) as its second corner.
        int x2, y2;
        size_t reports;
    } cases[] = {
        {i16s({0, 0, 0, 100}), 32767, 32767, 0},
        {i16s({0, 0, 100, 0}), 32767, 32767, 0},
        {i16s({10, 20, 300, 400}), 300, 400, 1},
        {i16s({300, 400, -5, -6}), -5, -6, 1},
    };
    for (const Case& c : cases) {
        PictureRun r(metafile({[&](BinaryCgm& m) { m.element(el::VDC_EXTENT, c.corners); }}));
        ASSERT_EQ(r.picture(1), 0);
        EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
        const AttributeBlock& b = r.block();
        EXPECT_EQ(b.vdcExtent[1].x.i, c.x2);
        EXPECT_EQ(b.vdcExtent[1].y.i, c.y2);
        EXPECT_EQ(r.events("pcd 6").size(), c.reports);
        // Without a CLIP RECTANGLE the clip follows the extent.
        EXPECT_EQ(vdcFloat(b.clipRectangle[1].x), float(c.x2));
        EXPECT_EQ(vdcFloat(b.clipRectangle[1].y), float(c.y2));
    }
}

TEST(PictureDescriptor, RepresentationsReplaceOrAppendBundles)
{
    Bytes width;
    fixed(width, 3.0);
    PictureRun r(metafile({[&](BinaryCgm& m) {
        // The parameters are bundle index, line type, width and colour index. The colours 5, 6 and
        // 7 differ so that a stored entry can be traced to the element that wrote it.
        m.element(el::LINE_REPRESENTATION, concat({i16s({0, 2}), width, Bytes{5}}))    // bundle 0: ignored
            .element(el::LINE_REPRESENTATION, concat({i16s({3, 4}), width, Bytes{6}}))  // replaces bundle 3
            .element(el::LINE_REPRESENTATION, concat({i16s({9, 5}), width, Bytes{7}}))  // appended
            .element(el::TEXT_REPRESENTATION, concat({i16s({2, 3, 1}), [] { Bytes b; fixed(b, 0.5); fixed(b, 0.25); return b; }(),
                                    Bytes{8}}))
            .element(el::FILL_REPRESENTATION, concat({i16s({6, 1}), Bytes{9}, i16s({4, 2})}));
    }}));
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    const AttributeBlock& b = r.block();
    // Five predefined bundles plus the appended 9. Bundle 0 adds nothing and bundle 3 is
    // overwritten in its slot, which position 2 below confirms.
    EXPECT_EQ(b.lineBundleCount, 6);
    int32_t position = 0;
    const LineBundleEntry* three = findBundle(3, b.lineBundles, b.lineBundleCount, &position);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(three->lineType, 4);
    EXPECT_EQ(three->colour.component[0].i, 6);
    EXPECT_NE(findBundle(9, b.lineBundles, b.lineBundleCount, &position), nullptr);
    EXPECT_EQ(findBundle(0, b.lineBundles, b.lineBundleCount, &position), nullptr);
    const TextBundleEntry* text = findBundle(2, b.textBundles, b.textBundleCount, &position);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fontIndex, 3);
    EXPECT_EQ(text->precision, 1);
    EXPECT_FLOAT_EQ(text->expansion, 0.5f);
    EXPECT_FLOAT_EQ(text->spacing, 0.25f);
    const FillBundleEntry* fill = findBundle(6, b.fillBundles, b.fillBundleCount, &position);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->interiorStyle, 1);
    EXPECT_EQ(fill->colour.component[0].i, 9);
    EXPECT_EQ(fill->hatchIndex, 4);
    EXPECT_EQ(fill->patternIndex, 2);
    // Two events for three LINE REPRESENTATION elements: the ignored bundle 0 is not reported to
    // the driver either.
    EXPECT_EQ(r.events("pcd 11").size(), 2u);
    EXPECT_EQ(r.events("pcd 13").size(), 1u);
    EXPECT_EQ(r.events("pcd 14").size(), 1u);
}

TEST(PictureDescriptor, LineTypeDefinitionsOnlyForPrivateTypes)
{
    auto definition = [](int type, int dashes) {
        Bytes b = i16s({type});
        fixed(b, 8.0);
        // The dash values count up from 1, so the element at place k holds k + 1. The last one
        // kept must therefore equal MaxDashElements, which shows that the head of the list was
        // stored and the surplus dropped.
        for (int k = 0; k < dashes; ++k)
            BinaryCgm::i16(b, k + 1);
        return b;
    };
    // Type 3 is not negative, so its definition is skipped without an event. Type -2 is private
    // and stored, with its 120 dashes cut to MaxDashElements. The surplus must still be read, or
    // the element would end with an error.
    PictureRun r(metafile({[&](BinaryCgm& m) { m.element(el::LINE_AND_EDGE_TYPE_DEFINITION, definition(3, 4)).element(el::LINE_AND_EDGE_TYPE_DEFINITION, definition(-2, 120)); }}));
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << "every dash element is read: " << r.errorText();
    const AttributeBlock& b = r.block();
    // Asserted rather than expected, because the lines below index the definitions and the dash
    // list.
    ASSERT_EQ(b.lineTypeDefinitionCount, 1);
    EXPECT_EQ(b.lineTypeDefinitions[0].lineType, -2);
    ASSERT_EQ(b.lineTypeDefinitions[0].dashCount, MaxDashElements);
    EXPECT_EQ(b.lineTypeDefinitions[0].dashElements[MaxDashElements - 1], MaxDashElements);
    EXPECT_FLOAT_EQ(vdcFloat(b.lineTypeDefinitions[0].repeatLength), 8.0f);
    EXPECT_EQ(r.events("pcd 17").size(), 1u);
}

namespace {
// The entries are plain functions that ignore their first argument, so they reach the log through
// this function. It outlives a single run, hence the clearing in withPatternEntries.
std::vector<std::string>& patternLog()
{
    static std::vector<std::string> log;
    return log;
}
int hatch(void*, int32_t index, int32_t style, float sx, float sy, float ex, float ey, float cycle, int32_t n,
          const int32_t* gaps, const int32_t* types, int* status)
{
    *status = 0;
    char text[128];
    std::snprintf(text, sizeof text, "hatch %d %d %g %g %g %g %g n %d", index, style, double(sx), double(sy),
                  double(ex), double(ey), double(cycle), n);
    std::string line = text;
    // gaps and types run in parallel with n values each; every line of the hatch is logged as
    // gap/type, for example "3/1".
    for (int32_t k = 0; k < n; ++k)
        line += " " + std::to_string(gaps[k]) + "/" + std::to_string(types[k]);
    patternLog().push_back(line);
    return 0;
}
int pattern(void*, int32_t index, int32_t segment, const DevicePoint* p, int* status)
{
    *status = 0;
    char text[128];
    std::snprintf(text, sizeof text, "pattern %d %d %g %g %g %g", index, segment, double(p[0].x), double(p[0].y),
                  double(p[1].x), double(p[1].y));
    patternLog().push_back(text);
    return 0;
}
void withPatternEntries(PictureRun& r)
{
    // Clearing comes first because lines logged by an earlier run would otherwise count as output
    // of this one.
    patternLog().clear();
    setDriverEntry<Slot_hatchStyleDefinition>(r.driver.table, &hatch);
    setDriverEntry<Slot_geometricPatternDefinition>(r.driver.table, &pattern);
}
}  // namespace

TEST(PictureDescriptor, HatchAndPatternDefinitionsReachTheDriverInDeviceUnits)
{
    // Fractional mode: the values times the device width (1.0 for a driver
    // that tells no device extent). The pattern corners map through the
    // extent (0,0)-(100,100) onto the unit device square.
    Bytes hatchParams = i16s({5, 1});
    // Five different values in the order the entry prints them, so two swapped arguments would
    // change the logged line.
    for (double v : {0.0, 0.5, 1.0, 0.25, 0.125})
        fixed(hatchParams, v);
    // The line count 2 comes first, then the gaps 3 and 4, then the line types 1 and -2.
    hatchParams = concat({hatchParams, i16s({2, 3, 4, 1, -2})});
    PictureRun r(metafile({[&](BinaryCgm& m) {
                       // Extent and mode have to precede the definitions that use them. Without
                       // mode 2 the hatch values would not be read as reals, and without the
                       // extent the pattern corners would not map as expected: (50,100) becomes
                       // (0.5,1) and (100,0) becomes (1,0).
                       m.element(el::VDC_EXTENT, i16s({0, 0, 100, 100}))
                           .element(el::INTERIOR_STYLE_SPECIFICATION_MODE, i16s({2}))
                           .element(el::HATCH_STYLE_DEFINITION, hatchParams)
                           .element(el::GEOMETRIC_PATTERN_DEFINITION, i16s({7, 12, 50, 100, 100, 0}));
                   }}),
          withPatternEntries);
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    EXPECT_EQ(patternLog(), (std::vector<std::string>{"hatch 5 1 0 0.5 1 0.25 0.125 n 2 3/1 4/-2",
                                                      "pattern 7 12 0.5 1 1 0"}));
}

TEST(PictureDescriptor, HatchLineCountFromTheFileSizesNothingBeyondItsData)
{
    // Doubling either of the first two counts overflows a signed 32-bit integer, and 0x40000001
    // times four bytes wraps to 4 in 32 bits, which would look like a small, valid size. The count
    // 3 is an ordinary shortage without overflow.
    for (int64_t lines : {int64_t(0x7FFFFFFF), int64_t(0x40000001), int64_t(3)}) {
        Bytes p = i16s({1, 0});
        for (int k = 0; k < 5; ++k)
            fixed(p, 1.0);
        // Written as 32 bits to match the INTEGER PRECISION declared in the descriptor; at 16 bits
        // these counts could not be expressed.
        BinaryCgm::i32(p, lines);
        p = concat({p, i16s({1, 2, 3, 4})});   // four values where 2n are announced
        PictureRun r(metafile({[&](BinaryCgm& m) { m.element(el::INTERIOR_STYLE_SPECIFICATION_MODE, i16s({1})).element(el::HATCH_STYLE_DEFINITION, p); }},
                       [](BinaryCgm& m) { m.element(el::INTEGER_PRECISION, i16s({32})); }),
              withPatternEntries);
        ASSERT_EQ(r.picture(1), 0);
        EXPECT_EQ(r.driver.errors, std::vector<int>{ErrInsufficientData}) << lines << r.errorText();
        // A definition short of data is dropped as a whole: one error is reported, the picture
        // goes on, and the driver entry is not called with a partial list.
        EXPECT_TRUE(patternLog().empty());
    }
}

TEST(PictureDescriptor, ViewportAndDirectoryElementsAreReadAndIgnored)
{
    Bytes directory = i16s({2});
    BinaryCgm::str(directory, "aps-1");
    BinaryCgm::i32(directory, 1234);
    Bytes viewportMode = i16s({1});
    fixed(viewportMode, 1.0);
    PictureRun r(metafile({[&](BinaryCgm& m) {
        m.element(el::DEVICE_VIEWPORT, i16s({0, 0, 10, 10}))
            .element(el::DEVICE_VIEWPORT_SPECIFICATION_MODE, viewportMode)
            .element(el::DEVICE_VIEWPORT_MAPPING, i16s({1, 2, 0}))
            .element(el::APPLICATION_STRUCTURE_DIRECTORY, directory);
    }}));
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    // The bare prefix matches the event of any picture descriptor element, so none of the four may
    // reach the driver. The empty error list above shows that their parameters were still read to
    // the end.
    EXPECT_TRUE(r.events("pcd").empty());
}

TEST(PictureDescriptor, ReplacementWritesTheDefaultsAndEveryPictureStartsFromThem)
{
    // Inside METAFILE DEFAULTS REPLACEMENT the picture descriptor elements
    // change the metafile defaults and the modes every picture restores.
    BinaryCgm inner;
    // inner has no BEGIN METAFILE, so its data is a bare run of elements that serves as the
    // parameter of the replacement. The size mode comes first because the marker size 9 after it
    // is a single integer word.
    inner.element(el::MARKER_SIZE_SPECIFICATION_MODE, i16s({0})).element(el::MARKER_REPRESENTATION, concat({i16s({2, 3, 9}), Bytes{1}})).element(el::VDC_EXTENT, i16s({0, 0, 500, 400}));
    PictureRun r(metafile({[](BinaryCgm& m) { m.element(el::MARKER_REPRESENTATION, concat({i16s({1, 3, 11}), Bytes{1}})); }},
                   [&](BinaryCgm& m) { m.element(el::METAFILE_DEFAULTS_REPLACEMENT, inner.data); }));
    // Checked before any picture is interpreted: the replacement belongs to the metafile
    // descriptor, which open has already read.
    EXPECT_EQ(r.ctx().defaultModes.markerSize, 0);
    ASSERT_EQ(r.picture(1), 0);
    EXPECT_TRUE(r.driver.errors.empty()) << r.errorText();
    const AttributeBlock& b = r.block();
    EXPECT_EQ(b.markerSizeMode, 0);
    EXPECT_EQ(b.vdcExtent[1].x.i, 500);
    int32_t position = 0;
    // Bundle 2 was written by the replacement and bundle 1 by the picture. Finding both in one
    // block shows that the picture starts from a copy of the changed defaults and adds its own
    // entries to it.
    const MarkerBundleEntry* fromDefaults = findBundle(2, b.markerBundles, b.markerBundleCount, &position);
    const MarkerBundleEntry* fromPicture = findBundle(1, b.markerBundles, b.markerBundleCount, &position);
    ASSERT_NE(fromDefaults, nullptr);
    ASSERT_NE(fromPicture, nullptr);
    EXPECT_EQ(fromDefaults->size.kind, VdcInteger);
    EXPECT_EQ(fromDefaults->size.i, 9);
    EXPECT_EQ(fromPicture->size.kind, VdcInteger) << "the picture reads under the default absolute mode";
    EXPECT_EQ(fromPicture->size.i, 11);
}
