/*
 * Moves a block of import options between memory and string values in the registry, driven by one
 * table. Each row of kOptionKeys ties a value name and a default text to a field offset and a
 * Kind. Loading passes a row through ReadOptionString, which yields text, and ReadOption, which
 * converts it; saving runs FormatOption and then WriteOptionString. Rows load in table order and
 * some lean on earlier ones: ResourceDirectory has to precede FontMap and LogFile, and
 * SimulateText has to precede Ints. No registry handle outlives the call that opened it.
 */
#include "import_options_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Room for the text of one value. ReadOptionString keeps the last byte for a zero of its own, so
// stored data of more than 499 bytes gives way to the default.
constexpr size_t kReadBuffer = 500;
// A tighter limit for WMFFileName alone: stored data of more than 255 bytes reads as "*.wmf".
constexpr size_t kWmfNameBuffer = 256;
constexpr char kKeyClass[] = "Import Filter Data";
constexpr char kSubkeyClass[] = "Filter Global Data";
constexpr char kInstallKey[] = "SOFTWARE\\Tervano\\Lumeno";
constexpr char kInstallValue[] = "Install Path";
// Also serves as a marker. ReadOption takes a ResourceDirectory of exactly this text as a request
// for the install path, and ReadInstallDirectory gives it back when there is none. It has to match
// the default text of that row in the table.
constexpr char kNoInstallDirectory[] = "c:";
// A hair above 1/255 as a float, so that the truncation in TruncatedColour gives back each of
// 0..255 unchanged. 255 loads as 1.0 and is written as 255 again.
constexpr float kColourStep = 0.003921569f;

// Picks the conversion in ReadOption and FormatOption, and with it the number of bytes touched at
// the offset. A kind that does not match the type of its field would read or overwrite the
// neighbouring fields.
enum class Kind {
    Flag,       // int16 boolean
    Word16,     // int16 index into the words
    Word32,     // int32 index into the words
    Integer,    // int32 decimal
    Real,       // float "%f"
    Colour,     // float, 0..255 in the registry
    Text,       // char array
    Path,       // char array; the default name becomes a path in the resource directory
};

// How a boolean is written.
enum class Form { TrueFalse, YesNo, OnOff };

// One row of the table. The default text takes the same way through ReadOption as stored text, so
// it has to be a spelling that the kind understands. For a flag it also decides how unknown text
// reads.
struct OptionKey {
    const char* name;
    const char* defaultText;
    Kind kind;
    size_t offset;
    size_t width;       // bytes of a text field
    bool written;       // one of the 42 values the control writes
    Form form = Form::TrueFalse;
    const char* const* words = nullptr;  // Word kinds: the word of each value
    // May be less than the length of the array: MapCharSet takes two of the three kCharSetWords,
    // so "ISOLatin1" reads there as its fallback 0.
    int wordCount = 0;
    int fallback = 0;   // Word kinds: the value of any other text
};

// In this and the following word lists the position of a word is the value held in the field: a
// Rotation of "90" is stored as 1. Reordering a list changes the meaning of the fields.
constexpr const char* kRotationWords[] = {"0", "90", "180", "270"};
constexpr const char* kLineStyleWords[] = {"Standard", "Engineering"};
constexpr const char* kPatternWords[] = {"Normal", "Fast", "Correct", "Exact"};
constexpr const char* kSimulateWords[] = {"NeverSimulate", "AlwaysSimulate", "Conditional"};
constexpr const char* kCharSetWords[] = {"ANSI", "OEM", "ISOLatin1"};
constexpr const char* kTextFitWords[] = {"BoxCap", "IsotropicCap", "Basic2", "Justified", "Suppress"};
constexpr const char* kDisplayWords[] = {"All", "Progress", "Log", "None"};
constexpr const char* kBackgroundWords[] = {"Suppress", "Insert", "Substitute"};
// "Requested" reads back as itself here; the filter takes it as "Yes".
constexpr const char* kOptionsDialogWords[] = {"Yes", "No", "Requested"};
constexpr const char* kSourceWords[] = {"Suppress", "Default", "Harvard", "GSS", "Lotus",
                                        "Freelance", "Corel", "HiJaak", "Micrografx"};
constexpr const char* kTraceLevelWords[] = {"0", "1"};

#define FIELD(f) offsetof(ImportOptions, f)
#define WORDS(w) w, static_cast<int>(sizeof w / sizeof w[0])

// In the order of the filter's registry read.
const OptionKey kOptionKeys[] = {
    {"Rotation", "0", Kind::Word16, FIELD(Rotation), 0, false, Form::TrueFalse, WORDS(kRotationWords), 0},
    {"LineStyleMappingMode", "Standard", Kind::Word16, FIELD(LineStyleMappingMode), 0, false, Form::TrueFalse,
     WORDS(kLineStyleWords), 0},
    {"PatternMode", "Normal", Kind::Word32, FIELD(PatternMode), 0, true, Form::TrueFalse, WORDS(kPatternWords), 0},
    {"SimulateText", "False", Kind::Flag, FIELD(SimulateText), 0, true},
    {"Ints", "False", Kind::Flag, FIELD(Ints), 0, false},
    {"LineMode", "Conditional", Kind::Word16, FIELD(LineMode), 0, true, Form::TrueFalse, WORDS(kSimulateWords), 2},
    {"EdgeMode", "Conditional", Kind::Word16, FIELD(EdgeMode), 0, true, Form::TrueFalse, WORDS(kSimulateWords), 2},
    {"OverrideCGMCharSet", "No", Kind::Flag, FIELD(OverrideCGMCharSet), 0, true, Form::YesNo},
    {"DefaultCharSet", "ISOLatin1", Kind::Word32, FIELD(DefaultCharSet), 0, true, Form::TrueFalse,
     WORDS(kCharSetWords), 2},
    {"MapCharSet", "ANSI", Kind::Word32, FIELD(MapCharSet), 0, true, Form::TrueFalse, kCharSetWords, 2, 0},
    {"RestrictedTextFit", "BoxCap", Kind::Word32, FIELD(RestrictedTextFit), 0, true, Form::TrueFalse,
     WORDS(kTextFitWords), 0},
    {"Picture", "1", Kind::Integer, FIELD(Picture), 0, true},
    {"HorizontalClipAdjust", "0.0", Kind::Real, FIELD(HorizontalClipAdjust), 0, true},
    {"VerticalClipAdjust", "0.0", Kind::Real, FIELD(VerticalClipAdjust), 0, true},
    {"ResourceDirectory", "c:", Kind::Text, FIELD(ResourceDirectory), sizeof ImportOptions{}.ResourceDirectory, true},
    {"FontMap", "lm_font.cfg", Kind::Path, FIELD(FontMap), sizeof ImportOptions{}.FontMap, true},
    {"WMFFileName", "*.wmf", Kind::Text, FIELD(WMFFileName), sizeof ImportOptions{}.WMFFileName, true},
    {"WMFToDisk", "False", Kind::Flag, FIELD(WMFToDisk), 0, true},
    {"LogFile", "lm_errs.log", Kind::Path, FIELD(LogFile), sizeof ImportOptions{}.LogFile, true},
    {"Display", "All", Kind::Word32, FIELD(Display), 0, true, Form::TrueFalse, WORDS(kDisplayWords), 0},
    {"BackgroundMode", "Insert", Kind::Word32, FIELD(BackgroundMode), 0, true, Form::TrueFalse,
     WORDS(kBackgroundWords), 1},
    {"BackGroundRed", "255", Kind::Colour, FIELD(BackGroundRed), 0, true},
    {"BackGroundGreen", "255", Kind::Colour, FIELD(BackGroundGreen), 0, true},
    {"BackGroundBlue", "255", Kind::Colour, FIELD(BackGroundBlue), 0, true},
    {"InsertWindow", "True", Kind::Flag, FIELD(InsertWindow), 0, true},
    {"Rectangles", "Off", Kind::Flag, FIELD(Rectangles), 0, true, Form::OnOff},
    {"UsePaletteColors", "Off", Kind::Flag, FIELD(UsePaletteColors), 0, true},
    {"MapColors", "On", Kind::Flag, FIELD(MapColors), 0, true},
    {"UseCGMColors", "Off", Kind::Flag, FIELD(UseCGMColors), 0, true},
    {"Printable", "Off", Kind::Flag, FIELD(Printable), 0, true},
    {"ShowResources", "Off", Kind::Flag, FIELD(ShowResources), 0, true},
    {"ShowErrors", "Off", Kind::Flag, FIELD(ShowErrors), 0, true},
    {"ShowOptionsDialog", "Yes", Kind::Word32, FIELD(ShowOptionsDialog), 0, true, Form::TrueFalse,
     WORDS(kOptionsDialogWords), 0},
    {"SaveOptions", "True", Kind::Flag, FIELD(SaveOptions), 0, true, Form::OnOff},
    {"ShowDirectory", "False", Kind::Flag, FIELD(ShowDirectory), 0, true},
    {"FitToPage", "False", Kind::Flag, FIELD(FitToPage), 0, true},
    {"PreserveVDC", "False", Kind::Flag, FIELD(PreserveVDC), 0, true},
    {"ActivateAllHotspots", "True", Kind::Flag, FIELD(ActivateAllHotspots), 0, true},
    {"HighlightViewcontext", "True", Kind::Flag, FIELD(HighlightViewcontext), 0, true},
    {"HotspotSortByNumber", "False", Kind::Flag, FIELD(HotspotSortByNumber), 0, true},
    {"HotspotDisplayID", "True", Kind::Flag, FIELD(HotspotDisplayID), 0, true},
    {"HotspotDisplayName", "False", Kind::Flag, FIELD(HotspotDisplayName), 0, true},
    {"HotspotDisplayNumbers", "False", Kind::Flag, FIELD(HotspotDisplayNumbers), 0, true},
    {"FastCellArray", "True", Kind::Flag, FIELD(FastCellArray), 0, true},
    {"MetafileSource", "Default", Kind::Word32, FIELD(MetafileSource), 0, true, Form::TrueFalse,
     WORDS(kSourceWords), 1},
    {"ImpTraceLevel", "0", Kind::Word16, FIELD(ImpTraceLevel), 0, false, Form::TrueFalse, WORDS(kTraceLevelWords), 0},
};

#undef WORDS
#undef FIELD

// Case matters here and in IsFalseText: "true" or "1" is neither true nor false, and ReadOption
// then settles it by the default.
bool IsTrueText(const char* text)
{
    return !std::strcmp(text, "On") || !std::strcmp(text, "True") || !std::strcmp(text, "Yes");
}

bool IsFalseText(const char* text)
{
    return !std::strcmp(text, "Off") || !std::strcmp(text, "False") || !std::strcmp(text, "No");
}

// Copies as much as fits and ends it with a zero: "lm_font.cfg" into 5 bytes gives "lm_f". With a
// size of 0 nothing is written, not even the zero.
void CopyCut(char* out, size_t size, const char* text)
{
    if (size == 0)
        return;
    size_t length = std::strlen(text);
    if (length >= size)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Reads the digits at the start and holds the result within int32: "12abc" gives 12, "abc" gives
// 0, and "3000000000" gives 2147483647.
int32_t LeadingInteger(const char* text)
{
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Gives the install path from the registry, or "c:" when the key or value is missing, is not a
// REG_SZ or is too long for the buffer.
void ReadInstallDirectory(char* out, size_t size)
{
    char text[kReadBuffer] = {};
    bool found = false;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        // The last byte stays out of reach of the query and keeps its zero, because registry text
        // may be stored without a terminator.
        DWORD bytes = sizeof text - 1;
        found = RegQueryValueExA(key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
        RegCloseKey(key);
    }
    CopyCut(out, size, found ? text : kNoInstallDirectory);
}

// The key opened with all access, else with `fallback`, else created with
// the class; null when none of it works.
HKEY OpenOrCreate(HKEY parent, const char* path, REGSAM fallback, const char* keyClass)
{
    // Full access is tried first; the fallback serves accounts that may only read or only write
    // the key.
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS ||
        RegOpenKeyExA(parent, path, 0, fallback, &key) == ERROR_SUCCESS)
        return key;
    // The class only takes effect when the key is really created. The parameter is declared
    // non-const, hence the cast.
    if (RegCreateKeyExA(parent, path, 0, const_cast<char*>(keyClass), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS)
        return key;
    return nullptr;
}

// Copies the bytes at the offset instead of dereferencing a cast pointer, which avoids alignment
// and aliasing trouble. T has to be the exact type of the field.
template <typename T>
T FieldAt(const ImportOptions* options, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(options) + offset, sizeof value);
    return value;
}

// Callers name T explicitly. Left to deduction, a bool or int argument would decide how many bytes
// are written, rather than the field.
template <typename T>
void PutField(ImportOptions* options, size_t offset, T value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(options) + offset, &value, sizeof value);
}

// Gives the position of the word, compared with case, or the fallback of the row. For LineMode
// "AlwaysSimulate" gives 1 and an unknown word gives 2, which is "Conditional".
int WordValue(const OptionKey& key, const char* text)
{
    for (int i = 0; i < key.wordCount; ++i)
        if (!std::strcmp(text, key.words[i]))
            return i;
    return key.fallback;
}

// Converts text to the field's type and never fails: text it cannot interpret still yields some
// value. A Path row reads options->ResourceDirectory, so that field has to be filled already.
void ReadOption(ImportOptions* options, const OptionKey& key, const char* text)
{
    switch (key.kind) {
    case Kind::Flag: {
        // Unknown text leaves a flag at its default. "Maybe" gives 1 for InsertWindow, whose
        // default is "True", and 0 for FitToPage, whose default is "False".
        bool defaultOn = IsTrueText(key.defaultText);
        PutField<int16_t>(options, key.offset, defaultOn ? !IsFalseText(text) : IsTrueText(text));
        break;
    }
    case Kind::Word16: PutField<int16_t>(options, key.offset, static_cast<int16_t>(WordValue(key, text))); break;
    case Kind::Word32: PutField<int32_t>(options, key.offset, WordValue(key, text)); break;
    case Kind::Integer: PutField<int32_t>(options, key.offset, LeadingInteger(text)); break;
    case Kind::Real: PutField<float>(options, key.offset, std::strtof(text, nullptr)); break;
    case Kind::Colour:
        PutField<float>(options, key.offset, static_cast<float>(LeadingInteger(text)) * kColourStep);
        break;
    case Kind::Text: {
        char* field = reinterpret_cast<char*>(options) + key.offset;
        // Only ResourceDirectory gets this treatment, and it makes no difference whether "c:" was
        // stored or came from the default.
        if (key.offset == offsetof(ImportOptions, ResourceDirectory) && !std::strcmp(text, kNoInstallDirectory))
            ReadInstallDirectory(field, key.width);
        else
            CopyCut(field, key.width, text);
        break;
    }
    case Kind::Path: {
        char* field = reinterpret_cast<char*>(options) + key.offset;
        // Anything but the bare default name is taken as a finished path and copied as it stands.
        if (std::strcmp(text, key.defaultText) != 0) {
            CopyCut(field, key.width, text);
            break;
        }
        char path[kReadBuffer + sizeof ImportOptions{}.ResourceDirectory];
        // With a ResourceDirectory of "c:", FontMap becomes "c:\lm_font.cfg". A later save writes
        // this full path, which then loads by the branch above and no longer follows the
        // directory.
        std::snprintf(path, sizeof path, "%s\\%s", options->ResourceDirectory, key.defaultText);
        CopyCut(field, key.width, path);
        break;
    }
    }
}

// The stored fraction times 255, truncated; values beyond the int32 range
// (the registry may hold any number) are held at its ends, NaN gives 0.
int32_t TruncatedColour(float fraction)
{
    // The product is formed in double, where a float times 255 is exact, so truncation works on
    // the true value.
    double value = static_cast<double>(fraction) * 255;
    if (!(value == value))
        return 0;
    // Both range tests have to come before the cast, since converting an out-of-range double to
    // int32 is undefined.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The inverse of ReadOption: turns a field into the text that loads back as the same option. The
// size must not be 0, as the text branch subtracts 1 from it.
void FormatOption(const ImportOptions* options, const OptionKey& key, char* text, size_t size)
{
    // Indexed by Form and then by the flag, so the rows have to follow the order of the Form
    // enumerators.
    static const char* const kForms[][2] = {{"False", "True"}, {"No", "Yes"}, {"Off", "On"}};
    switch (key.kind) {
    case Kind::Flag:
        CopyCut(text, size, kForms[static_cast<int>(key.form)][FieldAt<int16_t>(options, key.offset) != 0]);
        break;
    case Kind::Word16:
    case Kind::Word32: {
        int value = key.kind == Kind::Word16 ? FieldAt<int16_t>(options, key.offset)
                                             : FieldAt<int32_t>(options, key.offset);
        // A value without a word is written as the one the read gives for unknown text.
        if (value < 0 || value >= key.wordCount)
            value = key.fallback;
        CopyCut(text, size, key.words[value]);
        break;
    }
    case Kind::Integer: std::snprintf(text, size, "%d", FieldAt<int32_t>(options, key.offset)); break;
    case Kind::Real: std::snprintf(text, size, "%f", static_cast<double>(FieldAt<float>(options, key.offset))); break;
    case Kind::Colour:
        std::snprintf(text, size, "%d", TruncatedColour(FieldAt<float>(options, key.offset)));
        break;
    case Kind::Text:
    case Kind::Path: {
        const char* field = reinterpret_cast<const char*>(options) + key.offset;
        // The search stops at the width of the field, so a field filled to its last byte without a
        // zero does not lead the read into the next one.
        size_t length = strnlen(field, key.width);
        if (length >= size)
            length = size - 1;
        std::memcpy(text, field, length);
        text[length] = '\0';
        break;
    }
    }
}

}  // namespace

int WriteOptionString(const char* name, const char* text, const char* subkey)
{
    HKEY key = OpenOrCreate(HKEY_LOCAL_MACHINE, kImportOptionsKey, KEY_WRITE, kKeyClass);
    if (!key)
        return -1;
    HKEY options = OpenOrCreate(key, subkey, KEY_WRITE, kSubkeyClass);
    // The subkey has a handle of its own, which stays valid after its parent is closed.
    RegCloseKey(key);
    if (!options)
        return -1;
    // The byte count includes the terminating zero, as REG_SZ data should.
    LONG status = RegSetValueExA(options, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(options);
    return status == ERROR_SUCCESS ? 0 : -1;
}

int ReadOptionString(const char* name, const char* defaultText, char* buffer, size_t size, const char* subkey)
{
    if (size == 0)
        return -1;
    // The default goes in before any registry access, so the buffer holds usable text on each
    // later return, -1 included. LoadImportOptions relies on this and does not look at the result.
    CopyCut(buffer, size, defaultText);
    if (!subkey)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kImportOptionsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kImportOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    // The fixed key has to exist already, but a missing subkey is created here, so even a read can
    // leave a new empty key behind.
    HKEY options = OpenOrCreate(key, subkey, KEY_READ, kSubkeyClass);
    RegCloseKey(key);
    if (!options)
        return -1;
    DWORD type = 0;
    // One byte is held back for the zero set below. Data that does not fit makes the query fail,
    // and the default is copied again over whatever the buffer then holds. REG_EXPAND_SZ text is
    // used as stored, without expanding variables.
    DWORD bytes = static_cast<DWORD>(size - 1);
    if (RegQueryValueExA(options, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
        buffer[bytes < size ? bytes : size - 1] = '\0';
    else
        CopyCut(buffer, size, defaultText);
    RegCloseKey(options);
    return 0;
}

void LoadImportOptions(ImportOptions* options, const char* subkey)
{
    char text[kReadBuffer];
    for (const OptionKey& key : kOptionKeys) {
        size_t size = key.offset == offsetof(ImportOptions, WMFFileName) ? kWmfNameBuffer : sizeof text;
        ReadOptionString(key.name, key.defaultText, text, size, subkey);
        ReadOption(options, key, text);
        // Ints overrules SimulateText, whose row has been read by now. Were the rows swapped, the
        // later read of SimulateText would undo this.
        if (key.offset == offsetof(ImportOptions, Ints) && options->Ints)
            options->SimulateText = 0;
    }
}

void SaveImportOptions(const ImportOptions* options, const char* subkey)
{
    char text[kReadBuffer];
    for (const OptionKey& key : kOptionKeys) {
        // Rows not marked as written are read from the registry but left untouched there:
        // Rotation, LineStyleMappingMode, Ints and ImpTraceLevel.
        if (!key.written)
            continue;
        FormatOption(options, key, text, sizeof text);
        WriteOptionString(key.name, text, subkey);
    }
}
