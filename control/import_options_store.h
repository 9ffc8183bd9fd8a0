// The import options as the control keeps them in the registry: the
// filter's options block, the values the options sheet reads and writes
// under the control's key, and the string value helpers beneath them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the options block carries a 32-bit pointer");

// The filter's options block, byte for byte.
#pragma pack(push, 1)
struct ImportOptions {
    int32_t ImportMode;
    char OutputFile[257];
    char FontMap[356];
    char ResourceDirectory[356];
    char WMFFileName[257];
    char LogFile[257];
    char AciFile[257];
    int32_t Picture;
    int16_t InsertWindow;
    int16_t Rectangles;
    int16_t FitToPage;
    int32_t BackgroundMode;
    int32_t PatternMode;
    int32_t Display;
    float BackGroundRed;
    float BackGroundGreen;
    float BackGroundBlue;
    int16_t SimulateText;
    int16_t LineMode;
    int16_t EdgeMode;
    int32_t DefaultCharSet;
    int32_t MapCharSet;
    int16_t OverrideCGMCharSet;
    int32_t RestrictedTextFit;
    int32_t ShowOptionsDialog;
    int16_t SaveOptions;
    int16_t WMFToDisk;
    int16_t ShowDirectory;
    int32_t MetafileSource;
    int16_t UsePaletteColors;
    int16_t ShowResources;
    int16_t ShowErrors;
    uint8_t Reserved1818[2];
    float HorizontalClipAdjust;
    float VerticalClipAdjust;
    int16_t FastCellArray;
    int16_t PreserveVDC;
    int16_t MapColors;
    int16_t Printable;
    int16_t PatternSimulated;
    int16_t PolygonSetFlag;
    int16_t LineStyleMappingMode;
    int16_t Ints;
    int16_t ImpTraceLevel;
    char ImpTraceFile[356];
    int16_t Rotation;
    float ExtentX1;
    float ExtentY2;
    float ExtentX2;
    float ExtentY1;
    int16_t UseCGMColors;
    const char* PictureName;
    int16_t ActivateAllHotspots;
    int16_t HighlightViewcontext;
    int16_t HotspotSortByNumber;
    int16_t HotspotDisplayID;
    int16_t HotspotDisplayName;
    int16_t HotspotDisplayNumbers;
};
#pragma pack(pop)

static_assert(sizeof(ImportOptions) == 2238, "the filter's block");
static_assert(offsetof(ImportOptions, ResourceDirectory) == 617 && offsetof(ImportOptions, Picture) == 1744 &&
                  offsetof(ImportOptions, BackgroundMode) == 1754 && offsetof(ImportOptions, ShowErrors) == 1816 &&
                  offsetof(ImportOptions, HorizontalClipAdjust) == 1820 &&
                  offsetof(ImportOptions, ImpTraceFile) == 1846 && offsetof(ImportOptions, Rotation) == 2202 &&
                  offsetof(ImportOptions, PictureName) == 2222 &&
                  offsetof(ImportOptions, HotspotDisplayNumbers) == 2236,
              "fields at the filter's offsets");

// The fixed key of the three stores, under HKEY_LOCAL_MACHINE.
inline constexpr char kImportOptionsKey[] = "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM";
// The current options, which the filter reads at every import.
inline constexpr char kCurrentOptionsSubkey[] = "Options";
// The user's own defaults.
inline constexpr char kUserDefaultSubkey[] = "Options\\Default";
// Values of ShowOptionsDialog.
inline constexpr int32_t kOptionsDialogAlways = 0;
inline constexpr int32_t kOptionsDialogNever = 1;
inline constexpr int32_t kOptionsDialogRequested = 2;
// How many values SaveImportOptions writes.
inline constexpr int kWrittenOptionCount = 42;

// Fills every registry-backed field from the subkey of the fixed key; with
// no subkey every option takes its default. Other fields keep their value.
void LoadImportOptions(ImportOptions* options, const char* subkey);
// Writes the 42 values of the record to the subkey.
void SaveImportOptions(const ImportOptions* options, const char* subkey);

// Writes one REG_SZ value, creating the keys it needs; 0, or -1 when a key
// cannot be opened or created or the value cannot be written.
int WriteOptionString(const char* name, const char* text, const char* subkey);
// Reads one value into buffer (size bytes, zero included), or the default
// when it is missing or does not fit; with no subkey the default. 0, or -1
// when a key cannot be opened.
int ReadOptionString(const char* name, const char* defaultText, char* buffer, size_t size, const char* subkey);
