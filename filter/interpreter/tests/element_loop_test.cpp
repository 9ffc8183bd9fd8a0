/*
 * Runs the interpreter's main loop and segment loop and checks the result, the reported errors,
 * the states, and which elements reached a handler or ended as executed. The LoopTest groups play
 * a scripted list of elements, and the script records what the handlers saw and what each element
 * end was told. A few tests call elementFilter directly to look at one flag. The last group sends
 * real binary bytes through the reader with the global class handlers replaced, so it has to put
 * them back. Driver entries and state fields are set before the loop is started, since the loop
 * acts on them as it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgm_builder.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/records/errors.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "loop_script.h"
#include "interpreter/records/output_state.h"
#include "interpreter/front/picture_directory.h"
#include "interpreter/readers/reader_table.h"
#include "recording_driver.h"
#include "state_records_fixture.h"
#include "test_files.h"

namespace {
using loopscript::Element;
using loopscript::el;
using loopscript::LoopTest;
using loopscript::script;
using loopscript::text;
using loopscript::unknownElement;
using loopscript::version;

// One expected error, compared field by field and in order with what errors() returns.
struct Report {
    long code;
    long severity;
    const char* text;
};

// (code, MajorState, MinorState) when the handler got the element.
struct At {
    // The state is the one after the transition: BEGIN PICTURE BODY is seen in major state 7, not
    // in 6 where it was read.
    int code;
    int major;
    int minor;
    bool operator==(const At& o) const { return code == o.code && major == o.major && minor == o.minor; }
};

std::ostream& operator<<(std::ostream& out, const At& a)
{
    return out << "{" << a.code << ", " << a.major << ", " << a.minor << "}";
}

// One scripted run of the main loop. A refused element is missing from handled but still has a 0
// in executed, so the two lists can differ in length. The final states are those left when the
// loop returns.
struct LoopCase {
    const char* name;
    std::vector<Element> elements;
    // 0 after a picture has ended, -1 when the loop was stopped or ran out of input, -2 after END
    // METAFILE, -33 when there was no input to detect an encoding from.
    int result;
    std::vector<Report> reports;
    std::vector<At> handled;      // after the common opening, see below
    std::vector<int> executed;    // endElement arguments after the opening
    int major;
    int minor;
};

// The shortest way into a picture body. The version has to come before the picture, because the
// rows depend on it to decide which elements are allowed.
std::vector<Element> opening(int v)
{
    return {el(EC_BEGMF), version(v), el(EC_BEGPIC), el(EC_BEGPICBODY)};
}

const std::vector<At> OpeningHandled = {{EC_BEGMF, 2, 0}, {EC_MFVERSION, 2, 0}, {EC_BEGPIC, 6, 0}, {EC_BEGPICBODY, 7, 0}};

std::vector<Element> withOpening(int v, std::vector<Element> rest)
{
    std::vector<Element> all = opening(v);
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Gives an element two separate ways to fail, the result word and the element error; 0 means no
// failure by that way. With both set the element error is the one reported: -45 together with -35
// yields only -35.
Element failing(int code, int resultWord, int elementError)
{
    Element e = el(code);
    e.resultWord = resultWord;
    e.elementError = elementError;
    return e;
}

// Cases that open a version-v picture body list only what follows it.
const LoopCase Cases[] = {
    {"FirstElementNotBeginMetafile", {el(EC_BEGPIC), el(EC_ENDPIC)}, -1,
     {{-76, 3, "BEGIN METAFILE element not found"}}, {}, {}, 0, 0},
    {"EmptyInput", {}, -33, {{-33, 3, "metafile encoding not detected"}}, {}, {}, 0, 0},
    {"BeginSegmentInVersion1", withOpening(1, {el(EC_BEGSEG), el(EC_LINE), el(EC_ENDPIC)}), 0,
     {{-72, 1, "element forbidden in current metafile version"}},
     {{EC_LINE, 7, 0}, {EC_ENDPIC, 1, 0}}, {0, 1, 1}, 1, 0},
    {"ColourSelectionModeInVersion1Body", withOpening(1, {el(EC_COLRMODE), el(EC_ENDPIC)}), 0,
     {{-73, 1, "element forbidden here in current metafile version"}},
     {{EC_ENDPIC, 1, 0}}, {0, 1}, 1, 0},
    {"ColourSelectionModeInVersion2Body", withOpening(2, {el(EC_COLRMODE), el(EC_ENDPIC)}), 0, {},
     {{EC_COLRMODE, 7, 0}, {EC_ENDPIC, 1, 0}}, {1, 1}, 1, 0},
    {"SegmentInBodyPushesAndPops",
     withOpening(2, {el(EC_BEGSEG), el(EC_LINE), el(EC_ENDSEG), el(EC_LINE), el(EC_ENDPIC)}), 0, {},
     {{EC_BEGSEG, 8, 0}, {EC_LINE, 8, 0}, {EC_ENDSEG, 7, 0}, {EC_LINE, 7, 0}, {EC_ENDPIC, 1, 0}},
     {1, 1, 1, 1, 1}, 1, 0},
    {"TextInFigure", withOpening(2, {el(EC_BEGFIGURE), el(EC_TEXT), el(EC_ENDFIGURE), el(EC_ENDPIC)}), 0,
     {{-70, 1, "element forbidden in current minor state"}},
     {{EC_BEGFIGURE, 7, 1}, {EC_ENDFIGURE, 7, 0}, {EC_ENDPIC, 1, 0}}, {1, 0, 1, 1}, 1, 0},
    {"AppendTextAfterNonFinalText",
     withOpening(1, {text(EC_TEXT, 0), text(EC_APNDTEXT, 0), text(EC_APNDTEXT, 1), el(EC_LINE), el(EC_ENDPIC)}), 0,
     {},
     {{EC_TEXT, 7, 0}, {EC_APNDTEXT, 7, 2}, {EC_APNDTEXT, 7, 2}, {EC_LINE, 7, 0}, {EC_ENDPIC, 1, 0}},
     {1, 1, 1, 1, 1}, 1, 0},
    {"PrimitiveWhileAwaitingAppendText",
     withOpening(1, {text(EC_TEXT, 0), el(EC_LINE), text(EC_APNDTEXT, 1), el(EC_ENDPIC)}), 0,
     {{-70, 1, "element forbidden in current minor state"}},
     {{EC_TEXT, 7, 0}, {EC_APNDTEXT, 7, 2}, {EC_ENDPIC, 1, 0}}, {1, 0, 1, 1}, 1, 0},
    {"AppendTextWithoutText", withOpening(1, {el(EC_APNDTEXT), el(EC_LINE), el(EC_ENDPIC)}), -1,
     {{-71, 3, "element forbidden in current major state"}}, {}, {}, 7, 0},
    {"FinalTextNeedsNoAppendText", withOpening(1, {text(EC_TEXT, 1), el(EC_APNDTEXT), el(EC_ENDPIC)}), -1,
     {{-71, 3, "element forbidden in current major state"}}, {{EC_TEXT, 7, 0}}, {1}, 7, 0},
    {"EndPictureInPictureDescriptor", {el(EC_BEGMF), el(EC_BEGPIC), el(EC_ENDPIC), el(EC_LINE)}, -1,
     {{-71, 3, "element forbidden in current major state"}}, {{EC_BEGMF, 2, 0}, {EC_BEGPIC, 6, 0}}, {1, 1}, 1, 0},
    {"UnknownElement", withOpening(1, {unknownElement(4, 99), el(EC_LINE), el(EC_ENDPIC)}), 0,
     {{-45, 1, "unrecognized element"}},
     {{EC_LINE, 7, 0}, {EC_ENDPIC, 1, 0}}, {0, 1, 1}, 1, 0},
    {"InputEndsInsidePicture", withOpening(1, {el(EC_LINE)}), -1,
     {{-1, 3, "unexpected end of file encountered"}}, {{EC_LINE, 7, 0}}, {1}, 7, 0},
    {"EndMetafileEndsUnexecuted", {el(EC_BEGMF), el(EC_ENDMF), el(EC_BEGMF)}, -2, {},
     {{EC_BEGMF, 2, 0}, {EC_ENDMF, 0, 0}}, {1, 0}, 0, 0},
    {"ElementErrorWinsAndEndsElementUnexecuted",
     withOpening(1, {failing(EC_LINE, -45, -35), el(EC_ENDPIC)}), 0,
     {{-35, 1, "insufficient parameter data for element"}},
     {{EC_LINE, 7, 0}, {EC_ENDPIC, 1, 0}}, {0, 1}, 1, 0},
    {"FatalHandlerErrorStopsAfterElement", withOpening(1, {failing(EC_LINE, -68, 0), el(EC_LINE), el(EC_ENDPIC)}),
     -1, {{-68, 4, "out of dynamic memory"}}, {{EC_LINE, 7, 0}}, {1}, 7, 0},
    {"NoopChangesNothing", withOpening(1, {el(EC_NOOP), el(EC_ENDPIC)}), 0, {},
     {{EC_NOOP, 7, 0}, {EC_ENDPIC, 1, 0}}, {1, 1}, 1, 0},
    // Codes without a state-table row: DASHCAP and a set name of the version
    // pass unhandled (no class has them), one of a later version is refused.
    {"CodesWithoutRow", withOpening(1, {el(EC_DASHCAP), el(EC_VERSION2), el(EC_DRAWINGSET), el(EC_ENDPIC)}), 0,
     {{-72, 1, "element forbidden in current metafile version"}},
     {{EC_ENDPIC, 1, 0}}, {0, 0, 0, 1}, 1, 0},
};

// gtest finds this overload by argument-dependent lookup and prints the row's name instead of the
// raw bytes of the struct.
void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class LoopCases : public LoopTest, public ::testing::WithParamInterface<LoopCase> {};

// Example: in BeginSegmentInVersion1 the segment is refused with -72 at severity 1, so only LINE
// and END PICTURE are handled, executed is {0, 1, 1}, and LINE is seen in state 7 because the
// refused element did not move the state.
TEST_P(LoopCases, ResultReportsAndStates)
{
    const LoopCase& c = GetParam();
    play(c.elements);
    EXPECT_EQ(rsxMainLoop(), c.result);

    auto got = errors();
    // Asserted, not just expected, because the loop below indexes both lists with one counter.
    ASSERT_EQ(got.size(), c.reports.size()) << trace();
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, c.reports[i].code);
        EXPECT_EQ(got[i].severity, c.reports[i].severity);
        EXPECT_EQ(got[i].text, c.reports[i].text);
    }
    // The driver's error entry has to receive the same codes as the trace, in the same order.
    std::vector<int> counted(driver.errors.begin(), driver.errors.end());
    std::vector<int> expectedCodes;
    for (const Report& r : c.reports)
        expectedCodes.push_back(int(r.code));
    EXPECT_EQ(counted, expectedCodes);

    std::vector<At> handled;
    for (const auto& s : script().seen)
        handled.push_back({s.code, s.major, s.minor});
    std::vector<int> executed = script().endedExecuted;
    // Rows built by withOpening have the version in second place. EndPictureInPictureDescriptor
    // also has four elements, but its second is BEGIN PICTURE, so its lists are compared whole.
    const bool opened = c.elements.size() >= 4 && c.elements[1].code == EC_MFVERSION;
    if (opened) {
        // Keeps begin() + 4 inside the vector; with fewer entries the iterator arithmetic would be
        // undefined.
        ASSERT_GE(handled.size(), OpeningHandled.size());
        EXPECT_EQ(std::vector<At>(handled.begin(), handled.begin() + 4), OpeningHandled);
        handled.erase(handled.begin(), handled.begin() + 4);
        ASSERT_GE(executed.size(), 4u);
        EXPECT_EQ(std::vector<int>(executed.begin(), executed.begin() + 4), std::vector<int>(4, 1));
        executed.erase(executed.begin(), executed.begin() + 4);
    }
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(executed, c.executed);
    EXPECT_EQ(ctx->majorState, c.major);
    EXPECT_EQ(ctx->minorState, c.minor);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoopCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopTest, DescriptorModeStopsAtFirstPictureWithHeaderPending)
{
    // Makes the loop return once it has read a picture's header. The flag is cleared at that stop,
    // so the second call runs on to the end of the picture.
    ctx->descriptorMode = 1;
    play({el(EC_BEGMF), version(1), el(EC_BEGPIC), el(EC_BEGPICBODY), el(EC_ENDPIC)});
    EXPECT_EQ(rsxMainLoop(), 0);
    EXPECT_EQ(ctx->headerPending, 1);
    EXPECT_EQ(ctx->descriptorMode, 0);
    EXPECT_EQ(ctx->pictureCounter, 1);
    // Only BEGIN METAFILE and the version are counted at the stop. The pending BEGIN PICTURE is
    // counted when the next pass takes it up, which makes 5 after END PICTURE.
    EXPECT_EQ(ctx->elementCounter, 2);
    int32_t counter = 0;
    EXPECT_EQ(lookupPictureDirectory(1, &counter), 300);   // the third element's start
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(script().seen.size(), 2u);

    // The pending BEGIN PICTURE is the next pass's element.
    EXPECT_EQ(rsxMainLoop(), 0);
    EXPECT_EQ(ctx->headerPending, 0);
    EXPECT_EQ(ctx->elementCounter, 5);
    // Reads 1 at the stop and 2 here, although the input holds a single picture.
    EXPECT_EQ(ctx->pictureCounter, 2);
    ASSERT_EQ(script().seen.size(), 5u);
    EXPECT_EQ(script().seen[2].code, EC_BEGPIC);
    EXPECT_TRUE(errors().empty()) << trace();
}

TEST_F(LoopTest, PendingRefusedHeaderStaysRefused)
{
    // An END PICTURE refused in the descriptor and left pending, as a seek
    // leaves the header it stopped at.
    play({el(EC_BEGMF), el(EC_ENDPIC)});
    // Sets by hand what handling BEGIN METAFILE would have left: the descriptor state, one counted
    // element, and the script standing at index 1, the END PICTURE.
    ctx->majorState = 2;
    script().next = 1;
    ctx->elementCounter = 1;
    overrideSeverity(1);
    // Reading the header is what judges the element and marks it refused. The mark must last until
    // the loop takes up the pending header, or the handler would run for an element that was
    // turned down.
    ASSERT_EQ(loopscript::scriptedHeader(), 0);
    ASSERT_EQ(ctx->element.refused, 1);
    ctx->headerPending = 1;
    EXPECT_EQ(rsxMainLoop(), -1);   // skipped, then the input ends
    EXPECT_EQ(script().endedExecuted, std::vector<int>{0});
    EXPECT_TRUE(script().seen.empty());
}

TEST_F(LoopTest, DriverSeverityOverridesTable)
{
    // Severity 0 for everything: END PICTURE in the picture descriptor is
    // refused without consequence and the picture ends.
    overrideSeverity(0);
    play({el(EC_BEGMF), el(EC_BEGPIC), el(EC_ENDPIC), el(EC_LINE)});
    // The same four elements return -1 in the row EndPictureInPictureDescriptor. Here END PICTURE
    // reaches its handler and the loop returns at the end of the picture, so LINE is never read.
    EXPECT_EQ(rsxMainLoop(), 0);
    EXPECT_TRUE(errors().empty()) << trace();
    EXPECT_TRUE(driver.errors.empty());
    EXPECT_EQ(ctx->majorState, 1);
    EXPECT_EQ(ctx->pictureCounter, 1);
    ASSERT_EQ(script().seen.size(), 3u);
    EXPECT_EQ(script().seen[2].code, EC_ENDPIC);
}

// The middle way between letting a refusal pass and stopping: severity 1 reports the error, drops
// that one element and carries on, where the table's severity 3 for -71 would end the loop.
TEST_F(LoopTest, DriverSeverityOneSkipsRefusedAndGoesOn)
{
    overrideSeverity(1);
    play({el(EC_BEGMF), el(EC_BEGPIC), el(EC_ENDPIC), el(EC_BEGPIC), el(EC_BEGPICBODY), el(EC_ENDPIC)});
    EXPECT_EQ(rsxMainLoop(), 0);
    auto got = errors();
    ASSERT_EQ(got.size(), 1u) << trace();
    EXPECT_EQ(got[0].code, -71);
    EXPECT_EQ(got[0].severity, 1);
    // The refused END PICTURE still left the picture: the next one begins.
    EXPECT_EQ(script().endedExecuted, (std::vector<int>{1, 1, 0, 1, 1, 1}));
}

// Only -35 counts as an error here. The -71 for the misplaced APPEND TEXT is answered with 0, so
// that element goes on to its handler.
int severityOneForMissingData(void*, int code) { return code == -35 ? 1 : 0; }

TEST_F(LoopTest, ElementAbortDoesNotCarryToNextElement)
{
    // The driver lets refusals through; an earlier element's severity-1
    // error must not make the next refused element skipped.
    setDriverEntry<Slot_reportError>(os->driver, severityOneForMissingData);
    play(withOpening(1, {failing(EC_LINE, 0, -35), el(EC_APNDTEXT), el(EC_ENDPIC)}));
    EXPECT_EQ(rsxMainLoop(), 0);
    EXPECT_EQ(seenCodes(), (std::vector<int>{EC_BEGMF, EC_MFVERSION, EC_BEGPIC, EC_BEGPICBODY, EC_LINE, EC_APNDTEXT,
                                             EC_ENDPIC}));
    // LINE ends with 0 because of its -35, and the refused APPEND TEXT right behind it ends with
    // 1. If the abort flag of LINE were still set when the next element is judged, that 1 would be
    // a 0 and its code would be absent from the handled list.
    EXPECT_EQ(script().endedExecuted, (std::vector<int>{1, 1, 1, 1, 0, 1, 1}));
}

TEST_F(LoopTest, QuietFlagHidesStateErrors)
{
    ctx->quiet = 1;
    // A first element other than BEGIN METAFILE normally stops the loop with -76. With quiet set
    // neither abort flag is raised, so the loop gets as far as END METAFILE and returns -2.
    play({el(EC_LINE), el(EC_BEGMF), el(EC_ENDMF)});
    EXPECT_EQ(rsxMainLoop(), -2);
    EXPECT_TRUE(errors().empty()) << trace();
    EXPECT_TRUE(driver.errors.empty());
    EXPECT_EQ(os->abortAll, 0);
    EXPECT_EQ(os->abortElement, 0);
}

// Filled by recordBracket and read by the test below. Globals outlive a test, so the count is
// reset before the entry is installed.
int bracketCalls[4][4];
int bracketCount;
int recordBracket(void*, int counter, int phase, int id, int kind, int*)
{
    // Calls beyond the fourth are still counted but not stored, so a surplus shows in the count
    // without a write past the array.
    if (bracketCount < 4) {
        int* row = bracketCalls[bracketCount];
        row[0] = counter, row[1] = phase, row[2] = id, row[3] = kind;
    }
    ++bracketCount;
    return 0;
}

TEST_F(LoopTest, PrimitiveIsBracketedWithElementCounter)
{
    bracketCount = 0;
    setDriverEntry<Slot_bracket>(os->driver, recordBracket);
    play(withOpening(1, {el(EC_MARKER), el(EC_ENDPIC)}));
    EXPECT_EQ(rsxMainLoop(), 0);
    ASSERT_EQ(bracketCount, 2);
    // The counter is 5 because the four opening elements come before the marker. Both phases are
    // given the same counter, id and kind.
    const int expected[2][4] = {{5, 1, 3, 7}, {5, 2, 3, 7}};   // POLYMARKER is class 4 id 3
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(bracketCalls[i][j], expected[i][j]) << i << "," << j;
}

// The request does not halt the four opening elements. The polyline still gets its phase 1
// bracket, but its handler is not called and no phase 2 follows, and the stop is not reported as
// an error.
TEST_F(LoopTest, StopRequestEndsAtNextPrimitive)
{
    os->stopRequest = 1;
    play(withOpening(1, {el(EC_LINE), el(EC_ENDPIC)}));
    EXPECT_EQ(rsxMainLoop(), -1);
    EXPECT_EQ(script().seen.size(), 4u);   // the delimiters and the version only
    EXPECT_EQ(driver.eventsStartingWith("bracket"), std::vector<std::string>{"bracket 1 kind 7 id 1"});
    EXPECT_TRUE(errors().empty()) << trace();
}

TEST_F(LoopTest, DriverPollEndsLoopAfterElement)
{
    // The answer takes effect once an element has ended: BEGIN METAFILE ends as executed, END
    // METAFILE is not reached, and the result is therefore -1 and not -2.
    driver.pollAbortAnswer = 1;
    play({el(EC_BEGMF), el(EC_ENDMF)});
    EXPECT_EQ(rsxMainLoop(), -1);
    EXPECT_EQ(script().endedExecuted, std::vector<int>{1});
    EXPECT_TRUE(errors().empty()) << trace();
}

struct SuppressCase {
    const char* name;
    uint8_t driverKeepsSegments;
    // One entry for each of the fourteen elements played, in order; all of them are handled,
    // suppressed or not.
    std::vector<int> suppressed;   // per handled element
};

void PrintTo(const SuppressCase& c, std::ostream* out) { *out << c.name; }

class SegmentSuppression : public LoopTest, public ::testing::WithParamInterface<SuppressCase> {};

TEST_P(SegmentSuppression, DescriptorSegmentsAreReadNotExecuted)
{
    os->driverKeepsSegments = GetParam().driverKeepsSegments;
    play({el(EC_BEGMF), version(2), el(EC_BEGSEG), el(EC_LINE), el(EC_ENDSEG), el(EC_BEGPIC), el(EC_BEGSEG),
          el(EC_COLRMODE), el(EC_CLIP), el(EC_LINE), el(EC_ENDSEG), el(EC_BEGPICBODY), el(EC_LINE), el(EC_ENDPIC)});
    EXPECT_EQ(rsxMainLoop(), 0);
    EXPECT_TRUE(errors().empty()) << trace();
    std::vector<int> majors, suppressed;
    for (const auto& s : script().seen) {
        majors.push_back(s.major);
        suppressed.push_back(s.suppress);
    }
    // A segment opened in the metafile descriptor has state 4, one opened in the picture
    // descriptor state 5. END SEGMENT returns to the state the segment was opened in, 2 and 6
    // here.
    EXPECT_EQ(majors, (std::vector<int>{2, 2, 4, 4, 2, 6, 5, 5, 5, 5, 6, 7, 7, 1}));
    // When the driver does not keep segments, the fourth and tenth entries are 1: the polylines
    // inside the two segments. COLRMODE and CLIP in the second segment stay 0, and so does the
    // polyline in the picture body.
    EXPECT_EQ(suppressed, GetParam().suppressed);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, SegmentSuppression,
    ::testing::Values(SuppressCase{"InterpreterRecords", 0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
                      SuppressCase{"DriverKeeps", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last field is the value expected in os->apsCapture. It is 1 only with apsBodyCapture set and
// at least one region entry present, so {true, true, 0} and {false, false, 1} both lead to 0.
struct CaptureCase {
    bool polygonRegion;
    bool polygonSetRegion;
    int apsBodyCapture;
    int capture;
};

// The loop only looks whether the region entries are there.
void polygonRegion(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, const DevicePoint*, int32_t,
                   const float*, const ApsCounted*)
{
}
void polygonSetRegion(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t, const DevicePoint*,
                      const int32_t*, const float*, const ApsCounted*)
{
}

class ApsCapture : public LoopTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(ApsCapture, FollowsRegionEntriesAndOption)
{
    const CaptureCase& c = GetParam();
    if (c.polygonRegion)
        setDriverEntry<Slot_apsPolygonRegion>(os->driver, polygonRegion);
    if (c.polygonSetRegion)
        setDriverEntry<Slot_apsPolygonSetRegion>(os->driver, polygonSetRegion);
    os->apsBodyCapture = c.apsBodyCapture;
    // Starts from the opposite of the expected value, so a filter that left the flag alone would
    // fail in every row.
    os->apsCapture = 1 - c.capture;
    ctx->majorState = 10;
    ctx->element.cls = 5;
    EXPECT_EQ(elementFilter(EC_LINECOLR), 0);
    EXPECT_EQ(os->apsCapture, c.capture);
}

INSTANTIATE_TEST_SUITE_P(Entries, ApsCapture,
                         ::testing::Values(CaptureCase{true, false, 1, 1}, CaptureCase{false, true, 1, 1},
                                           CaptureCase{true, true, 0, 0}, CaptureCase{false, false, 1, 0}));

// Entry, option and element are those of the first capturing row; only the major state differs, 7
// in place of 10, and the filter must then leave the flag at 0.
TEST_F(LoopTest, CaptureUntouchedOutsideApsBody)
{
    setDriverEntry<Slot_apsPolygonRegion>(os->driver, polygonRegion);
    os->apsBodyCapture = 1;
    ctx->majorState = 7;
    ctx->element.cls = 5;
    EXPECT_EQ(elementFilter(EC_LINECOLR), 0);
    EXPECT_EQ(os->apsCapture, 0);
}

TEST_F(LoopTest, SegmentReplayRunsToExhaustionWithoutCounting)
{
    // Set by hand in place of the elements that would open a segment in a version 2 picture body.
    ctx->majorState = 8;
    ctx->version = 2;
    play({el(EC_LINE), unknownElement(4, 99), el(EC_LINECOLR), el(EC_LINE)});
    // Running out of data is the normal end of a replay, so -1 comes back here without the -1
    // error that the main loop reports for it.
    EXPECT_EQ(rsxSegmentLoop(), -1);
    auto got = errors();
    ASSERT_EQ(got.size(), 1u) << trace();   // the end of the replayed data is not reported
    EXPECT_EQ(got[0].code, -45);
    EXPECT_EQ(seenCodes(), (std::vector<int>{EC_LINE, EC_LINECOLR, EC_LINE}));
    EXPECT_EQ(script().endedExecuted, (std::vector<int>{1, 0, 1, 1}));
    // Replayed elements do not enter the metafile's own element count, and the replay leaves the
    // state where it found it.
    EXPECT_EQ(ctx->elementCounter, 0);
    EXPECT_EQ(ctx->majorState, 8);
}

TEST_F(LoopTest, SegmentReplayKeepsExecutedAfterElementError)
{
    ctx->majorState = 8;
    ctx->version = 2;
    play({failing(EC_LINE, 0, -35), failing(EC_LINE, -68, 0), el(EC_LINE)});
    EXPECT_EQ(rsxSegmentLoop(), -1);
    auto got = errors();
    ASSERT_EQ(got.size(), 2u) << trace();
    EXPECT_EQ(got[0].code, -35);
    EXPECT_EQ(got[1].code, -68);
    // The main loop ends an element with 0 after a -35; the segment loop ends it with 1.
    EXPECT_EQ(script().endedExecuted, (std::vector<int>{1, 1}));   // severity 4 stops after the second
}

TEST_F(LoopTest, SegmentReplaySkipsRefusedElement)
{
    ctx->majorState = 8;
    ctx->version = 2;
    play({el(EC_BEGPICBODY), el(EC_LINE)});
    EXPECT_EQ(rsxSegmentLoop(), -1);
    // BEGIN PICTURE BODY in a segment is a severity-3 refusal: the replay stops.
    auto got = errors();
    ASSERT_EQ(got.size(), 1u) << trace();
    EXPECT_EQ(got[0].code, -71);
    // Neither the refused element nor the LINE behind it reaches a handler.
    EXPECT_TRUE(script().seen.empty());
}

// The same fixtures through the binary reader: real headers, the reader's
// own state check and element ends. Only METAFILE VERSION is interpreted.
void readVersion(int* result)
{
    InterpreterContext* ctx = currentContext();
    // Registered for the whole of class 1, so other elements of that class have to be passed over.
    if (ctx->element.code != EC_MFVERSION)
        return;
    int32_t v = 0;
    // The version rows rest on this store: the same COLOUR SELECTION MODE gives -73 in a version 1
    // body and no error in a version 2 body.
    if (ctx->readers->readInts(1, &v) == 1)
        ctx->version = v;
    else
        *result = ErrInsufficientData;
}

struct BinaryCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    std::vector<int> errors;   // codes given to errorCount, in order
    int major;
};

void PrintTo(const BinaryCase& c, std::ostream* out) { *out << c.name; }

// The rest is a plain function pointer, so only lambdas without captures fit. It appends to the
// builder that already holds the opening, and the finished bytes are returned by value.
std::vector<uint8_t> body(int v, void (*rest)(BinaryCgm&))
{
    BinaryCgm m;
    m.beginMetafile().version(v).beginPicture().beginPictureBody();
    rest(m);
    return m.data;
}

// A row that shares its name with one in Cases expects the same result and error codes, so the
// scripted and the binary path are held to one behaviour.
const BinaryCase BinaryCases[] = {
    {"FirstElementNotBeginMetafile", BinaryCgm().beginPicture().endPicture().data, -1, {-76}, 0},
    {"EmptyInput", {}, -33, {-33}, 0},
    {"BeginSegmentInVersion1",
     body(1, [](BinaryCgm& m) { m.element(el::BEGIN_SEGMENT, {0, 1}).polyline({0, 0, 5, 5}).endPicture(); }), 0, {-72}, 1},
    {"ColourSelectionModeInVersion1Body", body(1, [](BinaryCgm& m) { m.element(el::COLOUR_SELECTION_MODE, {0, 1}).endPicture(); }), 0,
     {-73}, 1},
    {"ColourSelectionModeInVersion2Body", body(2, [](BinaryCgm& m) { m.element(el::COLOUR_SELECTION_MODE, {0, 1}).endPicture(); }), 0,
     {}, 1},
    {"TextInFigure",
     body(2, [](BinaryCgm& m) { m.element(el::BEGIN_FIGURE).element(el::TEXT, {0, 0, 0, 0, 0, 1, 1, 'A'}).element(el::END_FIGURE).endPicture(); }),
     0, {-70}, 1},
    {"EndPictureInPictureDescriptor",
     BinaryCgm().beginMetafile().beginPicture().endPicture().polyline({0, 0, 1, 1}).data, -1, {-71}, 1},
    // Class 4 has no id 99.
    {"UnknownElement", body(1, [](BinaryCgm& m) { m.element(4, 99, {1, 2}).endPicture(); }), 0, {-45}, 1},
    {"EndsInsidePicture", body(1, [](BinaryCgm& m) { m.polyline({0, 0, 1, 1}); }), -1, {-1}, 7},
    {"EndMetafile", BinaryCgm().beginMetafile().endMetafile().data, -2, {}, 0},
};

// The handler table is global and shared with the other tests, so this fixture saves it, empties
// it and restores it around each row.
class BinaryLoop : public ::testing::TestWithParam<BinaryCase> {
protected:
    void SetUp() override
    {
        for (int i = 0; i < ClassHandlerCount; ++i) {
            saved[i] = classHandlers[i];
            registerClassHandler(i, nullptr);
        }
        // Has to follow the loop, which would otherwise clear this slot again.
        registerClassHandler(1, readVersion);
        fixture = new ContextFixture(EncodingBinary);
        currentOutputState()->driver = driver.table;
    }
    void TearDown() override
    {
        // The directory belongs to the current context, so it is freed while that context still
        // exists, before the fixture is deleted.
        if (currentContext() && currentContext()->pictureDirectory)
            freePictureDirectory();
        delete fixture;
        for (int i = 0; i < ClassHandlerCount; ++i)
            classHandlers[i] = saved[i];
    }
    ClassHandler saved[ClassHandlerCount] = {};
    RecordingDriver driver;
    ContextFixture* fixture = nullptr;
};

TEST_P(BinaryLoop, ResultAndReports)
{
    const BinaryCase& c = GetParam();
    const std::string path = testfiles::writeTemp(std::string("loop-") + c.name + ".cgm", c.bytes);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(rsxAttachFile(currentOutputState()->contextIndex, EncodingBinary, stream), 0);
    // Left on, descriptor mode would make the loop return at the first BEGIN PICTURE and the rows
    // would not get to their bodies.
    currentContext()->descriptorMode = 0;
    EXPECT_EQ(rsxMainLoop(), c.result);
    EXPECT_EQ(driver.errors, c.errors);
    EXPECT_EQ(currentContext()->majorState, c.major);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BinaryLoop, ::testing::ValuesIn(BinaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
