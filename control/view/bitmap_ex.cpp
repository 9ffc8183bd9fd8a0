/*
 * Turns a bitmap resource of at most 8 bits per pixel into a device bitmap and a matching palette.
 * LoadDibResource copies the resource, has CreatePaletteFromDib check the header and colour table
 * and build m_palette, then checks the pixel data and converts it through that palette. The order
 * matters: the offset of the pixels rests on a header size and colour count already proved to fit.
 */
#include "view/bitmap_ex.h"

#include "resource_module.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kLogPaletteVersion = 0x300;

// Bytes of pixel data the header announces; 0 when it announces none or
// cannot be a bitmap.
uint64_t PixelBytes(const BITMAPINFOHEADER& header)
{
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1)
        return 0;
    // The size of run-length data does not follow from width and height, so the header's own
    // figure counts; LoadDibResource refuses a 0.
    if (header.biCompression == BI_RLE4 || header.biCompression == BI_RLE8)
        return header.biSizeImage;
    if (header.biCompression != BI_RGB)
        return 0;
    // Width below 2^31 and at most 8 bits: the product fits in 64 bits.
    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, and (40 + 31) / 32 * 4 gives 8.
    // A negative height marks a top-down bitmap; widened first, even the lowest 32-bit value can
    // be negated.
    const int64_t height = header.biHeight;
    return stride * static_cast<uint64_t>(height < 0 ? -height : height);
}

}  // namespace

int CBitmapEx::ColourCount(const BITMAPINFOHEADER& header)
{
    if (header.biBitCount == 0 || header.biBitCount > 8)
        return 0;
    // With 4 bits, biClrUsed 0 gives 16 colours, 10 gives 10 and 17 gives 0, a refusal.
    const DWORD indexable = 1u << header.biBitCount;
    if (header.biClrUsed == 0)
        return static_cast<int>(indexable);
    return header.biClrUsed <= indexable ? static_cast<int>(header.biClrUsed) : 0;
}

bool CBitmapEx::CreatePaletteFromDib(const BITMAPINFOHEADER* header, size_t bytes, int& colours)
{
    colours = 0;
    if (!header || bytes < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) ||
        header->biSize > bytes)
        return false;
    const int count = ColourCount(*header);
    // At most 256 entries of 4 bytes: no overflow.
    if (count == 0 || bytes - header->biSize < static_cast<size_t>(count) * sizeof(RGBQUAD))
        return false;
    colours = count;

    // LOGPALETTE already holds one entry, hence count - 1.
    const size_t size = sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY);
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block)
        return false;
    auto* palette = static_cast<LOGPALETTE*>(GlobalLock(block));
    bool made = false;
    if (palette) {
        palette->palVersion = kLogPaletteVersion;
        palette->palNumEntries = static_cast<WORD>(count);
        const auto* table = reinterpret_cast<const BYTE*>(header) + header->biSize;
        for (int i = 0; i < count; ++i) {
            // The table stores blue, green, red; PALETTEENTRY wants red first.
            const BYTE* entry = table + i * sizeof(RGBQUAD);
            palette->palPalEntry[i] = {entry[2], entry[1], entry[0], 0};
        }
        m_palette.DeleteObject();
        made = m_palette.CreatePalette(palette);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return made;
}

int CBitmapEx::LoadDibResource(UINT id)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (!resource)
        return 0;
    const DWORD bytes = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || bytes < sizeof(BITMAPINFOHEADER))
        return 0;
    // Resource data is 4-byte aligned; the copy keeps the header readable
    // on its own either way.
    std::vector<BYTE> dib(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + bytes);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    int colours = 0;
    if (!CreatePaletteFromDib(header, dib.size(), colours))
        return 0;
    const size_t bitsOffset = header->biSize + static_cast<size_t>(colours) * sizeof(RGBQUAD);
    const uint64_t pixelBytes = PixelBytes(*header);
    // Header and table are known to fit here, so the subtraction cannot wrap.
    if (pixelBytes == 0 || pixelBytes > dib.size() - bitsOffset)
        return 0;

    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    // CreateDIBitmap maps colours through the palette realized in this DC, which must be selected
    // out before the DC is released.
    HPALETTE previous = SelectPalette(screen, m_palette, FALSE);
    RealizePalette(screen);
    HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, dib.data() + bitsOffset,
                                    reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    if (!bitmap)
        return 0;
    // The old bitmap goes only once the new one exists.
    DeleteObject();
    Attach(bitmap);
    return 1;
}
