#include "filter/sdr_decode.h"

#include <cstring>

#include "interpreter/readers/sdr_reader.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/interpreter_context.h"

namespace {

// The one read a host may have open: the nesting depth it runs at and the
// record's length.
struct HostRead {
    bool open;
    int depth;
    int32_t length;
};
HostRead g_read = {};

constexpr int EnumNameLimit = 50;

// Every values array starts behind a header that says what it holds, so
// CIX_DecodeFree can release the texts of string arrays too.
enum ArrayKind : int32_t { PlainArray = 0, StringArray = 1 };
struct ArrayHeader {
    int32_t kind;
    int32_t count;
};
static_assert(sizeof(ArrayHeader) == 8, "keeps the values 8-byte aligned");

void* newArray(ArrayKind kind, int32_t count, size_t elementSize)
{
    auto* header = static_cast<ArrayHeader*>(kqr_calloc(1, sizeof(ArrayHeader) + size_t(count) * elementSize));
    if (!header)
        return nullptr;
    header->kind = kind;
    header->count = count;
    return header + 1;
}

void endRead()
{
    if (g_read.open && misdr_depth() == g_read.depth)
        misdr_end();
    g_read = {};
}

// Each reader gives 1 for one value read.
template <class T, class Read>
int readNumbers(int32_t count, void** values, Read read)
{
    auto* out = static_cast<T*>(newArray(PlainArray, count, sizeof(T)));
    if (!out)
        return 1;
    *values = out;
    for (int32_t i = 0; i < count; ++i)
        if (read(&out[i]) != 1)
            return 1;
    return 0;
}

// Each reader gives 1 for a string read; one that cannot be read stays
// {0, null} and fails the member.
template <class Read>
int readStrings(int32_t count, void** values, Read read)
{
    auto* out = static_cast<CixSdrString*>(newArray(StringArray, count, sizeof(CixSdrString)));
    if (!out)
        return 1;
    *values = out;
    for (int32_t i = 0; i < count; ++i)
        if (read(&out[i]) != 1)
            return 1;
    return 0;
}

// Colours are not handed out, but their values are read past so that the
// next member starts where it should.
int skipColours(int32_t type, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        CgmColour colour;
        int32_t got = 0;
        const int r = type == SdrDirectColour ? misdr_get_color(1, &colour) : misdr_get_list(1, &got, &colour);
        if (r != 1)
            return 1;
    }
    return 0;
}

int convert(int32_t type, int32_t count, void** values, int32_t* auxFlag)
{
    const int32_t limit = g_read.length;
    switch (type) {
    case SdrRecord:
    case SdrString:
    case SdrFixedString:
        return readStrings(count, values, [limit](CixSdrString* s) {
            const int r = misdr_get_str(limit, &s->length, &s->text);
            if (r == 1 || r == 2)
                return 1;
            kqr_free(s->text);
            *s = {0, nullptr};
            return 0;
        });
    case SdrBitStream:
        return readStrings(count, values, [limit](CixSdrString* s) {
            int32_t bits = 0;
            uint8_t* bytes = nullptr;
            const int r = misdr_get_bitstr(limit, &bits, &bytes);
            if (r == 1 || r == 2) {
                *s = {(bits + 7) / 8, reinterpret_cast<char*>(bytes)};
                return 1;
            }
            kqr_free(bytes);
            return 0;
        });
    case SdrColourIndex:
    case SdrName:
    case SdrInteger:
    case SdrInteger8:
    case SdrInteger16:
    case SdrInteger32:
    case SdrIndex:
        return readNumbers<int32_t>(count, values, misdr_get_int);
    case SdrColourComponent:
    case SdrUnsigned8:
    case SdrUnsigned32:
    case SdrUnsigned16:
        return readNumbers<uint32_t>(count, values, misdr_get_uint);
    case SdrReal:
        return readNumbers<float>(count, values, misdr_get_real);
    case SdrEnumerated:
        if (currentContext()->encoding == EncodingClearText) {
            *auxFlag = 1;
            return readStrings(count, values, [](CixSdrString* s) {
                char name[EnumNameLimit];
                int32_t value = 0;
                int32_t length = 0;
                if (misdr_get_enum(EnumNameLimit, &length, name, &value) != 1)
                    return 0;
                s->text = static_cast<char*>(kqr_malloc(size_t(length) + 1));
                if (!s->text)
                    return 0;
                std::memcpy(s->text, name, size_t(length));
                s->text[length] = '\0';
                s->length = length;
                return 1;
            });
        }
        *auxFlag = 0;
        return readNumbers<int32_t>(count, values, [](int32_t* v) {
            int32_t length = 0;
            char name[EnumNameLimit];
            return misdr_get_enum(EnumNameLimit, &length, name, v);
        });
    case SdrViewportCoordinate:
    case SdrVdc:
        // Each value on its own, so an odd count leaves none unset.
        return readNumbers<float>(count, values, [](float* v) {
            VdcValue value;
            const int r = misdr_get_ord(&value);
            if (r == 1)
                *v = value.kind == VdcInteger ? float(value.i) : value.r;
            return r;
        });
    case SdrDirectColour:
    case SdrColourList:
        return skipColours(type, count);
    default:
        return 1;
    }
}

}  // namespace

void CixEndSdrDecode() { endRead(); }

extern "C" int32_t WINAPI CIX_DecodeSdr(const void* sdr, int32_t byteCount, int32_t* memberType,
                                        int32_t* memberCount, void** values, int32_t* auxFlag)
{
    if (byteCount <= 0 || !memberType || !memberCount || !values || !auxFlag) {
        endRead();
        return 1;
    }
    *values = nullptr;
    if (!g_read.open) {
        if (!sdr || misdr_begin(byteCount, static_cast<const uint8_t*>(sdr)) != 0)
            return 1;
        g_read = {true, misdr_depth(), byteCount};
    }
    int32_t type = 0;
    int32_t count = 0;
    // Every value takes at least one byte of the record in every encoding:
    // a larger count is damage, and nothing is allocated by it.
    if (misdr_next(&type, &count) != 1 || count > g_read.length) {
        endRead();
        return 1;
    }
    *memberType = type;
    *memberCount = count;
    *auxFlag = 0;
    const int result = convert(type, count, values, auxFlag);
    if (result != 0) {
        CIX_DecodeFree(*values);
        *values = nullptr;
        endRead();
    }
    return result;
}

extern "C" void WINAPI CIX_DecodeFree(void* values)
{
    if (!values)
        return;
    auto* header = static_cast<ArrayHeader*>(values) - 1;
    if (header->kind == StringArray) {
        auto* strings = static_cast<CixSdrString*>(values);
        for (int32_t i = 0; i < header->count; ++i)
            kqr_free(strings[i].text);
    }
    kqr_free(header);
}
