/*
 * Keeps a list of character sets and uses it to reduce 16-bit text to one byte per character.
 * csetListRecord replaces the list, csetListReset empties it and sets the string mode, and
 * csetNarrow16 consults both. The list owns its designation texts as heap copies and frees them
 * when it is replaced or reset.
 */
#include "fonts/charset_list.h"

#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"

namespace {
struct CsetEntry {
    int16_t type;
    char* designation;   // owned copy, may be null
};

CsetEntry entries[CsetListMaxEntries];
int32_t entryCount;
int32_t stringMode;

void releaseEntries(CsetEntry* list, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        kqr_free(list[i].designation);
        list[i].designation = nullptr;
    }
}
}

void csetListRecord(void*, int32_t elementCode, const intptr_t* items, int32_t itemCount, int32_t* status)
{
    *status = 0;
    if (elementCode != CsetCharacterSetListCode)
        return;
    // An odd last item has no partner and is ignored; null or empty items give n = 0, which
    // empties the list.
    int32_t n = (items && itemCount > 0) ? itemCount / 2 : 0;
    if (n > CsetListMaxEntries)
        n = CsetListMaxEntries;
    // Built aside so a failed copy leaves the previous list whole.
    CsetEntry fresh[CsetListMaxEntries];
    for (int32_t i = 0; i < n; ++i) {
        const char* text = reinterpret_cast<const char*>(items[2 * i]);
        fresh[i].type = int16_t(uint16_t(uint32_t(items[2 * i + 1]) & 0xFFFF));
        fresh[i].designation = nullptr;
        if (text) {
            size_t length = std::strlen(text);
            fresh[i].designation = static_cast<char*>(kqr_malloc(length + 1));
            if (!fresh[i].designation) {
                // Entry i got no copy, so only the i entries before it are freed.
                releaseEntries(fresh, i);
                *status = ErrOutOfMemory;
                return;
            }
            std::memcpy(fresh[i].designation, text, length + 1);
        }
    }
    releaseEntries(entries, entryCount);
    // Ownership of the copies passes to entries here, so fresh must not be released afterwards.
    std::memcpy(entries, fresh, sizeof(CsetEntry) * size_t(n));
    entryCount = n;
}

void csetListReset(int32_t mode)
{
    releaseEntries(entries, entryCount);
    entryCount = 0;
    stringMode = mode;
}

void csetNarrow16(char* text, int32_t* length, int32_t charsetIndex)
{
    if (stringMode != 1 || !text || *length < 0 || charsetIndex < 1 || charsetIndex > entryCount)
        return;
    const CsetEntry& e = entries[charsetIndex - 1];
    if (e.type != CsetCompleteCode || !e.designation)
        return;
    size_t n = std::strlen(e.designation);
    if (n == 0 || e.designation[n - 1] != 'L')
        return;
    int32_t half = *length / 2;
    // Bytes 00 41 00 42 with length 4 become 41 42 with length 2. Reading at 2k + 1 stays ahead of
    // writing at k, so going forward loses nothing; an odd last byte is dropped.
    for (int32_t k = 0; k < half; ++k)
        text[k] = text[2 * k + 1];
    *length = half;
}
