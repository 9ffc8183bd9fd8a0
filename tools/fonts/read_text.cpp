// Text description of a font, one statement a line ('#' starts a comment):
//   metrics BOTTOM TOP CAP [stroke]
//   glyph CODE ADVANCE          then its commands, one a line:
//   m X Y | l X Y | d X Y | b X1 Y1 X2 Y2 X3 Y3 | a BASE ACCENT DX DY
//   kern LEFT RIGHT VALUE
//   zones THRESHOLD TARGET LOW0 HIGH0 LOW1 HIGH1 LOW2 HIGH2 LIMIT_MILLIONTHS
//   stems CODE x P Q [P Q ...] [y P Q ...]
#include <fstream>
#include <sstream>

#include "font_description.h"
#include "olf_format.h"

bool readTextDescription(const std::string& path, FontDescription* font, std::string* error)
{
    std::ifstream in(path);
    if (!in)
        return *error = "cannot read " + path, false;
    std::string line;
    int number = 0;
    auto bad = [&](const std::string& why) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb))
            continue;
        auto ints = [&](int n, int32_t* v) {
            for (int i = 0; i < n; ++i)
                if (!(words >> v[i]))
                    return false;
            return true;
        };
        int32_t v[9];
        if (verb == "metrics") {
            if (!ints(3, v))
                return bad("metrics BOTTOM TOP CAP [stroke]");
            font->bottom = v[0];
            font->top = v[1];
            font->cap = v[2];
            std::string stroke;
            font->strokeFlag = (words >> stroke) && stroke == "stroke";
        } else if (verb == "glyph") {
            if (!ints(2, v))
                return bad("glyph CODE ADVANCE");
            font->glyphs.push_back({v[0], v[1], {}});
        } else if (verb.size() == 1 && std::string("mldba").find(verb[0]) != std::string::npos) {
            if (font->glyphs.empty())
                return bad("a command before the first glyph");
            const int n = verb == "b" ? 6 : verb == "a" ? 4 : 2;
            if (!ints(n, v))
                return bad(verb + " needs " + std::to_string(n) + " numbers");
            auto& p = font->glyphs.back().program;
            p.push_back(verb[0]);
            p.insert(p.end(), v, v + n);
        } else if (verb == "op") {
            // A raw opcode word, for fixtures of bad programs.
            if (font->glyphs.empty() || !ints(1, v))
                return bad("op WORD inside a glyph");
            font->glyphs.back().program.push_back(v[0]);
        } else if (verb == "kern") {
            if (!ints(3, v))
                return bad("kern LEFT RIGHT VALUE");
            font->kerning.push_back({uint16_t((v[0] & 0xFF) << 8 | (v[1] & 0xFFFF)), v[2]});
        } else if (verb == "zones") {
            if (!ints(9, v))
                return bad("zones THRESHOLD TARGET LOW0 HIGH0 LOW1 HIGH1 LOW2 HIGH2 LIMIT");
            font->hinted = true;
            font->negativeThreshold = v[0];
            font->negativeTarget = v[1];
            for (int i = 0; i < 3; ++i) {
                font->zoneLow[i] = v[2 + 2 * i];
                font->zoneHigh[i] = v[3 + 2 * i];
            }
            font->sizeLimitMillionths = v[8];
        } else if (verb == "stems") {
            GlyphHints h;
            if (!(words >> h.code))
                return bad("stems CODE x P Q ... y P Q ...");
            std::vector<Stem>* axis = nullptr;
            std::string w;
            while (words >> w) {
                if (w == "x" || w == "y") {
                    axis = w == "x" ? &h.x : &h.y;
                    continue;
                }
                Stem s{};
                if (!axis || !(std::istringstream(w) >> s.p) || !(words >> s.q))
                    return bad("stems: x or y, then pairs P Q");
                axis->push_back(s);
            }
            font->hinted = true;
            font->hints.push_back(h);
        } else {
            return bad("unknown statement " + verb);
        }
    }
    return true;
}
