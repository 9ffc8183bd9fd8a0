/*
 * Turns a text into a hotspot description kept in one record for the whole process and lends it to
 * the caller. Each call clears the record, raises the counter, builds identifier and name in local
 * buffers, copies the texts into the record and last of all stores pointers to them in the
 * caller's block. The next call therefore frees what the previous block points to. Record and
 * counter are shared without a lock, so calls must not overlap.
 */
#include "text2hotspot.h"

#include "wide_text.h"

#include <cstdlib>
#include <cwchar>
#include <exception>
#include <initializer_list>
#include <new>

namespace {

// The process-wide result record; built on the first call, destroyed at exit.
struct Text2HotspotResult {
    int32_t kind = 1;
    int32_t flags = 0;
    int32_t error = 0;
    WideText reserved;
    WideText identifier;
    WideText name;
    WideText target;
    WideText frame;
};

Text2HotspotResult* record = nullptr;
int32_t callCounter = 0;

void DestroyRecord()
{
    delete record;
    // Null lets a later call build a new record instead of using the freed one.
    record = nullptr;
}

const size_t kIdentifierCapacity = 256;
// Includes the terminator, so a name has at most 1023 characters.
const size_t kNameCapacity = 1024;

}  // namespace

extern "C" unsigned char LM_Text2Hotspot(void*, const wchar_t* text, const wchar_t* target, Text2HotspotBlock* result)
{
    try {
        if (!record) {
            record = new Text2HotspotResult;
            std::atexit(DestroyRecord);
        }
        Text2HotspotResult& r = *record;
        r.flags = 0;
        r.kind = 1;
        r.error = 0;
        r.reserved.Clear();
        r.identifier.Clear();
        r.name.Clear();
        r.target.Clear();
        r.frame.Clear();

        ++callCounter;
        wchar_t identifier[kIdentifierCapacity];
        std::swprintf(identifier, kIdentifierCapacity, L"%d", callCounter);
        // swprintf fails (-1) when the text does not fit: build the name by
        // hand, cut to the buffer.
        wchar_t name[kNameCapacity];
        size_t used = 0;
        for (const wchar_t* part : {L"Hotspot ID > ", static_cast<const wchar_t*>(identifier), L"< ", text ? text : L""})
            for (const wchar_t* c = part; *c && used < kNameCapacity - 1; ++c)
                name[used++] = *c;
        name[used] = L'\0';

        r.flags = kHotspotTargetValid | kHotspotNameValid;
        r.error = 0;
        r.identifier.Set(identifier);
        r.name.Set(name);
        r.target.Set(target);
        r.frame.Set(L"_self");
        // Without a block the record is still filled and the call succeeds.
        if (result) {
            result->kind = r.kind;
            result->flags = r.flags;
            result->error = r.error;
            result->reserved = r.reserved.Get();
            result->identifier = r.identifier.Get();
            result->name = r.name.Get();
            result->target = r.target.Get();
            result->frame = r.frame.Get();
        }
        return 1;
    } catch (const std::exception&) {
        // Exceptions must not cross the C interface. Allocation comes before the block is filled,
        // so a failed one leaves the block untouched.
        return 0;
    }
}
