// The options block that hosts fill and hand to every import; the driver
// reads and answers some of its fields while it draws.
#pragma once
#include <cstddef>
#include <cstdint>

// PictureName must take four bytes: with an eight-byte pointer every field after it would move,
// ActivateAllHotspots from 2226 to 2230.
static_assert(sizeof(void*) == 4, "the options block carries a 32-bit pointer");

#pragma pack(push, 1)
// Order and width of the fields are the contract with the host, so a field cannot be inserted,
// widened or moved. Packing removes all padding, which leaves many 32-bit fields off their natural
// alignment: BackgroundMode lies at 1754. Access them through the struct rather than through a
// plain int32_t or float pointer.
struct ImportOptions {
    int32_t ImportMode;
    // The text fields lie inside the block with fixed sizes. The odd 257 bytes here, after the 4
    // of ImportMode, put FontMap at 261.
    char OutputFile[257];
    char FontMap[356];
    char ResourceDirectory[356];
    char WMFFileName[257];
    char LogFile[257];
    char AciFile[257];
    int32_t Picture;
    // Nonzero makes PictureDeviceBox move the window's origin to (0, 0) and turn y over.
    int16_t InsertWindow;
    int16_t Rectangles;
    int16_t FitToPage;
    int32_t BackgroundMode;
    // Takes the PatternModeOption values of the pattern simulation: it decides whether a pattern
    // is resampled to 8 x 8 when stored and whether a minimum pattern size applies when it is
    // drawn.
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
    // Keeps the place between ShowErrors, which ends at 1818, and HorizontalClipAdjust at 1820.
    uint8_t Reserved1818[2];
    float HorizontalClipAdjust;
    float VerticalClipAdjust;
    int16_t FastCellArray;
    int16_t PreserveVDC;
    int16_t MapColors;
    // Nonzero makes StartFillPattern write its indexed images uncompressed instead of as BI_RLE8.
    int16_t Printable;
    // An answer from the driver: both pattern simulations set it to 1 once a fill has been drawn,
    // and neither sets it back.
    int16_t PatternSimulated;
    int16_t PolygonSetFlag;
    int16_t LineStyleMappingMode;
    int16_t Ints;
    int16_t ImpTraceLevel;
    char ImpTraceFile[356];
    // Counted in quarter turns: PictureDeviceBox swaps the box's sides for odd values. Its test is
    // % 2 != 0, which also holds for negative odd values, since -1 % 2 is -1.
    int16_t Rotation;
    // The corners are stored as x1, y2, x2, y1. Reading the four floats as x1, y1, x2, y2 would
    // exchange the two y values.
    float ExtentX1;
    float ExtentY2;
    float ExtentX2;
    float ExtentY1;
    int16_t UseCGMColors;
    // The one address in the block; all other fields are plain values or inline text.
    const char* PictureName;
    int16_t ActivateAllHotspots;
    int16_t HighlightViewcontext;
    int16_t HotspotSortByNumber;
    int16_t HotspotDisplayID;
    int16_t HotspotDisplayName;
    int16_t HotspotDisplayNumbers;
};
#pragma pack(pop)

// The last field starts at 2236 and takes two bytes, hence 2238.
constexpr size_t ImportOptionsSize = 2238;

// The size alone would not notice two fields of equal width changing places, so every offset is
// pinned as well.
static_assert(sizeof(ImportOptions) == ImportOptionsSize);
static_assert(offsetof(ImportOptions, ImportMode) == 0);
static_assert(offsetof(ImportOptions, OutputFile) == 4);
static_assert(offsetof(ImportOptions, FontMap) == 261);
static_assert(offsetof(ImportOptions, ResourceDirectory) == 617);
static_assert(offsetof(ImportOptions, WMFFileName) == 973);
static_assert(offsetof(ImportOptions, LogFile) == 1230);
static_assert(offsetof(ImportOptions, AciFile) == 1487);
static_assert(offsetof(ImportOptions, Picture) == 1744);
static_assert(offsetof(ImportOptions, InsertWindow) == 1748);
static_assert(offsetof(ImportOptions, Rectangles) == 1750);
static_assert(offsetof(ImportOptions, FitToPage) == 1752);
static_assert(offsetof(ImportOptions, BackgroundMode) == 1754);
static_assert(offsetof(ImportOptions, PatternMode) == 1758);
static_assert(offsetof(ImportOptions, Display) == 1762);
static_assert(offsetof(ImportOptions, BackGroundRed) == 1766);
static_assert(offsetof(ImportOptions, BackGroundGreen) == 1770);
static_assert(offsetof(ImportOptions, BackGroundBlue) == 1774);
static_assert(offsetof(ImportOptions, SimulateText) == 1778);
static_assert(offsetof(ImportOptions, LineMode) == 1780);
static_assert(offsetof(ImportOptions, EdgeMode) == 1782);
static_assert(offsetof(ImportOptions, DefaultCharSet) == 1784);
static_assert(offsetof(ImportOptions, MapCharSet) == 1788);
static_assert(offsetof(ImportOptions, OverrideCGMCharSet) == 1792);
static_assert(offsetof(ImportOptions, RestrictedTextFit) == 1794);
static_assert(offsetof(ImportOptions, ShowOptionsDialog) == 1798);
static_assert(offsetof(ImportOptions, SaveOptions) == 1802);
static_assert(offsetof(ImportOptions, WMFToDisk) == 1804);
static_assert(offsetof(ImportOptions, ShowDirectory) == 1806);
static_assert(offsetof(ImportOptions, MetafileSource) == 1808);
static_assert(offsetof(ImportOptions, UsePaletteColors) == 1812);
static_assert(offsetof(ImportOptions, ShowResources) == 1814);
static_assert(offsetof(ImportOptions, ShowErrors) == 1816);
static_assert(offsetof(ImportOptions, Reserved1818) == 1818);
static_assert(offsetof(ImportOptions, HorizontalClipAdjust) == 1820);
static_assert(offsetof(ImportOptions, VerticalClipAdjust) == 1824);
static_assert(offsetof(ImportOptions, FastCellArray) == 1828);
static_assert(offsetof(ImportOptions, PreserveVDC) == 1830);
static_assert(offsetof(ImportOptions, MapColors) == 1832);
static_assert(offsetof(ImportOptions, Printable) == 1834);
static_assert(offsetof(ImportOptions, PatternSimulated) == 1836);
static_assert(offsetof(ImportOptions, PolygonSetFlag) == 1838);
static_assert(offsetof(ImportOptions, LineStyleMappingMode) == 1840);
static_assert(offsetof(ImportOptions, Ints) == 1842);
static_assert(offsetof(ImportOptions, ImpTraceLevel) == 1844);
static_assert(offsetof(ImportOptions, ImpTraceFile) == 1846);
static_assert(offsetof(ImportOptions, Rotation) == 2202);
static_assert(offsetof(ImportOptions, ExtentX1) == 2204);
static_assert(offsetof(ImportOptions, ExtentY2) == 2208);
static_assert(offsetof(ImportOptions, ExtentX2) == 2212);
static_assert(offsetof(ImportOptions, ExtentY1) == 2216);
static_assert(offsetof(ImportOptions, UseCGMColors) == 2220);
static_assert(offsetof(ImportOptions, PictureName) == 2222);
static_assert(offsetof(ImportOptions, ActivateAllHotspots) == 2226);
static_assert(offsetof(ImportOptions, HighlightViewcontext) == 2228);
static_assert(offsetof(ImportOptions, HotspotSortByNumber) == 2230);
static_assert(offsetof(ImportOptions, HotspotDisplayID) == 2232);
static_assert(offsetof(ImportOptions, HotspotDisplayName) == 2234);
static_assert(offsetof(ImportOptions, HotspotDisplayNumbers) == 2236);

// Values of `Display`.
enum DisplayMode : int32_t { DisplayAll = 0, DisplayProgress = 1, DisplayLog = 2, DisplayNone = 3 };

// Values of `ImportMode`.
enum ImportModeValue : int32_t { ImportFilterMode = 0, ImportFileMode = 1, ImportRecordMode = 2 };
