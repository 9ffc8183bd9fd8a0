/*
 * Turns an interpreter error code into a text and a severity, reports it and marks how much work
 * has to stop. vrnErrMsg is the lookup alone; vrnError calls it, lets the current instance's
 * driver replace the severity, writes the trace and raises abortElement or abortAll in that
 * instance. The flags are only raised here, never cleared.
 */
#include "interpreter/records/errors.h"

#include <cstdio>

#include "interpreter/records/driver_table.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"

namespace {
struct ErrorEntry {
    int32_t code;
    const char* text;
    int32_t severity;
};

// Searched from the top by code, so the order is free. Codes without an entry, such as -105 and
// -111, get a fallback text and severity from vrnErrMsg.
const ErrorEntry ErrorTable[] = {
    {-1, "unexpected end of file encountered", 3},
    {-7, "I/O error reading metafile", 3},
    {-8, "serious parsing error", 3},
    {-12, "required string parmeter missing", 1},
    {-13, "illegal character found in number", 1},
    {-16, "invalid enumerative encountered", 1},
    {-19, "unknown character encoding substitution code", 3},
    {-22, "error seeking next picture", 3},
    {-24, "premature end-of-file encountered", 3},
    {-25, "floating point underflow", 1},
    {-26, "continuation of defaults replacement not supported", 3},
    {-30, "open metafile fails", 3},
    {-33, "metafile encoding not detected", 3},
    {-35, "insufficient parameter data for element", 1},
    {-36, "string length error", 1},
    {-37, "too much data with element", 1},
    {-42, "floating point value undefined", 1},
    {-45, "unrecognized element", 1},
    {-46, "illegal clear text parenthesis", 1},
    {-47, "only 1 vdc value found: 2 expected", 1},
    {-48, "version incompatable with element(s) already encountered", 3},
    {-49, "required data record missing", 1},
    {-51, "illegal data for element", 1},
    {-60, "rewind error", 3},
    {-68, "out of dynamic memory", 4},
    {-70, "element forbidden in current minor state", 1},
    {-71, "element forbidden in current major state", 3},
    {-72, "element forbidden in current metafile version", 1},
    {-73, "element forbidden here in current metafile version", 1},
    {-74, "element forbidden in current metafile version", 1},
    {-75, "no pictures in metafile", 3},
    {-76, "BEGIN METAFILE element not found", 3},
    {-101, "vrni:  Error decoding cell array colors.\n", 1},
    {-102, "vrni:  font mapping file not found.\n", 3},
    {-103, "vrni:  error reading fontmap file.\n", 3},
    {-104, "vrni:  out of dynamic memory.\n", 1},
    {-106, "vrni:  unknown VRN/I option.\n", 1},
    {-107, "vrni:  Font data files not found.\n", 0},
    {-108, "vrni:  no such picture.\n", 3},
    {-109, "vrni:  unsupported color model.\n", 3},
    {-110, "vrni:  unsupported compression type.\n", 1},
};

// Indexed by severity; the empty first entry keeps index and severity equal.
const char* const SeverityWords[] = {"", "Element", "Picture", "Metafile", "Interpreter"};

// Callers keep the text only until the next report, as with the formatted
// unknown-code text.
char messageBuffer[128];
}

int vrnErrMsg(int32_t code, const char** text)
{
    const char* found = nullptr;
    int severity = 0;
    for (const ErrorEntry& e : ErrorTable) {
        if (e.code == code) {
            found = e.text;
            severity = e.severity;
            break;
        }
    }
    // Zero and positive codes are no errors: the table holds negative codes only, so found is
    // still null here and must be set.
    if (code >= 0) {
        found = "";
        severity = 0;
    } else if (code > -100) {
        // An unlisted code from -1 to -99 counts as severe: -50 gives "Unknown error" with
        // severity 3, which makes vrnError set abortAll.
        if (!found) {
            found = "Unknown error";
            severity = 3;
        }
    } else {
        // An unlisted code from -100 down keeps severity 0: -111 gives the formatted text and
        // stops nothing unless the driver raises the severity.
        if (found)
            std::snprintf(messageBuffer, sizeof messageBuffer, "%s", found);
        else
            std::snprintf(messageBuffer, sizeof messageBuffer, "vrnErrMsg:  Unknown error (%ld)\n", long(code));
        found = messageBuffer;
    }
    if (text)
        *text = found;
    return severity;
}

int vrnError(int32_t code)
{
    const char* text = "";
    int severity = vrnErrMsg(code, &text);
    OutputState* os = currentOutputState();
    // Without an instance there is no driver to ask and no flag to set, so the severity of the
    // table goes back unreported.
    if (!os)
        return severity;

    // The driver's answer replaces the severity completely. If it returns 0, the count, the trace
    // and the abort below are all skipped.
    if (auto report = driverEntry<Slot_reportError>(os->driver))
        severity = report(os->driverUser, code);

    if (severity != 0) {
        if (auto count = driverEntry<Slot_errorCount>(os->driver)) {
            const InterpreterContext* ctx = currentContext();
            if (ctx)
                count(os->driverUser, code, ctx->element.cls, ctx->element.id,
                      ctx->element.elementBits / 8, ctx->elementCounter);
            else
                count(os->driverUser, code, 0, 0, 0, 0);
        }
        char line[256];
        std::snprintf(line, sizeof line, "Error (%ld), severity (%ld): '%s'\n", long(code), long(severity),
                      text ? text : "");
        vrnTrace(line);
    }

    // Severity 2 raises neither flag. No table entry carries it, so it can only come from the
    // driver.
    if (severity == 1)
        os->abortElement = 1;
    else if (severity == 3 || severity == 4)
        os->abortAll = 1;
    // The driver may return any int, so this range check also guards the index into SeverityWords.
    if (severity >= 1 && severity <= 4) {
        char line[64];
        std::snprintf(line, sizeof line, "    Aborting %s.\n", SeverityWords[severity]);
        vrnTrace(line);
    }
    return severity;
}
