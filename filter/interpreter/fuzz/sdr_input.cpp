/*
 * Turns one byte string into a run of the record reader. The first bytes select precisions, from
 * which a tiny metafile is built, written to disk and attached to a newly created interpreter
 * handle; the remaining bytes are then opened as a record and walked member by member. The reader
 * calls take no handle, so the order matters: create, attach driver, open and attach the metafile,
 * then begin, next and end. Console messages are counted through a file-level counter while the
 * run lasts.
 */
#include "sdr_input.h"

#include <cstdio>
#include <initializer_list>
#include <vector>

#include "accepting_driver.h"
#include "scratch_file.h"
#include "interpreter/front/front.h"
#include "interpreter/readers/sdr_reader.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/records/output_state.h"

namespace {
// The console function receives only the text, so the count has to live outside it; each run
// starts it again at 0.
int g_messages = 0;
void countMessage(const char*) { ++g_messages; }

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits with the high byte first: 0x1062 becomes 0x10, 0x62.
void word(Bytes& b, int v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A short-form element at the binary defaults.
void element(Bytes& b, int cls, int id, std::initializer_list<int> words)
{
    // Header word: class in the top 4 bits, id in the next 7, parameter bytes in the low 5. Class
    // 1, id 3 with one word gives 0x1000 | 0x60 | 2 = 0x1062. The length field takes at most 30
    // bytes in this form, so no more than 15 words fit.
    word(b, cls << 12 | id << 5 | int(words.size() * 2));
    for (int w : words)
        word(b, w);
}

// The descriptor the prefix asks for, up to BEGIN PICTURE.
Bytes descriptor(const uint8_t* p)
{
    // Indexed by two prefix bits, so every value selects an entry: a first byte of 6 has low bits
    // 2, giving 24, and bit 2 set, giving VDC type 1.
    static const int Widths[] = {16, 8, 24, 32};
    Bytes b;
    word(b, 0x0020);   // BEGIN METAFILE, no name
    element(b, 1, 1, {4});
    element(b, 1, 3, {(p[0] >> 2) & 1});
    element(b, 1, 4, {Widths[p[0] & 3]});
    static const int Reals[4][3] = {{1, 16, 16}, {1, 32, 32}, {0, 9, 23}, {0, 12, 52}};
    const int* r = Reals[p[1] & 3];
    element(b, 1, 5, {r[0], r[1], r[2]});
    element(b, 1, 6, {Widths[p[2] & 3]});
    element(b, 1, 7, {Widths[(p[2] >> 2) & 3]});
    word(b, 0x0060);   // BEGIN PICTURE, no name
    // Begin picture body, end picture and end metafile: class 0 with ids 4, 5 and 2 and no
    // parameters, as in 4 << 5 = 0x80.
    word(b, 0x0080);
    word(b, 0x00A0);
    word(b, 0x0040);
    return b;
}

// Every value of the member with its type's getter.
void readValues(int32_t type, int32_t count, bool copying, int depth)
{
    // The count comes from the input, so the cap of 256 keeps a huge one from stalling the run; a
    // negative or zero count reads nothing.
    for (int32_t i = 0; i < count && i < 256; ++i) {
        int r = 0;
        switch (type) {
        case SdrRecord: {
            int32_t length = 0;
            char* text = nullptr;
            r = misdr_get_str(1 << 16, &length, &text);
            // Records are opened at depths 0 to 3; one met at depth 4 is fetched and freed but not
            // entered, which bounds the recursion. Only a begin that answered 0 is matched by an
            // end, and the text stays allocated until that end has run.
            if (r > 0 && text && depth < 4 && misdr_begin(length, reinterpret_cast<uint8_t*>(text)) == 0) {
                int32_t t = 0, n = 0;
                while (misdr_next(&t, &n) == 1)
                    readValues(t, n, copying, depth + 1);
                misdr_end();
            }
            kqr_free(text);
            break;
        }
        case SdrColourIndex: case SdrName: case SdrInteger: case SdrInteger8: case SdrInteger16:
        case SdrInteger32: case SdrIndex: {
            int32_t v = 0;
            r = copying ? misdr_read_int(&v) : misdr_get_int(&v);
            break;
        }
        case SdrColourComponent: case SdrUnsigned8: case SdrUnsigned32: case SdrUnsigned16: {
            uint32_t v = 0;
            r = copying ? misdr_read_uint(&v) : misdr_get_uint(&v);
            break;
        }
        case SdrEnumerated: {
            char text[32];
            int32_t length = 0, v = 0;
            r = copying ? misdr_read_enum(sizeof text, &length, text, &v) : misdr_get_enum(sizeof text, &length, text, &v);
            break;
        }
        case SdrReal: {
            float v = 0;
            r = copying ? misdr_read_real(&v) : misdr_get_real(&v);
            break;
        }
        case SdrString: case SdrFixedString: {
            int32_t length = 0;
            // The copying form fills a fixed local buffer, so nothing is freed; the other form
            // hands back an allocation that this code must free.
            if (copying) {
                char buffer[300];
                r = misdr_read_str(int(sizeof buffer), &length, buffer);
            } else {
                char* text = nullptr;
                r = misdr_get_str(1 << 16, &length, &text);
                kqr_free(text);
            }
            break;
        }
        case SdrBitStream: {
            int32_t bits = 0;
            if (copying) {
                uint8_t buffer[300];
                r = misdr_read_bitstr(int(sizeof buffer), &bits, buffer);
            } else {
                uint8_t* bytes = nullptr;
                r = misdr_get_bitstr(1 << 16, &bits, &bytes);
                kqr_free(bytes);
            }
            break;
        }
        case SdrDirectColour: {
            CgmColour c[4];
            r = misdr_get_color(4, c);
            break;
        }
        case SdrColourList: {
            CgmColour c[8];
            int32_t n = 0;
            r = misdr_get_list(8, &n, c);
            break;
        }
        case SdrViewportCoordinate: case SdrVdc: {
            if (copying) {
                float xy[8];
                // Room for 4 points as 8 floats; the last argument alternates between 0 and 1 from
                // one pass to the next.
                r = misdr_read_points(4, xy, i & 1);
            } else {
                VdcValue v;
                r = misdr_get_ord(&v);
            }
            break;
        }
        default:
            return;
        }
        // A getter that yields nothing or fails ends this member, as further passes would only
        // repeat the call.
        if (r <= 0)
            return;
    }
}

}

SdrRun runSdrInput(const uint8_t* data, size_t size, const std::string& scratch)
{
    SdrRun run;
    // Zero-filled, so an input shorter than the prefix still gives defined choices: with 2 bytes,
    // the last two prefix bytes are 0 and the record is empty.
    uint8_t prefix[SdrInputPrefixSize] = {};
    const size_t used = size < SdrInputPrefixSize ? size : SdrInputPrefixSize;
    for (size_t i = 0; i < used; ++i)
        prefix[i] = data[i];
    const Bytes metafile = descriptor(prefix);
    const std::string path = scratch + "-sdr.cgm";
    writeScratchFile(path, metafile.data(), metafile.size());

    g_messages = 0;
    // Installed before the first command so that messages from setup and closing count too; the
    // earlier sink is put back after the close.
    ConsoleSink earlier = setConsoleSink(countMessage);
    AcceptingDriver driver(0);
    FrontWord created[2] = {0, 0};
    int count = 2;
    int status = 0;
    vrnCommand(nullptr, CmdCreate, &count, created, &status);
    auto* handle = reinterpret_cast<OutputState*>(created[1]);
    if (handle) {
        FrontWord words[8] = {reinterpret_cast<FrontWord>("400"), reinterpret_cast<FrontWord>(&driver.table),
                              reinterpret_cast<FrontWord>(&driver), 1};
        count = 4;
        vrnCommand(handle, CmdAttachDriver, &count, words, &status);
        int encoding = 0;
        FILE* stream = nullptr;
        // Members are read only once the metafile opens, but the close below is issued for every
        // handle that was created.
        if (vrnOpenFile(handle, path.c_str(), &encoding, &stream) == 0) {
            FrontWord attach[8] = {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0};
            vrnCommand(handle, CmdAttachMetafile, &count, attach, &status);
            const auto length = int32_t(size - used);
            if (misdr_begin(length, data + used) == 0) {
                int32_t type = 0, n = 0;
                while (misdr_next(&type, &n) == 1) {
                    ++run.members;
                    if (prefix[3] & 2) {
                        int32_t v = 0;
                        // Its result is ignored and the member still goes through readValues, so a
                        // mismatched call is followed by the usual ones.
                        misdr_get_int(&v);   // the type check of another getter
                    }
                    readValues(type, n, (prefix[3] & 1) != 0, 0);
                }
                misdr_end();
            }
        }
        FrontWord none[4] = {};
        vrnCommand(handle, CmdClose, &count, none, &status);
    }
    setConsoleSink(earlier);
    run.messages = g_messages;
    return run;
}
