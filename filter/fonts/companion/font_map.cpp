/*
 * Turns a font name of the metafile into a substitute that was settled while the companion file
 * was read. Metafile names are normalised both when stored and when looked up, so "Times-Roman"
 * and "times roman" meet in one entry. The installed names have to be in place before MapListEntry
 * runs, because it chooses the substitute there and then; MapCgmFontName later looks up that
 * choice and overwrites the caller's buffer with it.
 */
#include "fonts/companion/font_map.h"

#include <cctype>
#include <cstring>

#include "interpreter/records/attribute_block.h"

CompanionFontMap& companionFontMap()
{
    static CompanionFontMap map;
    return map;
}

void resetCompanionFile()
{
    CompanionFontMap& m = companionFontMap();
    m.defaultFont.clear();
    m.fonts.clear();
    m.installed.clear();
    resetCompanionAttributeDefaults();
}

std::string NormalizeFontKey(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_' || c == '\'')
            continue;
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsGenericFontFamily(const std::string& n)
{
    return n == "serif" || n == "sansserif" || n == "cursive" || n == "fantasy" || n == "monospace";
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of(delimiters, start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t first = piece.find_first_not_of(' ');
        if (first != std::string::npos) {
            // Keeps one word: "  arial narrow" gives "arial".
            const size_t stop = piece.find(' ', first);
            out.push_back(piece.substr(first, stop == std::string::npos ? std::string::npos : stop - first));
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

void MapListEntry(const std::string& cgmFont, const std::string& substitutionList)
{
    CompanionFontMap& m = companionFontMap();
    // Normalising before the cut removes the blanks, so "Times New Roman, Sans-Serif" yields
    // "timesnewroman" and "sansserif" rather than first words.
    for (const std::string& candidate : SplitString(NormalizeFontKey(substitutionList), ",")) {
        if (IsGenericFontFamily(candidate) || m.installed.count(candidate)) {
            // A later entry for the same metafile name replaces an earlier one.
            m.fonts[NormalizeFontKey(cgmFont)] = candidate;
            return;
        }
    }
}

void MapCgmFontName(char* name)
{
    if (!name)
        return;
    const CompanionFontMap& m = companionFontMap();
    const auto found = m.fonts.find(NormalizeFontKey(name));
    const std::string* replacement = nullptr;
    if (found != m.fonts.end())
        replacement = &found->second;
    else if (!m.defaultFont.empty())
        replacement = &m.defaultFont;
    if (!replacement)
        return;
    // 255 leaves the last byte of the buffer for the terminator.
    const size_t n = std::min<size_t>(replacement->size(), 255);
    std::memcpy(name, replacement->data(), n);
    name[n] = '\0';
}
