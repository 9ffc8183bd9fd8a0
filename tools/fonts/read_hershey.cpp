// Hershey glyphs in the .jhf form: a 5-digit number, a 3-digit count of
// coordinate pairs (the margins included), the left and right margins, then
// vertices as letter pairs relative to 'R' (y downwards); " R" lifts the pen.
// Records may wrap across lines.
#include <fstream>
#include <sstream>

#include "font_description.h"
#include "olf_format.h"

namespace {
// Hershey's baseline lies at y = 9 in these files; caps reach y = -12.
constexpr int32_t Baseline = 9;
constexpr int32_t CapTop = -12;
}

bool readHershey(const std::string& path, int32_t fixedAdvance, FontDescription* font, std::string* error)
{
    std::ifstream in(path);
    if (!in)
        return *error = "cannot read " + path, false;
    std::string all, line;
    // A record's text continues on the next line until its pairs are complete.
    std::vector<std::string> records;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!records.empty()) {
            const std::string& r = records.back();
            const int pairs = std::atoi(r.substr(5, 3).c_str());
            if (int(r.size()) < 8 + 2 * pairs) {
                records.back() += line;
                continue;
            }
        }
        records.push_back(line);
    }
    int32_t top = 0, bottom = 0;
    int32_t code = 32;
    for (const std::string& r : records) {
        if (r.size() < 10)
            return *error = path + ": short record", false;
        const int pairs = std::atoi(r.substr(5, 3).c_str());
        if (int(r.size()) < 8 + 2 * pairs)
            return *error = path + ": record shorter than its count", false;
        const int32_t left = r[8] - 'R', right = r[9] - 'R';
        const int32_t advance = fixedAdvance ? fixedAdvance : right - left;
        const int32_t shift = fixedAdvance ? (fixedAdvance - (right - left)) / 2 : 0;
        GlyphSource g{code++, advance, {}};
        bool penUp = true;
        for (int i = 1; i < pairs; ++i) {
            const char cx = r[8 + 2 * i], cy = r[9 + 2 * i];
            if (cx == ' ' && cy == 'R') {
                penUp = true;
                continue;
            }
            const int32_t x = cx - 'R' - left + shift;
            const int32_t y = Baseline - (cy - 'R');
            top = std::max(top, y);
            bottom = std::min(bottom, y);
            g.program.insert(g.program.end(), {penUp ? olf::OpMove : olf::OpDraw, x, y});
            penUp = false;
        }
        font->glyphs.push_back(g);
    }
    if (font->glyphs.empty())
        return *error = path + ": no glyphs", false;
    // Unknown characters draw as the space: a deliberate empty glyph 0.
    font->glyphs.push_back({0, font->glyphs[0].advance, {}});
    font->top = top;
    font->bottom = bottom;
    font->cap = Baseline - CapTop;
    font->strokeFlag = 0;
    return true;
}
