/*
 * Remembers which registry key belongs to the filter and reads the import options stored below it
 * in HKEY_LOCAL_MACHINE. ReadIniFile walks a table in which each row names a value, its default
 * text, its conversion and its place in ImportOptions. ReadOptionValue fetches the text, and the
 * put functions write the converted value into the field. The key path has to be set first, by
 * SetFilterKey or EnsureFilterKey; without it the reads give the default texts. The order of the
 * table counts, because some rows use fields that earlier rows have filled.
 */
#include "filter/registry_store.h"

#include <windows.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

const char DefaultFilterKey[] = "Software\\Microsoft\\Shared Tools\\Graphics Filters\\Import\\CGM";
const char InstallKey[] = "SOFTWARE\\Tervano\\Lumeno";
const char InstallValue[] = "Install Path";

// While its kind is PendingShowOptionsDialog, its value takes precedence over the stored
// ShowOptionsDialog text in ReadIniFile.
PendingPreference g_pendingPreference = {PendingNone, 0};

namespace {
// The path as a movable memory block owned by this file; null means that no key is set. It has to
// be locked to be read.
HGLOBAL g_filterKey = nullptr;

char g_levelClass[] = "Import Filter Data";
char g_optionsClass[] = "Filter Global Data";
// Bounds the levels that are created one by one. Any deeper ones are made together by the final
// call with the whole path.
constexpr int MaxSplitBackslashes = 49;

// Copies what fits and always ends the text: "abcdef" into 4 bytes becomes "abc". A null text
// gives an empty one, and a size of 0 writes nothing.
void copyCut(char* out, size_t size, const char* text)
{
    if (size == 0)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n >= size)
        n = size - 1;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

// RegCreateKeyExA opens a key that already exists, so an existing level counts as success; the
// class is applied only to a new key. The handle is closed at once, as only the key's existence
// matters.
bool createLevel(const std::string& path, REGSAM access, char* keyClass)
{
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE, access, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}
}

// Returns 0 when the key exists or could be created with its Options subkey, else -1. The previous
// path is dropped before anything else, so a null keyPath clears the setting.
int32_t SetFilterKey(const char* keyPath)
{
    FreeFilterKey();
    if (!keyPath)
        return -1;
    size_t bytes = std::strlen(keyPath) + 1;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!copy)
        return -1;
    void* p = GlobalLock(copy);
    if (!p) {
        GlobalFree(copy);
        return -1;
    }
    std::memcpy(p, keyPath, bytes);
    GlobalUnlock(copy);
    // From here on the path stays set even if the registry work below returns -1, so later reads
    // still try it and EnsureFilterKey does not replace it.
    g_filterKey = copy;

    HKEY key;
    // An existing key is enough: its levels and its Options subkey are left as they are.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }

    // Each level in turn, so that every one gets the filter's class.
    int splits = 0;
    // For the path A\B\C this creates A and then A\B; the call after the loop creates the whole
    // path. A doubled backslash counts as a split but creates nothing.
    for (size_t i = 0; keyPath[i] && splits < MaxSplitBackslashes; ++i) {
        if (keyPath[i] != '\\')
            continue;
        ++splits;
        if (i == 0 || keyPath[i - 1] == '\\')
            continue;  // empty component
        if (!createLevel(std::string(keyPath, i), KEY_CREATE_SUB_KEY, g_levelClass))
            return -1;
    }
    if (!createLevel(keyPath, KEY_CREATE_SUB_KEY, g_levelClass))
        return -1;

    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_CREATE_SUB_KEY, &key) != ERROR_SUCCESS)
        return -1;
    HKEY options;
    DWORD disposition;
    LONG rc = RegCreateKeyExA(key, "Options", 0, g_optionsClass, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                              &options, &disposition);
    // The parent is closed before the result is tested, so both outcomes release it.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return -1;
    RegCloseKey(options);
    return 0;
}

// The result is not passed on: even if the key cannot be created, the path is normally set and the
// reads fall back to defaults.
void EnsureFilterKey()
{
    if (!g_filterKey)
        SetFilterKey(DefaultFilterKey);
}

bool FilterKeyIsSet() { return g_filterKey != nullptr; }

// Copies the path out, cut to size. On false, out is left untouched.
bool FilterKeyPath(char* out, size_t size)
{
    if (!g_filterKey || size == 0)
        return false;
    const char* p = static_cast<const char*>(GlobalLock(g_filterKey));
    if (!p)
        return false;
    copyCut(out, size, p);
    GlobalUnlock(g_filterKey);
    return true;
}

// May be called repeatedly, since the handle is cleared after it is freed.
void FreeFilterKey()
{
    if (g_filterKey)
        GlobalFree(g_filterKey);
    g_filterKey = nullptr;
}

namespace {
void readOptionText(HKEY options, const char* name, const char* defaultText, char* buffer, int32_t size)
{
    DWORD type = 0;
    // Goes in as the capacity of the buffer and comes back as the length of the stored data.
    DWORD bytes = static_cast<DWORD>(size);
    // A stored text may lack its closing zero, so one is written after the data and the data must
    // leave a byte for it. With a size of 500, a text of 498 characters and its zero fits; one
    // more character gives the default instead of a cut text.
    LONG rc = RegQueryValueExA(options, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    // Only texts: the bytes of a number value are no option text.
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && bytes < static_cast<DWORD>(size))
        buffer[bytes] = '\0';
    else
        copyCut(buffer, static_cast<size_t>(size), defaultText);
}
}

// Returns 0 once the Options key is open, even if the value is absent and the default was used; -1
// means that the key was out of reach. In both cases buffer holds a usable text, except when it is
// null or size is not positive.
int32_t ReadOptionValue(const char* name, const char* defaultText, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return -1;
    // Registry paths are at most 255 characters a level; 2048 holds any key
    // this filter is given in practice, a longer one is cut and not found.
    char path[2048];
    // No path set: the caller still gets the default text.
    if (!FilterKeyPath(path, sizeof path)) {
        copyCut(buffer, static_cast<size_t>(size), defaultText);
        return -1;
    }
    // Once the subkey exists, one open reads it: every open is a request
    // to the registry, and a host's options block takes dozens of values.
    char optionsPath[sizeof path + 8];
    HKEY options;
    if (std::snprintf(optionsPath, sizeof optionsPath, "%s\\Options", path) < int(sizeof optionsPath) &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, optionsPath, 0, KEY_READ, &options) == ERROR_SUCCESS) {
        readOptionText(options, name, defaultText, buffer, size);
        RegCloseKey(options);
        return 0;
    }
    HKEY filterKey;
    // Reached when Options is missing or cannot be opened directly. Full access would allow
    // creating it; an account without that right falls back to reading.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &filterKey) != ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &filterKey) != ERROR_SUCCESS) {
        copyCut(buffer, static_cast<size_t>(size), defaultText);
        return -1;
    }
    DWORD disposition;
    // Creates the missing subkey, or opens it if it exists. When the rights do not allow this, a
    // plain open for reading is the last attempt.
    if (RegCreateKeyExA(filterKey, "Options", 0, g_optionsClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &options, &disposition) != ERROR_SUCCESS &&
        RegOpenKeyExA(filterKey, "Options", 0, KEY_READ, &options) != ERROR_SUCCESS) {
        RegCloseKey(filterKey);
        copyCut(buffer, static_cast<size_t>(size), defaultText);
        return -1;
    }
    readOptionText(options, name, defaultText, buffer, size);
    RegCloseKey(options);
    RegCloseKey(filterKey);
    return 0;
}

void ReadInstallDirectory(char* out, size_t size)
{
    // As large as the options field, so a directory accepted here also fits there.
    char text[sizeof ImportOptions{}.ResourceDirectory];
    HKEY key;
    bool found = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD bytes = sizeof text;
        // The same rule as for option texts: the value must be a text and leave room for the
        // closing zero.
        if (RegQueryValueExA(key, InstallValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && bytes < sizeof text) {
            text[bytes] = '\0';
            found = true;
        }
        RegCloseKey(key);
    }
    // A missing key, a value of another type or a text that is too long all end in "c:".
    copyCut(out, size, found ? text : "c:");
}

// The match is exact and case-sensitive. A text such as "on" or "1" is neither true nor false, so
// a KindTrueText option becomes 0 and a KindFalseText option becomes 1.
bool IsTrueText(const char* text)
{
    return std::strcmp(text, "On") == 0 || std::strcmp(text, "True") == 0 || std::strcmp(text, "Yes") == 0;
}

bool IsFalseText(const char* text)
{
    return std::strcmp(text, "Off") == 0 || std::strcmp(text, "False") == 0 || std::strcmp(text, "No") == 0;
}

namespace {
const char* skipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    return text;
}
}

// Reads like atoi, but with a defined result for any length: "  -12abc" gives -12, a text without
// leading digits gives 0, and values out of range stop at the limits of int32_t.
int32_t LeadingInteger(const char* text)
{
    text = skipBlanks(text);
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Holding the value at 2147483648 keeps a long run of digits from overflowing. It is one
        // above the positive limit so that -2147483648 can still be reached.
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

float LeadingReal(const char* text)
{
    // Independent of the host's C locale, which may use a decimal comma.
    text = skipBlanks(text);
    // std::from_chars accepts a minus but no plus, so a plus is skipped by hand. Before a minus it
    // stays, which makes "+-3" unreadable rather than -3.
    if (*text == '+' && text[1] != '-')
        ++text;
    // Remains 0 when nothing can be read or the number is out of range. Trailing text is ignored:
    // "0.5mm" gives 0.5, while "0,5" stops at the comma and gives 0.
    float value = 0.0f;
    std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    return value;
}

// --- The registry read ------------------------------------------------------

namespace {
// A list of these ends with an entry whose text is null; wordValue relies on it and has no other
// bound.
struct OptionWord {
    const char* text;
    int32_t value;
};

enum OptionKind {
    KindWord,         // one of words, else fallback
    KindTrueText,     // true-text 1, else 0
    KindFalseText,    // false-text 0, else 1
    KindInteger,      // leading decimal integer
    KindReal,         // leading decimal real
    KindColour,       // integer n as n / 255
    KindInts,         // true-text: Ints 1 and SimulateText 0
    KindDirectory,    // ResourceDirectory
    KindPathInDirectory,  // the default name becomes a path in ResourceDirectory
    KindFieldText,    // read into the field itself
    KindPrintable,    // true-text, then 1 on the NT platform
    KindShowOptionsDialog,
    KindTraceFile,    // only when ImpTraceLevel is 1
};

// The words list is needed by the two kinds that look a word up, KindWord and
// KindShowOptionsDialog, and fallback is the result for a text not in it. In the other rows both
// go unused.
struct OptionKey {
    const char* name;
    const char* defaultText;
    OptionKind kind;
    size_t offset;
    size_t width;  // bytes of an integer field, or of a text field
    const OptionWord* words;
    int32_t fallback;
};

// Supplies two initialisers of a row at once, offset and width, so that both come from the same
// field.
#define FIELD(f) offsetof(ImportOptions, f), sizeof(ImportOptions::f)

constexpr OptionWord RotationWords[] = {{"90", 1}, {"180", 2}, {"270", 3}, {nullptr, 0}};
constexpr OptionWord LineStyleWords[] = {{"Engineering", 1}, {nullptr, 0}};
constexpr OptionWord PatternWords[] = {{"Normal", 0}, {"Fast", 1}, {"Correct", 2}, {"Exact", 3}, {nullptr, 0}};
// The default text "Conditional" is deliberately absent from the list and reaches its value 2
// through the rows' fallback. Several other defaults, such as "Standard" and "BoxCap", work the
// same way.
constexpr OptionWord DashWords[] = {{"AlwaysSimulate", 1}, {"NeverSimulate", 0}, {nullptr, 0}};
constexpr OptionWord DefaultCharSetWords[] = {{"ANSI", 0}, {"OEM", 1}, {nullptr, 0}};
constexpr OptionWord MapCharSetWords[] = {{"OEM", 1}, {nullptr, 0}};
constexpr OptionWord TextFitWords[] = {
    {"IsotropicCap", 1}, {"Basic2", 2}, {"Justified", 3}, {"Suppress", 4}, {nullptr, 0}};
constexpr OptionWord DisplayWords[] = {{"All", 0}, {"Progress", 1}, {"Log", 2}, {"None", 3}, {nullptr, 0}};
constexpr OptionWord BackgroundWords[] = {{"Insert", 1}, {"Substitute", 2}, {"Suppress", 0}, {nullptr, 0}};
// Only "No" gives 1; "Yes" and any other text give 0.
constexpr OptionWord ShowOptionsWords[] = {{"No", 1}, {nullptr, 0}};
constexpr OptionWord SourceWords[] = {{"Suppress", 0}, {"Harvard", 2},   {"GSS", 3},        {"Lotus", 4},
                                      {"Freelance", 5}, {"Corel", 6},    {"HiJaak", 7},     {"Micrografx", 8},
                                      {nullptr, 0}};
constexpr OptionWord TraceLevelWords[] = {{"1", 1}, {nullptr, 0}};

// ImportOptionKeys: the values in the order the read takes them.
const OptionKey ImportOptionKeys[] = {
    {"Rotation", "0", KindWord, FIELD(Rotation), RotationWords, 0},
    {"LineStyleMappingMode", "Standard", KindWord, FIELD(LineStyleMappingMode), LineStyleWords, 0},
    {"PatternMode", "Normal", KindWord, FIELD(PatternMode), PatternWords, 0},
    {"SimulateText", "False", KindTrueText, FIELD(SimulateText), nullptr, 0},
    {"Ints", "False", KindInts, FIELD(Ints), nullptr, 0},
    {"LineMode", "Conditional", KindWord, FIELD(LineMode), DashWords, 2},
    {"EdgeMode", "Conditional", KindWord, FIELD(EdgeMode), DashWords, 2},
    {"OverrideCGMCharSet", "No", KindTrueText, FIELD(OverrideCGMCharSet), nullptr, 0},
    {"DefaultCharSet", "ISOLatin1", KindWord, FIELD(DefaultCharSet), DefaultCharSetWords, 2},
    {"MapCharSet", "ANSI", KindWord, FIELD(MapCharSet), MapCharSetWords, 0},
    {"RestrictedTextFit", "BoxCap", KindWord, FIELD(RestrictedTextFit), TextFitWords, 0},
    {"Picture", "1", KindInteger, FIELD(Picture), nullptr, 0},
    {"HorizontalClipAdjust", "0.0", KindReal, FIELD(HorizontalClipAdjust), nullptr, 0},
    {"VerticalClipAdjust", "0.0", KindReal, FIELD(VerticalClipAdjust), nullptr, 0},
    {"ResourceDirectory", "c:", KindDirectory, FIELD(ResourceDirectory), nullptr, 0},
    {"FontMap", "lm_font.cfg", KindPathInDirectory, FIELD(FontMap), nullptr, 0},
    {"WMFFileName", "*.wmf", KindFieldText, FIELD(WMFFileName), nullptr, 0},
    {"WMFToDisk", "False", KindTrueText, FIELD(WMFToDisk), nullptr, 0},
    {"LogFile", "lm_errs.log", KindPathInDirectory, FIELD(LogFile), nullptr, 0},
    {"Display", "All", KindWord, FIELD(Display), DisplayWords, 0},
    {"BackgroundMode", "Insert", KindWord, FIELD(BackgroundMode), BackgroundWords, 1},
    {"BackGroundRed", "255", KindColour, FIELD(BackGroundRed), nullptr, 0},
    {"BackGroundGreen", "255", KindColour, FIELD(BackGroundGreen), nullptr, 0},
    {"BackGroundBlue", "255", KindColour, FIELD(BackGroundBlue), nullptr, 0},
    {"InsertWindow", "True", KindFalseText, FIELD(InsertWindow), nullptr, 0},
    {"Rectangles", "Off", KindTrueText, FIELD(Rectangles), nullptr, 0},
    {"UsePaletteColors", "Off", KindTrueText, FIELD(UsePaletteColors), nullptr, 0},
    {"MapColors", "On", KindFalseText, FIELD(MapColors), nullptr, 0},
    {"UseCGMColors", "Off", KindTrueText, FIELD(UseCGMColors), nullptr, 0},
    {"Printable", "Off", KindPrintable, FIELD(Printable), nullptr, 0},
    {"ShowResources", "Off", KindTrueText, FIELD(ShowResources), nullptr, 0},
    {"ShowErrors", "Off", KindTrueText, FIELD(ShowErrors), nullptr, 0},
    {"ShowOptionsDialog", "Yes", KindShowOptionsDialog, FIELD(ShowOptionsDialog), ShowOptionsWords, 0},
    {"SaveOptions", "True", KindTrueText, FIELD(SaveOptions), nullptr, 0},
    {"ShowDirectory", "False", KindTrueText, FIELD(ShowDirectory), nullptr, 0},
    {"FitToPage", "False", KindTrueText, FIELD(FitToPage), nullptr, 0},
    {"PreserveVDC", "False", KindTrueText, FIELD(PreserveVDC), nullptr, 0},
    {"ActivateAllHotspots", "True", KindTrueText, FIELD(ActivateAllHotspots), nullptr, 0},
    {"HighlightViewcontext", "True", KindTrueText, FIELD(HighlightViewcontext), nullptr, 0},
    {"HotspotSortByNumber", "False", KindTrueText, FIELD(HotspotSortByNumber), nullptr, 0},
    {"HotspotDisplayID", "True", KindTrueText, FIELD(HotspotDisplayID), nullptr, 0},
    {"HotspotDisplayName", "False", KindTrueText, FIELD(HotspotDisplayName), nullptr, 0},
    {"HotspotDisplayNumbers", "False", KindTrueText, FIELD(HotspotDisplayNumbers), nullptr, 0},
    {"FastCellArray", "True", KindFalseText, FIELD(FastCellArray), nullptr, 0},
    {"MetafileSource", "Default", KindWord, FIELD(MetafileSource), SourceWords, 1},
    {"ImpTraceLevel", "0", KindWord, FIELD(ImpTraceLevel), TraceLevelWords, 0},
    {"ImpTraceFile", "gravfl.trc", KindTraceFile, FIELD(ImpTraceFile), nullptr, 0},
};

#undef FIELD

unsigned char* fieldAt(ImportOptions* options, size_t offset) { return reinterpret_cast<unsigned char*>(options) + offset; }

// Integer fields are either 2 or 4 bytes wide. Any width other than 2 is written as 4 bytes, so a
// field of another size would need its own branch here.
void putInteger(ImportOptions* options, const OptionKey& key, int32_t value)
{
    if (key.width == 2) {
        int16_t v = static_cast<int16_t>(value);
        std::memcpy(fieldAt(options, key.offset), &v, sizeof v);
    } else {
        std::memcpy(fieldAt(options, key.offset), &value, sizeof value);
    }
}

// Writes the size of a float without looking at the width, so rows of the real and colour kinds
// must name float fields.
void putFloat(ImportOptions* options, const OptionKey& key, float value)
{
    std::memcpy(fieldAt(options, key.offset), &value, sizeof value);
}

void putText(ImportOptions* options, const OptionKey& key, const char* text)
{
    copyCut(reinterpret_cast<char*>(fieldAt(options, key.offset)), key.width, text);
}

// Compares with case: for PatternMode "Fast" gives 1, while "fast" gives the row's fallback 0.
int32_t wordValue(const OptionKey& key, const char* text)
{
    for (const OptionWord* w = key.words; w->text; ++w)
        if (std::strcmp(w->text, text) == 0)
            return w->value;
    return key.fallback;
}

// The default name in ResourceDirectory; any other text unchanged.
void putPathInDirectory(ImportOptions* options, const OptionKey& key, const char* text)
{
    if (std::strcmp(text, key.defaultText) != 0) {
        putText(options, key, text);
        return;
    }
    // With ResourceDirectory "c:" the FontMap default becomes "c:\lm_font.cfg". The directory must
    // therefore have been read already; a path too long for the field is cut by putText.
    std::string path = options->ResourceDirectory;
    path += '\\';
    path += key.defaultText;
    putText(options, key, path.c_str());
}
}

void ReadIniFile(ImportOptions* options)
{
    constexpr int32_t ReadBufferSize = 500;
    char text[ReadBufferSize];
    // Rows that must keep their order: SimulateText before Ints, which may reset it;
    // ResourceDirectory before FontMap, LogFile and ImpTraceFile, which are built from it;
    // ImpTraceLevel before ImpTraceFile, which depends on it.
    for (const OptionKey& key : ImportOptionKeys) {
        // Without tracing, the field keeps whatever the caller had in it.
        if (key.kind == KindTraceFile && options->ImpTraceLevel != 1)
            continue;
        // Read straight into the field, without the buffer of 500 bytes. The size passed is one
        // less than the width, so the field's last byte is not written.
        if (key.kind == KindFieldText) {
            ReadOptionValue(key.name, key.defaultText, reinterpret_cast<char*>(fieldAt(options, key.offset)),
                            static_cast<int32_t>(key.width - 1));
            continue;
        }
        // The return value can be ignored, because text holds either the stored text or the
        // default afterwards.
        ReadOptionValue(key.name, key.defaultText, text, ReadBufferSize);
        switch (key.kind) {
        case KindWord:
            putInteger(options, key, wordValue(key, text));
            break;
        case KindTrueText:
            putInteger(options, key, IsTrueText(text) ? 1 : 0);
            break;
        case KindFalseText:
            putInteger(options, key, IsFalseText(text) ? 0 : 1);
            break;
        case KindInteger:
            putInteger(options, key, LeadingInteger(text));
            break;
        case KindReal:
            putFloat(options, key, LeadingReal(text));
            break;
        case KindColour:
            // The factor is 1 / 255, so 255 gives about 1.0 and 128 about 0.502. Values outside 0
            // to 255 are not limited here.
            putFloat(options, key, static_cast<float>(LeadingInteger(text)) * 0.003921569f);
            break;
        case KindInts:
            putInteger(options, key, IsTrueText(text) ? 1 : 0);
            // Turning Ints on overrides the SimulateText value that an earlier row has stored;
            // turning it off leaves that value alone.
            if (IsTrueText(text))
                options->SimulateText = 0;
            break;
        // A stored "c:" cannot be told from a missing value, so both are replaced by the install
        // directory.
        case KindDirectory:
            // The install directory on every read, not only after a first
            // import of the process: each process's first import needs it too.
            if (std::strcmp(text, "c:") == 0)
                ReadInstallDirectory(options->ResourceDirectory, sizeof options->ResourceDirectory);
            else
                putText(options, key, text);
            break;
        case KindPathInDirectory:
        case KindTraceFile:
            putPathInDirectory(options, key, text);
            break;
        case KindPrintable:
            // On the NT platform the result is 1 whatever the text says.
            putInteger(options, key, IsTrueText(text) || FilterOnNtPlatform() ? 1 : 0);
            break;
        case KindShowOptionsDialog:
            putInteger(options, key, g_pendingPreference.kind == PendingShowOptionsDialog
                                         ? g_pendingPreference.value
                                         : wordValue(key, text));
            break;
        // Handled before the switch; the case is here so that each kind is listed.
        case KindFieldText:
            break;
        }
    }
}
