// Sample sheets for looking at the generated fonts (run by hand):
//   fontsheet cgm OUT.cgm FIRST COUNT
//       a binary CGM: fonts FIRST.. of the font table by name, each with
//       its printable characters 33-126 and 161-255, to import with cgm2png
//   fontsheet strings OUT.cgm COUNT
//       a binary CGM of COUNT short Helvetica labels, for timing text
//   fontsheet freetype OUT.png WIDTH CAP_PIXELS FONT[:symbol]...
//       the same lines of the source fonts rendered by FreeType, the cap height
//       CAP_PIXELS, on the layout of the CGM sheet imported at WIDTH pixels
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
// The font table's names in its single-file order (NCAR MONOSPACED STICK
// cannot be found by name and is left out).
const char* const Names[] = {
    "COURIER", "COURIERBOLD", "COURIERITALIC", "COURIERBOLDITALIC", "HERSHEY", "HELVETICA", "HELVETICABOLD",
    "HELVETICABOLDITALIC", "HELVETICABOLDOBLIQUE", "HELVETICAITALIC", "HELVETICAOBLIQUE", "OCRB", "OCR2",
    "OCRBATA", "TIMES", "TIMESROMAN", "TIMESBOLD", "TIMESBOLDITALIC", "TIMESITALIC", "SYMBOL",
    "HERSHEYCARTOGRAPHICGREEK", "HERSHEYCARTOGRAPHICROMAN", "HERSHEYCOMPLEXCYRILLIC", "HERSHEYCOMPLEXGREEK",
    "HERSHEYCOMPLEXITALIC", "HERSHEYCOMPLEXROMAN", "HERSHEYCOMPLEXSCRIPT", "HERSHEYDUPLEXROMAN",
    "HERSHEYGOTHICENGLISH", "HERSHEYGOTHICGERMAN", "HERSHEYGOTHICITALIAN", "HERSHEYSIMPLEXGREEK",
    "HERSHEYSIMPLEXROMAN", "HERSHEYSIMPLEXSCRIPT", "HERSHEYTRIPLEXITALIC", "HERSHEYTRIPLEXROMAN",
    "HERSHEYMATHSYMBOLS", "HERSHEYSYMBOLSET1", "HERSHEYSYMBOLSET2"};
// Derived from the array, so a new name also widens the range that writeCgm accepts.
constexpr int NameCount = int(sizeof Names / sizeof Names[0]);

// Layout in VDC units.
constexpr int Width = 10000, Left = 100, Cap = 110, LineStep = 190, BlockStep = 3 * LineStep + 60;

// Both ends are included. The int counter can pass 255 and end the loop, which an 8-bit one could
// not.
std::string line(int first, int last)
{
    std::string s;
    for (int c = first; c <= last; ++c)
        s += char(c);
    return s;
}

// Binary CGM elements: header word class << 12 | id << 5 | length, the long
// form (31 and a length word) above 30 bytes, parameters padded to even.
struct Cgm {
    std::vector<uint8_t> bytes;
    void element(int cls, int id, const std::vector<uint8_t>& p)
    {
        auto word = [&](int v) {
            bytes.push_back(uint8_t(v >> 8));
            bytes.push_back(uint8_t(v));
        };
        if (p.size() <= 30) {
            // Class 1, id 1 with two parameter bytes gives 0x1022.
            word(cls << 12 | id << 5 | int(p.size()));
        } else {
            word(cls << 12 | id << 5 | 31);
            // The top bit of this word would announce another part, so the parameters must stay
            // below 32768 bytes.
            word(int(p.size()));
        }
        bytes.insert(bytes.end(), p.begin(), p.end());
        // The pad byte is not counted in the length already written.
        if (p.size() % 2)
            bytes.push_back(0);
    }
};

// Stores the low 16 bits, high byte first, so values must fit a signed 16-bit VDC or index.
void int16(std::vector<uint8_t>& p, int v)
{
    p.push_back(uint8_t(v >> 8));
    p.push_back(uint8_t(v));
}

// The single length byte allows at most 254 characters, as 255 marks the long form. The longest
// line here, 161 to 255, has 95.
void text(std::vector<uint8_t>& p, const std::string& s)
{
    p.push_back(uint8_t(s.size()));
    p.insert(p.end(), s.begin(), s.end());
}

// A block is 3 * 190 + 60 = 630 units high, so two fonts need 1360. All 39 names need 24670, which
// still fits a 16-bit coordinate.
int height(int count) { return count * BlockStep + 100; }

int writeCgm(const char* path, int first, int count)
{
    if (first < 0 || count < 1 || first + count > NameCount)
        return 2;
    Cgm c;
    std::vector<uint8_t> p;
    text(p, "font sample sheet");
    c.element(0, 1, p);
    c.element(1, 1, {0, 1});
    p.clear();
    // HELVETICA takes index 1 for the captions, so the sampled fonts start at index 2.
    text(p, "HELVETICA");
    for (int i = first; i < first + count; ++i)
        text(p, Names[i]);
    c.element(1, 13, p);
    p.clear();
    text(p, "sheet");
    c.element(0, 3, p);
    p.clear();
    int16(p, 0);
    int16(p, 0);
    int16(p, Width);
    int16(p, height(count));
    c.element(2, 6, p);
    c.element(0, 4, {});
    // Sets font and height before every string, since both stay in force and captions alternate
    // with samples.
    auto put = [&](int font, int cap, int x, int y, const std::string& s) {
        std::vector<uint8_t> q;
        int16(q, font);
        c.element(5, 10, q);
        q.clear();
        int16(q, cap);
        c.element(5, 15, q);
        q.clear();
        int16(q, x);
        int16(q, y);
        int16(q, 1);   // final
        text(q, s);
        c.element(4, 4, q);
    };
    for (int i = 0; i < count; ++i) {
        // y grows upwards. For a single font the height is 730 and top is 670, which puts the
        // caption at 600 and the two sample lines at 460 and 270.
        const int top = height(count) - 60 - i * BlockStep;
        put(1, 70, Left, top - 70, Names[first + i]);
        put(i + 2, Cap, Left, top - LineStep - 20, line(33, 126));
        put(i + 2, Cap, Left, top - 2 * LineStep - 20, line(161, 255));
    }
    c.element(0, 5, {});
    c.element(0, 2, {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    return out ? 0 : 1;
}

int writeStrings(const char* path, int count)
{
    Cgm c;
    std::vector<uint8_t> p;
    text(p, "text timing");
    c.element(0, 1, p);
    c.element(1, 1, {0, 1});
    p.clear();
    text(p, "HELVETICA");
    c.element(1, 13, p);
    p.clear();
    text(p, "labels");
    c.element(0, 3, p);
    p.clear();
    for (int v : {0, 0, 32000, 32000})
        int16(p, v);
    c.element(2, 6, p);
    c.element(0, 4, {});
    p.clear();
    int16(p, 120);
    // Set once, because the height stays in force for all the labels.
    c.element(5, 15, p);
    for (int i = 0; i < count; ++i) {
        char label[48];
        std::snprintf(label, sizeof label, "Part %05d: BOLT, HEX 12x40 (REF)", i);
        p.clear();
        // Eight columns 3900 units apart and 200 rows 158 apart: label 9 lands at x 4100, y 31642.
        // The lowest row is at 358, and from label 1600 on the positions repeat.
        int16(p, 200 + i % 8 * 3900);
        int16(p, 31800 - i / 8 % 200 * 158);
        int16(p, 1);
        text(p, label);
        c.element(4, 4, p);
    }
    c.element(0, 5, {});
    c.element(0, 2, {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    return out ? 0 : 1;
}

int writeFreeType(const char* path, int width, int capPixels, int argc, char** argv)
{
    // A width of 2000 pixels gives 0.2 pixels per unit, and the image height follows from the same
    // scale.
    const double scale = double(width) / Width;   // pixels per VDC unit
    const int count = argc;
    const int h = int(height(count) * scale);
    std::vector<uint8_t> image(size_t(width) * size_t(h), 255);
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    for (int i = 0; i < count; ++i) {
        std::string font = argv[i];
        // The length test makes sure that a file name remains once the suffix is cut off.
        const bool symbol = font.size() > 7 && font.compare(font.size() - 7, 7, ":symbol") == 0;
        if (symbol)
            font.resize(font.size() - 7);
        FT_Face face;
        if (FT_New_Face(library, font.c_str(), 0, &face) != 0) {
            std::fprintf(stderr, "fontsheet: cannot read %s\n", font.c_str());
            return 1;
        }
        // Makes the character codes below address the font's own encoding instead of Unicode.
        if (symbol)
            FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM);
        // Unscaled loading gives the height in font units, which the size calculation below needs.
        // Symbol fonts are measured by 'A' instead of 'H'.
        FT_Load_Char(face, symbol ? 'A' : 'H', FT_LOAD_NO_SCALE);
        const double cap = double(face->glyph->metrics.height);
        // Chooses the em size that makes the capital capPixels high: with 1000 units per em, a
        // capital of 700 and 35 pixels wanted, the em is 50 pixels.
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(capPixels * face->units_per_EM / cap));
        // The same formula as in writeCgm; the two must change together or the sheets no longer
        // line up.
        const int top = height(count) - 60 - i * BlockStep;
        for (int row = 0; row < 2; ++row) {
            // Image rows count downwards while VDC counts upwards, hence the subtraction from h.
            const int baseline = h - int((top - (row + 1) * LineStep - 20) * scale);
            int pen = int(Left * scale);
            for (int c = row ? 161 : 33; c <= (row ? 255 : 126); ++c) {
                FT_ULong ch = FT_ULong(c);
                // A character that fails to load is skipped and takes no room on the line.
                if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
                    continue;
                const FT_GlyphSlot g = face->glyph;
                for (unsigned y = 0; y < g->bitmap.rows; ++y)
                    for (unsigned x = 0; x < g->bitmap.width; ++x) {
                        // bitmap_top is measured upwards from the baseline, so it is subtracted to
                        // find the first row.
                        const int px = pen + g->bitmap_left + int(x), py = baseline - g->bitmap_top + int(y);
                        if (px < 0 || py < 0 || px >= width || py >= h)
                            continue;
                        uint8_t& dst = image[size_t(py) * size_t(width) + size_t(px)];
                        const int ink = g->bitmap.buffer[y * unsigned(g->bitmap.pitch) + x];
                        // Keeps the darker value, so the box of one glyph cannot erase a neighbour
                        // it overlaps: a pixel of 100 stays 100 under ink 60, which alone would
                        // give 195.
                        dst = uint8_t(std::min<int>(dst, 255 - ink));
                    }
                // The advance is in 1/64 pixels; the shift leaves whole pixels.
                pen += int(g->advance.x >> 6);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    FILE* out = std::fopen(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must come before the first writing
    // call.
    if (!out || setjmp(png_jmpbuf(png)))
        return 1;
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(h), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, image.data() + size_t(y) * size_t(width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return 0;
}
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cgm" && argc == 5)
        return writeCgm(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "strings" && argc == 4)
        return writeStrings(argv[2], std::atoi(argv[3]));
    // Five arguments precede the fonts, so more than five means at least one font was given.
    if (mode == "freetype" && argc > 5)
        return writeFreeType(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc - 5, argv + 5);
    std::fprintf(stderr, "usage: fontsheet cgm OUT.cgm FIRST COUNT | strings OUT.cgm COUNT | freetype OUT.png WIDTH CAP_PIXELS FONT...\n");
    return 2;
}
