/*
 * Handles application data and escape elements, above all hotspots. GSLapplicationData gives an
 * element to the host callback if one is registered, with hotspot strings re-encoded first;
 * otherwise, in record mode, it has GSLdecodeAppData fill a HotspotRecord and appends that to the
 * hotspot list. A hotspot arrives either as a string divided by two bars or as a structured record
 * read through the misdr calls. The decoders answer 0 for success and nonzero for failure, and
 * report lack of memory in status.
 */
#include "output/gdi/app_data.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "output/gdi/gdi_services.h"
#include "interpreter/readers/sdr_reader.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"

namespace {

constexpr char TargetMark[] = " TARGET=\"";
constexpr int32_t TargetMarkLength = 9;
constexpr int StringLimit = 32767;

// Where the parts of a hotspot string lie in its bytes.
struct HotspotLayout {
    int32_t firstBar;
    int32_t secondBar;
    int32_t valueCount;
    int32_t valueWidth;   // bytes per value: 2 binary, 4 character and clear text
};

// Both "|" within the payload's count; false when either is missing.
bool layoutOf(int32_t length, const uint8_t* data, HotspotLayout* layout)
{
    if (!data || length <= 0)
        return false;
    const auto* first = static_cast<const uint8_t*>(std::memchr(data, '|', size_t(length)));
    if (!first)
        return false;
    const int32_t firstBar = int32_t(first - data);
    const auto* second =
        static_cast<const uint8_t*>(std::memchr(first + 1, '|', size_t(length - firstBar - 1)));
    if (!second)
        return false;
    layout->firstBar = firstBar;
    layout->secondBar = int32_t(second - data);
    layout->valueWidth = GSLcurrentEncoding() == EncodingBinary ? 2 : 4;
    // Whole values only; left-over bytes are ignored. In "a|b|00010002" the bars are at 1 and 3,
    // so (12 - 3 - 1) / 4 gives 2 values as text, while binary would give 4.
    layout->valueCount = (length - layout->secondBar - 1) / layout->valueWidth;
    return true;
}

int hexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The i-th 16-bit value behind the second "|": two bytes high first, or
// four characters ABCD read as the hexadecimal number CDAB.
bool valueAt(const uint8_t* data, const HotspotLayout& layout, int32_t i, int16_t* out)
{
    // The index is not checked here; callers keep it below valueCount.
    const uint8_t* p = data + layout.secondBar + 1 + i * layout.valueWidth;
    if (layout.valueWidth == 2) {
        *out = int16_t(uint16_t((p[0] << 8) | p[1]));
        return true;
    }
    // The characters "3412" are taken as 1, 2, 3, 4 and give 0x1234; "FEFF" gives 0xFFFE, which is
    // -2 as int16_t.
    const uint8_t order[4] = {p[2], p[3], p[0], p[1]};
    uint32_t v = 0;
    for (uint8_t c : order) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        v = (v << 4) | uint32_t(d);
    }
    *out = int16_t(uint16_t(v));
    return true;
}

const uint8_t* findMark(const uint8_t* bytes, int32_t length)
{
    for (int32_t i = 0; i + TargetMarkLength <= length; ++i)
        if (std::memcmp(bytes + i, TargetMark, TargetMarkLength) == 0)
            return bytes + i;
    return nullptr;
}

// The hotspot record -19799: {type, value} as UI8, the points as VDC, an
// optional text, string triples. 0 when complete.
int decodeHotspotRecord(int32_t length, const uint8_t* data, HotspotRecord* record, int* status)
{
    if (misdr_begin(length, data) != 0)
        return 1;
    // Stays 1 unless the leading members have the expected types and counts; each later step runs
    // only while it is 0.
    int result = 1;
    int32_t type = 0;
    int32_t count = 0;
    uint32_t words[2] = {};
    if (misdr_next(&type, &count) == 1 && type == SdrUnsigned8 && count == 2 && misdr_get_uint(&words[0]) == 1 &&
        misdr_get_uint(&words[1]) == 1 && misdr_next(&type, &count) == 1 && type == SdrVdc) {
        record->type = words[0];
        record->value = int32_t(words[1]);
        result = hotspotReadPoints(count, length, &record->points, &record->pointCount);
    }
    if (result == 0)
        result = misdr_next(&type, &count) == 1 && type == SdrFixedString && (count == 0 || count == 1) ? 0 : 1;
    // A text that can't be read is freed without failing the record. On 1 or 2 the record takes
    // the string over.
    if (result == 0 && count == 1) {
        int32_t textLength = 0;
        char* text = nullptr;
        const int r = misdr_get_str(StringLimit, &textLength, &text);
        if (r == 1 || r == 2)
            record->text = text;
        else
            kqr_free(text);
    }
    // The strings come in threes, and count may not exceed the payload's byte length, which bounds
    // the allocation below. A count of 0 is complete without triples.
    if (result == 0)
        result = misdr_next(&type, &count) == 1 && type == SdrFixedString && count % 3 == 0 && count <= length
                     ? 0
                     : 1;
    if (result == 0 && count > 0) {
        const int32_t k = count / 3;
        record->triples = static_cast<HotspotTriple*>(kqr_calloc(size_t(k), sizeof(HotspotTriple)));
        if (!record->triples) {
            result = -1;
        } else {
            record->tripleCount = k;
            // A string that can't be read leaves its field as allocated, and the result stays 0.
            for (int32_t i = 0; i < k; ++i)
                for (char* HotspotTriple::*field : {&HotspotTriple::first, &HotspotTriple::second,
                                                     &HotspotTriple::third}) {
                    int32_t textLength = 0;
                    char* text = nullptr;
                    const int r = misdr_get_str(StringLimit, &textLength, &text);
                    if (r == 1 || r == 2)
                        record->triples[i].*field = text;
                    else
                        kqr_free(text);
                }
        }
    }
    // Runs on success and failure alike, to pair with the misdr_begin that succeeded.
    misdr_end();
    if (result != 0) {
        hotspotRecordFree(record);
        if (result < 0 && status)
            *status = ErrOutOfMemory;
    }
    return result;
}

// The layer marker -19797: one index member, read and not kept.
void readLayerMarker(int32_t length, const uint8_t* data)
{
    if (misdr_begin(length, data) != 0)
        return;
    int32_t type = 0;
    int32_t count = 0;
    int32_t layer = 0;
    if (misdr_next(&type, &count) == 1 && type == SdrIndex && count == 1)
        misdr_get_int(&layer);
    misdr_end();
}

}  // namespace

// layoutOf takes any answer other than EncodingBinary as four characters per value.
int GSLcurrentEncoding()
{
    const InterpreterContext* c = currentContext();
    return c ? c->encoding : 0;
}

int GSLparseHotspotString(int32_t length, const uint8_t* data, HotspotRecord* record, int* status)
{
    HotspotLayout layout;
    if (!layoutOf(length, data, &layout))
        return 1;
    // Checked before anything is allocated, so a plain return is enough. Missing values count as
    // 0.
    int16_t values[2] = {};
    for (int32_t i = 0; i < 2 && i < layout.valueCount; ++i)
        if (!valueAt(data, layout, i, &values[i]))
            return 1;
    // The first two values are a header and the rest pair up as points, so 6 or 7 values both give
    // 2 points.
    const int32_t n = layout.valueCount >= 2 ? (layout.valueCount - 2) / 2 : 0;

    int32_t linkLength = layout.firstBar;
    const uint8_t* target = nullptr;
    int32_t targetLength = 0;
    // In a.cgm TARGET="x"| the mark is at 5 and the bar at 16: the link is the first 5 bytes, and
    // the target starts at 14 with 16 - 14 - 1 = 1 byte.
    if (const uint8_t* mark = findMark(data, layout.firstBar)) {
        linkLength = int32_t(mark - data);
        target = mark + TargetMarkLength;
        // The closing quote before the "|" is not part of the target.
        targetLength = int32_t(data + layout.firstBar - target) - 1;
        // Reached when the bar directly follows the mark, which gives -1.
        if (targetLength < 0)
            targetLength = 0;
    }
    // Built in place; a failure frees what the record got so far.
    auto fail = [record, status](int result) {
        hotspotRecordFree(record);
        if (result < 0 && status)
            *status = ErrOutOfMemory;
        return result;
    };
    record->triples = static_cast<HotspotTriple*>(kqr_calloc(1, sizeof(HotspotTriple)));
    if (!record->triples)
        return fail(-1);
    record->tripleCount = 1;
    HotspotTriple& triple = record->triples[0];
    triple.first = hotspotText(data, linkLength);
    triple.second = target ? hotspotText(target, targetLength) : nullptr;
    record->text = hotspotText(data + layout.firstBar + 1, layout.secondBar - layout.firstBar - 1);
    record->points = n > 0 ? static_cast<float*>(kqr_calloc(size_t(n) * 2, sizeof(float))) : nullptr;
    // A null is treated as lack of memory, except for a target that the string does not have.
    if (!triple.first || (target && !triple.second) || !record->text || (n > 0 && !record->points))
        return fail(-1);
    record->pointCount = n;
    for (int32_t i = 0; i < 2 * n; ++i) {
        int16_t v = 0;
        if (!valueAt(data, layout, 2 + i, &v))
            return fail(1);
        record->points[i] = float(v);
    }
    record->value = values[0];
    return 0;
}

// Rewrites the values of a hotspot string as four hexadecimal digits each, whatever the input
// encoding. Returns 1 with a zero-terminated text that the caller must release with kqr_free, or 0
// with *text null when a bar, the header or the first point is missing, a digit is invalid or
// memory runs out.
int GSLencodeHotspotString(int32_t length, const uint8_t* data, char** text, int32_t* textLength, int* status)
{
    *text = nullptr;
    *textLength = 0;
    HotspotLayout layout;
    if (!layoutOf(length, data, &layout) || layout.valueCount < 4)
        return 0;
    const int32_t pairs = (layout.valueCount - 2) / 2;
    int16_t values[2];
    for (int32_t i = 0; i < 2; ++i)
        if (!valueAt(data, layout, i, &values[i]))
            return 0;
    const int32_t prefix = layout.secondBar + 1;
    // Eight characters for the header, eight per point and one for the final zero: a prefix of 20
    // with 2 points needs 45 bytes, and textLength becomes 44.
    const int32_t size = prefix + 8 + 8 * pairs + 1;
    auto* out = static_cast<char*>(kqr_malloc(size_t(size)));
    if (!out) {
        if (status)
            *status = ErrOutOfMemory;
        return 0;
    }
    std::memcpy(out, data, size_t(prefix));
    char* p = out + prefix;
    // The first value goes out one lower, so 1 is written as 0001 - 1 = 0000 and 0 as FFFF. Digits
    // are in normal order here: a second value read from "3412" leaves as 1234. The limit of 9
    // includes a zero that the next write replaces.
    std::snprintf(p, 9, "%04hX%04hX", uint16_t(values[0] - 1), uint16_t(values[1]));
    p += 8;
    for (int32_t i = 0; i < pairs; ++i) {
        int16_t xy[2];
        if (!valueAt(data, layout, 2 + 2 * i, &xy[0]) || !valueAt(data, layout, 3 + 2 * i, &xy[1])) {
            kqr_free(out);
            return 0;
        }
        std::snprintf(p, 9, "%04hX%04hX", uint16_t(xy[0]), uint16_t(xy[1]));
        p += 8;
    }
    *p = '\0';
    *text = out;
    *textLength = int32_t(p - out);
    return 1;
}

int GSLdecodeAppData(int32_t identifier, int32_t length, const uint8_t* data, HotspotRecord* record, int* status)
{
    if (!record || !data || length <= 0)
        return 1;
    switch (identifier) {
    case AppDataHotspotString:
        record->type = HotspotString;
        if (GSLparseHotspotString(length, data, record, status) == 0)
            return 0;
        // Takes back the type set above. Lack of memory also returns 1 here and shows only in
        // status.
        record->type = 0;
        return 1;
    case AppDataHotspotRecord:
        return decodeHotspotRecord(length, data, record, status);
    case AppDataLayerMarker:
        readLayerMarker(length, data);
        return 1;
    default:
        return 1;
    }
}

// Returns 0 on each path, so a caller learns of lack of memory only from status, and data that
// can't be decoded is dropped silently.
int GSLapplicationData(void*, int32_t identifier, int32_t length, const uint8_t* data, int* status)
{
    if (status)
        *status = 0;
    if (HostCallbackRegistered(10)) {
        struct {
            int32_t length;
            const void* bytes;
        } payload = {length, data};
        char* text = nullptr;
        int32_t textLength = 0;
        // The host gets the re-encoded text with its own length.
        if (identifier == AppDataHotspotString &&
            GSLencodeHotspotString(length, data, &text, &textLength, status) == 1)
            payload = {textLength, text};
        FireHostCallback(10, &identifier, &payload, nullptr);
        // Released once the callback returns, so the host can use re-encoded bytes only during the
        // call.
        kqr_free(text);
        return 0;
    }
    if (GslHost().options().ImportMode != ImportRecordMode)
        return 0;
    if (identifier != AppDataHotspotString && identifier != AppDataHotspotRecord) {
        if (identifier == AppDataLayerMarker)
            readLayerMarker(length, data);
        return 0;
    }
    auto* record = static_cast<HotspotRecord*>(kqr_calloc(1, sizeof(HotspotRecord)));
    if (!record) {
        if (status)
            *status = ErrOutOfMemory;
        return 0;
    }
    const int decoded = GSLdecodeAppData(identifier, length, data, record, status);
    // An append result of 0 means the list has taken the record over; otherwise it is still owned
    // here.
    const int appended = decoded == 0 ? hotspotListAppend(record->type, record) : 1;
    if (appended < 0 && status)
        *status = ErrOutOfMemory;
    if (appended != 0) {
        // A failed decode may already have passed the record to hotspotRecordFree, so that
        // function has to bear a second call on it.
        hotspotRecordFree(record);
        kqr_free(record);
    }
    return 0;
}

int GSLescape(void*, int32_t identifier, int32_t length, const uint8_t* data, int* status)
{
    if (status)
        *status = 0;
    // Escapes are not interpreted; the host gets the identifier and length by address and the
    // bytes as they came.
    FireHostCallback(102, &identifier, &length, data);
    return 0;
}
