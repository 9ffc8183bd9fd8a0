/*
 * Checks how an error code becomes a severity and a text, and what reporting it sets off.
 * vrnErrMsg is tested on its own first. vrnError then combines its answer with the driver's: it
 * settles the severity, calls the count entry, sets the abort flags and writes the trace. The
 * ErrorReport fixture installs the count entry and a trace capture for each test, and a test that
 * wants the driver to decide the severity must arrange that before it reports.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "state_records_fixture.h"
#include "trace_capture.h"

namespace {

struct MessageCase {
    int code;
    int severity;
    const char* text;
};

// Misspellings, shared texts, the formatted codes and the fallbacks.
const MessageCase Messages[] = {
    {-1, 3, "unexpected end of file encountered"},
    {-12, 1, "required string parmeter missing"},
    {-19, 3, "unknown character encoding substitution code"},
    {-47, 1, "only 1 vdc value found: 2 expected"},
    {-48, 3, "version incompatable with element(s) already encountered"},
    {-68, 4, "out of dynamic memory"},
    {-72, 1, "element forbidden in current metafile version"},
    {-74, 1, "element forbidden in current metafile version"},
    {-76, 3, "BEGIN METAFILE element not found"},
    {-101, 1, "vrni:  Error decoding cell array colors.\n"},
    {-104, 1, "vrni:  out of dynamic memory.\n"},
    {-107, 0, "vrni:  Font data files not found.\n"},
    {-110, 1, "vrni:  unsupported compression type.\n"},
    {-2, 3, "Unknown error"},
    {-99, 3, "Unknown error"},
    {-69, 3, "Unknown error"},
    {-100, 0, "vrnErrMsg:  Unknown error (-100)\n"},
    {-105, 0, "vrnErrMsg:  Unknown error (-105)\n"},
    {-3202, 0, "vrnErrMsg:  Unknown error (-3202)\n"},
    {0, 0, ""},
    {45, 0, ""},
};

class ErrorMessages : public ::testing::TestWithParam<MessageCase> {};

// Unknown negative codes fall into two groups. Codes such as -2 or -99 get severity 3 and a fixed
// text; from -100 down the text contains the code and the severity is 0. Codes that are not
// negative give severity 0 and an empty string, not a null pointer.
TEST_P(ErrorMessages, TextAndSeverity)
{
    const MessageCase& m = GetParam();
    const char* text = nullptr;
    EXPECT_EQ(vrnErrMsg(m.code, &text), m.severity);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, m.text);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorMessages, ::testing::ValuesIn(Messages));

TEST(ErrorMessages, FormattedTextsShareOneBuffer)
{
    const char* first = nullptr;
    const char* second = nullptr;
    vrnErrMsg(-108, &first);
    EXPECT_STREQ(first, "vrni:  no such picture.\n");
    vrnErrMsg(-120, &second);
    // The addresses are equal, so a formatted text lasts only until the next one is made: first
    // pointed at the -108 message and now reads as the one for -120.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "vrnErrMsg:  Unknown error (-120)\n");
}

TEST(ErrorMessages, ExtremeCodeFitsBuffer)
{
    const char* text = nullptr;
    // The longest code an int can print, 11 characters with its sign, and one whose negation does
    // not fit in 32 bits.
    EXPECT_EQ(vrnErrMsg(INT32_MIN, &text), 0);
    EXPECT_STREQ(text, "vrnErrMsg:  Unknown error (-2147483648)\n");
}

struct CountCall {
    int calls;
    int code, cls, id, length, counter;
};
// Filled by the plain function that serves as driver entry; SetUp clears it so that each test
// counts from zero.
CountCall counted;
int answer;

int reportError(void*, int) { return answer; }
int errorCount(void*, int code, int cls, int id, int length, int counter)
{
    // The right side is evaluated first, so calls goes up by one while the other fields keep only
    // the latest call.
    counted = {counted.calls + 1, code, cls, id, length, counter};
    return 0;
}

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = new ContextFixture(EncodingBinary);
        os = currentOutputState();
        counted = {};
        setDriverEntry<Slot_errorCount>(os->driver, errorCount);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        capture = new TraceCapture(std::string(info->test_suite_name()) + "." + info->name());
        ASSERT_NE(capture->stream, nullptr);
        os->traceStream = capture->stream;
        os->traceSwitch = 1;
    }
    void TearDown() override
    {
        // The output state still refers to the capture's stream, so the fixture goes before the
        // capture.
        delete fixture;
        delete capture;
    }
    std::string written() { return capture->text(); }
    void driverAnswers(int severity)
    {
        answer = severity;
        setDriverEntry<Slot_reportError>(os->driver, reportError);
    }

    ContextFixture* fixture = nullptr;
    OutputState* os = nullptr;
    TraceCapture* capture = nullptr;
};

struct ReportCase {
    const char* name;
    int code;
    int driverSeverity;   // -1: the driver has no reportError entry
    int severity;
    int abortElement;
    int abortAll;
    const char* trace;
};

// Severity 1 sets only abortElement, and 3 and 4 set only abortAll. Severity 2 and the
// out-of-range 9 are traced but set neither flag, and 0 leaves no trace at all.
const ReportCase Reports[] = {
    {"TableSeverity1", -45, -1, 1, 1, 0, "Error (-45), severity (1): 'unrecognized element'\n    Aborting Element.\n"},
    {"TableSeverity3", -71, -1, 3, 0, 1,
     "Error (-71), severity (3): 'element forbidden in current major state'\n    Aborting Metafile.\n"},
    {"TableSeverity4", -68, -1, 4, 0, 1, "Error (-68), severity (4): 'out of dynamic memory'\n    Aborting Interpreter.\n"},
    {"TableSeverity0", -107, -1, 0, 0, 0, ""},
    {"FormattedText", -108, -1, 3, 0, 1, "Error (-108), severity (3): 'vrni:  no such picture.\n'\n    Aborting Metafile.\n"},
    {"DriverSilences", -76, 0, 0, 0, 0, ""},
    {"DriverRaisesToElement", -107, 1, 1, 1, 0,
     "Error (-107), severity (1): 'vrni:  Font data files not found.\n'\n    Aborting Element.\n"},
    {"PictureOnlyReports", -45, 2, 2, 0, 0, "Error (-45), severity (2): 'unrecognized element'\n    Aborting Picture.\n"},
    {"DriverRaisesToInterpreter", -35, 4, 4, 0, 1,
     "Error (-35), severity (4): 'insufficient parameter data for element'\n    Aborting Interpreter.\n"},
    {"DriverSeverityOutOfRange", -45, 9, 9, 0, 0, "Error (-45), severity (9): 'unrecognized element'\n"},
    {"NonNegativeCodeWithDriverSeverity", 0, 4, 4, 0, 1, "Error (0), severity (4): ''\n    Aborting Interpreter.\n"},
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ErrorReports : public ErrorReport, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ErrorReports, SeverityFlagsAndTrace)
{
    const ReportCase& r = GetParam();
    // An installed entry has the last word over the table: -76 has severity 3 there, but a driver
    // answer of 0 silences it.
    if (r.driverSeverity >= 0)
        driverAnswers(r.driverSeverity);
    EXPECT_EQ(vrnError(r.code), r.severity);
    EXPECT_EQ(os->abortElement, r.abortElement);
    EXPECT_EQ(os->abortAll, r.abortAll);
    EXPECT_EQ(written(), r.trace);
    EXPECT_EQ(counted.calls, r.severity != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Severities, ErrorReports, ::testing::ValuesIn(Reports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorReport, CountEntryGetsTheElement)
{
    InterpreterContext* ctx = currentContext();
    ctx->element.cls = 4;
    ctx->element.id = 7;
    // The count entry is given the length in bytes, so 96 bits arrive as 12.
    ctx->element.elementBits = 96;
    ctx->elementCounter = 41;
    vrnError(-35);
    EXPECT_EQ(counted.calls, 1);
    EXPECT_EQ(counted.code, -35);
    EXPECT_EQ(counted.cls, 4);
    EXPECT_EQ(counted.id, 7);
    EXPECT_EQ(counted.length, 12);
    EXPECT_EQ(counted.counter, 41);
}

// The switch governs only the text. The severity, the abort flag and the count entry work as
// before, so turning the trace off must not change how the interpreter runs.
TEST_F(ErrorReport, TraceSwitchOffWritesNothingButStillAborts)
{
    os->traceSwitch = 0;
    EXPECT_EQ(vrnError(-1), 3);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(os->abortAll, 1);
    EXPECT_EQ(counted.calls, 1);
}

}  // namespace
