// The two run-time libraries as the document binds them: the filter's
// exports and callback records, the fields of the options block the document
// writes, and the text-to-hotspot export with its result block.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the filter's records carry 32-bit pointers");

using ImportGRFn = int32_t(WINAPI*)(HDC dc, const void* fileSpec, void* pictInfo, HGLOBAL options);
using SetICGMRegFn = int32_t(WINAPI*)(const char* keyPath);
using GetFilterInfoFn = int32_t(WINAPI*)(int16_t version, const char* iniName, HGLOBAL* options, uint32_t flags);
using GetFilterPrefFn = int32_t(WINAPI*)(HINSTANCE instance, HWND parent, HGLOBAL options, uint32_t flags);
using CixCallback = int32_t(__cdecl*)(void* data, const void* first, const void* second, int32_t user);
using CixRegisterCallbackFn = int32_t(WINAPI*)(int32_t kind, CixCallback function, int32_t user);
using CixDecodeSdrFn = int32_t(WINAPI*)(const void* sdr, int32_t byteCount, int32_t* memberType,
                                        int32_t* memberCount, void** values, int32_t* auxFlag);
using CixDecodeFreeFn = void(WINAPI*)(void* values);

// The text-to-hotspot library's result block.
struct Text2HotspotResult {
    int32_t kind;
    int32_t flags;  // bit 0: target valid, bit 1: name valid
    int32_t error;
    const wchar_t* reserved;
    const wchar_t* identifier;
    const wchar_t* name;
    const wchar_t* target;
    const wchar_t* frame;
};
static_assert(sizeof(Text2HotspotResult) == 32 && offsetof(Text2HotspotResult, frame) == 28, "the library's block");
using LmText2HotspotFn = unsigned char(__cdecl*)(void* reserved, const wchar_t* text, const wchar_t* target,
                                                 Text2HotspotResult* result);

// The ini name that makes GetFilterInfo fill the block from the registry.
inline constexpr char kFilterIniName[] = "VUROZEV";
// The registry key under which the control keeps its import options.
inline constexpr char kControlImportKey[] = "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM";
// ImportGR: no such picture, or not a CGM file.
inline constexpr int32_t kFilterNoPicture = 5813;

// Fields of the 2238-byte options block the document writes (byte offsets).
namespace options_block {
inline constexpr size_t kSize = 2238;
inline constexpr size_t kImportMode = 0;      // int32
inline constexpr size_t kOutputFile = 4;      // char[257]
inline constexpr size_t kFontMap = 261;       // char[356]
inline constexpr size_t kAciFile = 1487;      // char[257]
inline constexpr size_t kPathField = 257;     // OutputFile and AciFile
inline constexpr size_t kPicture = 1744;      // int32
inline constexpr size_t kBackgroundMode = 1754;
inline constexpr size_t kDisplay = 1762;
inline constexpr size_t kPictureName = 2222;  // 32-bit pointer
inline constexpr int32_t kFileMode = 1;
inline constexpr int32_t kDisplayNone = 3;
inline constexpr int32_t kBackgroundSuppress = 0;
}  // namespace options_block

// FileSpec: 16-bit flags, then the path from offset 8.
struct FilterFileSpec {
    uint16_t flags;
    uint8_t reserved[6];
    char path[MAX_PATH];
};
static_assert(offsetof(FilterFileSpec, path) == 8, "the filter reads the path at 8");

// PictInfo of interface versions 1 and 2.
struct FilterPictInfo {
    HENHMETAFILE metafile;
    float left;
    float top;
    float right;
    float bottom;
    float unitsPerInch;
};
static_assert(sizeof(FilterPictInfo) == 24, "handle, box and units per inch");

// Counted text of the callbacks.
struct CixCounted {
    int32_t length;
    const char* text;
};

// One string of CIX_DecodeSdr's string arrays.
struct CixSdrString {
    int32_t length;
    const char* text;
};

// The shape record of kind 15.
struct CixShape {
    int32_t size;
    int32_t kind;  // 1 rectangle, 2 circle or ellipse, 3 polygon, 5 polyline, 6 polygon set
    float lineWidth;
    int32_t filled;
    int32_t pointCount;
    const float* points;
    const float* box;
    const int32_t* edgeFlags;
};
static_assert(sizeof(CixShape) == 32, "the filter's shape record");

// The kinds of the callback table in the order they are registered.
inline constexpr int32_t kCallbackKinds[16] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 14, 101, 102};
