// Imports one CGM file through Gravfilt.dll and writes the metafile, played
// into a bitmap, as a PNG: for looking at what the filter makes.
//   cgm2png <Gravfilt.dll> <file.cgm> <out.png> [width] [font directory]
// A font directory turns SimulateText on with that ResourceDirectory.
#include <windows.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
using GetFilterInfoFn = int32_t(WINAPI*)(int16_t, const char*, HGLOBAL*, uint32_t);
using ImportGRFn = int32_t(WINAPI*)(HDC, void*, void*, HGLOBAL);

// EnumEnhMetaFile calls this for each record, with main's vector passed through the LPARAM. Types
// beyond the table are skipped, and the nonzero return keeps the enumeration going.
int CALLBACK countRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM counts)
{
    auto& table = *reinterpret_cast<std::vector<int>*>(counts);
    if (record->iType < table.size())
        ++table[record->iType];
    return 1;
}

// Expects width * height pixels, top row first, with no padding between rows. Returns false when
// the file cannot be opened or libpng reports an error.
bool writePng(const char* path, int width, int height, const uint32_t* bgra)
{
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back to this setjmp with a nonzero value, so one
    // branch cleans up after both failed creation and failed writing. png_destroy_write_struct
    // copes with null pointers.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = bgra + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            // A pixel is 0xXXRRGGBB as an integer: 0x00FF8040 becomes the bytes 255, 128, 64. The
            // top byte is dropped, as the PNG has no alpha channel.
            row[3 * x] = uint8_t(src[x] >> 16);
            row[3 * x + 1] = uint8_t(src[x] >> 8);
            row[3 * x + 2] = uint8_t(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return true;
}

// The filter's result codes, as a user reads them.
const char* resultText(int32_t result)
{
    switch (result) {
    case 5309: return "the file was refused";
    case 5311: return "memory or file creation failed (under Wine: is an X display reachable?)";
    case 5355: return "cancelled";
    case 5381: return "set-up or fatal interpreter error";
    case 5383: return "interpreter error";
    case 5813: return "not a CGM file, or the picture was not found";
    default: return "import failed";
    }
}
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: cgm2png <Gravfilt.dll> <file.cgm> <out.png> [width] [font directory]\n");
        return 2;
    }
    int width = argc > 4 ? std::atoi(argv[4]) : 800;
    HMODULE filter = LoadLibraryA(argv[1]);
    auto getFilterInfo = filter ? reinterpret_cast<GetFilterInfoFn>(GetProcAddress(filter, "GetFilterInfo")) : nullptr;
    auto importGR = filter ? reinterpret_cast<ImportGRFn>(GetProcAddress(filter, "ImportGR")) : nullptr;
    if (!getFilterInfo || !importGR) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    HGLOBAL options = nullptr;
    getFilterInfo(2, "VUROZEV", &options, 0);
    if (auto* block = static_cast<uint8_t*>(GlobalLock(options))) {
        int32_t display = 3;  // no window
        // Offset 1762 is not a multiple of 4, so the value is copied bytewise rather than stored
        // through an int32_t pointer.
        std::memcpy(block + 1762, &display, 4);
        if (argc > 5) {
            const int16_t simulate = 1;
            std::memcpy(block + 1778, &simulate, 2);        // SimulateText
            // At most 355 characters and a terminator are written, so the text stays within bytes
            // 617 to 972.
            std::snprintf(reinterpret_cast<char*>(block + 617), 356, "%s", argv[5]);   // ResourceDirectory
        }
        GlobalUnlock(options);
    }
    std::vector<uint8_t> spec(8 + MAX_PATH, 0);
    // The path starts after 8 bytes that stay zero, and is cut to MAX_PATH - 1 characters if
    // longer.
    std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", argv[2]);
    uint8_t pict[36] = {};
    int32_t result = importGR(nullptr, spec.data(), pict, options);
    if (result != 0) {
        std::fprintf(stderr, "cgm2png: %s: %s (ImportGR result %d)\n", argv[2], resultText(result), int(result));
        return 1;
    }
    HENHMETAFILE metafile;
    // In a 32-bit process the handle fills the first 4 bytes, and the four floats of the box
    // follow directly at offset 4.
    std::memcpy(&metafile, pict, sizeof metafile);
    float box[4];
    std::memcpy(box, pict + 4, sizeof box);
    float w = box[2] - box[0], h = box[3] - box[1];
    // The height follows the box's proportions, rounded: a 400 x 300 box at width 800 gives 600.
    // An empty or reversed width gives a square.
    int height = w > 0 ? int(width * (h / w) + 0.5f) : width;
    // Extreme shapes fall back to a square: a 10 x 100 box at width 800 would need 8000 rows,
    // above the limit of 6400.
    if (height < 1 || height > 8 * width)
        height = width;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, the row order writePng reads. At 32 bits a
    // pixel, rows need no padding.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    // A new DIB section is all zeros, which is black, so whatever the metafile leaves unpainted
    // needs this white ground.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayEnhMetaFile(dc, metafile, &all);
    // GDI may batch drawing calls. The flush completes them before the pixels are read directly
    // through bits.
    GdiFlush();
    bool ok = writePng(argv[3], width, height, static_cast<uint32_t*>(bits));
    // A failed write does not stop the run: the statistics are still printed and the objects
    // freed, and only the exit code reports it.
    if (!ok)
        std::fprintf(stderr, "cgm2png: %s: cannot write the PNG file\n", argv[3]);
    std::printf("%s: box %.0f x %.0f, %d x %d pixels\nrecords (type:count):", argv[2], double(w), double(h), width,
                height);
    // Covers record types 0 to 127. The enumeration only counts, so it needs no device context or
    // rectangle.
    std::vector<int> counts(128, 0);
    EnumEnhMetaFile(nullptr, metafile, countRecord, &counts, nullptr);
    for (size_t type = 0; type < counts.size(); ++type)
        if (counts[type])
            std::printf(" %u:%d", unsigned(type), counts[type]);
    std::printf("\n");
    DeleteEnhMetaFile(metafile);
    // The bitmap is still selected into dc, and DeleteObject fails on a selected bitmap, so the
    // context goes first.
    DeleteDC(dc);
    DeleteObject(bitmap);
    return ok ? 0 : 1;
}
