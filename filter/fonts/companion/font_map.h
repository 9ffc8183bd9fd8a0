// The font map of the companion attribute file: which installed font
// replaces each font name of the metafile, and the font to use when none
// is listed. Process-wide; rebuilt by every import that names a file.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

struct CompanionFontMap {
    std::string defaultFont;                      // "useFont"; empty when none
    std::map<std::string, std::string> fonts;     // normalised CGM name -> chosen substitute
    std::set<std::string> installed;              // normalised face names on the system
};
CompanionFontMap& companionFontMap();

// Empties the font map and puts the companion attribute defaults back to
// their reset values (indicators 1, mitre limit 32767, no line type).
void resetCompanionFile();

// Removes blanks, "-", "_" and apostrophes and lower-cases the rest.
std::string NormalizeFontKey(const std::string& name);
bool IsGenericFontFamily(const std::string& normalisedName);
// Cuts at every delimiter, drops empty pieces, keeps each piece's first
// blank-separated word.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);
// Adds a mapList entry: the first candidate of the list that is a generic
// family or installed wins; none changes nothing.
void MapListEntry(const std::string& cgmFont, const std::string& substitutionList);
// Replaces a FONT LIST name in its 256-byte buffer (cut to 255 characters).
void MapCgmFontName(char* name);
