/*
 * Captures a window's client area through GDI and encodes it as an 8-bit RGB PNG. SaveWindowPng
 * repaints the window, blits it into a 32-bit DIB section, copies the pixels to a vector and frees
 * the GDI objects before it opens the output file. WriteRgbPng then converts and writes one row at
 * a time, using buffers its caller owns.
 */
#include "window_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// libpng reports failures by longjmp: nothing with a destructor may live
// between setjmp and the end of this function.
bool WriteRgbPng(FILE* out, int width, int height, const std::vector<unsigned char>& bgra,
                 std::vector<unsigned char>& row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Failed creation and a later libpng error share this exit: a longjmp makes setjmp return
    // nonzero. The order of the tests keeps png_jmpbuf from a null png, and
    // png_destroy_write_struct accepts null pointers.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const unsigned char* pixel = bgra.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, pixel += 4) {
            // The bitmap stores blue, green, red and an unused byte, so the order is reversed:
            // bytes 10 20 30 0 become 30 20 10.
            row[3 * x] = pixel[2];
            row[3 * x + 1] = pixel[1];
            row[3 * x + 2] = pixel[0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool SaveWindowPng(HWND window, const std::wstring& path, std::string& error)
{
    // Paint every pending part now, children included, so the capture is
    // what the window shows once its messages are handled.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
        error = "the window has no area";
        return false;
    }
    const int width = client.right;
    const int height = client.bottom;
    std::vector<unsigned char> bgra(static_cast<size_t>(width) * height * 4);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);

    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
        // GDI may batch drawing calls; the flush completes the blit before the pixels are read
        // directly through bits.
        GdiFlush();
        if (copied)
            std::copy(static_cast<unsigned char*>(bits), static_cast<unsigned char*>(bits) + bgra.size(), bgra.begin());
        // A bitmap must be out of the context before it can be deleted, and bits dies with it, so
        // the copy comes first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    ReleaseDC(window, screen);
    if (!copied) {
        error = "the window could not be copied";
        return false;
    }

    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) {
        error = "cannot write the file";
        return false;
    }
    bool written = WriteRgbPng(out, width, height, bgra, row);
    // fclose stands first so that it runs even after a failed write; it also flushes buffered
    // data, so its result counts.
    written = std::fclose(out) == 0 && written;
    if (!written) {
        _wremove(path.c_str());
        error = "writing the file failed";
        return false;
    }
    return true;
}
