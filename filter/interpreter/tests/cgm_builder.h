// Writes small binary metafiles for tests: element headers (short, long and
// partitioned forms) and the common parameter encodings.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "element_names.h"

// Each writing method appends to data and returns the builder, so calls chain in file order.
// Parameters are encoded first into a separate Bytes with the static helpers, because the element
// header needs their length. Neither order nor content is checked, which lets a test write broken
// files on purpose.
class BinaryCgm {
public:
    using Bytes = std::vector<uint8_t>;

    // Parameter encodings.
    static void i8(Bytes& b, int v) { b.push_back(uint8_t(v)); }
    // High byte first, keeping the low 16 bits: 1024 gives 04 00 and -1 gives FF FF.
    static void i16(Bytes& b, int v)
    {
        b.push_back(uint8_t((v >> 8) & 0xFF));
        b.push_back(uint8_t(v & 0xFF));
    }
    // Takes 64 bits so that unsigned patterns from f32 and f64 pass through unchanged.
    static void i32(Bytes& b, int64_t v)
    {
        i16(b, int((v >> 16) & 0xFFFF));
        i16(b, int(v & 0xFFFF));
    }
    static void f32(Bytes& b, float v)
    {
        uint32_t u;
        // Copies the bit pattern instead of converting the value: 1.0f is written as 3F 80 00 00.
        std::memcpy(&u, &v, sizeof u);
        i32(b, u);
    }
    static void f64(Bytes& b, double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        i32(b, int64_t(u >> 32));
        i32(b, int64_t(u & 0xFFFFFFFFu));
    }
    // 16-bit words, and single bytes.
    static Bytes words(std::initializer_list<int> values)
    {
        Bytes b;
        for (int v : values)
            i16(b, v);
        return b;
    }
    static Bytes octets(std::initializer_list<int> values)
    {
        Bytes b;
        for (int v : values)
            b.push_back(uint8_t(v));
        return b;
    }
    static void str(Bytes& b, const std::string& s)
    {
        // A length byte of 255 announces a 16-bit count, so 255 itself already needs the longer
        // form. A string of 300 bytes starts with FF 01 2C.
        if (s.size() < 255) {
            b.push_back(uint8_t(s.size()));
        } else {
            b.push_back(255);
            i16(b, int(s.size()));
        }
        b.insert(b.end(), s.begin(), s.end());
    }

    // One element; the long form is used from 31 bytes on, or when forced.
    BinaryCgm& element(int cls, int id, const Bytes& params = {}, bool longForm = false)
    {
        size_t n = params.size();
        if (n < 31 && !longForm) {
            // Class, id and length share one word as 4, 7 and 5 bits. BEGIN METAFILE (class 0, id
            // 1) with 5 parameter bytes gives 00 25.
            i16(data, (cls << 12) | (id << 5) | int(n));
        } else {
            // A length field of 31 says that the real length follows in its own word. The top bit
            // of that word is the partition flag, so n must stay below 32768.
            i16(data, (cls << 12) | (id << 5) | 31);
            i16(data, int(n));
        }
        data.insert(data.end(), params.begin(), params.end());
        // Elements start on 16 bits. The pad byte is not counted in the length.
        if (n & 1)
            data.push_back(0);
        return *this;
    }
    BinaryCgm& element(ElementId e, const Bytes& params = {}, bool longForm = false)
    {
        return element(e.cls, e.id, params, longForm);
    }

    // One element split into partitions of the given sizes (even sizes keep
    // the partition headers aligned).
    BinaryCgm& partitioned(int cls, int id, const Bytes& params, const std::vector<size_t>& sizes)
    {
        size_t at = 0;
        for (size_t k = 0; k < sizes.size(); ++k) {
            // The top bit is set on every partition but the last, and the element header is
            // written once. Sizes {4, 2} give the header, 80 04, four bytes, 00 02, two bytes. The
            // sizes must not add up to more than params holds; anything beyond their sum is not
            // written.
            bool more = k + 1 < sizes.size();
            int word = (more ? 0x8000 : 0) | int(sizes[k]);
            if (k == 0)
                i16(data, (cls << 12) | (id << 5) | 31);
            i16(data, word);
            data.insert(data.end(), params.begin() + long(at), params.begin() + long(at + sizes[k]));
            at += sizes[k];
        }
        return *this;
    }

    BinaryCgm& partitioned(ElementId e, const Bytes& params, const std::vector<size_t>& sizes)
    {
        return partitioned(e.cls, e.id, params, sizes);
    }

    // Adds no header and no padding, so the caller is responsible for alignment.
    BinaryCgm& raw(const Bytes& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Delimiters and the descriptor elements most fixtures need.
    BinaryCgm& beginMetafile(const std::string& name = "test")
    {
        Bytes p;
        str(p, name);
        return element(el::BEGIN_METAFILE, p);
    }
    BinaryCgm& endMetafile() { return element(el::END_METAFILE); }
    BinaryCgm& beginPicture(const std::string& name = "picture")
    {
        Bytes p;
        str(p, name);
        return element(el::BEGIN_PICTURE, p);
    }
    BinaryCgm& beginPictureBody() { return element(el::BEGIN_PICTURE_BODY); }
    BinaryCgm& endPicture() { return element(el::END_PICTURE); }
    BinaryCgm& version(int v)
    {
        Bytes p;
        i16(p, v);
        return element(el::METAFILE_VERSION, p);
    }
    // POLYLINE at the default 16-bit integer VDC.
    BinaryCgm& polyline(const std::vector<int>& xy)
    {
        Bytes p;
        for (int v : xy)
            i16(p, v);
        return element(el::POLYLINE, p);
    }

    Bytes data;
};

// Takes a by value, so a chain of sums moves one growing vector along.
inline BinaryCgm::Bytes operator+(BinaryCgm::Bytes a, const BinaryCgm::Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
