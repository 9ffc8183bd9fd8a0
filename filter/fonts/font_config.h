// The font configuration file: maps the fonts a metafile names to output
// font names with width and height factors, per instance.
#pragma once
#include <cstdint>

struct OutputState;

enum FontConfigEntryType : int32_t {
    FontCfgIndex = 0,
    FontCfgMatch = 1,
    FontCfgKeyword = 2,
    FontCfgDefault = 3,
};

constexpr int FontCfgLineLength = 255;
constexpr int FontCfgEntryGrowth = 50;
constexpr int FontCfgMaxKeywords = 32;
constexpr int FontMapCacheRows = 128;

struct FontConfigEntry {
    int32_t type;           // FontConfigEntryType
    int32_t fontIndex;      // index lines
    char* matchName;        // match lines, upper-cased
    int32_t keywordCount;   // keyword lines
    char** keywords;        // upper-cased
    char* targetName;
    float widthFactor;
    float heightFactor;
};

struct FontMapCacheRow {
    int32_t fontIndex;
    float widthFactor;
    float heightFactor;
    char* targetName;       // private copy
};

// Appends the entries of the file to the current instance. *status: 0,
// -68, -102 (a named file was not found) or -103 (a bad line).
void fontCfgRead(const char* path, int32_t* status);

// Output font name for a CGM font index; the text belongs to an entry, the
// FONT LIST, the cache or is constant: use it at once.
const char* fontCfgMapFont(int32_t index, float* widthFactor, float* heightFactor);

// Releases the entries and the cache of the instance.
void fontCfgFree(OutputState* os);

// Whether word occurs in text; nothing occurs in an empty text.
bool strContains(const char* text, const char* word);
// Upper-cases the lower-case letters in place.
void strUpper(char* text);
// Copies at most n characters and terminates: dest holds n + 1 bytes.
void strCopyN(char* dest, const char* source, int32_t n);
// Splits at tab, blank and comma into upper-cased words (owned by the
// caller, release with fontCfgFreeWords). *status: 0, -103 (no word or more
// than FontCfgMaxKeywords words) or -68; on failure *count is 0, *words null.
void fontCfgSplitKeywords(const char* list, int32_t* count, char*** words, int32_t* status);
void fontCfgFreeWords(int32_t count, char** words);
