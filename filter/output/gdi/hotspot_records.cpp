/*
 * Builds callout hotspots step by step and hands the finished ones to a linked list that callers
 * read. A callout opens an entry in the store, a region gives it points, a refext starts its link,
 * and a refloc completes the link and moves the record to the list. The refext must precede its
 * refloc, and a region must come before the refloc, as a listed record has left the store. Each
 * later step finds its entry by identity or by its own running count.
 */
#include "output/gdi/hotspot_records.h"

#include <cstring>

#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/readers/sdr_reader.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"

namespace {

HotspotNode* g_head = nullptr;
HotspotNode* g_tail = nullptr;

// ApsRecordStore: one entry per callout of the import (null once listed or
// dropped) and the four counters of the pairing by order.
struct RecordStore {
    HotspotRecord** entries = nullptr;
    // Index of the newest entry, not a count, so -1 means empty. The counters below are
    // incremented before use, so the first step of each kind looks at entry 0.
    int32_t callout = -1;
    int32_t region = -1;
    int32_t refext = -1;
    int32_t refloc = -1;
};
RecordStore g_store;

constexpr int StringLimit = 32767;

bool sameText(const char* text, int32_t length, const uint8_t* bytes)
{
    // An empty identity matches nothing, not even another empty one, which leaves such steps to
    // the pairing by order.
    return text && length > 0 && bytes && std::strlen(text) == size_t(length) &&
           std::memcmp(text, bytes, size_t(length)) == 0;
}

HotspotRecord* entryAt(int32_t index)
{
    // Accepts the -1 of pickEntry, so callers need only test for null.
    return index >= 0 && index <= g_store.callout ? g_store.entries[index] : nullptr;
}

void dropEntry(int32_t index)
{
    HotspotRecord* record = entryAt(index);
    if (!record)
        return;
    hotspotRecordFree(record);
    kqr_free(record);
    // The slot stays, as null, so the indices of later entries still agree with the counters.
    g_store.entries[index] = nullptr;
}

// The entry a step applies to: the live entry the identity names, else the
// one at the step's counter (-1 when the counter runs ahead of the
// callouts).
template <class Matches>
int32_t pickEntry(int32_t counter, Matches matches)
{
    // Searched from the newest back, so of several live callouts with one identity the latest is
    // taken.
    for (int32_t i = g_store.callout; i >= 0; --i)
        if (g_store.entries[i] && matches(*g_store.entries[i]))
            return i;
    // With three callouts (newest index 2) a counter of 2 picks the last one and 3 gives -1. The
    // slot picked may already be null.
    return counter <= g_store.callout ? counter : -1;
}

// A step's end: anything but 0 drops the entry it concerned.
int finishStep(int32_t index, int result, int* status)
{
    // Negative results mean out of memory and set the status; positive ones mean unusable data and
    // only drop the entry.
    if (result < 0 && status)
        *status = ErrOutOfMemory;
    if (result != 0)
        dropEntry(index);
    return result;
}

}  // namespace

char* hotspotText(const uint8_t* bytes, int32_t length)
{
    // A bad length or null bytes give an empty string, so a null return means only that memory ran
    // out.
    if (length < 0 || (length > 0 && !bytes))
        length = 0;
    auto* text = static_cast<char*>(kqr_malloc(size_t(length) + 1));
    if (!text)
        return nullptr;
    if (length > 0)
        std::memcpy(text, bytes, size_t(length));
    text[length] = '\0';
    return text;
}

int hotspotReadPoints(int32_t count, int32_t recordLength, float** points, int32_t* pointCount)
{
    *points = nullptr;
    *pointCount = 0;
    // Every value takes at least one byte of the record, in every encoding.
    if (count < 0 || count % 2 != 0 || count > recordLength)
        return 1;
    // Eight values make four points. A count of 0 succeeds with null points.
    const int32_t n = count / 2;
    if (n == 0)
        return 0;
    auto* xy = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
    if (!xy)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        VdcValue v;
        if (misdr_get_ord(&v) != 1) {
            kqr_free(xy);
            return 1;
        }
        xy[i] = float(vdcValue(v));
    }
    *points = xy;
    *pointCount = n;
    return 0;
}

HotspotNode* hotspotListHead() { return g_head; }

int hotspotListAppend(uint32_t type, HotspotRecord* record)
{
    // The list owns the record only after a return of 0; on 1 or -1 it is still the caller's to
    // free.
    if (!record || (type != HotspotString && type != HotspotCallout && type != HotspotFromRecord))
        return 1;
    auto* node = static_cast<HotspotNode*>(kqr_calloc(1, sizeof(HotspotNode)));
    if (!node)
        return -1;
    node->record = record;
    if (g_tail)
        g_tail->next = node;
    else
        g_head = node;
    g_tail = node;
    return 0;
}

void hotspotRecordFree(HotspotRecord* record)
{
    if (!record)
        return;
    kqr_free(record->points);
    kqr_free(record->text);
    for (int32_t i = 0; record->triples && i < record->tripleCount; ++i) {
        kqr_free(record->triples[i].first);
        kqr_free(record->triples[i].second);
        kqr_free(record->triples[i].third);
    }
    kqr_free(record->triples);
    // Frees the contents but not the record itself; zeroing it makes a second call harmless.
    std::memset(record, 0, sizeof *record);
}

void hotspotListFree()
{
    while (g_head) {
        HotspotNode* next = g_head->next;
        hotspotRecordFree(g_head->record);
        kqr_free(g_head->record);
        kqr_free(g_head);
        g_head = next;
    }
    g_tail = nullptr;
    // Entries still waiting for their refloc go too.
    apsRecordStoreReset();
}

void apsRecordStoreReset()
{
    // Must run before the array is freed. Records already listed left null slots here, so they are
    // not freed twice.
    for (int32_t i = 0; i <= g_store.callout; ++i)
        dropEntry(i);
    kqr_free(g_store.entries);
    g_store = RecordStore{};
}

int apsCalloutRecord(int32_t idLength, const uint8_t* id, int* status)
{
    const int32_t index = g_store.callout + 1;
    if (growArray(size_t(index) + 1, &g_store.entries) != 0) {
        if (status)
            *status = ErrOutOfMemory;
        return -1;
    }
    // The callout is counted before its record is allocated: if that fails, a null slot remains
    // and later callouts keep their place in the order.
    g_store.callout = index;
    g_store.entries[index] = nullptr;
    auto* record = static_cast<HotspotRecord*>(kqr_calloc(1, sizeof(HotspotRecord)));
    char* text = record ? hotspotText(id, idLength) : nullptr;
    if (!text) {
        kqr_free(record);
        if (status)
            *status = ErrOutOfMemory;
        return -1;
    }
    record->type = HotspotCallout;
    record->text = text;
    g_store.entries[index] = record;
    return 0;
}

int apsRefextTriple(int32_t idLength, const uint8_t* id, int32_t parentLength, const uint8_t* parent, int* status)
{
    // Counted even when the identity decides, so that a later step without a match still pairs by
    // its position.
    const int32_t counter = ++g_store.refext;
    const int32_t index = pickEntry(
        counter, [&](const HotspotRecord& r) { return sameText(r.text, parentLength, parent); });
    HotspotRecord* record = entryAt(index);
    if (!record)
        return finishStep(index, 1, status);
    // A further refext of a callout that has its link: nothing to add.
    if (record->triples)
        return 1;
    auto* triple = static_cast<HotspotTriple*>(kqr_calloc(1, sizeof(HotspotTriple)));
    char* third = triple ? hotspotText(id, idLength) : nullptr;
    if (!third) {
        kqr_free(triple);
        return finishStep(index, -1, status);
    }
    // This is the identity by which apsReflocAttribute finds the entry, not the callout's own
    // text.
    triple->third = third;
    record->triples = triple;
    record->tripleCount = 1;
    return 0;
}

int apsRegionAttribute(int32_t openLength, const uint8_t* openId, int32_t dataLength, const uint8_t* data,
                       int* status)
{
    const int32_t counter = ++g_store.region;
    const int32_t index =
        pickEntry(counter, [&](const HotspotRecord& r) { return sameText(r.text, openLength, openId); });
    HotspotRecord* record = entryAt(index);
    // A further region of a callout that has one is passed over.
    if (record && record->points)
        return 1;
    if (!record || misdr_begin(dataLength, data) != 0)
        return finishStep(index, 1, status);
    int result = 1;
    int32_t type = 0;
    int32_t count = 0;
    int32_t kind = 0;
    // The reads advance through the record, so their order is its layout: one index value, then
    // the coordinates.
    if (misdr_next(&type, &count) == 1 && type == SdrIndex && count == 1 && misdr_get_int(&kind) == 1 &&
        misdr_next(&type, &count) == 1 && type == SdrVdc) {
        record->value = kind;
        // An empty region succeeds but leaves points null, so a later region can still fill them.
        result = hotspotReadPoints(count, dataLength, &record->points, &record->pointCount);
    }
    misdr_end();
    return finishStep(index, result, status);
}

int apsReflocAttribute(int32_t openLength, const uint8_t* openId, int32_t dataLength, const uint8_t* data,
                       int* status)
{
    const int32_t counter = ++g_store.refloc;
    const int32_t index = pickEntry(counter, [&](const HotspotRecord& r) {
        return r.triples && sameText(r.triples[0].third, openLength, openId);
    });
    HotspotRecord* record = entryAt(index);
    if (!record || !record->triples || misdr_begin(dataLength, data) != 0)
        return finishStep(index, 1, status);
    int result = 1;
    int32_t type = 0;
    int32_t count = 0;
    // No string at all is accepted, leaving first null.
    if (misdr_next(&type, &count) == 1 && type == SdrFixedString && (count == 0 || count == 1)) {
        result = 0;
        if (count == 1) {
            int32_t length = 0;
            char* text = nullptr;
            // A string that cannot be read does not fail the step either; the callout is listed
            // without it.
            const int r = misdr_get_str(StringLimit, &length, &text);
            if (r == 1 || r == 2)
                record->triples[0].first = text;
            else
                kqr_free(text);
        }
    }
    misdr_end();
    if (result != 0)
        return finishStep(index, result, status);
    const int appended = hotspotListAppend(record->type, record);
    // The type was set by apsCalloutRecord and is one the list takes, so a failure here can only
    // be memory.
    if (appended != 0)
        return finishStep(index, -1, status);
    // The list owns the record now; a pointer left here would be freed again by the store's reset.
    g_store.entries[index] = nullptr;
    return 0;
}
