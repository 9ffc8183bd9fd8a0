/*
 * Builds small binary metafiles in memory, writes each to a temporary file, opens it through the
 * front with a recording driver and checks what the descriptor elements left behind. A test passes
 * element callbacks to metafile(), hands the bytes to Opened, and then compares the interpreter
 * context, the output state and the driver's event strings. Driver entries and options have to be
 * in place before the open, so they go in through Opened's second argument. Errors arrive in
 * driver.errors, or in the shared reported() log when a test replaces the error entry. The last
 * test runs the same checks over real files and plays their first picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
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
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
// i16s returns a new byte block, while f32 and f64 append to the block passed as their first
// argument, so a mixed parameter list starts with i16s or an empty Bytes and grows from there.
const auto i16s = BinaryCgm::words;
const auto f32 = BinaryCgm::f32;
const auto f64 = BinaryCgm::f64;
using Bytes = BinaryCgm::Bytes;

// Real precision declarations: form, then two 16-bit integers.
Bytes realPrecision(int form, int a, int b) { return i16s({form, a, b}); }

// Appends the texts in order with nothing between them; an empty list gives an empty parameter
// block.
Bytes strings(const std::vector<std::string>& texts)
{
    Bytes b;
    for (const auto& t : texts)
        BinaryCgm::str(b, t);
    return b;
}

// The elements of one defaults replacement, as its parameter bytes.
Bytes embedded(const std::function<void(BinaryCgm&)>& elements)
{
    // The inner builder writes complete elements, headers included, so its bytes can serve
    // directly as the parameter of an enclosing element.
    BinaryCgm inner;
    elements(inner);
    return inner.data;
}

using Elements = std::function<void(BinaryCgm&)>;

// The descriptor callback writes between BEGIN METAFILE and BEGIN PICTURE, the picture callback
// between BEGIN PICTURE and BEGIN PICTURE BODY. The name is a parameter because one character set
// case uses it to switch the string coding.
Bytes metafile(const Elements& descriptor, const Elements& picture = {}, const std::string& name = "test")
{
    BinaryCgm m;
    m.beginMetafile(name);
    descriptor(m);
    m.beginPicture("p");
    if (picture)
        picture(m);
    m.beginPictureBody().endPicture().endMetafile();
    return m.data;
}

// Codes the interpreter reports, whatever severity the driver gives them.
std::vector<int>& reported()
{
    // A function static because the driver entry is a plain function with no test object to write
    // to. Opened clears it, so it holds the codes of the latest open.
    static std::vector<int> codes;
    return codes;
}
// Answering severity 0 lets the interpreter carry on with an element it would otherwise drop. It
// takes the place of the recording entry, so tests that install it read reported() and not
// driver.errors.
int severityZero(void*, int code)
{
    reported().push_back(code);
    return 0;
}

// One instance with the recording driver, the file's descriptor read.
struct Opened {
    // Declared before front so that it is destroyed after it: members go in reverse order, and the
    // driver must outlive the instance opened on it.
    RecordingDriver driver;
    Front front;
    int status = 0;

    // The whole descriptor is read inside this constructor. Anything that must influence the
    // reading, such as a driver entry or an option, has to be set by the callback, which runs when
    // the members exist but the file is not yet open.
    Opened(const Bytes& bytes, const std::function<void(Opened&)>& before = {})
    {
        // Counts up over all opens of the run, so two Opened objects alive in one test do not
        // share a temporary file.
        static int serial = 0;
        reported().clear();
        if (before)
            before(*this);
        status = front.open(testfiles::writeTemp("mfd-" + std::to_string(++serial) + ".cgm", bytes), driver);
    }
    // Asks for the current context at the time of the call instead of keeping its own. With two
    // Opened alive it may belong to the other one, so such a test should stay with the driver
    // records, which are per object.
    InterpreterContext& ctx() { return *currentContext(); }
    OutputState& os() { return *front.handle; }
    std::vector<std::string> events(const std::string& prefix) const { return driver.eventsStartingWith(prefix); }
    std::string errorText() const { return ::testing::PrintToString(driver.eventsStartingWith("error")); }
};

// Has the signature of Opened's callback, so it can be passed as it is and takes effect before the
// first element is read.
void withSeverityZero(Opened& o) { setDriverEntry<Slot_reportError>(o.driver.table, &severityZero); }

// For tests that need one code to be present without fixing the full list of errors; the others
// compare driver.errors as a whole.
bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

// The stored version and the reported one differ on purpose: 7, 0 and -3 leave -1 in the context,
// yet the driver still receives the number as written, for example "mfd 1 7".
TEST(MetafileDescriptor, VersionIsDeclaredFromOneToFourAndReportedAlways)
{
    struct Case {
        int given;
        int declared;
    } cases[] = {{1, 1}, {2, 2}, {4, 4}, {7, -1}, {0, -1}, {-3, -1}};
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) { m.version(c.given); }));
        EXPECT_EQ(o.ctx().version, c.declared) << c.given;
        EXPECT_EQ(o.events("mfd 1"), std::vector<std::string>{"mfd 1 " + std::to_string(c.given)});
    }
}

// Both files carry the same directory bytes, so the declared version is the one thing that can
// make the second fail.
TEST(MetafileDescriptor, VersionFourElementsAreTakenOnceVersionFourIsDeclared)
{
    // PICTURE DIRECTORY exists from version 4 on; the version must be known
    // for it to pass the state check.
    Bytes directory = i16s({1});
    BinaryCgm::str(directory, "p1");
    BinaryCgm::i16(directory, 0x0010);
    BinaryCgm::i16(directory, 0x0200);
    Opened v4(metafile([&](BinaryCgm& m) { m.version(4).element(el::PICTURE_DIRECTORY, directory); }));
    EXPECT_EQ(v4.status, 0);
    EXPECT_TRUE(v4.driver.errors.empty()) << v4.errorText();
    Opened v1(metafile([&](BinaryCgm& m) { m.version(1).element(el::PICTURE_DIRECTORY, directory); }));
    EXPECT_TRUE(contains(v1.driver.errors, ErrVersion)) << v1.errorText();
}

// Uses the reverse of the usual order, the version coming last, so the check has to look back at
// what was already accepted.
TEST(MetafileDescriptor, VersionBelowAnElementAlreadySeenIsReported)
{
    // NAME PRECISION needs version 2; a later declaration of version 1
    // contradicts it.
    Opened o(metafile([](BinaryCgm& m) { m.element(el::NAME_PRECISION, i16s({16})).version(1); }));
    EXPECT_TRUE(contains(o.driver.errors, ErrVersionIncompatible)) << o.errorText();
}

// Each case declares a precision and follows it with an element whose values depend on it; the
// driver's event then shows how they were decoded.
TEST(MetafileDescriptor, PrecisionsChangeHowLaterValuesDecode)
{
    struct Case {
        const char* name;
        Elements elements;
        std::string expected;
    } cases[] = {
        {"integer 32",
         [](BinaryCgm& m) {
             // -70000 does not fit in 16 bits. Were the precision ignored, the first four bytes
             // would be taken as two words and the event would read 0 and 5 instead of 5 and
             // -70000.
             Bytes p;
             BinaryCgm::i32(p, 5);
             BinaryCgm::i32(p, -70000);
             m.element(el::INTEGER_PRECISION, i16s({32})).element(el::SEGMENT_PRIORITY_EXTENT, p);
         },
         "mfd 18 5 -70000"},
        {"integer 8",
         [](BinaryCgm& m) { m.element(el::INTEGER_PRECISION, i16s({8})).element(el::SEGMENT_PRIORITY_EXTENT, Bytes{3, 0xFE}); },
         "mfd 18 3 -2"},
        {"integer 24",
         [](BinaryCgm& m) { m.element(el::INTEGER_PRECISION, i16s({24})).element(el::SEGMENT_PRIORITY_EXTENT, Bytes{0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF}); },
         "mfd 18 65536 -1"},
        {"index 8", [](BinaryCgm& m) { m.element(el::INDEX_PRECISION, i16s({8})).element(el::COLOUR_MODEL, Bytes{4}); }, "mfd 19 4"},
        {"index 32",
         [](BinaryCgm& m) {
             Bytes p;
             BinaryCgm::i32(p, 3);
             m.element(el::INDEX_PRECISION, i16s({32})).element(el::COLOUR_MODEL, p);
         },
         "mfd 19 3"},
        {"colour index 16",
         [](BinaryCgm& m) { m.element(el::COLOUR_INDEX_PRECISION, i16s({16})).element(el::MAXIMUM_COLOUR_INDEX, i16s({1000})); }, "mfd 9 1000"},
        {"colour index 8 default", [](BinaryCgm& m) { m.element(el::MAXIMUM_COLOUR_INDEX, Bytes{200}); }, "mfd 9 200"},
    };
    // Version 3 is declared first so that the state check accepts COLOUR MODEL, which version 1
    // lacks.
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) {
            m.version(3);
            c.elements(m);
        }));
        EXPECT_TRUE(o.driver.errors.empty()) << c.name << o.errorText();
        // Six characters are enough to pick out the element: "mfd 18" from "mfd 18 5 -70000", and
        // "mfd 9 " with its blank from "mfd 9 1000". Another element's event cannot slip in.
        const auto got = o.events(c.expected.substr(0, 6));
        EXPECT_EQ(got, std::vector<std::string>{c.expected}) << c.name;
    }
}

// The five values all differ from their defaults except that index and name precision start at 16,
// so a value stored in the wrong field shows up.
TEST(MetafileDescriptor, PrecisionsHoldForTheMetafileAndArePictureDefaults)
{
    Opened o(metafile([](BinaryCgm& m) {
        // Each precision value is itself an integer: INTEGER PRECISION last.
        m.version(2)
            .element(el::INDEX_PRECISION, i16s({8}))
            .element(el::NAME_PRECISION, i16s({24}))
            .element(el::COLOUR_PRECISION, i16s({16}))
            .element(el::COLOUR_INDEX_PRECISION, i16s({32}))
            .element(el::INTEGER_PRECISION, i16s({32}));
    }));
    // The same numbers must be in the set used for decoding now and in the set kept for the
    // metafile.
    for (const PrecisionSet* set : {&o.ctx().element.precision, &o.ctx().metafilePrecision}) {
        EXPECT_EQ(set->integerPrecision, 32);
        EXPECT_EQ(set->indexPrecision, 8);
        EXPECT_EQ(set->namePrecision, 24);
        EXPECT_EQ(set->colourPrecision, 16);
        EXPECT_EQ(set->colourIndexPrecision, 32);
    }
    EXPECT_EQ(o.events("mfd 4"), std::vector<std::string>{"mfd 4 32 0"});
    EXPECT_EQ(o.events("mfd 16"), std::vector<std::string>{"mfd 16 24 0"});
}

TEST(MetafileDescriptor, RealPrecisionAlwaysDecodesAtTheLatestDeclaredFormat)
{
    // COLOUR VALUE EXTENT of a CIE model is six reals: each extent shows the
    // format the reals were read with.
    auto extent = [](BinaryCgm& m, int format, float first) {
        // Writes six consecutive values from first upwards in the given format. Format 0 stands
        // for fixed point, the branch taken when it is neither 32 nor 64.
        Bytes p;
        for (int k = 0; k < 6; ++k) {
            const double v = first + k;
            if (format == 32)
                f32(p, float(v));
            else if (format == 64)
                f64(p, v);
            else {
                BinaryCgm::i32(p, int64_t(std::floor(v)));   // 32.32 fixed point
                // The fraction scaled by 2 to the 32nd: 30.75 is written as whole part 30 and
                // fraction 3221225472. Taking floor for the whole part keeps the fraction from
                // going negative.
                BinaryCgm::i32(p, int64_t((v - std::floor(v)) * 4294967296.0));
            }
        }
        m.element(el::COLOUR_VALUE_EXTENT, p);
    };
    // The formats run from 32-bit float to 64-bit, back to 32-bit and then to fixed point. The way
    // back matters: if the 64-bit state stayed on, the third extent would be read at twice its
    // width.
    Opened o(metafile([&](BinaryCgm& m) {
        m.version(3).element(el::COLOUR_MODEL, i16s({2}));
        m.element(el::REAL_PRECISION, realPrecision(0, 9, 23));
        extent(m, 32, 1.5f);
        m.element(el::REAL_PRECISION, realPrecision(0, 12, 52));
        extent(m, 64, 10.25f);
        m.element(el::REAL_PRECISION, realPrecision(0, 9, 23));
        extent(m, 32, 20.5f);
        m.element(el::REAL_PRECISION, realPrecision(1, 32, 32));
        extent(m, 0, 30.75f);
    }));
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    const ColourModelTable& t = o.os().colourModels;
    // Stops the test before the loop below reads entries that may not exist.
    ASSERT_EQ(t.count, 5);   // the reset entry and four extents
    const float firsts[] = {1.5f, 10.25f, 20.5f, 30.75f};
    for (int e = 0; e < 4; ++e) {
        // COLOUR MODEL was given once, ahead of the first extent, and must hold for the four that
        // follow.
        EXPECT_EQ(t.entries[e + 1].model, ColourCieLab);
        // The six reals are stored as three pairs, so value 3 is found in pairs[1][1].
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(t.entries[e + 1].pairs[k / 2][k % 2], firsts[e] + float(k)) << e << " " << k;
    }
    // The last declaration was fixed point, so the flag left by the earlier 64-bit one must be
    // gone.
    EXPECT_EQ(o.ctx().metafilePrecision.realFixed, 1);
    EXPECT_EQ(o.ctx().metafilePrecision.real64, 0);
    EXPECT_EQ(o.events("mfd 5"), (std::vector<std::string>{"mfd 5 0 9 23 0", "mfd 5 0 12 52 0", "mfd 5 0 9 23 0",
                                                          "mfd 5 1 32 32 0"}));
}

// Two kinds of refusal are told apart. A form or type outside its enumeration gives
// ErrInvalidEnum, while a known form with unsupported sizes gives ErrIllegalData. The sizes 16/16
// are therefore refused as float and 9/23 as fixed, though each suits the other form.
TEST(MetafileDescriptor, PrecisionValuesTheEncodingLacksAreErrorsAndChangeNothing)
{
    struct Case {
        const char* name;
        ElementId element;
        Bytes params;
        int error;
    } cases[] = {
        {"integer 12", el::INTEGER_PRECISION, i16s({12}), ErrIllegalData},
        {"integer 0", el::INTEGER_PRECISION, i16s({0}), ErrIllegalData},
        {"index 64", el::INDEX_PRECISION, i16s({64}), ErrIllegalData},
        {"name 33", el::NAME_PRECISION, i16s({33}), ErrIllegalData},
        {"colour 12", el::COLOUR_PRECISION, i16s({12}), ErrIllegalData},
        {"colour index 1", el::COLOUR_INDEX_PRECISION, i16s({1}), ErrIllegalData},
        {"real float 9/24", el::REAL_PRECISION, realPrecision(0, 9, 24), ErrIllegalData},
        {"real fixed 16/32", el::REAL_PRECISION, realPrecision(1, 16, 32), ErrIllegalData},
        {"real fixed 9/23", el::REAL_PRECISION, realPrecision(1, 9, 23), ErrIllegalData},
        {"real float 16/16", el::REAL_PRECISION, realPrecision(0, 16, 16), ErrIllegalData},
        {"real form 2", el::REAL_PRECISION, realPrecision(2, 16, 16), ErrInvalidEnum},
        {"vdc type 2", el::VDC_TYPE, i16s({2}), ErrInvalidEnum},
        {"vdc type -1", el::VDC_TYPE, i16s({-1}), ErrInvalidEnum},
    };
    // The element after the refused one holds two 16-bit words. It reads as 1 and 2 if INTEGER
    // PRECISION is still 16 and the reader stands at the right place.
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) {
            m.version(2).element(c.element, c.params).element(el::SEGMENT_PRIORITY_EXTENT, i16s({1, 2}));
        }));
        // The comparison is with the full list, so a second error caused by the first would fail
        // the case.
        EXPECT_EQ(o.driver.errors, std::vector<int>{c.error}) << c.name;
        // What follows is still read with the precisions in force before.
        EXPECT_EQ(o.events("mfd 18"), std::vector<std::string>{"mfd 18 1 2"}) << c.name;
        // These are the precisions in force when a file declares none. All are compared in each
        // case, so a refused element that disturbs another field is noticed too.
        const PrecisionSet& standard = o.ctx().metafilePrecision;
        EXPECT_EQ(standard.integerPrecision, 16) << c.name;
        EXPECT_EQ(standard.indexPrecision, 16) << c.name;
        EXPECT_EQ(standard.namePrecision, 16) << c.name;
        EXPECT_EQ(standard.colourPrecision, 8) << c.name;
        EXPECT_EQ(standard.colourIndexPrecision, 8) << c.name;
        EXPECT_EQ(standard.realFixed, 1) << c.name;
        EXPECT_EQ(standard.realWhole, 16) << c.name;
        EXPECT_EQ(standard.real64, 0) << c.name;
        EXPECT_EQ(o.ctx().element.vdcType, 0) << c.name;
        EXPECT_EQ(o.os().vdcType, 0) << c.name;
        // The driver keeps the VDC type it is told: a refused one is not told.
        EXPECT_TRUE(o.events("mfd 3").empty()) << c.name;
    }
}

// Severity 0 lets both elements run to their handlers, which then differ: the name precision goes
// to the driver but not into the metafile set, while the colour model is stored.
TEST(MetafileDescriptor, RefusedPrecisionIsReportedButNotStored)
{
    // Version 1 lacks NAME PRECISION and COLOUR MODEL; with a driver that
    // answers severity 0 both are still interpreted.
    Opened o(metafile([](BinaryCgm& m) { m.version(1).element(el::NAME_PRECISION, i16s({8})).element(el::COLOUR_MODEL, i16s({4})); }),
             withSeverityZero);
    // One ErrVersion for each of the two elements, in file order.
    EXPECT_EQ(reported(), (std::vector<int>{ErrVersion, ErrVersion}));
    EXPECT_EQ(o.events("mfd 16"), std::vector<std::string>{"mfd 16 8 0"});
    // Still the default 16, although the driver was told 8.
    EXPECT_EQ(o.ctx().metafilePrecision.namePrecision, 16);
    EXPECT_EQ(o.ctx().element.colourModel, 4) << "the colour model is stored even when refused";
}

// Changing the type also has to recompute the defaults that are measured in VDC, because integer
// values make no sense in an extent from 0 to 1.
TEST(MetafileDescriptor, VdcTypeRealMakesTheDefaultsFollowTheUnitExtent)
{
    Opened o(metafile([](BinaryCgm& m) { m.version(1).element(el::VDC_TYPE, i16s({1})); }));
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    // The type is kept twice, in the context and in the output state, and the two have to agree.
    EXPECT_EQ(o.ctx().element.vdcType, 1);
    EXPECT_EQ(o.os().vdcType, 1);
    const AttributeBlock& d = o.os().defaultAttributes;
    EXPECT_EQ(d.vdcExtent[1].x.kind, VdcReal);
    EXPECT_FLOAT_EQ(d.vdcExtent[1].x.r, 1.0f);
    EXPECT_FLOAT_EQ(d.vdcExtent[1].y.r, 1.0f);
    EXPECT_FLOAT_EQ(d.lineWidth[0].r, 0.001f) << "absolute line width 0.001 of the extent";
    EXPECT_EQ(o.events("mfd 3"), std::vector<std::string>{"mfd 3 1"});
}

// The number of components follows the model: six bytes make an RGB extent, eight a CMYK one. In
// the last case the maxima 7 and 6 do not exceed the minimum 7 and are raised to 8, one above it,
// while 9 stays.
TEST(MetafileDescriptor, ColourModelAndValueExtentAreReadInTheirModel)
{
    struct Case {
        const char* name;
        int model;
        Bytes extent;
        // Four wide for CMYK. The fourth number of an RGB case is filler and is not compared.
        int minimum[4];
        int maximum[4];
    } cases[] = {
        {"rgb 8 bit", 1, Bytes{0, 0, 0, 255, 128, 255}, {0, 0, 0, 0}, {255, 128, 255, 0}},
        {"cmyk", 4, Bytes{1, 2, 3, 4, 100, 101, 102, 103}, {1, 2, 3, 4}, {100, 101, 102, 103}},
        {"maximum not above minimum", 1, Bytes{7, 7, 7, 7, 6, 9}, {7, 7, 7, 0}, {8, 8, 9, 0}},
    };
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) { m.version(3).element(el::COLOUR_MODEL, i16s({c.model})).element(el::COLOUR_VALUE_EXTENT, c.extent); }));
        EXPECT_TRUE(o.driver.errors.empty()) << c.name << o.errorText();
        const ColourModelTable& t = o.os().colourModels;
        // The index is checked before it is used; a negative one would address memory in front of
        // the table.
        ASSERT_GE(t.current, 0);
        const ColourModelEntry& e = t.entries[t.current];
        EXPECT_EQ(e.model, c.model) << c.name;
        // Three components are compared for RGB and four for CMYK.
        for (int k = 0; k < (c.model == ColourCmyk ? 4 : 3); ++k) {
            EXPECT_EQ(e.minimum[k], c.minimum[k]) << c.name << k;
            EXPECT_EQ(e.maximum[k], c.maximum[k]) << c.name << k;
        }
        EXPECT_EQ(o.events("mfd 19"), std::vector<std::string>{"mfd 19 " + std::to_string(c.model)});
    }
}

// The value 1000 needs more than eight bits, so it proves that the 16-bit colour precision was
// applied to the extent.
TEST(MetafileDescriptor, ColourValueExtentAtSixteenBitsAndMaximumColourIndexClamp)
{
    Opened o(metafile([](BinaryCgm& m) {
        Bytes index;
        // As an unsigned 32-bit index this is 4294967295, too large for the signed field that
        // holds it. It has to end at the largest int32 value and not wrap to -1.
        BinaryCgm::i32(index, 0xFFFFFFFFll);
        m.version(1)
            .element(el::COLOUR_PRECISION, i16s({16}))
            .element(el::COLOUR_VALUE_EXTENT, i16s({0, 0, 0, 1000, 1000, 1000}))
            .element(el::COLOUR_INDEX_PRECISION, i16s({32}))
            .element(el::MAXIMUM_COLOUR_INDEX, index);
    }));
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    const ColourModelTable& t = o.os().colourModels;
    EXPECT_EQ(t.entries[t.current].maximum[2], 1000);
    EXPECT_EQ(o.ctx().maxColourIndex, std::numeric_limits<int32_t>::max());
}

TEST(MetafileDescriptor, ElementsReportedToTheDriver)
{
    // A count of 2 and then two pairs, (1, 1) and (-1, 6). The event "mfd 11" carries no values,
    // so the test shows just that the list was passed over in full.
    Bytes list = i16s({2, 1, 1, -1, 6});
    Opened o(metafile([&](BinaryCgm& m) {
        m.version(2)
            .element(el::METAFILE_ELEMENT_LIST, list)
            .element(el::CHARACTER_CODING_ANNOUNCER, i16s({1}))
            .element(el::MAXIMUM_VDC_EXTENT, i16s({0, 0, 100, 200}))
            .element(el::SEGMENT_PRIORITY_EXTENT, i16s({0, 7}));
    }));
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    // The prefix has no blank after the 1, so it also matches 11, 15, 17 and 18. That makes this a
    // check of the order of the elements as well.
    EXPECT_EQ(o.events("mfd 1"), (std::vector<std::string>{"mfd 1 2", "mfd 11", "mfd 15 1", "mfd 17", "mfd 18 0 7"}));
}

// Some cases have no parameters at all, others stop part way: REAL PRECISION lacks its last
// integer, and the colour extent has four bytes of six. Both have to end in the same error.
TEST(MetafileDescriptor, MissingParametersAreInsufficientData)
{
    struct Case {
        ElementId element;
        Bytes params;
    } cases[] = {{el::METAFILE_VERSION, {}},
                 {el::VDC_TYPE, {}},
                 {el::INTEGER_PRECISION, {}},
                 {el::REAL_PRECISION, i16s({0, 9})},
                 {el::MAXIMUM_COLOUR_INDEX, {}},
                 {el::COLOUR_VALUE_EXTENT, Bytes{0, 0, 0, 255}},
                 {el::MAXIMUM_VDC_EXTENT, i16s({1, 2})},
                 {el::SEGMENT_PRIORITY_EXTENT, i16s({1})}};
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) { m.version(2).element(c.element, c.params); }));
        EXPECT_TRUE(contains(o.driver.errors, ErrInsufficientData)) << c.element.id << o.errorText();
    }
}

// ---- Defaults replacement ---------------------------------------------------

TEST(MetafileDescriptorDefaults, ElementsInsideBecomeMetafileDefaults)
{
    // The mode must come before the bundle. With absolute widths in force, the two bytes 0, 30 are
    // read as a VDC width; in the default mode 1 the same bytes would be taken as part of a scale
    // factor.
    Bytes inner = embedded([](BinaryCgm& m) {
        m.element(el::LINE_WIDTH_SPECIFICATION_MODE, i16s({0}))                   // absolute
            .element(el::VDC_EXTENT, i16s({0, 0, 100, 200}))
            .element(el::LINE_REPRESENTATION, Bytes{0, 7, 0, 2, 0, 30, 3});   // LINE REPRESENTATION 7: type 2, width 30 VDC, colour 3
    });
    // VDC TYPE comes after the replacement because, without an explicit extent, it would set the
    // defaults to the unit extent. Here the integer extent from 0, 0 to 100, 200 has to survive.
    Opened o(metafile([&](BinaryCgm& m) {
        m.version(2).element(el::METAFILE_DEFAULTS_REPLACEMENT, inner).element(el::VDC_TYPE, i16s({1}));   // then VDC TYPE real
    }));
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    OutputState& os = o.os();
    const AttributeBlock& d = os.defaultAttributes;
    EXPECT_EQ(d.lineWidthMode, 0);
    // The mode is kept both in the default block and in the context, and the two must match for
    // later widths to be read correctly.
    EXPECT_EQ(o.ctx().defaultModes.lineWidth, 0);
    // VDC TYPE after an explicit extent keeps the extent.
    EXPECT_EQ(os.defaultsExtentGiven, 1);
    EXPECT_EQ(d.vdcExtent[1].x.kind, VdcInteger);
    EXPECT_EQ(d.vdcExtent[1].x.i, 100);
    EXPECT_EQ(d.vdcExtent[1].y.i, 200);
    int32_t position = -1;
    const LineBundleEntry* bundle = findBundle(7, d.lineBundles, d.lineBundleCount, &position);
    // The next lines dereference the bundle, so a failed lookup ends the test here.
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->lineType, 2);
    EXPECT_EQ(bundle->width.kind, VdcInteger);
    EXPECT_EQ(bundle->width.i, 30);
    EXPECT_EQ(bundle->colour.component[0].i, 3);
    // The picture's block starts from the new defaults and is written again.
    EXPECT_EQ(os.currentBlock, &os.currentAttributes);
    // The extent set in the defaults has reached the picture's own block, which shows that the
    // copy was made after the replacement was read.
    EXPECT_EQ(os.currentAttributes.vdcExtent[1].y.i, 200);
    EXPECT_EQ(o.events("mfd 12"), std::vector<std::string>{"mfd 12"});
    EXPECT_EQ(o.events("mfd 0"), std::vector<std::string>{"mfd 0"});
    // The flag must be down again, or the elements that follow would still be treated as part of
    // the replacement.
    EXPECT_EQ(o.ctx().inDefaults, 0);
}

// Each case ends the embedded loop in a different way, and the outer reader must still stand at
// the first byte after the replacement. The SEGMENT PRIORITY EXTENT behind it shows whether that
// holds.
TEST(MetafileDescriptorDefaults, LengthAccountingEndsExactlyAtTheReplacement)
{
    struct Case {
        const char* name;
        Bytes inner;
        std::vector<int> errors;
        int lineWidthMode;   // of the defaults afterwards
    } cases[] = {
        // An odd-length element is padded inside the replacement.
        {"odd length", embedded([](BinaryCgm& m) {
             // Three bytes of colour need one byte of padding before the next header. Without
             // skipping it, the mode element would be read one byte off and mode 2 would not
             // arrive.
             m.element(el::BACKGROUND_COLOUR, Bytes{1, 2, 3}).element(el::LINE_WIDTH_SPECIFICATION_MODE, i16s({2}));
         }),
         {}, 2},
        // An unknown element (class 2 has no id 30) ends the embedded loop; the rest is passed over.
        {"unknown element", embedded([](BinaryCgm& m) {
             // The mode 2 written after the unknown element must not be applied, so the defaults
             // keep their initial mode 1.
             m.element(2, 30, i16s({5})).element(el::LINE_WIDTH_SPECIFICATION_MODE, i16s({2}));
         }),
         {ErrUnrecognizedElement}, 1},
        // An element claiming more bytes than the replacement holds is cut
        // at its end.
        {"element beyond", [] {
             // An element header packs the class from bit 12, the id from bit 5 and the length in
             // the low five bits: class 2, id 3 and length 2 give 0x2062. It is written by hand
             // because the next header has to state a false length.
             Bytes b = i16s({(2 << 12) | (3 << 5) | 2, 0});   // LINE WIDTH SPECIFICATION MODE absolute
             BinaryCgm::i16(b, (2 << 12) | (6 << 5) | 8);     // VDC EXTENT claiming 8 bytes, holding 4
             BinaryCgm::i16(b, 5);
             BinaryCgm::i16(b, 6);
             return b;
         }(),
         {ErrInsufficientData}, 0},
    };
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) {
            m.version(2).element(el::METAFILE_DEFAULTS_REPLACEMENT, c.inner).element(el::SEGMENT_PRIORITY_EXTENT, i16s({4, 9}));
        }));
        EXPECT_EQ(o.driver.errors, c.errors) << c.name << o.errorText();
        // Reading 4 and 9 means that no byte of the replacement was left over and none of the next
        // element was used up.
        EXPECT_EQ(o.events("mfd 18"), std::vector<std::string>{"mfd 18 4 9"}) << c.name;
        EXPECT_EQ(o.os().defaultAttributes.lineWidthMode, c.lineWidthMode) << c.name;
        // The remaining length is counted in bits and must end at exactly zero, also when the loop
        // stopped early or an element claimed too much.
        EXPECT_EQ(o.ctx().defaultsRemainingBits, 0) << c.name;
        EXPECT_EQ(o.events("mfd 0"), std::vector<std::string>{"mfd 0"}) << c.name;
    }
}

// The replacement is refused as a whole, so neither of its two modes may reach the defaults, not
// even the one that fits in the first partition.
TEST(MetafileDescriptorDefaults, PartitionedReplacementIsRefusedAndTheDefaultsStay)
{
    // Two elements of four bytes each, a header word and a parameter word. The cut at 4 thus falls
    // between them, and the refusal is due to the partitioning and not to a divided element.
    Bytes inner = embedded([](BinaryCgm& m) { m.element(el::LINE_WIDTH_SPECIFICATION_MODE, i16s({0})).element(el::MARKER_SIZE_SPECIFICATION_MODE, i16s({0})); });
    Opened o(metafile([&](BinaryCgm& m) {
        m.version(2);
        m.partitioned(el::METAFILE_DEFAULTS_REPLACEMENT, inner, {4, inner.size() - 4});
    }));
    EXPECT_TRUE(contains(o.driver.errors, ErrDefaultsContinuation)) << o.errorText();
    EXPECT_EQ(o.os().defaultAttributes.lineWidthMode, 1);
    EXPECT_EQ(o.os().defaultAttributes.markerSizeMode, 1);
    EXPECT_TRUE(o.events("mfd 12").empty());
    EXPECT_EQ(o.events("mfd 0"), std::vector<std::string>{"mfd 0"}) << "the current block still takes the defaults";
    EXPECT_EQ(o.os().currentBlock, &o.os().currentAttributes);
    EXPECT_EQ(o.ctx().majorState, 2);
}

// The inner replacement is empty and reported as unrecognized. With severity 0 the loop continues,
// so the mode after it is still applied, while "mfd 12" appears once, for the outer element.
TEST(MetafileDescriptorDefaults, ReplacementInsideItselfIsUnrecognized)
{
    Bytes inner = embedded([](BinaryCgm& m) { m.element(el::METAFILE_DEFAULTS_REPLACEMENT).element(el::LINE_WIDTH_SPECIFICATION_MODE, i16s({3})); });
    Opened o(metafile([&](BinaryCgm& m) { m.version(2).element(el::METAFILE_DEFAULTS_REPLACEMENT, inner); }), withSeverityZero);
    EXPECT_TRUE(contains(reported(), ErrUnrecognizedElement)) << ::testing::PrintToString(reported());
    EXPECT_EQ(o.events("mfd 12"), std::vector<std::string>{"mfd 12"});
    EXPECT_EQ(o.os().defaultAttributes.lineWidthMode, 3) << "the loop goes on after the inner element";
}

// ---- Producer detection -----------------------------------------------------

TEST(MetafileDescriptorProducer, DetectedFromTheDescriptionWhileTheOptionAsks)
{
    struct Case {
        int option;
        std::vector<std::string> descriptions;
        int producer;
    } cases[] = {
        {1, {"Freelance Graphics"}, ProducerFreelance},
        {1, {"made by lotus freelance"}, ProducerFreelance},
        {1, {"LOTUS 1-2-3"}, ProducerLotus},
        {1, {"Corel Draw"}, ProducerCorel},
        {1, {"harvard graphics"}, ProducerHarvard},
        {1, {"gss*cgm"}, ProducerGss},
        {1, {"ImageMark Software"}, ProducerImageMark},
        {1, {"GS"}, ProducerDetect},
        {1, {"plain", "then Harvard"}, ProducerHarvard},
        {1, {"Corel", "Lotus"}, ProducerCorel},
        {0, {"Lotus"}, 0},
        {4, {"Corel"}, ProducerLotus},
    };
    // The option is set in the callback because the descriptions are searched while the file is
    // being opened.
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) {
                     m.version(1);
                     for (const auto& d : c.descriptions)
                         m.element(el::METAFILE_DESCRIPTION, strings({d}));
                 }),
                 [&](Opened& self) { self.front.option(31, c.option); });
        EXPECT_EQ(o.os().metafileProducer, c.producer) << c.descriptions[0];
        // Each description goes to the driver, whether or not the search is on or has succeeded.
        EXPECT_EQ(o.events("mfd 2").size(), c.descriptions.size());
    }
}

TEST(MetafileDescriptorProducer, LongDescriptionIsReportedInChunksAndEachIsSearched)
{
    // One chunk and 100 characters more, so the text has to be delivered in exactly two events.
    std::string text(DescriptionChunk + 100, 'x');
    // The name starts ten characters into the second chunk and lies wholly inside it, so a search
    // of the first chunk alone would miss it.
    text.replace(DescriptionChunk + 10, 7, "HARVARD");
    Opened o(metafile([&](BinaryCgm& m) { m.version(1).element(el::METAFILE_DESCRIPTION, strings({text})); }));
    const auto chunks = o.events("mfd 2");
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size(), std::string("mfd 2 ").size() + DescriptionChunk);
    EXPECT_EQ(chunks[1], "mfd 2 " + text.substr(DescriptionChunk));
    // No producer option is set in this test, so the search is active without being asked for.
    EXPECT_EQ(o.os().metafileProducer, ProducerHarvard);
}

TEST(MetafileDescriptorProducer, DescriptionWithoutStringIsAnError)
{
    Opened o(metafile([](BinaryCgm& m) { m.version(1).element(el::METAFILE_DESCRIPTION); }));
    EXPECT_EQ(o.driver.errors, std::vector<int>{ErrStringMissing});
}

// ---- Lists -------------------------------------------------------------------

TEST(MetafileDescriptorLists, FontListGrowsAndHoldsEveryName)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("Font-" + std::to_string(i));
    // The long name comes last, at index 20, beyond the short ones that the loop below compares.
    names.push_back(std::string(300, 'L'));
    Opened o(metafile([&](BinaryCgm& m) {
        m.version(1).element(el::FONT_LIST, strings({"Old"})).element(el::FONT_LIST, strings(names));
    }));
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    // Checked first because the following lines index the list up to its last entry.
    ASSERT_EQ(o.os().fontListCount, 21);
    for (int i = 0; i < 20; ++i)
        EXPECT_STREQ(o.os().fontList[i], names[size_t(i)].c_str());
    EXPECT_EQ(std::string(o.os().fontList[20]), std::string(255, 'L')) << "a name is cut to 255 characters";
    const auto reports = o.events("mfd 13");
    // One report from the first list and 21 from the second. The driver receives the long name
    // already cut.
    ASSERT_EQ(reports.size(), 22u);
    EXPECT_EQ(reports[0], "mfd 13 Old");
    EXPECT_EQ(reports[21], "mfd 13 " + std::string(255, 'L'));
}

// The error does not preserve the earlier list: the names A and B are gone afterwards.
TEST(MetafileDescriptorLists, EmptyFontListEmptiesTheListAndIsReported)
{
    Opened o(metafile([](BinaryCgm& m) { m.version(1).element(el::FONT_LIST, strings({"A", "B"})).element(el::FONT_LIST); }));
    EXPECT_EQ(o.driver.errors, std::vector<int>{ErrStringMissing});
    EXPECT_EQ(o.os().fontListCount, 0);
}

TEST(MetafileDescriptorLists, CharacterSetListPairsReachTheDriver)
{
    struct Case {
        const char* name;
        // The name can start with an escape sequence that selects the coding of later strings. In
        // the second case ESC % / L makes each character two bytes long.
        std::string metafileName;
        Bytes params;
        // The file puts the type before its designation, the report puts it after: 0, "B", 4, "I"
        // becomes "B 0 I 4".
        std::string report;
        std::vector<int> errors;
    } cases[] = {
        {"plain", "plain",
         [] {
             Bytes b = i16s({0});
             BinaryCgm::str(b, "B");
             BinaryCgm::i16(b, 4);
             BinaryCgm::str(b, "I");
             return b;
         }(),
         "mfd 14 B 0 I 4", {}},
        {"two-byte coding", "\x1B%/Lname",
         [] {
             Bytes b = i16s({4});
             // The explicit length of 4 is needed because the text contains zero bytes; built from
             // the literal alone the string would end at once. Its four bytes decode to the two
             // characters "B-".
             BinaryCgm::str(b, std::string("\0B\0-", 4));
             return b;
         }(),
         "mfd 14 B- 4", {}},
        {"designation missing", "plain",
         [] {
             // The second pair has a type but no designation. The complete first pair is still
             // reported, and the missing string is an error.
             Bytes b = i16s({0});
             BinaryCgm::str(b, "B");
             BinaryCgm::i16(b, 1);
             return b;
         }(),
         "mfd 14 B 0", {ErrDataRecordMissing}},
    };
    for (const Case& c : cases) {
        Opened o(metafile([&](BinaryCgm& m) { m.version(1).element(el::CHARACTER_SET_LIST, c.params); }, {}, c.metafileName));
        EXPECT_EQ(o.driver.errors, c.errors) << c.name << o.errorText();
        EXPECT_EQ(o.events("mfd 14"), std::vector<std::string>{c.report}) << c.name;
    }
}

// ---- Elements only the driver takes --------------------------------------------

namespace {
// The entries below are plain functions, so their log is a function static, which
// withDriverOnlyEntries clears before each open.
std::vector<std::string>& driverOnly()
{
    static std::vector<std::string> log;
    return log;
}
// Logs the two counts and the last value of each array. The last values are right only if the
// lengths and the layout of the record are. Both counts must be at least 1, since each index is
// computed as a product minus one.
int calibration(void*, const ColourCalibrationRecord* r, int* status)
{
    *status = 0;
    std::string line = "calibration " + std::to_string(r->selection) + " n " + std::to_string(r->tableLength) + " m " +
                       std::to_string(r->colourCount);
    char text[64];
    std::snprintf(text, sizeof text, " %g %g %g", double(r->tables[2][2 * r->tableLength - 1]),
                  double(r->colours[4 * r->colourCount - 1]), double(r->colourReals[3 * r->colourCount - 1]));
    driverOnly().push_back(line + text);
    return 0;
}
// Called once for each property. The text is taken by its length in w[3], so it does not depend on
// a closing zero.
int fontProperty(void*, const intptr_t* w, int* status)
{
    *status = 0;
    driverOnly().push_back("property " + std::to_string(w[1]) + " " + std::to_string(w[2]) + " " +
                           std::string(reinterpret_cast<const char*>(w[4]), size_t(w[3])));
    return 0;
}
// Here both texts are read up to their closing zero, unlike the property entry above, which uses a
// length.
int glyphs(void*, const intptr_t* w, int* status)
{
    *status = 0;
    driverOnly().push_back("glyphs " + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " +
                           reinterpret_cast<const char*>(w[3]) + " " + std::to_string(w[4]) + " " +
                           std::to_string(w[5]) + " " + reinterpret_cast<const char*>(w[7]));
    return 0;
}
int symbols(void*, const SymbolLibraryRecord* r, int* status)
{
    *status = 0;
    std::string line = "symbols " + std::to_string(r->count);
    // Names are joined with a blank, so one that contains a blank itself, like "library two", can
    // be told from two names just by the count in front.
    for (int32_t i = 0; i < r->count; ++i)
        line += " " + std::string(r->names[i].text ? r->names[i].text : "", size_t(r->names[i].length));
    driverOnly().push_back(line);
    return 0;
}
// Meant as Opened's callback: the four entries must be in the table before the descriptor is read.
void withDriverOnlyEntries(Opened& o)
{
    driverOnly().clear();
    OutputDriverTable& t = o.driver.table;
    setDriverEntry<Slot_colourCalibration>(t, &calibration);
    setDriverEntry<Slot_fontProperties>(t, &fontProperty);
    setDriverEntry<Slot_glyphMapping>(t, &glyphs);
    setDriverEntry<Slot_symbolLibraryList>(t, &symbols);
}

// COLOUR CALIBRATION at the default precisions: reals 16.16 fixed, CMYK
// components 8 bits.
Bytes calibrationParams(int32_t n, int32_t m, int tableReals, int colours)
{
    Bytes b = i16s({1});
    // Shifting by 16 puts the number into the whole part of a 16.16 real: 5 is written as
    // 0x00050000.
    for (int k = 0; k < 21; ++k)
        BinaryCgm::i32(b, int64_t(k) << 16);
    BinaryCgm::i16(b, n);
    for (int k = 0; k < tableReals; ++k)
        BinaryCgm::i32(b, int64_t(k + 1) << 16);
    // The tables take six reals for each unit of n. The colour part is written only when they are
    // complete; otherwise the parameters stop inside the tables.
    if (tableReals == 6 * n) {
        BinaryCgm::i16(b, m);
        // Four bytes for each colour, with only the last one changing from colour to colour: 40,
        // 41 and so on.
        for (int k = 0; k < colours; ++k)
            b.insert(b.end(), {10, 20, 30, uint8_t(40 + k)});
        // Three reals for each colour, numbered from 100 so that they cannot be mistaken for table
        // values.
        for (int k = 0; k < 3 * colours; ++k)
            BinaryCgm::i32(b, int64_t(k + 100) << 16);
    }
    return b;
}
}  // namespace

TEST(MetafileDescriptorLists, DriverOnlyElementsReachTheirEntries)
{
    // Two properties in one element, each made of two integers and a string; they have to arrive
    // as two separate calls.
    Bytes properties = i16s({3, 2});
    BinaryCgm::str(properties, "Arial");
    BinaryCgm::i16(properties, 4);
    BinaryCgm::i16(properties, 1);
    BinaryCgm::str(properties, "bold");
    Bytes glyph = i16s({2, 4});
    BinaryCgm::str(glyph, "set");
    BinaryCgm::i16(glyph, 9);
    BinaryCgm::i16(glyph, 5);
    BinaryCgm::str(glyph, "map");
    Opened o(metafile([&](BinaryCgm& m) {
                 m.version(3)
                     .element(el::COLOUR_CALIBRATION, calibrationParams(2, 2, 12, 2))
                     .element(el::FONT_PROPERTIES, properties)
                     .element(el::GLYPH_MAPPING, glyph)
                     .element(el::SYMBOL_LIBRARY_LIST, strings({"lib1", "library two"}));
             }),
             withDriverOnlyEntries);
    EXPECT_TRUE(o.driver.errors.empty()) << o.errorText();
    // With n and m both 2, the twelve table reals run from 1 to 12, the last colour byte is 40 + 1
    // = 41 and the last of the six colour reals is 100 + 5 = 105.
    EXPECT_EQ(driverOnly(), (std::vector<std::string>{"calibration 1 n 2 m 2 12 41 105", "property 3 2 Arial",
                                                      "property 4 1 bold", "glyphs 2 4 set 9 5 map",
                                                      "symbols 2 lib1 library two"}));
    // Without a blank the prefix matches 20 to 23. The file has no description element, whose
    // events would start the same way.
    EXPECT_EQ(o.events("mfd 2"), (std::vector<std::string>{"mfd 20", "mfd 21", "mfd 22", "mfd 23"}));
}

TEST(MetafileDescriptorLists, CountsFromTheFileSizeNothingBeyondTheirData)
{
    // Table lengths and colour counts near the 32-bit limit with a few bytes
    // behind them: the element ends as short of data, the entry is not called.
    Opened o(metafile([&](BinaryCgm& m) {
                 // INTEGER PRECISION 32 lets the counts take their extreme values. The selection
                 // in front of them is still written as a 16-bit word.
                 m.version(3)
                     .element(el::INTEGER_PRECISION, i16s({32}))
                     .element(el::COLOUR_CALIBRATION, [] {
                         Bytes b = i16s({1});
                         for (int k = 0; k < 21; ++k)
                             BinaryCgm::i32(b, 0);
                         // Six reals for each of 2147483647 entries is far beyond 32 bits, so the
                         // size has to be held against the data left before it is used.
                         BinaryCgm::i32(b, 0x7FFFFFFF);
                         BinaryCgm::i32(b, 0);
                         return b;
                     }())
                     .element(el::COLOUR_CALIBRATION, [] {
                         Bytes b = i16s({1});
                         for (int k = 0; k < 21; ++k)
                             BinaryCgm::i32(b, 0);
                         BinaryCgm::i32(b, 0);
                         // At four bytes a colour, 0x40000000 colours need 2 to the 32nd bytes,
                         // which is 0 in 32-bit arithmetic. A size computed that way would seem to
                         // fit the four bytes present.
                         BinaryCgm::i32(b, 0x40000000);
                         b.insert(b.end(), {1, 2, 3, 4});
                         return b;
                     }());
             }),
             withDriverOnlyEntries);
    // One error for each element: the second is reached and judged by itself after the first has
    // failed.
    EXPECT_EQ(o.driver.errors, (std::vector<int>{ErrInsufficientData, ErrInsufficientData})) << o.errorText();
    EXPECT_TRUE(driverOnly().empty());
}

// ---- Real metafiles ----------------------------------------------------------

TEST(MetafileDescriptorCorpus, EveryFileReadsItsDescriptorsAsItHoldsThem)
{
    // Hand-checked from each file's bytes: version, VDC type, the real
    // precision (fixed flag, whole bits), colour and colour index precision,
    // maximum colour index, the colour value extent maximum, the number of
    // fonts and the first, and the picture's VDC extent and scaling mode.
    struct Expected {
        // Compared with the start of the base name, so it has to be long enough to tell similar
        // names apart; two rows differ only in their last digits.
        const char* prefix;   // the files whose names start so
        int version;
        int vdcType;
        int realFixed, realWhole;
        int colourPrecision, colourIndexPrecision;
        int maxColourIndex;
        // Compared with the maximum of the first colour component alone.
        int extentMax;
        int fonts;
        const char* firstFont;
        float extent[4];
        int scalingMode;
        float factor;
    };
    // Rows with VDC type 0 expect integer corners and those with type 1 real ones. A scaling mode
    // of 0 goes with a factor of 0.
    const Expected table[] = {
        {"1STPRIZE", 1, 0, 1, 16, 16, 16, 63, 1000, 0, "", {0, 0, 32767, 32767}, 0, 0.0f},
        {"2MANSAW", 1, 0, 1, 16, 16, 16, 63, 1000, 0, "", {0, 0, 7861, 2360}, 0, 0.0f},
        {"AIR-TERM", 1, 0, 1, 16, 16, 16, 63, 1000, 0, "", {0, 0, 9021, 2046}, 0, 0.0f},
        {"AXE", 1, 0, 1, 16, 16, 16, 63, 1000, 0, "", {0, 0, 1827, 5911}, 0, 0.0f},
        {"BACGND07", 1, 0, 1, 16, 16, 16, 63, 1000, 0, "", {0, 0, 7734, 7738}, 0, 0.0f},
        {"ICN-S1000DBIKE-AAA-D000000-0-U8025-00502", 4, 1, 0, 9, 8, 8, 1, 255, 1, "HELVETICA",
         {1.56564f, 25.99210f, 173.54924f, 181.23358f}, 1, 1.0f},
        {"ICN-S1000DBIKE-AAA-D000000-0-U8025-00536", 4, 1, 0, 9, 8, 8, 1, 255, 1, "Arial",
         {0.07031f, 10.79685f, 167.75692f, 143.18196f}, 1, 1.0f},
        {"allelm01", 1, 0, 1, 16, 8, 8, 254, 255, 4, "Helvetica", {0, 0, 1000, 1000}, 1, 0.1f},
        {"col_disassembly", 4, 0, 1, 16, 8, 16, 255, 255, 13, "Times-Roman", {-163, -163, 26837, 32765}, 1,
         0.00642752f},
        {"techdraw", 1, 0, 0, 9, 8, 8, 63, 255, 39, "NOT_USED", {0, 0, 7650, 10050}, 0, 0.0f},
    };
    const auto files = testfiles::corpusFiles();
    // A missing corpus is a failure and not a skip, so the test cannot pass without having read
    // anything.
    if (files.empty())
        FAIL() << "no corpus at " << CGM_CORPUS_DIR;
    int checked = 0;
    for (const auto& path : files) {
        const std::string name = testfiles::baseName(path);
        RecordingDriver driver;
        Front f;
        ASSERT_EQ(f.open(path, driver), 0) << name << ::testing::PrintToString(driver.eventsStartingWith("error"));
        InterpreterContext& c = *currentContext();
        OutputState& os = *f.handle;
        // Copies are taken before the picture is played, because the table describes the state
        // after the descriptor and playing may change it.
        const int version = c.version;
        const int vdcType = os.vdcType;
        const PrecisionSet p = c.metafilePrecision;
        const int maxIndex = c.maxColourIndex;
        const ColourModelEntry extent = os.colourModels.entries[os.colourModels.current];
        const int fonts = os.fontListCount;
        const std::string firstFont = fonts > 0 ? os.fontList[0] : "";
        // Plays the first picture, which brings in its picture descriptor. The extent and scaling
        // checks below depend on this having happened.
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 1}), 0) << name;
        // Descriptor and picture descriptor elements read without an error.
        for (const auto& e : driver.eventsStartingWith("error"))
            EXPECT_TRUE(e.find(" at 1/") == std::string::npos && e.find(" at 2/") == std::string::npos) << name << e;
        // The blank after the 1 keeps out the font events, which start with "mfd 13".
        EXPECT_EQ(driver.eventsStartingWith("mfd 1 ").size(), 1u) << name;
        // Holds for files with a single font list; a second list would add reports while replacing
        // the names.
        EXPECT_EQ(size_t(fonts), driver.eventsStartingWith("mfd 13 ").size()) << name;

        // Files that match no row still go through the general checks above.
        for (const Expected& e : table) {
            if (name.compare(0, std::strlen(e.prefix), e.prefix) != 0)
                continue;
            ++checked;
            EXPECT_EQ(version, e.version) << name;
            EXPECT_EQ(vdcType, e.vdcType) << name;
            EXPECT_EQ(p.realFixed, e.realFixed) << name;
            EXPECT_EQ(p.realWhole, e.realWhole) << name;
            EXPECT_EQ(p.real64, 0) << name;
            EXPECT_EQ(p.colourPrecision, e.colourPrecision) << name;
            EXPECT_EQ(p.colourIndexPrecision, e.colourIndexPrecision) << name;
            EXPECT_EQ(maxIndex, e.maxColourIndex) << name;
            EXPECT_EQ(extent.maximum[0], e.extentMax) << name;
            EXPECT_EQ(fonts, e.fonts) << name;
            EXPECT_EQ(firstFont, e.firstFont) << name;
            const AttributeBlock& b = os.currentAttributes;
            // Ordered as the extent in the table: x and y of the first corner, then of the second.
            const VdcValue corners[4] = {b.vdcExtent[0].x, b.vdcExtent[0].y, b.vdcExtent[1].x, b.vdcExtent[1].y};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(corners[k].kind, e.vdcType ? VdcReal : VdcInteger) << name;
                // Integer corners are converted so that both kinds share one comparison; values of
                // this size are exact in a float.
                const float v = corners[k].kind == VdcReal ? corners[k].r : float(corners[k].i);
                EXPECT_NEAR(v, e.extent[k], 1e-4f) << name << " corner " << k;
            }
            // The picture set-up resets the block's mode; the driver was told.
            char scaling[64];
            // Formatted with %g so that the text can be compared directly: mode 1 with factor 0.1
            // gives "pcd 1 1 0.1".
            std::snprintf(scaling, sizeof scaling, "pcd 1 %d %g", e.scalingMode, double(e.factor));
            EXPECT_EQ(driver.eventsStartingWith("pcd 1 "), std::vector<std::string>{scaling}) << name;
            EXPECT_NEAR(b.metricScaleFactor, e.factor, 1e-6f) << name;
        }
    }
    // One match for each of the ten rows. A file missing from the corpus would otherwise leave its
    // row unchecked without notice.
    EXPECT_EQ(checked, 10);
}
