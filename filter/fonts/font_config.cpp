/*
 * Maps an index of the font list to an output font name and two scale factors, by rules read from
 * a text file. fontCfgRead finds the file, and readEntries turns its lines into entries appended
 * to the current output state. fontCfgMapFont walks them in file order, takes the first match and
 * caches the answer, so the rules should be read before the first lookup. Entries, their strings
 * and the cached names belong to the OutputState until fontCfgFree. Names and keywords are
 * upper-cased on both sides, which makes matching blind to case.
 */
#include "fonts/font_config.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/output_state.h"

namespace {
const char* const FallbackFont = "Helvetica";
const char* const DefaultFileName = "kqrfonts.cfg";
constexpr int DirectoryLimit = 128;

struct KeywordRow {
    const char* word;
    int32_t type;
};
const KeywordRow keywordTable[] = {
    {"index", FontCfgIndex},
    {"match", FontCfgMatch},
    {"keyword", FontCfgKeyword},
    {"default", FontCfgDefault},
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Separates keywords within a list. Unlike isBlank it includes the comma and leaves out line ends,
// which cannot occur before the quote that closes the list.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

// The text need not be terminated, as it is usually a slice of the line buffer; the copy is, and
// its owner frees it with kqr_free.
char* copyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(kqr_malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// A quoted text after optional blanks; returns the position after its
// closing quote, or null.
const char* readQuoted(const char* p, const char** text, size_t* length)
{
    p = skipBlanks(p);
    if (*p != '"')
        return nullptr;
    // There is no escape for a quote: the next one ends the text, and "" is a valid empty text.
    const char* end = std::strchr(p + 1, '"');
    if (!end)
        return nullptr;
    *text = p + 1;
    *length = size_t(end - (p + 1));
    return end + 1;
}

const char* readInteger(const char* p, int32_t* value)
{
    p = skipBlanks(p);
    char* end = nullptr;
    // strtol reports overflow through errno alone, so it has to be cleared first. The range tests
    // below matter where long is wider than 32 bits.
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return nullptr;
    *value = int32_t(v);
    return end;
}

const char* readFactor(const char* p, float* value)
{
    p = skipBlanks(p);
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // A non-finite factor would poison later integer conversions.
    if (end == p || !std::isfinite(float(v)))
        return nullptr;
    *value = float(v);
    return end;
}

// After the target: nothing, or exactly the two factors.
bool readFactors(const char* p, float* width, float* height)
{
    *width = 1.0f;
    *height = 1.0f;
    // Blanks include the line end that fgets keeps, so a line without factors arrives here as an
    // empty rest and keeps 1 and 1.
    p = skipBlanks(p);
    if (*p == '\0')
        return true;
    p = readFactor(p, width);
    if (p)
        p = readFactor(p, height);
    // One factor alone fails in the second readFactor; anything after the second fails here.
    return p && *skipBlanks(p) == '\0';
}

// Accepts a half-filled entry. Clearing it makes a second call on the same entry harmless, which
// happens when parseEntry frees it and readEntries does so again, and leaves the slot ready for
// reuse.
void freeEntry(FontConfigEntry* e)
{
    kqr_free(e->matchName);
    fontCfgFreeWords(e->keywordCount, e->keywords);
    kqr_free(e->targetName);
    std::memset(e, 0, sizeof *e);
}

// Makes sure that the slot at fontConfigCount exists; the count itself is raised by readEntries
// once a line is accepted.
int growEntries(OutputState* os)
{
    if (os->fontConfigCount < os->fontConfigCapacity)
        return 0;
    if (os->fontConfigCapacity > INT32_MAX - FontCfgEntryGrowth)
        return ErrOutOfMemory;
    int32_t grown = os->fontConfigCapacity + FontCfgEntryGrowth;
    if (growArray(size_t(grown), &os->fontConfigEntries) != 0)
        return ErrOutOfMemory;
    // New slots must start out zeroed, because freeEntry frees whatever pointers an entry holds,
    // even after a parse that stopped halfway.
    std::memset(os->fontConfigEntries + os->fontConfigCapacity, 0,
                sizeof(FontConfigEntry) * FontCfgEntryGrowth);
    os->fontConfigCapacity = grown;
    return 0;
}

enum LineResult { LineAccepted, LineUnknown, LineBad, LineFailed };

// Parses one line of a known kind into *e; *status gets the failure of
// LineFailed.
LineResult parseEntry(int32_t type, const char* rest, FontConfigEntry* e, int32_t* status)
{
    // These point into the caller's line buffer. Copies are made only after the whole line has
    // proved well-formed, so a bad line allocates nothing.
    const char* target = nullptr;
    size_t targetLength = 0;
    const char* name = nullptr;
    size_t nameLength = 0;
    const char* list = nullptr;
    size_t listLength = 0;
    const char* p = rest;
    e->type = type;
    switch (type) {
    case FontCfgIndex:
        p = readInteger(p, &e->fontIndex);
        break;
    case FontCfgMatch:
        p = readQuoted(p, &name, &nameLength);
        break;
    case FontCfgKeyword: {
        // The keywords are not quoted: the list is everything up to the first quote, which opens
        // the target. In: keyword bold, roman "Times" 0.9 1 the list is bold and roman, the target
        // Times, the factors 0.9 and 1. Without a quote p becomes null and the line is bad.
        const char* quote = std::strchr(p, '"');
        if (quote) {
            list = p;
            listLength = size_t(quote - p);
        }
        p = quote;
        break;
    }
    default:
        break;
    }
    if (p)
        p = readQuoted(p, &target, &targetLength);
    if (!p || !readFactors(p, &e->widthFactor, &e->heightFactor))
        return LineBad;

    if (type == FontCfgKeyword) {
        // Large enough because the list is a part of one line, which readEntries limits to the
        // same length.
        char words[FontCfgLineLength + 1];
        strCopyN(words, list, int32_t(listLength));
        fontCfgSplitKeywords(words, &e->keywordCount, &e->keywords, status);
        if (*status != 0)
            return LineFailed;
    }
    if (type == FontCfgMatch) {
        e->matchName = copyText(name, nameLength);
        if (e->matchName)
            strUpper(e->matchName);
    }
    e->targetName = copyText(target, targetLength);
    if (!e->targetName || (type == FontCfgMatch && !e->matchName)) {
        freeEntry(e);
        *status = ErrOutOfMemory;
        return LineFailed;
    }
    return LineAccepted;
}

void readEntries(OutputState* os, FILE* file, const char* openedPath, int32_t* status)
{
    char line[FontCfgLineLength + 1];
    int32_t lineNumber = 0;
    while (std::fgets(line, sizeof line, file)) {
        ++lineNumber;
        // A comment needs its # in the first column; after leading blanks it is taken for an
        // ordinary word.
        if (line[0] == '#')
            continue;
        const char* word = skipBlanks(line);
        if (*word == '\0')
            continue;
        const char* wordEnd = word;
        while (*wordEnd && !isBlank(*wordEnd))
            ++wordEnd;
        if (growEntries(os) != 0) {
            *status = ErrOutOfMemory;
            return;
        }
        size_t wordLength = size_t(wordEnd - word);
        int32_t type = -1;
        // Compares the length as well, so neither "ind" nor "indexes" passes for "index". Case
        // matters here.
        for (const KeywordRow& row : keywordTable)
            if (std::strlen(row.word) == wordLength && std::strncmp(row.word, word, wordLength) == 0)
                type = row.type;
        // An unknown first word ends the reading with no error status; the entries accepted so far
        // stay in force.
        if (type < 0)
            return;
        // Taken after growEntries, which may replace the array and make older entry pointers
        // invalid.
        FontConfigEntry* e = &os->fontConfigEntries[os->fontConfigCount];
        switch (parseEntry(type, wordEnd, e, status)) {
        case LineAccepted:
            ++os->fontConfigCount;
            break;
        case LineBad:
            freeEntry(e);
            *status = ErrFontMapRead;
            if (os->traceStream)
                std::fprintf(os->traceStream, "error reading fonts file '%s', line '%d'.\n", openedPath,
                             int(lineNumber));
            return;
        default:
            freeEntry(e);
            return;
        }
    }
}

const char* fontListName(const OutputState* os, int32_t index)
{
    // Indices count from 1. An index outside the list, or an empty slot in it, gives an empty
    // name, not an error.
    if (!os->fontList || index < 1 || index > os->fontListCount || !os->fontList[index - 1])
        return "";
    return os->fontList[index - 1];
}

// Expects the name already in upper case. A default line matches nothing here; fontCfgMapFont
// deals with it itself.
bool entryMatches(const FontConfigEntry& e, int32_t index, const char* upperName)
{
    switch (e.type) {
    case FontCfgIndex:
        return e.fontIndex == index;
    case FontCfgMatch:
        return e.matchName && std::strcmp(e.matchName, upperName) == 0;
    case FontCfgKeyword:
        // Each keyword has to occur somewhere in the name, in any order and also inside a word:
        // BOLD and TIMES match "TIMES-SEMIBOLD". The count test afterwards keeps an empty list
        // from matching every font.
        for (int32_t i = 0; i < e.keywordCount; ++i)
            if (!strContains(upperName, e.keywords[i]))
                return false;
        return e.keywordCount > 0;
    default:
        return false;
    }
}
}

bool strContains(const char* text, const char* word)
{
    if (!text || !word || *text == '\0')
        return false;
    return std::strstr(text, word) != nullptr;
}

void strUpper(char* text)
{
    if (!text)
        return;
    for (; *text; ++text) {
        // islower and toupper are undefined for negative values, which a plain char above 127 may
        // have.
        unsigned char c = static_cast<unsigned char>(*text);
        if (std::islower(c))
            *text = char(std::toupper(c));
    }
}

// dest must hold n + 1 bytes, since the terminator comes on top of n copied characters. A null
// source gives an empty text.
void strCopyN(char* dest, const char* source, int32_t n)
{
    int32_t k = 0;
    if (source)
        for (; k < n && source[k]; ++k)
            dest[k] = source[k];
    dest[k] = '\0';
}

void fontCfgFreeWords(int32_t count, char** words)
{
    if (!words)
        return;
    for (int32_t i = 0; i < count; ++i)
        kqr_free(words[i]);
    kqr_free(words);
}

void fontCfgSplitKeywords(const char* list, int32_t* count, char*** words, int32_t* status)
{
    *count = 0;
    *words = nullptr;
    *status = 0;
    // Words are first recorded as slices of the list and then copied, so the array can be
    // allocated at its exact size.
    const char* starts[FontCfgMaxKeywords];
    size_t lengths[FontCfgMaxKeywords];
    int32_t n = 0;
    for (const char* p = list ? list : ""; *p;) {
        // Runs of separators count as one: "bold,, roman" holds two words.
        while (isSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p && !isSeparator(*p))
            ++p;
        // More words than a line may hold would widen the match silently.
        if (n == FontCfgMaxKeywords) {
            *status = ErrFontMapRead;
            return;
        }
        starts[n] = start;
        lengths[n] = size_t(p - start);
        ++n;
    }
    if (n == 0) {
        *status = ErrFontMapRead;
        return;
    }
    char** out = static_cast<char**>(kqr_calloc(size_t(n), sizeof(char*)));
    if (!out) {
        *status = ErrOutOfMemory;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        out[i] = copyText(starts[i], lengths[i]);
        if (!out[i]) {
            // Frees just the i copies made so far. The outputs still hold 0 and null from the
            // start, so the caller has nothing to release.
            fontCfgFreeWords(i, out);
            *status = ErrOutOfMemory;
            return;
        }
        strUpper(out[i]);
    }
    *count = n;
    *words = out;
}

// Tries path as given first. If that fails, or no path is given, it looks in the font directory of
// the output state, else in VRNFONTS, else in the current directory. With none of them set the
// default is ".\kqrfonts.cfg". New entries follow those already held.
void fontCfgRead(const char* path, int32_t* status)
{
    *status = 0;
    OutputState* os = currentOutputState();
    if (!os)
        return;
    if (path && *path == '\0')
        path = nullptr;

    FILE* file = path ? std::fopen(path, "rt") : nullptr;
    char* built = nullptr;
    if (!file) {
        const char* dir = os->fontDirectory;
        if (!dir || !*dir)
            dir = std::getenv("VRNFONTS");
        if (!dir || !*dir)
            dir = ".";
        // Room for the limit, an added backslash and the terminator. The directory is not empty at
        // this point, so looking at its last character is valid.
        char directory[DirectoryLimit + 2];
        strCopyN(directory, dir, DirectoryLimit);
        size_t dirLength = std::strlen(directory);
        if (directory[dirLength - 1] != '\\') {
            directory[dirLength++] = '\\';
            directory[dirLength] = '\0';
        }
        const char* name = path ? path : DefaultFileName;
        size_t nameLength = std::strlen(name);
        built = static_cast<char*>(kqr_malloc(dirLength + nameLength + 1));
        if (!built) {
            *status = ErrOutOfMemory;
            return;
        }
        std::memcpy(built, directory, dirLength);
        // One byte more than the name, to bring its terminator along.
        std::memcpy(built + dirLength, name, nameLength + 1);
        file = std::fopen(built, "rt");
        if (!file) {
            kqr_free(built);
            // A file asked for by name must exist; a missing default file just means that there
            // are no rules, and the status stays 0.
            if (path)
                *status = ErrFontMapNotFound;
            return;
        }
    }
    readEntries(os, file, built ? built : path, status);
    std::fclose(file);
    kqr_free(built);
}

// The caller does not own the returned name. A first lookup returns the entry's target, the font
// list's name or the built-in fallback; a repeated one returns the cached copy.
const char* fontCfgMapFont(int32_t index, float* widthFactor, float* heightFactor)
{
    *widthFactor = 1.0f;
    *heightFactor = 1.0f;
    OutputState* os = currentOutputState();
    if (!os)
        return FallbackFont;
    for (int32_t i = 0; i < os->fontMapCacheCount; ++i) {
        const FontMapCacheRow& row = os->fontMapCache[i];
        if (row.fontIndex == index) {
            *widthFactor = row.widthFactor;
            *heightFactor = row.heightFactor;
            return row.targetName;
        }
    }

    // May be empty for an index without a name; index lines can still match it, as they compare
    // the number.
    const char* name = fontListName(os, index);
    char upperName[FontCfgLineLength + 1];
    strCopyN(upperName, name, FontCfgLineLength);
    strUpper(upperName);

    const char* result = nullptr;
    const char* fallback = FallbackFont;
    for (int32_t i = 0; i < os->fontConfigCount && !result; ++i) {
        const FontConfigEntry& e = os->fontConfigEntries[i];
        // A default line supplies a name but not its factors, which stay at 1. It does not end the
        // walk, so a matching line further down still wins.
        if (e.type == FontCfgDefault)
            fallback = e.targetName;
        else if (entryMatches(e, index, upperName)) {
            *widthFactor = e.widthFactor;
            *heightFactor = e.heightFactor;
            result = std::strcmp(e.targetName, "*") == 0 ? name : e.targetName;
        }
    }
    // Without a match the walk saw every line, so the last default holds.
    if (!result)
        result = fallback;

    // A full cache or a failed copy does no harm: the answer is worked out again at the next call.
    if (os->fontMapCacheCount < FontMapCacheRows) {
        if (!os->fontMapCache)
            os->fontMapCache = static_cast<FontMapCacheRow*>(kqr_calloc(FontMapCacheRows, sizeof(FontMapCacheRow)));
        char* copy = os->fontMapCache ? copyText(result, std::strlen(result)) : nullptr;
        if (copy) {
            // Printed when an answer enters the cache, so once for each cached index; the id shown
            // is the cache row, not the font index.
            if (std::getenv("MAPFONTPRINT")) {
                char text[FontCfgLineLength * 2 + 40];
                std::snprintf(text, sizeof text, "Font %s,id=%d mapped to %s\n", name, int(os->fontMapCacheCount),
                              result);
                consoleMessage(text);
            }
            // The row owns the copy, so cached names do not depend on the entries or the font
            // list.
            os->fontMapCache[os->fontMapCacheCount++] = {index, *widthFactor, *heightFactor, copy};
        }
    }
    return result;
}

// Pointers and counts are both reset, so the state can take a new configuration afterwards and a
// second call finds nothing to free.
void fontCfgFree(OutputState* os)
{
    if (!os)
        return;
    for (int32_t i = 0; i < os->fontConfigCount; ++i)
        freeEntry(&os->fontConfigEntries[i]);
    kqr_free(os->fontConfigEntries);
    os->fontConfigEntries = nullptr;
    os->fontConfigCount = 0;
    os->fontConfigCapacity = 0;
    if (os->fontMapCache)
        for (int32_t i = 0; i < os->fontMapCacheCount; ++i)
            kqr_free(os->fontMapCache[i].targetName);
    kqr_free(os->fontMapCache);
    os->fontMapCache = nullptr;
    os->fontMapCacheCount = 0;
}
