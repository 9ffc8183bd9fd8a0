/*
 * Checks the element state table in two ways: cell by cell against expectations written out
 * separately, and by running the state check on a live context. In the table, column 0 holds the
 * lowest version, columns 1 to 10 the action per major state and columns 11 to 15 the action per
 * minor state. The running tests set the states and version in the context, put one element code
 * through rsxstc, then compare its result, the new states and the error codes that reached the
 * recording driver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/records/element_codes.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "state_records_fixture.h"
#include "interpreter/loop/state_stacks.h"
#include "interpreter/loop/state_table.h"

namespace {

struct Range {
    int first;
    int last;
};

// The lowest-version list, kept apart from the rows so a slip in either
// shows.
int listedLowestVersion(int code)
{
    // Codes outside these ranges, apart from 0, fall through to version 1 at the end. The ranges
    // don't overlap, so the order of the lookups has no effect on the answer.
    const std::vector<Range> v2 = {{6, 9}, {37, 39}, {53, 60}, {72, 77}, {106, 107}, {152, 152}, {172, 178}};
    const std::vector<Range> v3 = {{10, 17}, {40, 44}, {61, 64}, {78, 81}, {108, 116}, {153, 167}};
    const std::vector<Range> v4 = {{18, 20}, {45, 45}, {65, 65}, {179, 179}};
    auto in = [code](const std::vector<Range>& ranges) {
        for (const Range& r : ranges)
            if (code >= r.first && code <= r.last)
                return true;
        return false;
    };
    if (code == 0)
        return 0;
    if (in(v2))
        return 2;
    if (in(v3))
        return 3;
    if (in(v4))
        return 4;
    return 1;
}

TEST(StateTable, LowestVersionColumn)
{
    for (int code = 0; code < StateTableRows; ++code)
        EXPECT_EQ(StateTable[code][0], listedLowestVersion(code)) << "code " << code;
}

// Every action is one the state check knows, and every state it can lead to
// lies inside the table, so no row sends the check off its end.
TEST(StateTable, ActionsStayInsideTable)
{
    for (int code = 0; code < StateTableRows; ++code) {
        for (int col = 1; col <= 10; ++col) {
            // An action in 40..49 carries a new state and one in 50..59 a pushed state, both tied
            // to the version: 45 leads to state 5 and 58 pushes state 8, as the BEGIN SEGMENT
            // cases further down show.
            int a = StateTable[code][col];
            // New states 0..10, minor pushes to 1..5, version-gated 40..59.
            bool known = (a >= -3 && a <= -1) || (a >= 0 && a <= 10) || (a >= 11 && a <= 15) ||
                         (a >= 20 && a <= 29) || a == 30 || (a >= 40 && a <= 59);
            EXPECT_TRUE(known) << "code " << code << " major column " << col << ": " << a;
        }
        for (int col = 11; col <= 15; ++col) {
            // NOOP is the one row with a positive minor action: it names the column's own state,
            // so column 13 holds 3 and the minor state stays as it is.
            int a = StateTable[code][col];
            // Values other than -1..-4 defer to the major column.
            bool known = (a >= -4 && a <= -1) || (code == EC_NOOP && a == col - 10);
            EXPECT_TRUE(known) << "code " << code << " minor column " << col << ": " << a;
        }
    }
}

struct Cell {
    int code;
    int column;   // 1..10 major, 11..15 minor
    int action;
};

// Cells from different groups and action kinds.
const Cell Cells[] = {
    {EC_BEGMF, 1, -2},        {EC_ENDMF, 1, 0},          {EC_ENDMF, 2, 0},         {EC_BEGPIC, 2, 6},
    {EC_BEGPICBODY, 6, 7},    {EC_ENDPIC, 7, 1},         {EC_BEGSEG, 2, 4},        {EC_BEGSEG, 6, 45},
    {EC_BEGSEG, 7, 58},       {EC_BEGSEG, 10, 58},       {EC_ENDSEG, 4, 2},        {EC_ENDSEG, 5, 6},
    {EC_ENDSEG, 8, -3},       {EC_BEGFIGURE, 7, 11},     {EC_ENDFIGURE, 11, -3},   {EC_BEGPROTREGION, 8, 14},
    {EC_ENDPROTREGION, 14, -3}, {EC_BEGCOMPOTEXTPATH, 4, 13}, {EC_ENDCOMPOLINE, 13, -3}, {EC_BEGTILEARRAY, 10, 15},
    {EC_ENDTILEARRAY, 15, -3}, {EC_BEGAPS, 7, 59},       {EC_BEGAPSBODY, 9, 10},   {EC_ENDAPS, 10, -3},
    {EC_PICDIR, 2, -1},       {EC_BEGMFDEFAULTS, 2, 3},  {EC_ENDMFDEFAULTS, 3, 2}, {EC_GEOPATDEF, 6, -1},
    {EC_COLRMODE, 7, 30},     {EC_COLRMODE, 8, -1},      {EC_EDGEWIDTHMODE, 4, 30}, {EC_TRANSPCELLCOLR, 7, -1},
    {EC_APSDIR, 6, -1},       {EC_VDCREALPREC, 13, -1},  {EC_VDCREALPREC, 15, -2}, {EC_TRANSPARENCY, 12, -1},
    {EC_CLIPINH, 8, -1},      {EC_NEWREGION, 14, -1},    {EC_COPYSEG, 8, -1},      {EC_DOMAINRING, 13, -1},
    {EC_TEXT, 7, 22},         {EC_RESTRTEXT, 11, -2},    {EC_APNDTEXT, 12, -4},    {EC_ELLIPARCCLOSE, 14, -1},
    {EC_CONNEDGE, 11, -1},    {EC_TILE, 15, -1},         {EC_TEXTSCORETYPE, 12, -1}, {EC_ASF, 11, -1},
    {EC_COLRTABLE, 6, 30},    {EC_PATSIZE, 6, -1},       {EC_ESCAPE, 9, -2},       {EC_ESCAPE, 15, -1},
    {EC_APPLDATA, 12, -2},    {EC_SEGPICKPRI, 8, -1},    {EC_SEGTRAN, 7, -2},      {EC_APSATTR, 9, -1},
};

// Inside a figure only these may appear: the VDC precisions, auxiliary
// colour and transparency, NEW REGION, the open and closed primitives and
// curves (not text, cell arrays or tiles), the edge attributes and aspect
// source flags, ESCAPE, the external elements; END FIGURE ends it; NOOP
// keeps the state. Every row of the figure column is checked.
TEST(StateTable, FigureColumnOfEveryRow)
{
    const std::vector<Range> allowed = {{66, 69}, {75, 75},   {82, 85},   {91, 94},
                                        {96, 112}, {142, 146}, {151, 151}, {168, 171}};
    for (int code = 0; code < StateTableRows; ++code) {
        // Refusal (-2) is the starting assumption, so a row added to the table without being
        // listed here has to refuse the element inside a figure or this test fails.
        int expected = -2;
        for (const Range& r : allowed)
            if (code >= r.first && code <= r.last)
                expected = -1;
        if (code == EC_ENDFIGURE)
            expected = -3;
        if (code == 0)
            expected = 1;   // NOOP: back to the figure itself
        EXPECT_EQ(StateTable[code][StateColumnMinor + 1], expected) << "code " << code;
    }
}

TEST(StateTable, SampledCells)
{
    for (const Cell& c : Cells)
        EXPECT_EQ(StateTable[c.code][c.column], c.action) << "code " << c.code << " column " << c.column;
}

// A current instance whose state-check errors are recorded.
class StateCheck : public ::testing::Test {
protected:
    // The order matters: building the fixture creates the current instance that the next two lines
    // reach into. The driver table is installed afterwards so that reported errors land in
    // driver.errors.
    void SetUp() override
    {
        fixture = new ContextFixture(EncodingClearText);
        currentOutputState()->driver = driver.table;
        ctx = currentContext();
    }
    // Frees the instance, after which ctx must not be used. Each test gets a new fixture, so
    // states, stacks and recorded errors don't carry over.
    void TearDown() override { delete fixture; }

    // Runs the state check on one code. The refused mark is cleared first, so a mark found
    // afterwards was set by this call. In the cases here the result is 1 when an accepted element
    // changes the major state, 0 when it is accepted without doing so, and -1 when it is refused.
    int check(int code)
    {
        ctx->element.code = ElementCode(code);
        ctx->element.refused = 0;
        return rsxstc();
    }

    RecordingDriver driver;
    ContextFixture* fixture = nullptr;
    InterpreterContext* ctx = nullptr;
};

// The fields major, minor and version are set before the check; those from result on are expected
// after it. Version -1 stands for a metafile whose version is not known.
struct CheckCase {
    const char* name;
    int code;
    int major;
    int minor;
    int version;
    int result;
    int majorAfter;
    int minorAfter;
    int textFlag;
    int error;   // 0: none reported
};

// The error tells which rule refused: -70 the minor state, -71 the major state, -72 the version,
// -73 and -74 a version-gated action while the version is unknown, -76 an element before BEGIN
// METAFILE. A refused BEGIN PICTURE or END PICTURE still moves the states, to major 7 or 1 with
// minor 0, so that reading can go on. Note that the recovery goes to 7, whereas an accepted BEGIN
// PICTURE in state 2 leads to 6.
const CheckCase CheckCases[] = {
    {"BeginMetafileOpens", EC_BEGMF, 0, 3, -1, 1, 2, 0, 0, 0},
    {"NothingBeforeBeginMetafile", EC_NOOP, 0, 0, -1, -1, 0, 0, 0, -76},
    {"BeginMetafileTwice", EC_BEGMF, 2, 0, 1, -1, 2, 0, 0, -71},
    {"EndMetafileBetweenPictures", EC_ENDMF, 1, 0, 1, 1, 0, 0, 0, 0},
    {"NoopKeepsState", EC_NOOP, 7, 3, 1, 0, 7, 3, 0, 0},
    {"DefaultsReplacement", EC_BEGMFDEFAULTS, 2, 0, 1, 1, 3, 0, 0, 0},
    {"VersionTooLow", EC_BEGFIGURE, 7, 0, 1, -1, 7, 0, 0, -72},
    {"UnknownVersionLeniency", EC_BEGFIGURE, 7, 0, -1, 0, 7, 1, 0, 0},
    {"FigurePushesMinor", EC_BEGFIGURE, 7, 0, 2, 0, 7, 1, 0, 0},
    {"TextSetsFlag", EC_TEXT, 7, 0, 1, 0, 7, 0, 2, 0},
    {"AppendTextInTextState", EC_APNDTEXT, 7, 2, 1, 0, 7, 2, 1, 0},
    {"AppendTextInFigure", EC_APNDTEXT, 7, 1, 1, -1, 7, 1, 0, -70},
    {"MinorAllowedSkipsMajor", EC_LINE, 7, 1, 1, 0, 7, 1, 0, 0},
    {"VersionGatedAllowed", EC_COLRMODE, 7, 0, 2, 0, 7, 0, 0, 0},
    {"VersionGatedUnknown", EC_COLRMODE, 7, 0, -1, -1, 7, 0, 0, -73},
    {"VersionGatedStateChange", EC_BEGSEG, 6, 0, 2, 1, 5, 0, 0, 0},
    {"VersionGatedStateChangeUnknown", EC_BEGSEG, 6, 0, -1, -1, 6, 0, 0, -74},
    {"PushInVersion2", EC_BEGSEG, 10, 0, 3, 1, 8, 0, 0, 0},
    {"PushIgnoredUnknownVersion", EC_BEGSEG, 7, 0, -1, 0, 7, 0, 0, 0},
    {"BeginPictureInSegmentRecovers", EC_BEGPIC, 8, 0, 2, -1, 7, 0, 0, -71},
    {"BeginPictureInFigureRecovers", EC_BEGPIC, 7, 1, 1, -1, 7, 0, 0, -70},
    {"EndPictureInFigureRecovers", EC_ENDPIC, 7, 1, 1, -1, 1, 0, 0, -70},
    {"ApsAttributeBeforeBody", EC_APSATTR, 9, 0, 4, 0, 9, 0, 0, 0},
    {"ApsBody", EC_BEGAPSBODY, 9, 0, 4, 1, 10, 0, 0, 0},
    // Codes without a row: the version alone decides.
    {"SetNameNoVersionNeeded", EC_DRAWINGSET, 7, 0, 1, 0, 7, 0, 0, 0},
    {"SetNameVersion2Met", EC_VERSION2GKSM, 7, 0, 2, 0, 7, 0, 0, 0},
    {"SetNameVersion3Unmet", EC_VERSION3, 7, 0, 2, -1, 7, 0, 0, -72},
    {"SetNameVersion4Unknown", EC_VERSION4, 1, 0, -1, -1, 1, 0, 0, -72},
    {"SetNameOutsideAnyState", EC_EXTDPRIM, 9, 4, 2, 0, 9, 4, 0, 0},
    {"DashcapChangesNothing", EC_DASHCAP, 8, 3, 1, 0, 8, 3, 0, 0},
    {"SetNameStillNeedsBeginMetafile", EC_VERSION2, 0, 0, 2, -1, 0, 0, 0, -76},
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// CheckCase; a failure then prints the case name instead of raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class StateCheckCases : public StateCheck, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StateCheckCases, ResultStatesAndError)
{
    const CheckCase& c = GetParam();
    ctx->majorState = int16_t(c.major);
    ctx->minorState = int16_t(c.minor);
    ctx->version = c.version;
    // 7 is a value none of the cases expects, so the 0, 1 or 2 found afterwards must have been
    // written by the check. TEXT leaves 2, an accepted APPEND TEXT 1, and the other cases, refused
    // ones included, 0.
    ctx->textFlag = 7;
    EXPECT_EQ(check(c.code), c.result);
    EXPECT_EQ(ctx->majorState, c.majorAfter);
    EXPECT_EQ(ctx->minorState, c.minorAfter);
    EXPECT_EQ(ctx->element.refused, c.result < 0 ? 1 : 0);
    EXPECT_EQ(ctx->textFlag, c.textFlag);
    std::vector<int> expected;
    if (c.error)
        expected.push_back(c.error);
    // Comparing the whole list also catches a refusal reported twice or an error sent for an
    // accepted element.
    EXPECT_EQ(driver.errors, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, StateCheckCases, ::testing::ValuesIn(CheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// These codes pass even in major state 0, where NOOP is refused with -76, and they don't reset the
// text flag as other elements do.
TEST_F(StateCheck, UnknownElementPassesUntouched)
{
    ctx->majorState = 0;
    ctx->textFlag = 2;
    EXPECT_EQ(check(EC_UNKNOWN), 0);
    EXPECT_EQ(check(EC_CLASS15_127), 0);
    EXPECT_EQ(ctx->textFlag, 2);
    EXPECT_TRUE(driver.errors.empty());
}

// BEGIN SEGMENT pushes major state 7 and enters 8; BEGIN FIGURE pushes minor state 0 and enters 1.
// The two stacks are separate, and each END element takes back the state saved on its own stack,
// so both depths return to 0.
TEST_F(StateCheck, PopsRestorePushedStates)
{
    ctx->majorState = 7;
    ctx->version = 2;
    EXPECT_EQ(check(EC_BEGSEG), 1);
    EXPECT_EQ(check(EC_BEGFIGURE), 0);
    EXPECT_EQ(ctx->minorState, 1);
    EXPECT_EQ(check(EC_ENDFIGURE), 0);
    EXPECT_EQ(ctx->minorState, 0);
    EXPECT_EQ(check(EC_ENDSEG), 1);
    EXPECT_EQ(ctx->majorState, 7);
    EXPECT_EQ(ctx->majorStack.depth, 0);
    EXPECT_EQ(ctx->minorStack.depth, 0);
}

// While the version is unknown, the highest version among the elements met is remembered: LINE CAP
// raises it from 1 to 3 and LINE, a version 1 element, doesn't lower it. BEGIN APS raises it to 4
// even though its push is skipped.
TEST_F(StateCheck, UnknownVersionRaisesHighestSeen)
{
    ctx->majorState = 7;
    ctx->version = -1;
    EXPECT_EQ(ctx->highestVersionSeen, 1);
    EXPECT_EQ(check(EC_LINECAP), 0);
    EXPECT_EQ(ctx->highestVersionSeen, 3);
    EXPECT_EQ(check(EC_LINE), 0);
    EXPECT_EQ(ctx->highestVersionSeen, 3);
    EXPECT_EQ(check(EC_BEGAPS), 0);   // version 4 element; the push needs a declared version
    EXPECT_EQ(ctx->highestVersionSeen, 4);
    ctx->version = 2;
    EXPECT_EQ(check(EC_INTSTYLEMODE), -1);
    EXPECT_EQ(ctx->highestVersionSeen, 4);
}

// With quiet set, elements are still refused and END PICTURE still recovers to state 1, but no
// error reaches the driver and neither abort flag is raised.
TEST_F(StateCheck, QuietRefusalIsNotReported)
{
    ctx->quiet = 1;
    ctx->majorState = 6;
    EXPECT_EQ(check(EC_ENDPIC), -1);
    EXPECT_EQ(ctx->majorState, 1);
    EXPECT_EQ(check(EC_LINE), -1);
    EXPECT_TRUE(driver.errors.empty());
    EXPECT_EQ(currentOutputState()->abortAll, 0);
    EXPECT_EQ(currentOutputState()->abortElement, 0);
}

struct BadState {
    int major;
    int minor;
    const char* printed;
    int error;
};

// Valid major states are 0 to 10 and minor states 0 to 5, so 11, -3, 6 and -1 lie just or well
// outside. With both out of range, both messages are printed but a single error is reported, the
// major one (-71).
class StatesOutsideTable : public StateCheck, public ::testing::WithParamInterface<BadState> {};

// A state no row has is refused without the table being read.
TEST_P(StatesOutsideTable, RefusedSafely)
{
    const BadState& b = GetParam();
    ctx->majorState = int16_t(b.major);
    ctx->minorState = int16_t(b.minor);
    ctx->version = 4;
    ::testing::internal::CaptureStdout();
    int result = check(EC_LINE);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(out, b.printed);
    EXPECT_EQ(driver.errors, std::vector<int>{b.error});
    EXPECT_EQ(ctx->majorState, b.major);
    EXPECT_EQ(ctx->minorState, b.minor);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StatesOutsideTable,
    ::testing::Values(BadState{11, 0, "rsxstc: major state error: 11\n", -71},
                      BadState{-3, 0, "rsxstc: major state error: -3\n", -71},
                      BadState{32767, 0, "rsxstc: major state error: 32767\n", -71},
                      BadState{7, 6, "rsxstc: minor state error: 6\n", -70},
                      BadState{7, -1, "rsxstc: minor state error: -1\n", -70},
                      BadState{12, 9, "rsxstc: major state error: 12\nrsxstc: minor state error: 9\n", -71}));

// The recovery of a refused BEGIN PICTURE doesn't depend on the old state: even from 40, which has
// no column, the major state becomes 7. The capture keeps the expected message out of the test
// output.
TEST_F(StateCheck, OutOfRangeBeginPictureStillRecovers)
{
    ctx->majorState = 40;
    ctx->minorState = 0;
    ctx->version = 1;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(check(EC_BEGPIC), -1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ctx->majorState, 7);
}

struct VersionCase {
    int code;
    int version;
    int result;
};

class VersionCheck : public StateCheck, public ::testing::WithParamInterface<VersionCase> {};

// Calls the version test directly, without the state rules. With the version unknown (-1), codes
// that need version 2 or 3 pass, while EC_APSATTR and EC_VERSION4, which need 4, give -1. Negative
// codes give -1 whatever the version.
TEST_P(VersionCheck, AgainstDeclaredVersion)
{
    const VersionCase& v = GetParam();
    ctx->version = v.version;
    EXPECT_EQ(stcVersionCheck(v.code), v.result);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, VersionCheck,
    ::testing::Values(VersionCase{-1, 4, -1}, VersionCase{-2, -1, -1}, VersionCase{EC_NOOP, 1, 0},
                      VersionCase{EC_BEGSEG, 1, -1}, VersionCase{EC_BEGSEG, 2, 0}, VersionCase{EC_BEGSEG, -1, 0},
                      VersionCase{EC_LINECAP, -1, 0}, VersionCase{EC_APSATTR, -1, -1}, VersionCase{EC_APSATTR, 4, 0},
                      VersionCase{EC_APSATTR, 3, -1}, VersionCase{EC_DRAWINGSET, 1, 0},
                      VersionCase{EC_DRAWINGPLUS, -1, 0}, VersionCase{EC_VERSION2, 1, -1},
                      VersionCase{EC_EXTDPRIM, 2, 0}, VersionCase{EC_VERSION3, 2, -1}, VersionCase{EC_VERSION3, 3, 0},
                      VersionCase{EC_VERSION4, 3, -1}, VersionCase{EC_VERSION4, 4, 0},
                      VersionCase{EC_VERSION4, -1, -1}, VersionCase{EC_DASHCAP, 1, 0}));

// The argument 1 opens or keeps the text state and 0 closes it, both depending on the text flag
// left by the last element. The second call with 1 doesn't push again, since one pop later empties
// the stack. With the flag at 0 and no text open, neither call touches the states or the stack.
TEST_F(StateCheck, TextStateWaitsForAppendText)
{
    ctx->majorState = 7;
    ctx->minorState = 0;
    ctx->textFlag = 2;   // as left by a TEXT
    stcTextState(1);
    EXPECT_EQ(ctx->minorState, 2);
    EXPECT_EQ(ctx->minorStack.depth, 1);
    ctx->textFlag = 1;   // as left by an APPEND TEXT
    stcTextState(1);
    EXPECT_EQ(ctx->minorState, 2);
    stcTextState(0);
    EXPECT_EQ(ctx->minorState, 0);
    EXPECT_EQ(ctx->minorStack.depth, 0);
    ctx->textFlag = 0;
    stcTextState(0);
    stcTextState(1);
    EXPECT_EQ(ctx->minorState, 0);
    EXPECT_EQ(ctx->minorStack.depth, 0);
}

// Only major state 3 is moved, to 2; any other state, here 7, has to survive the call.
TEST_F(StateCheck, EndOfDefaultsReturnsToDescriptor)
{
    ctx->majorState = 3;
    stcEndDefaults();
    EXPECT_EQ(ctx->majorState, 2);
    ctx->majorState = 7;
    stcEndDefaults();
    EXPECT_EQ(ctx->majorState, 7);
}

// State 8 is set by hand without a push, so END SEGMENT finds an empty stack. The pop then prints
// its message and yields 0 instead of reading below the stack.
TEST_F(StateCheck, StackUnderflowYieldsStateZero)
{
    ctx->majorState = 8;
    ctx->version = 2;
    ::testing::internal::CaptureStdout();
    check(EC_ENDSEG);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "majorSt_pop: internal stack error\n");
    EXPECT_EQ(ctx->majorState, 0);
}

// 250 entries force the stack to grow. Popping in reverse order proves that the earlier entries
// survived each move; i % 6 runs through the minor states 0 to 5, so neighbouring values differ
// and a shift by one would show.
TEST_F(StateCheck, StacksGrowPastFirstRoom)
{
    for (int i = 0; i < 250; ++i)
        minorSt_push(int16_t(i % 6));
    EXPECT_EQ(ctx->minorStack.depth, 250);
    EXPECT_GE(ctx->minorStack.capacity, 250);
    for (int i = 249; i >= 0; --i)
        ASSERT_EQ(minorSt_pop(), i % 6);
}

}  // namespace
