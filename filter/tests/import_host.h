// A host of the filter library for import tests: loads Gravfilt.dll by its
// path, imports a CGM file through GetFilterInfo and ImportGR, and reads the
// metafile back as records and as pixels.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Stops the test when the filter or its ImportGR cannot be loaded.
#define REQUIRE_IMPORT()                                                                 \
    do {                                                                                 \
        ASSERT_NE(importhost::filter().module, nullptr) << "cannot load " << importhost::dllPath(); \
        ASSERT_NE(importhost::filter().importGR, nullptr);                               \
    } while (0)

namespace importhost {

using GetFilterInfoFn = int32_t(WINAPI*)(int16_t, const char*, HGLOBAL*, uint32_t);
using ImportGRFn = int32_t(WINAPI*)(HDC, void*, void*, HGLOBAL);
using SetICGMRegFn = int32_t(WINAPI*)(const char*);

// Byte offsets in the 2238-byte options block.
enum OptionOffset : size_t {
    OffImportMode = 0,
    OffOutputFile = 4,
    OffFontMap = 261,
    // The field is 257 bytes long, the capacity importFile passes to pokeText: 1487 + 257 = 1744,
    // where OffPicture begins.
    OffAciFile = 1487,
    OffPicture = 1744,
    OffBackgroundMode = 1754,
    OffPatternMode = 1758,
    OffDisplay = 1762,
    // The first of three floats: green follows at +4 and blue at +8.
    OffBackGroundRed = 1766,
    OffShowErrors = 1816,
    OffRestrictedTextFit = 1794,
    // A two-byte value: 1792 + 2 = 1794, where OffRestrictedTextFit begins, so a four-byte poke
    // here would overwrite that field.
    OffOverrideCGMCharSet = 1792,
    // The corners lie in memory as x1, y2, x2, y1, so importFile reads them one by one into
    // Import::extent, which is ordered x1, y1, x2, y2.
    OffExtentX1 = 2204,
    OffExtentY2 = 2208,
    OffExtentX2 = 2212,
    OffExtentY1 = 2216,
};

struct Filter {
    HMODULE module = nullptr;
    GetFilterInfoFn getFilterInfo = nullptr;
    ImportGRFn importGR = nullptr;
    ImportGRFn importGRByOrdinal = nullptr;
    SetICGMRegFn setICGMReg = nullptr;
};

inline std::string dllPath()
{
    std::string path = GRAVFILT_DLL;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Loads the library on the first call and keeps the outcome for the life of the process. A failed
// load is kept too, with null pointers, so tests run REQUIRE_IMPORT before they use the members.
inline const Filter& filter()
{
    static Filter f = [] {
        Filter loaded;
        loaded.module = LoadLibraryA(dllPath().c_str());
        if (!loaded.module)
            return loaded;
        loaded.getFilterInfo = reinterpret_cast<GetFilterInfoFn>(GetProcAddress(loaded.module, "GetFilterInfo"));
        loaded.importGR = reinterpret_cast<ImportGRFn>(GetProcAddress(loaded.module, "ImportGR"));
        loaded.importGRByOrdinal = reinterpret_cast<ImportGRFn>(GetProcAddress(loaded.module, MAKEINTRESOURCEA(2)));
        loaded.setICGMReg = reinterpret_cast<SetICGMRegFn>(GetProcAddress(loaded.module, "SetICGMReg"));
        return loaded;
    }();
    return f;
}

// T decides how many bytes are written, so callers name it explicitly. The copy goes through
// memcpy because offsets need not be aligned: 1754 is not a multiple of four.
template <class T>
void poke(HGLOBAL block, size_t offset, T value)
{
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(p + offset, &value, sizeof value);
    GlobalUnlock(block);
}

template <class T>
T peek(HGLOBAL block, size_t offset)
{
    T value{};
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(&value, p + offset, sizeof value);
    GlobalUnlock(block);
    return value;
}

// Owns the metafile handle and deletes it at the end of its scope. Hand it on by pointer, as
// importFile takes it: a copy would delete the same handle a second time.
struct Import {
    int32_t result = -1;
    HENHMETAFILE metafile = nullptr;
    float box[4] = {};
    float unitsPerInch = 0;
    float extent[4] = {};   // x1, y1, x2, y2 of the picture's VDC extent
    ~Import()
    {
        if (metafile)
            DeleteEnhMetaFile(metafile);
    }
    float width() const { return box[2] - box[0]; }
    float height() const { return box[3] - box[1]; }
};

// Options a test sets in the block before the import.
struct Settings {
    int32_t display = 3;
    int32_t picture = 1;
    int32_t backgroundMode = -1;   // -1: as the registry gives it
    int16_t showErrors = 0;
    int32_t patternMode = -1;      // -1: as the registry gives it
    int32_t restrictedTextFit = -1;   // -1: as the registry gives it
    std::string fontMap;              // empty: as the registry gives it
    std::string aciFile;
    int16_t overrideCharSet = -1;     // -1: as the registry gives it
};

// snprintf cuts the text to capacity - 1 characters and ends it with a zero, so a long text cannot
// run into the next field.
inline void pokeText(HGLOBAL block, size_t offset, const std::string& text, size_t capacity)
{
    auto* p = static_cast<char*>(GlobalLock(block));
    std::snprintf(p + offset, capacity, "%s", text.c_str());
    GlobalUnlock(block);
}

// Takes an options block from the filter, overwrites the fields the test sets and runs ImportGR on
// it. REQUIRE_IMPORT must have passed first, because the function pointers are called unchecked.
inline void importFile(const std::string& path, Import* out, const Settings& settings = {})
{
    HGLOBAL options = nullptr;
    filter().getFilterInfo(2, "VUROZEV", &options, 0);
    poke<int32_t>(options, OffDisplay, settings.display);
    poke<int32_t>(options, OffPicture, settings.picture);
    poke<int16_t>(options, OffShowErrors, settings.showErrors);
    // An empty font map leaves the block's own value in place, while the ACI file name below is
    // written even when it is empty.
    if (!settings.fontMap.empty())
        pokeText(options, OffFontMap, settings.fontMap, 356);
    pokeText(options, OffAciFile, settings.aciFile, 257);
    // Zero is a real choice for these fields, so a negative setting is what marks them as
    // untouched.
    if (settings.overrideCharSet >= 0)
        poke<int16_t>(options, OffOverrideCGMCharSet, settings.overrideCharSet);
    if (settings.restrictedTextFit >= 0)
        poke<int32_t>(options, OffRestrictedTextFit, settings.restrictedTextFit);
    if (settings.backgroundMode >= 0)
        poke<int32_t>(options, OffBackgroundMode, settings.backgroundMode);
    if (settings.patternMode >= 0)
        poke<int32_t>(options, OffPatternMode, settings.patternMode);
    // The path starts at byte 8 and is cut to MAX_PATH - 1 characters.
    std::vector<uint8_t> spec(8 + MAX_PATH, 0);
    std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", path.c_str());
    // Bytes 0 to 3 hold the handle, 4 to 19 the box and 20 to 23 the units per inch, which fits a
    // process with four-byte handles. Zeroing the block first leaves a null handle when the import
    // writes none.
    uint8_t pict[24] = {};
    out->result = filter().importGR(nullptr, spec.data(), pict, options);
    std::memcpy(&out->metafile, pict, sizeof out->metafile);
    std::memcpy(out->box, pict + 4, sizeof out->box);
    std::memcpy(&out->unitsPerInch, pict + 20, sizeof out->unitsPerInch);
    out->extent[0] = peek<float>(options, OffExtentX1);
    out->extent[1] = peek<float>(options, OffExtentY1);
    out->extent[2] = peek<float>(options, OffExtentX2);
    out->extent[3] = peek<float>(options, OffExtentY2);
    GlobalFree(options);
}

// The records of a metafile: type and the bytes after the type and size.
struct Record {
    DWORD type;
    std::vector<uint8_t> data;
};

inline int CALLBACK collectRecord(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM list)
{
    auto& records = *reinterpret_cast<std::vector<Record>*>(list);
    const auto* bytes = reinterpret_cast<const uint8_t*>(r->dParm);
    // nSize includes the eight bytes of type and size, which dParm already skips. The bytes are
    // copied so that the list can outlive the metafile.
    records.push_back({r->iType, std::vector<uint8_t>(bytes, bytes + (r->nSize - 8))});
    return 1;
}

inline std::vector<Record> records(HENHMETAFILE metafile)
{
    std::vector<Record> list;
    EnumEnhMetaFile(nullptr, metafile, collectRecord, &list, nullptr);
    return list;
}

inline size_t countOf(const std::vector<Record>& list, std::initializer_list<DWORD> types)
{
    size_t n = 0;
    for (const Record& r : list)
        for (DWORD t : types)
            n += r.type == t;
    return n;
}

// The metafile played into a white 32-bit bitmap of width x height.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bgr;   // 0x00RRGGBB
    uint32_t at(int x, int y) const { return bgr[size_t(y) * width + x] & 0xFFFFFF; }
    size_t countNot(uint32_t colour) const
    {
        size_t n = 0;
        for (uint32_t p : bgr)
            n += (p & 0xFFFFFF) != colour;
        return n;
    }
};

inline Pixels render(HENHMETAFILE metafile, int width, int height)
{
    Pixels px;
    px.width = width;
    px.height = height;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top row and Pixels::at can
    // index without flipping y.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    // A new DIB section is all zeros, which is black, so the paper has to be painted before the
    // metafile plays.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayEnhMetaFile(dc, metafile, &all);
    // GDI may batch drawing calls; they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    px.bgr.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(width) * height);
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return px;
}

inline std::string windowsPath(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}
