// Font compiler: writes one OutlineFontFile.
//   fontc text DESCRIPTION OUT
//   fontc hershey FILE.jhf OUT [FIXED_ADVANCE]
//   fontc outline FONT OUT [symbol]
//   fontc widths FONT - [symbol]      advance widths of codes 0-255 to stdout
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "font_description.h"
#include "olf_format.h"

namespace {
// Counts opcode words and operands alike; fitPool calls it again after each removal.
size_t poolWords(const FontDescription& f)
{
    size_t n = 0;
    for (const GlyphSource& g : f.glyphs)
        n += g.program.size();
    return n;
}

// The pool holds at most 32767 words: a face larger than that loses its
// largest glyphs above code 126 that no composite uses, named on stderr.
void fitPool(FontDescription* f, const std::string& source)
{
    // One glyph goes per pass. The used table is rebuilt each time, because dropping a composite
    // can free the glyphs it was built from.
    while (poolWords(*f) > size_t(olf::MaxPoolWords)) {
        std::vector<bool> used(65536, false);
        for (const GlyphSource& g : f->glyphs)
            if (!g.program.empty() && g.program[0] == olf::OpAccent) {
                // Words 1 and 2 of an accent program are the codes of its two parts; the mask
                // keeps them inside the 65536 entries.
                used[g.program[1] & 0xFFFF] = true;
                used[g.program[2] & 0xFFFF] = true;
            }
        // The size of the list stands for "none found yet". The strict comparison below keeps the
        // first of equally large glyphs.
        size_t largest = f->glyphs.size();
        for (size_t i = 0; i < f->glyphs.size(); ++i) {
            const GlyphSource& g = f->glyphs[i];
            if (g.code > 126 && !used[g.code & 0xFFFF] &&
                (largest == f->glyphs.size() || g.program.size() > f->glyphs[largest].program.size()))
                largest = i;
        }
        // Nothing left may be dropped, so the pool stays too large and the decision passes to
        // writeOutlineFont.
        if (largest == f->glyphs.size())
            return;
        std::fprintf(stderr, "fontc: %s: code %d left out (%zu words) to fit the pool\n", source.c_str(),
                     f->glyphs[largest].code, f->glyphs[largest].program.size());
        f->glyphs.erase(f->glyphs.begin() + long(largest));
    }
}
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: fontc text|hershey|outline SOURCE OUT [option]\n");
        return 2;
    }
    const std::string mode = argv[1], source = argv[2], out = argv[3];
    const std::string option = argc > 4 ? argv[4] : "";
    FontDescription font;
    std::string error;
    bool read = false;
    // This mode writes no font, but the argument count above still requires a third argument,
    // hence the "-" in the usage.
    if (mode == "widths") {
        if (!readOutlineFont(source, option == "symbol", &font, &error)) {
            std::fprintf(stderr, "fontc: %s\n", error.c_str());
            return 1;
        }
        // Prints 256 lines in code order; codes without a glyph, and code 0, print 0. If a code
        // occurs twice, the later glyph wins.
        std::vector<int32_t> widths(256, 0);
        for (const GlyphSource& g : font.glyphs)
            if (g.code > 0 && g.code < 256)
                widths[size_t(g.code)] = g.advance;
        for (int32_t w : widths)
            std::printf("%d\n", w);
        return 0;
    }
    if (mode == "text")
        read = readTextDescription(source, &font, &error);
    else if (mode == "hershey")
        read = readHershey(source, option.empty() ? 0 : std::atoi(option.c_str()), &font, &error);
    else if (mode == "outline")
        read = readOutlineFont(source, option == "symbol", &font, &error);
    else
        error = "unknown mode " + mode;
    if (!read) {
        std::fprintf(stderr, "fontc: %s\n", error.c_str());
        return 1;
    }
    // Only outline sources are trimmed; fonts from text or Hershey sources reach the writer whole.
    if (mode == "outline")
        fitPool(&font, source);
    std::vector<uint8_t> bytes = writeOutlineFont(font, &error);
    if (bytes.empty()) {
        std::fprintf(stderr, "fontc: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    // Opened only once the bytes exist, so a font that fails to compile leaves an earlier output
    // file untouched.
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "fontc: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
