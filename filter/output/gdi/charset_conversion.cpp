// Text of the CGM character sets as GDI takes it: OEM text converted to ANSI
// through the CharsetMapTable, complete-code sets decoded to wide text.
#include <cstdlib>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"

namespace {

const ImportOptions& options() { return GslHost().options(); }

const CharsetDesignation* keptDesignation(int32_t index)
{
    // Indices count from 1, so index 3 reads charsets[2] and 0 means no designation. The capacity
    // test keeps the access inside the list whatever the count says.
    if (index < 1 || index > GslState.charsetCount || index > CharsetListCapacity)
        return nullptr;
    return &GslState.charsets[index - 1];
}

char lastCharacter(const CharsetDesignation* d)
{
    if (!d || !d->text || !d->text[0])
        return '\0';
    return d->text[std::strlen(d->text) - 1];
}

// Null becomes an empty text, so a null result means only that memory ran out. The caller owns the
// copy.
char* copyText(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    auto* copy = static_cast<char*>(kqr_malloc(n + 1));
    if (!copy)
        return nullptr;
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

void trace(const char* line)
{
    if (options().ImpTraceLevel > 0)
        GslHost().trace(line);
}

}  // namespace

// First settles *code, from the designation or from the default, then returns a new text that the
// caller frees. Only OEM text is converted; the rest is copied byte for byte. *code is set even
// when the allocation fails and null comes back.
char* KQRCsetMap(const char* text, const TextAttributeRecord* record, int32_t* code)
{
    trace("Entering KQRCsetMap\n");
    const CharsetDesignation* d = keptDesignation(record->characterSetIndex);
    if (d && !options().OverrideCGMCharSet) {
        switch (d->type) {
        case 0: {
            const CharsetDesignation* alternate = keptDesignation(record->alternateCharacterSetIndex);
            *code = alternate && alternate->type == 1 ? CharsetIsoLatin1 : CharsetAnsi;
            break;
        }
        // For any other text *code keeps what the caller put there, and the OEM test below reads
        // that value. Callers must therefore initialise it.
        case 4:
            if (d->text && std::strcmp(d->text, "+-:") == 0)
                *code = CharsetAnsi;
            else if (d->text && std::strcmp(d->text, ")-:") == 0)
                *code = CharsetOem;
            else if (d->text && std::strcmp(d->text, "*-:") == 0)
                *code = CharsetCompleteCode;
            break;
        default:
            *code = options().DefaultCharSet;
            break;
        }
    } else {
        *code = options().DefaultCharSet;
    }

    // Symbol fonts are left out of the conversion, since their bytes select glyphs rather than
    // letters.
    const bool symbolRow = FontSubstitutionTable[FontRowOfRecord(record)].symbol != 0;
    if (symbolRow || *code != CharsetOem || options().MapCharSet == 1)
        return copyText(text);

    const size_t length = text ? std::strlen(text) : 0;
    // One input byte gives at most two output bytes, so 3 characters need up to 6 bytes and the
    // terminator.
    auto* out = static_cast<char*>(kqr_malloc(2 * length + 1));
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        // The cast keeps bytes above 127 from becoming negative indices where char is signed.
        const CharsetMapRow& row = CharsetMapTable[uint8_t(text[i])];
        if (row.hasFirst) {
            out[n++] = char(row.first);
            continue;
        }
        out[n++] = char(row.second);
        if (row.third)
            out[n++] = char(row.third);
        // Counted once for each character without a first choice, whether one or two bytes
        // replaced it.
        GslHost().countError(-202);
    }
    out[n] = '\0';
    trace("Leaving KQRCsetMap\n");
    return out;
}

wchar_t* Utf8ToWide(const char* text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text ? text : "");
    const size_t length = std::strlen(reinterpret_cast<const char*>(s));
    // Every branch below consumes at least one byte and writes exactly one unit, so length + 1
    // units are enough.
    auto* out = static_cast<wchar_t*>(kqr_calloc(length + 1, sizeof(wchar_t)));
    if (!out)
        return nullptr;
    // The bounds test makes a sequence cut off by the end of the text count as invalid instead of
    // being read past the end.
    auto continuation = [&](size_t at) { return at < length && (s[at] & 0xC0) == 0x80; };
    size_t n = 0;
    for (size_t i = 0; i < length;) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            out[n++] = b;
            i += 1;
        } else if ((b & 0xE0) == 0xC0 && continuation(i + 1)) {
            // C3 A9 gives (3 << 6) | 29 hex, which is E9.
            out[n++] = wchar_t(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
            out[n++] = wchar_t(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else if ((b & 0xF8) == 0xF0 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            // The low 16 bits of the code point.
            out[n++] = wchar_t(((s[i + 1] & 0x0F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F));
            i += 4;
        } else {
            // An invalid sequence keeps its unit; it gets a defined value.
            out[n++] = 0xFFFD;
            // Skips only the lead byte, so the next byte is judged afresh: C3 41 gives FFFD and
            // then "A".
            i += 1;
        }
    }
    out[n] = 0;
    return out;
}

wchar_t* Utf16BeToWide(const char* text, int32_t length)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text ? text : "\0");
    // Without a byte count the text must end with a pair of zero bytes.
    size_t pairs = 0;
    if (length >= 0) {
        // The length is in bytes, and an odd last byte is dropped: 5 bytes make 2 pairs.
        pairs = size_t(length) / 2;
    } else {
        // Both bytes must be zero, because a single zero is ordinary here: 00 41 is "A".
        while (s[2 * pairs] != 0 || s[2 * pairs + 1] != 0)
            ++pairs;
    }
    auto* out = static_cast<wchar_t*>(kqr_calloc(pairs + 1, sizeof(wchar_t)));
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const uint8_t high = s[2 * i];
        const uint8_t low = s[2 * i + 1];
        // A zero pair ends the text even when the byte count goes further.
        if (high == 0 && low == 0)
            break;
        out[n++] = wchar_t(high * 256 + low);
    }
    out[n] = 0;
    return out;
}

// The caller owns the returned text; null means that memory ran out. The byte length matters only
// to the UTF-16 branch, as the others stop at the first zero byte.
wchar_t* GenWideText(const char* text, const TextAttributeRecord* record, int32_t* code, int32_t length)
{
    const CharsetDesignation* d = keptDesignation(record->characterSetIndex);
    if (d && !options().OverrideCGMCharSet && d->type == 4) {
        // The two Unicode forms must be picked out before KQRCsetMap, which measures text with
        // strlen and would cut UTF-16 at its first zero byte.
        const char last = lastCharacter(d);
        if (last == 'I') {
            *code = CharsetUtf8;
            return Utf8ToWide(text);
        }
        if (last == 'L') {
            *code = CharsetUtf16Be;
            return Utf16BeToWide(text, length);
        }
    }
    char* mapped = KQRCsetMap(text, record, code);
    if (!mapped)
        return nullptr;
    const size_t n = std::strlen(mapped);
    auto* out = static_cast<wchar_t*>(kqr_calloc(n + 1, sizeof(wchar_t)));
    if (out) {
        // Reads the bytes by the current C locale, so the same text can give different results
        // under another locale.
        const size_t made = std::mbstowcs(out, mapped, n + 1);
        if (made == size_t(-1)) {
            // Bytes the locale cannot read are taken one to one.
            for (size_t i = 0; i < n; ++i)
                out[i] = uint8_t(mapped[i]);
            out[n] = 0;
        }
    }
    // Reached with or without a result buffer, so the intermediate text is released on both paths.
    kqr_free(mapped);
    return out;
}
