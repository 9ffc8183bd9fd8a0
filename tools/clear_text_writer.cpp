/*
 * Converts a binary metafile element by element, in file order, into clear-text lines that each
 * end in a semicolon. Converter::elements cuts the data into headers and joined parameter bytes;
 * special() then takes the elements that change the decoding or whose text differs from their
 * parameters, and Writer decodes the rest by the Signatures table. They share one Precisions, so
 * an element that sets a precision or mode changes how later ones are read, and the order cannot
 * be altered. The first element that cannot be written ends the conversion with an empty result.
 */
#include "clear_text_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/readers/enum_keywords.h"
#include "interpreter/records/element_codes.h"

namespace {

// The precisions and modes the binary parameters are decoded with.
struct Precisions {
    // These defaults hold until special() meets the element that sets them.
    int integer = 16, index = 16, name = 16, colour = 8, colourIndex = 8;
    bool realFixed = true;
    int realWhole = 16, realFraction = 16;
    bool vdcReal = false;
    int vdcInteger = 16;
    bool vdcRealFixed = true;
    int vdcWhole = 16, vdcFraction = 16;
    bool direct = false;
    int widthMode[3] = {1, 1, 1};   // line, marker, edge: 0 absolute (VDC)
};

// A bit cursor over one element's parameters, most significant bit first. It keeps a reference, so
// the bytes must outlive it. Once failed is set it stays set, which lets callers read several
// values and check once.
struct Params {
    const std::vector<uint8_t>& bytes;
    size_t bit = 0;
    bool failed = false;

    size_t left() const { return bytes.size() * 8 - bit; }
    uint64_t bits(int n)
    {
        uint64_t v = 0;
        // A short read moves the cursor to the end, so left() becomes 0 and the repeat loop in
        // Writer::run cannot go on.
        if (size_t(n) > left()) {
            failed = true;
            bit = bytes.size() * 8;
            return 0;
        }
        // Bit 10, for instance, lies in byte 1 (10 >> 3) and is reached by a shift of 5 (7 - 2).
        for (int i = 0; i < n; ++i, ++bit)
            v = (v << 1) | ((bytes[bit >> 3] >> (7 - (bit & 7))) & 1);
        return v;
    }
    int64_t signedBits(int n)
    {
        const uint64_t v = bits(n);
        // Two's complement of n bits: for n = 8, 254 has its top bit set and gives 254 - 256 = -2.
        // With 64 bits the cast alone does this, and shifting by 64 would be undefined.
        return n < 64 && (v >> (n - 1)) ? int64_t(v) - (int64_t(1) << n) : int64_t(v);
    }
    double real(bool fixed, int whole, int fraction)
    {
        // Only the whole part is signed and the fraction is added upwards: -1.5 in 16/16 form is
        // whole -2 and fraction 32768, so -2 + 32768/65536.
        if (fixed) {
            const int64_t w = signedBits(whole);
            const uint64_t f = bits(fraction);
            return double(w) + double(f) / std::ldexp(1.0, fraction);
        }
        // Only the pair 12/52 selects a 64-bit floating value; other pairs are read as 32 bits.
        if (whole == 12 && fraction == 52) {
            const uint64_t v = bits(64);
            double d;
            std::memcpy(&d, &v, 8);
            return d;
        }
        const uint32_t v = uint32_t(bits(32));
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

std::string number(double v)
{
    char text[40];
    // Nine significant digits are enough to restore a 32-bit float exactly.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// An apostrophe inside the string is doubled, so it's becomes 'it''s'.
std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Returns null both for an element not in the table and for an entry without a keyword; elements()
// refuses either.
const char* keywordOf(int cls, int id)
{
    for (const ElementNameEntry& e : ElementNameTable)
        if (e.keyword && e.cls == cls && e.id == id)
            return e.keyword;
    return nullptr;
}

// One element's parameters by a signature: i integer, x index, n name, r
// real, v VDC, p point, c colour, d direct colour, k colour index, s
// string, e enumeration (kinds in order), w m g widths of lines, markers
// and edges, f the floating-point scale factor; "*" repeats what follows
// until the data end.
struct Writer {
    // Both are references: precisions are those of the Converter, and reading moves the caller's
    // cursor.
    Precisions& p;
    Params& in;
    std::string out;

    // The leading space separates the value from the keyword or the value before it.
    void add(const std::string& s) { out += " " + s; }
    std::string vdc()
    {
        return p.vdcReal ? number(in.real(p.vdcRealFixed, p.vdcWhole, p.vdcFraction))
                         : std::to_string(in.signedBits(p.vdcInteger));
    }
    std::string directColour()
    {
        std::string s;
        for (int k = 0; k < 3; ++k)
            s += (k ? " " : "") + std::to_string(in.bits(p.colour));
        return s;
    }
    std::string string()
    {
        // A first byte of 255 announces the long form: a 16-bit word whose top bit says that
        // another part follows and whose low 15 bits are the length. 0x8002 means two bytes here,
        // then another length word.
        size_t n = size_t(in.bits(8));
        std::string s;
        bool more = false;
        if (n == 255) {
            const uint64_t w = in.bits(16);
            more = (w >> 15) != 0;
            n = size_t(w & 0x7FFF);
        }
        for (;;) {
            // Testing failed stops a length larger than the data from adding zero bytes up to its
            // full count.
            for (size_t k = 0; k < n && !in.failed; ++k)
                s += char(in.bits(8));
            if (!more || in.failed)
                break;
            const uint64_t w = in.bits(16);
            more = (w >> 15) != 0;
            n = size_t(w & 0x7FFF);
        }
        return quoted(s);
    }
    // Takes kinds by reference because each 'e' uses up one entry. False means an unknown letter,
    // an enumeration value without a keyword, or data that ended too early.
    bool item(char t, const int*& kinds)
    {
        switch (t) {
        case 'i': add(std::to_string(in.signedBits(p.integer))); break;
        case 'x': add(std::to_string(in.signedBits(p.index))); break;
        case 'n': add(std::to_string(in.bits(p.name))); break;
        case 'r': add(number(in.real(p.realFixed, p.realWhole, p.realFraction))); break;
        // Floating point even when reals are fixed: the default 16/16 is turned into 9/23 and read
        // as 32 bits, while 12/52 stays 64 bits.
        case 'f': add(number(in.real(false, p.realWhole == 12 ? 12 : 9, p.realFraction == 52 ? 52 : 23))); break;
        case 'v': add(vdc()); break;
        case 'p': {
            // x is read in a statement of its own, since the operands of + may be evaluated in
            // either order and the coordinates could be swapped.
            const std::string x = vdc();
            add("(" + x + ", " + vdc() + ")");
            break;
        }
        case 'k': add(std::to_string(in.bits(p.colourIndex))); break;
        case 'd': add(directColour()); break;
        case 'c': add(p.direct ? directColour() : std::to_string(in.bits(p.colourIndex))); break;
        case 's': add(string()); break;
        case 'w':
        case 'm':
        case 'g': {
            // The mode chooses the decoding as well as the meaning: mode 0 reads a VDC value, the
            // others a real.
            const int mode = p.widthMode[t == 'w' ? 0 : (t == 'm' ? 1 : 2)];
            add(mode == 0 ? vdc() : number(in.real(p.realFixed, p.realWhole, p.realFraction)));
            break;
        }
        case 'e': {
            // Enumerations take 16 bits whatever the integer precision is.
            const int64_t v = in.signedBits(16);
            const char* k = enumKeywordName(*kinds++, int32_t(v));
            if (!k)
                return false;
            add(k);
            break;
        }
        default: return false;
        }
        return !in.failed;
    }
    bool run(const char* signature, const int* kinds)
    {
        for (const char* s = signature; *s; ++s) {
            if (*s == '*') {
                const char* rest = s + 1;
                // Fewer than 8 remaining bits count as padding. No data at all gives no items and
                // still succeeds.
                while (in.left() >= 8) {
                    // Each round starts again at the same kind, so "*ee" with {39, 40} checks its
                    // pairs as 39, 40, 39, 40.
                    const int* k = kinds;
                    for (const char* r = rest; *r; ++r)
                        if (!item(*r, k))
                            return false;
                }
                return true;
            }
            if (!item(*s, kinds))
                return false;
        }
        return true;
    }
};

// kinds holds one entry for each 'e' in params, in the same order.
struct Signature {
    int cls, id;
    const char* params;
    int kinds[4];
};

// Consulted only after special() has declined, so the elements handled there have no row here. An
// empty signature means no parameters; an element with a keyword but no row is refused.
constexpr Signature Signatures[] = {
    {0, 1, "s", {}}, {0, 2, "", {}}, {0, 3, "s", {}}, {0, 4, "", {}}, {0, 5, "", {}},
    {0, 21, "sse", {53}}, {0, 22, "", {}}, {0, 23, "", {}},
    {1, 1, "i", {}}, {1, 2, "s", {}}, {1, 9, "k", {}}, {1, 10, "dd", {}}, {1, 13, "*s", {}},
    {1, 14, "*es", {19}}, {1, 15, "e", {20}},
    {2, 1, "ef", {21}}, {2, 6, "pp", {}}, {2, 7, "d", {}},
    {3, 3, "c", {}}, {3, 4, "e", {28}}, {3, 5, "pp", {}}, {3, 6, "e", {29}}, {3, 7, "e", {1}}, {3, 8, "e", {1}},
    {3, 9, "e", {1}},
    {4, 1, "*p", {}}, {4, 2, "*p", {}}, {4, 3, "*p", {}}, {4, 4, "pes", {30}}, {4, 5, "vvpes", {30}},
    {4, 6, "es", {30}}, {4, 7, "*p", {}}, {4, 8, "*pe", {31}}, {4, 11, "pp", {}}, {4, 12, "pv", {}},
    {4, 13, "ppp", {}}, {4, 14, "pppe", {52}}, {4, 15, "pvvvvv", {}}, {4, 16, "pvvvvve", {52}},
    {4, 17, "ppp", {}}, {4, 18, "ppppp", {}}, {4, 19, "pppppe", {52}}, {4, 26, "x*p", {}},
    {5, 1, "x", {}}, {5, 2, "x", {}}, {5, 3, "w", {}}, {5, 4, "c", {}}, {5, 5, "x", {}}, {5, 6, "x", {}},
    {5, 7, "m", {}}, {5, 8, "c", {}}, {5, 10, "x", {}}, {5, 11, "e", {14}}, {5, 12, "r", {}}, {5, 13, "r", {}},
    {5, 14, "c", {}}, {5, 15, "v", {}}, {5, 16, "vvvv", {}}, {5, 17, "e", {33}}, {5, 18, "eerr", {35, 36}},
    {5, 19, "x", {}}, {5, 20, "x", {}}, {5, 22, "e", {37}}, {5, 23, "c", {}}, {5, 24, "x", {}},
    {5, 25, "x", {}}, {5, 27, "x", {}}, {5, 28, "g", {}}, {5, 29, "c", {}}, {5, 30, "e", {38}},
    {5, 31, "p", {}}, {5, 33, "vvvv", {}}, {5, 34, "k*d", {}}, {5, 35, "*ee", {39, 40}}, {5, 36, "n", {}},
    {5, 37, "xx", {}}, {5, 38, "x", {}}, {5, 39, "x", {}}, {5, 40, "r", {}}, {5, 42, "x", {}},
    {5, 44, "xx", {}}, {5, 45, "x", {}}, {5, 46, "x", {}}, {5, 47, "r", {}},
    {1, 17, "pp", {}}, {1, 19, "x", {}}, {2, 16, "e", {17}}, {3, 19, "r", {}},
};

// The signed range of a precision: 16 bits give "-32768 32767". The 64-bit shift keeps 32 bits
// from overflowing.
std::string range(int bits) { return "-" + std::to_string((int64_t(1) << (bits - 1))) + " " + std::to_string((int64_t(1) << (bits - 1)) - 1); }

struct Converter {
    Precisions p;
    std::string out;
    std::string* unsupported;

    bool elements(const std::vector<uint8_t>& data);

    // Elements whose clear text is not their binary parameters as they stand.
    bool special(int cls, int id, Params& in, std::string& line)
    {
        // Reads at the integer precision in force at the time of the call.
        auto i = [&] { return int(in.signedBits(p.integer)); };
        // A precision no reader takes is not written.
        auto precision = [&](int& to) {
            to = i();
            return to >= 1 && to <= 32;
        };
        // The form flag is 16 bits wide, but the two widths after it follow the integer precision.
        auto realForm = [&](bool& fixed, int& whole, int& fraction) {
            fixed = in.signedBits(16) != 0;
            whole = i();
            fraction = i();
        };
        if (cls == 1 && id == 3) {
            p.vdcReal = in.signedBits(16) == 1;
            line += p.vdcReal ? " real" : " integer";
        } else if (cls == 1 && id == 4) {
            // The new precision is itself read at the old one and then replaces it, so it applies
            // from the next integer on.
            if (!precision(p.integer))
                return false;
            line += " " + range(p.integer);
        } else if (cls == 1 && id == 5) {
            realForm(p.realFixed, p.realWhole, p.realFraction);
            // The text is the same for any real precision, because the binary widths matter only
            // for decoding.
            line += " -32767.0 32767.0 4";
        } else if (cls == 1 && id == 6) {
            if (!precision(p.index))
                return false;
            line += " " + range(p.index);
        } else if (cls == 1 && id == 7) {
            if (!precision(p.colour))
                return false;
            // Colour precisions are written as the largest value, so 8 bits give 255.
            line += " " + std::to_string((int64_t(1) << p.colour) - 1);
        } else if (cls == 1 && id == 8) {
            if (!precision(p.colourIndex))
                return false;
            line += " " + std::to_string((int64_t(1) << p.colourIndex) - 1);
        } else if (cls == 1 && id == 16) {
            if (!precision(p.name))
                return false;
            line += " " + range(p.name);
        } else if (cls == 1 && id == 11) {
            // A count is followed by class and id pairs at index precision. Their keywords are
            // joined by spaces into one quoted string, and one pair without a keyword refuses the
            // whole element.
            const int n = i();
            std::string names;
            for (int k = 0; k < n; ++k) {
                const int c = int(in.signedBits(p.index));
                const int e = int(in.signedBits(p.index));
                const char* kw = keywordOf(c, e);
                if (!kw)
                    return false;
                names += (k ? " " : "") + std::string(kw);
            }
            line += " " + quoted(names);
        } else if (cls == 1 && id == 12) {
            // The parameters are themselves elements. The opening line goes straight to out, the
            // recursive call appends the nested lines, and the caller appends the closing line
            // last, which keeps them in order.
            out += "BEGMFDEFAULTS;\n";
            const size_t at = in.bit / 8;
            if (!elements(std::vector<uint8_t>(in.bytes.begin() + long(at), in.bytes.end())))
                return false;
            in.bit = in.bytes.size() * 8;
            line = "ENDMFDEFAULTS";
        } else if (cls == 2 && id == 2) {
            // Decides whether a later 'c' is read as three components or as one index.
            p.direct = in.signedBits(16) == 1;
            line += p.direct ? " direct" : " indexed";
        } else if (cls == 2 && id >= 3 && id <= 5) {
            const int mode = int(in.signedBits(16));
            static const char* const modes[] = {"abs", "scaled", "fractional", "mm"};
            if (mode < 0 || mode > 3)
                return false;
            // Ids 3, 4 and 5 fill slots 0, 1 and 2, the order in which Writer::item looks them up.
            p.widthMode[id - 3] = mode;
            line += std::string(" ") + modes[mode];
        } else if (cls == 3 && id == 1) {
            if (!precision(p.vdcInteger))
                return false;
            line += " " + range(p.vdcInteger);
        } else if (cls == 3 && id == 2) {
            realForm(p.vdcRealFixed, p.vdcWhole, p.vdcFraction);
            line += " -32767.0 32767.0 4";
        } else {
            return false;
        }
        return true;
    }
};

// Runs on the whole file and again on nested defaults. A declared length that passes the end of
// the data returns false without naming an element; one stray byte at the end is ignored.
bool Converter::elements(const std::vector<uint8_t>& data)
{
    size_t at = 0;
    while (at + 2 <= data.size()) {
        const int word = (data[at] << 8) | data[at + 1];
        at += 2;
        // The header packs class, id and length into 4, 7 and 5 bits: 0x4068 is class 4, id 3,
        // with 8 parameter bytes.
        const int cls = word >> 12;
        const int id = (word >> 5) & 0x7F;
        size_t length = size_t(word & 0x1F);
        std::vector<uint8_t> params;
        bool more = false;
        // Length 31 marks the long form. Its parts are joined here, so the decoders see one
        // continuous run even where a value crosses a part boundary.
        if (length == 31) {
            do {
                if (at + 2 > data.size())
                    return false;
                const int w = (data[at] << 8) | data[at + 1];
                at += 2;
                more = (w >> 15) != 0;
                const size_t n = size_t(w & 0x7FFF);
                if (at + n > data.size())
                    return false;
                params.insert(params.end(), data.begin() + long(at), data.begin() + long(at + n));
                // Parts start on even offsets: 5 bytes advance the position by 6, and the pad byte
                // stays out of params.
                at += n + (n & 1);
            } while (more);
        } else {
            if (at + length > data.size())
                return false;
            params.assign(data.begin() + long(at), data.begin() + long(at + length));
            at += length + (length & 1);
        }
        if (cls == 0 && id == 0)
            continue;   // NOOP: clear text has none
        const char* keyword = keywordOf(cls, id);
        Params in{params};
        std::string line = keyword ? keyword : "";
        bool written = false;
        // For ids it does not handle, special() returns before reading anything, so the signature
        // still starts at bit 0.
        if (keyword && special(cls, id, in, line)) {
            written = true;
        } else if (keyword) {
            for (const Signature& s : Signatures) {
                if (s.cls == cls && s.id == id) {
                    Writer w{p, in, {}};
                    written = w.run(s.params, s.kinds);
                    line += w.out;
                    break;
                }
            }
        }
        // special() does not check for short data itself, so failed has to be tested here as well.
        if (!written || in.failed) {
            *unsupported = std::to_string(cls) + "/" + std::to_string(id);
            return false;
        }
        // Each new picture starts again with scaled widths, while the precisions carry over.
        if (cls == 0 && id == 3)
            for (int k = 0; k < 3; ++k)
                p.widthMode[k] = 1;
        out += line + ";\n";
    }
    return true;
}
}  // namespace

std::string binaryToClearText(const std::vector<uint8_t>& binary, std::string* unsupported)
{
    Converter c;
    c.unsupported = unsupported;
    // Cleared first, so that a name still empty after a failure can only mean damaged lengths.
    unsupported->clear();
    if (!c.elements(binary)) {
        if (unsupported->empty())
            *unsupported = "damaged element";
        return std::string();
    }
    return c.out;
}
