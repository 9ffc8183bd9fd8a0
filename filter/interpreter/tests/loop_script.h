// A scripted element source for the element loop: each scripted element is
// handed over as the header reader would hand it (state check included), and
// the class handlers record what reached them. Errors are read back from the
// trace, so their text and severity are checked as written.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/front/picture_directory.h"
#include "interpreter/readers/reader_table.h"
#include "recording_driver.h"
#include "state_records_fixture.h"
#include "trace_capture.h"

namespace loopscript {

struct Element {
    int code;
    int cls;
    int id;
    int headerResult = 0;   // what the header reader answers
    int version = 0;        // METAFILE VERSION: the version it declares
    int final = 1;          // TEXT, APPEND TEXT: the final flag
    int resultWord = 0;     // set by the handler
    int elementError = 0;   // set by the handler
};

// What a handler saw when the loop dispatched an element to it.
struct Seen {
    int code;
    int major;
    int minor;
    int suppress;
};

struct Error {
    long code;
    long severity;
    std::string text;
};

struct Script {
    std::vector<Element> elements;
    size_t next = 0;
    std::vector<Seen> seen;
    std::vector<int> endedExecuted;   // endElement's argument, in order
    const Element* current = nullptr;
};

inline Script& script()
{
    static Script s;
    return s;
}

inline Element el(int code)
{
    if (code == EC_NOOP)
        return Element{code, 0, 0};
    for (const ElementNameEntry& e : ElementNameTable)
        if (e.code == code)
            return Element{code, e.cls, e.id};
    ADD_FAILURE() << "no name entry for code " << code;
    return Element{code, 0, 0};
}

inline Element version(int v)
{
    Element e = el(EC_MFVERSION);
    e.version = v;
    return e;
}

inline Element text(int code, int final)
{
    Element e = el(code);
    e.final = final;
    return e;
}

inline Element unknownElement(int cls, int id)
{
    Element e{EC_UNKNOWN, cls, id};
    e.headerResult = -45;
    return e;
}

inline int scriptedHeader()
{
    Script& s = script();
    if (s.next >= s.elements.size())
        return -1;
    const Element& e = s.elements[s.next++];
    s.current = &e;
    InterpreterContext* ctx = currentContext();
    ctx->element.cls = int16_t(e.cls);
    ctx->element.id = int16_t(e.id);
    ctx->element.code = ElementCode(e.code);
    ctx->element.elementStart = 100 * int(s.next);
    // A real header reader consumes its header; the loop relies on that.
    ctx->element.byteCounter += 2;
    rsxstc();
    return e.headerResult;
}

inline int scriptedEnd(int executed)
{
    script().endedExecuted.push_back(executed);
    return 0;
}

// The one handler of every class: acts as far as the loop needs it.
inline void scriptedHandler(int* result)
{
    Script& s = script();
    InterpreterContext* ctx = currentContext();
    const Element& e = *s.current;
    s.seen.push_back({e.code, ctx->majorState, ctx->minorState, currentOutputState()->suppressElement});
    if (e.code == EC_MFVERSION)
        ctx->version = e.version;
    if ((e.code == EC_TEXT || e.code == EC_RESTRTEXT) && !e.final)
        stcTextState(1);
    if (e.code == EC_APNDTEXT)
        stcTextState(e.final ? 0 : 1);
    if (e.resultWord)
        *result = e.resultWord;
    if (e.elementError)
        ctx->elementError = e.elementError;
}

// A current instance with the recording driver, the scripted reader, every
// class handled by scriptedHandler and the trace captured.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < ClassHandlerCount; ++i) {
            savedHandlers[i] = classHandlers[i];
            registerClassHandler(i, scriptedHandler);
        }
        script() = Script{};
        fixture = new ContextFixture(EncodingBinary);
        os = currentOutputState();
        ctx = currentContext();
        os->driver = driver.table;
        kqr_free(ctx->readers);
        ctx->readers = static_cast<ReaderTable*>(kqr_calloc(1, sizeof(ReaderTable)));
        ASSERT_NE(ctx->readers, nullptr);
        ctx->readers->readHeader = scriptedHeader;
        ctx->readers->endElement = scriptedEnd;
        ctx->descriptorMode = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        capture = new TraceCapture(std::string(info->test_suite_name()) + "." + info->name());
        ASSERT_NE(capture->stream, nullptr);
        os->traceStream = capture->stream;
        os->traceSwitch = 1;
    }
    void TearDown() override
    {
        if (ctx->pictureDirectory)
            freePictureDirectory();
        delete fixture;
        delete capture;
        for (int i = 0; i < ClassHandlerCount; ++i)
            classHandlers[i] = savedHandlers[i];
    }

    void play(std::vector<Element> elements) { script().elements = std::move(elements); }

    std::string trace() { return capture->text(); }

    // The reports in the trace, in order.
    std::vector<Error> errors()
    {
        std::vector<Error> out;
        const std::string t = trace();
        const std::string head = "Error (";
        for (size_t at = t.find(head); at != std::string::npos; at = t.find(head, at + 1)) {
            Error e{};
            int used = 0;
            if (std::sscanf(t.c_str() + at, "Error (%ld), severity (%ld): '%n", &e.code, &e.severity, &used) < 2)
                continue;
            size_t start = at + size_t(used);
            size_t end = t.find("'\n", start);
            e.text = t.substr(start, end == std::string::npos ? std::string::npos : end - start);
            out.push_back(e);
        }
        return out;
    }

    std::vector<int> seenCodes() const
    {
        std::vector<int> codes;
        for (const Seen& s : script().seen)
            codes.push_back(s.code);
        return codes;
    }

    static int answerSeverity;
    static int reportError(void*, int) { return answerSeverity; }
    void overrideSeverity(int severity)
    {
        answerSeverity = severity;
        setDriverEntry<Slot_reportError>(os->driver, &LoopTest::reportError);
    }

    RecordingDriver driver;
    ContextFixture* fixture = nullptr;
    OutputState* os = nullptr;
    InterpreterContext* ctx = nullptr;
    ClassHandler savedHandlers[ClassHandlerCount] = {};
    TraceCapture* capture = nullptr;
};

inline int LoopTest::answerSeverity = 0;

}
