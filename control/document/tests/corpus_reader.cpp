/*
 * Walks the raw elements of a binary CGM file and rebuilds, for its first picture, the application
 * structures with their attributes, and the finished text runs. Precision elements update one
 * shared set of widths as they pass, and each later read takes its widths from that set, so
 * elements have to be handled in file order. A structure attribute's data record is decoded into
 * text, and the usable region shapes in it are counted on the way. The result carries a flag that
 * drops to false once a data type or real form turns up that the code cannot decode.
 */
#include "corpus_reader.h"

#include "raw_elements.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Widths are in bits, except that real is 0 for fixed point. The values here hold until an element
// of the file replaces them, and understood only ever changes from true to false.
struct Precisions {
    int integer = 16;
    int index = 16;
    int colourIndex = 8;
    bool realVdc = false;
    int vdcInteger = 16;
    int vdcReal = 32;   // 32 float, 64 double
    int real = 0;       // 32 fixed (16.16) by default
    bool understood = true;
};

// Reads big-endian values from a byte vector it refers to but does not copy, so the vector has to
// outlive the cursor. Reads past the end give zero bytes and an empty or shortened string instead
// of failing; callers test done() where the difference matters.
class Cursor {
public:
    Cursor(const std::vector<uint8_t>& bytes) : b(bytes) {}
    bool done() const { return p >= b.size(); }
    int64_t Signed(int bits)
    {
        uint64_t v = 0;
        for (int k = 0; k < bits / 8; ++k)
            v = (v << 8) | (p < b.size() ? b[p++] : 0);
        // Flipping the sign bit and subtracting it extends the sign from any width: for 16 bits,
        // FFFE becomes 7FFE, and 7FFE - 8000 is -2.
        const uint64_t sign = uint64_t(1) << (bits - 1);
        return int64_t(v ^ sign) - int64_t(sign);
    }
    uint64_t Unsigned(int bits)
    {
        uint64_t v = 0;
        for (int k = 0; k < bits / 8; ++k)
            v = (v << 8) | (p < b.size() ? b[p++] : 0);
        return v;
    }
    float Float32()
    {
        uint32_t u = uint32_t(Unsigned(32));
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double Float64()
    {
        uint64_t u = Unsigned(64);
        double f;
        std::memcpy(&f, &u, 8);
        return f;
    }
    std::string String()
    {
        if (p >= b.size())
            return {};
        size_t n = b[p++];
        // A length byte of 255 announces a 16-bit length whose top bit is a flag and not part of
        // the count. The bytes FF 01 2C thus start a string of 300 bytes.
        if (n == 255) {
            n = size_t(Unsigned(16)) & 0x7FFF;
        }
        std::string s(b.begin() + long(p), b.begin() + long(std::min(b.size(), p + n)));
        p = std::min(b.size(), p + n);
        return s;
    }

    const std::vector<uint8_t>& b;
    size_t p = 0;
};

std::string Number(double v)
{
    char text[32];
    // Going through float makes a 64-bit value print as its 32-bit neighbour would, so the file's
    // real width does not show in the text.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(v)));
    return text;
}

double Real(Cursor& c, const Precisions& pr)
{
    if (pr.real == 32)
        return c.Float32();
    if (pr.real == 64)
        return c.Float64();
    // The whole part is signed and the fraction is always added: FFFE 8000 gives -2 + 0.5 = -1.5.
    const int64_t whole = c.Signed(16);
    const uint64_t fraction = c.Unsigned(16);
    return double(whole) + double(fraction) / 65536.0;
}

double Vdc(Cursor& c, const Precisions& pr)
{
    if (!pr.realVdc)
        return double(c.Signed(pr.vdcInteger));
    return pr.vdcReal == 64 ? c.Float64() : c.Float32();
}

// The members of a structured data record as "[type x count: values]".
std::string Record(const std::vector<uint8_t>& bytes, Precisions& pr, int& regionShapes)
{
    std::string out;
    Cursor c(bytes);
    // The shape kind comes in an index member and the points in a later VDC member, so the kind
    // has to survive from one pass of the loop to the next.
    int regionKind = 0;
    while (!c.done()) {
        const int type = int(c.Signed(pr.index));
        const int count = int(c.Signed(pr.integer));
        if (!out.empty())
            out += " ";
        // The count shown is the declared one, even when the bytes run out before that many values
        // are read.
        out += "[" + std::to_string(type) + "x" + std::to_string(count) + ":";
        std::vector<double> numbers;
        for (int i = 0; i < count && !c.done(); ++i) {
            switch (type) {
            case 13: case 14: out += " " + c.String(); break;
            case 16: numbers.push_back(Vdc(c, pr)); out += " " + Number(numbers.back()); break;
            case 12: out += " " + Number(Real(c, pr)); break;
            case 11: numbers.push_back(double(c.Signed(pr.index))); out += " " + std::to_string(int64_t(numbers.back())); break;
            case 6: case 5: out += " " + std::to_string(c.Signed(type == 5 ? 16 : pr.integer)); break;
            case 2: out += " " + std::to_string(c.Unsigned(pr.colourIndex)); break;
            // The size of an unknown type's values is not known, so nothing after it can be
            // located. The text so far is returned with its bracket still open.
            default: pr.understood = false; return out;
            }
        }
        out += "]";
        if (type == 11 && !numbers.empty())
            regionKind = int(numbers[0]);
        if (type == 16) {
            // An odd last coordinate is dropped by the division: five values make two points. Kind
            // 2 counts only with two or three points, the other kinds from one point up.
            const size_t points = numbers.size() / 2;
            if ((regionKind == 1 && points >= 1) || (regionKind == 2 && (points == 2 || points == 3)) ||
                (regionKind == 3 && points >= 1))
                ++regionShapes;
        }
    }
    return out;
}

bool Interactive(const std::string& type)
{
    return type == "layer" || type == "grobject" || type == "para" || type == "subpara";
}

// Only the stored name is lowered, so the name passed in has to be in lower case already.
bool HasAttribute(const ReadStructure& s, const char* name)
{
    for (const auto& a : s.attributes) {
        std::string lower = a.first;
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (lower == name)
            return true;
    }
    return false;
}

}  // namespace

ReadPicture ReadFirstPicture(const std::vector<uint8_t>& file)
{
    ReadPicture picture;
    Precisions pr;
    // Indices into the structure list, innermost last. Pointers would dangle as soon as the list
    // grows and moves its elements.
    std::vector<size_t> open;
    std::string run;
    int pictures = 0;
    for (const RawElement& e : rawElements(file)) {
        Cursor c(e.params);
        if (e.cls == 0 && e.id == 3) {
            picture.pictureNames.push_back(c.String());
            ++pictures;
            continue;
        }
        // Precisions are taken up before the test for the first picture, because they may be set
        // ahead of it and its values depend on them.
        if (e.cls == 1 && e.id == 3)
            pr.realVdc = c.Signed(16) == 1;
        else if (e.cls == 1 && e.id == 4)
            pr.integer = int(c.Signed(16));
        else if (e.cls == 1 && e.id == 6)
            pr.index = int(c.Signed(16));
        else if (e.cls == 1 && e.id == 8)
            pr.colourIndex = int(c.Signed(16));
        else if (e.cls == 1 && e.id == 5) {
            // Floating 9/23 or 12/52 bits, else fixed 16.16.
            const int64_t form = c.Signed(16);
            const int64_t whole = c.Signed(16);
            pr.real = form == 0 ? (whole == 9 ? 32 : 64) : 0;
        } else if (e.cls == 3 && e.id == 1)
            pr.vdcInteger = int(c.Signed(16));
        else if (e.cls == 3 && e.id == 2) {
            const int64_t form = c.Signed(16);
            const int64_t whole = c.Signed(16);
            // Only floating VDC reals are decoded; another form marks the whole result as not
            // understood.
            if (form != 0)
                pr.understood = false;
            pr.vdcReal = whole == 9 ? 32 : 64;
        }
        if (pictures != 1)
            continue;
        if (e.cls == 4 && (e.id == 4 || e.id == 5 || e.id == 6)) {
            // TEXT, RESTRICTED TEXT, APPEND TEXT: a run ends with its final piece.
            const int points = e.id == 4 ? 2 : e.id == 5 ? 4 : 0;
            // The coordinates are not kept, but they have to be read to bring the cursor to the
            // final flag and the string.
            for (int k = 0; k < points; ++k)
                Vdc(c, pr);
            const int64_t final = c.Signed(16);
            run += c.String();
            if (final == 1) {
                if (!run.empty())
                    picture.texts.push_back(run);
                run.clear();
            }
        } else if (e.cls == 0 && e.id == 21) {
            ReadStructure s;
            s.id = c.String();
            s.type = c.String();
            s.parent = open.empty() ? "-" : picture.structures[open.back()].id;
            s.attributes.push_back({"apsid", "[14x1: " + s.id + "]"});
            open.push_back(picture.structures.size());
            picture.structures.push_back(s);
        } else if (e.cls == 0 && e.id == 23 && !open.empty()) {
            ReadStructure& s = picture.structures[open.back()];
            // The default is added only when the structure ends, since an attribute of the file
            // may come at any time before that and takes its place.
            if (Interactive(s.type) && !HasAttribute(s, "interactivity"))
                s.attributes.push_back({"interactivity", "[14x1: on]"});
            open.pop_back();
        } else if (e.cls == 9 && e.id == 1 && !open.empty()) {
            ReadStructure& s = picture.structures[open.back()];
            const std::string name = c.String();
            const std::string data = c.String();
            int shapes = 0;
            std::string items = Record(std::vector<uint8_t>(data.begin(), data.end()), pr, shapes);
            std::string lower = name;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (lower == "region")
                s.regionShapes += shapes;
            s.attributes.push_back({name, items});
            // The id and the interactivity default are entered without counting, so this stays the
            // number of attribute elements in the file.
            ++s.fileAttributes;
        }
    }
    picture.understood = pr.understood;
    return picture;
}
