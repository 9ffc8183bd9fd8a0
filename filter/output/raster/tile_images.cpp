/*
 * Turns the data of a compressed tile into a file of plain 8-bit RGB rows, and builds a complete
 * PNG file from tile data that lacks the signature and perhaps the header. A tile reader opens its
 * input and then its output, arms a setjmp point, and lets a separate decode function pull rows
 * from the library and write them out. Errors inside libjpeg or libpng jump back to that point, so
 * the clean-up after it runs on both routes. A failed close of the raw file also counts as
 * failure, since buffered rows may reach the disk only then.
 */
#include "output/raster/tile_images.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "interpreter/records/console.h"
#include "interpreter/records/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cstdlib>
#include <unistd.h>
#endif

bool makeTempFile(std::string* path)
{
#ifdef _WIN32
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    // GetTempPathA answers the size it needs when the buffer is too small, hence the test against
    // MAX_PATH. With 0 as its number, GetTempFileNameA picks a unique name and also creates the
    // file.
    if (n == 0 || n > MAX_PATH || GetTempFileNameA(folder, "tmp", 0, name) == 0)
        return false;
    *path = name;
    return true;
#else
    const char* folder = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. mkstemp replaces the six X in place, so
    // it gets a writable, terminated copy of the pattern.
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    // Just the name is handed on; the empty file stays on disk to hold it until a writer opens it
    // by path.
    close(fd);
    *path = name.data();
    return true;
#endif
}

FILE* openForWriting(const char* path)
{
#ifdef _WIN32
    // Opened without _O_TRUNC so that the length can be looked at first; only a file with contents
    // is then cut to 0.
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    const bool empty = fd >= 0 && _filelengthi64(fd) == 0;
    if (fd >= 0 && !empty && _chsize(fd, 0) != 0) {
        _close(fd);
        return nullptr;
    }
    FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !f)
        _close(fd);
#else
    const int fd = open(path, O_WRONLY | O_CREAT, 0666);
    struct stat about {};
    // A failing fstat leaves this false, so the file is truncated as if it had contents.
    const bool empty = fd >= 0 && fstat(fd, &about) == 0 && about.st_size == 0;
    if (fd >= 0 && !empty && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; otherwise it has to be closed here.
    if (fd >= 0 && !f)
        close(fd);
#endif
    return f;
}

FILE* openBuffered(const char* path, bool forWriting)
{
    FILE* f = forWriting ? openForWriting(path) : std::fopen(path, "rb");
    // setvbuf has to come before the first read or write. 1 << 18 is 262144 bytes: with rows of
    // 3000 bytes, about 87 rows go into one system call.
    if (f)
        std::setvbuf(f, nullptr, _IOFBF, 1 << 18);
    return f;
}

namespace {
// The decoders' messages go where the interpreter's go: the trace and the
// console function, never straight to a standard stream.
void tileMessage(const std::string& text)
{
    vrnTrace(text.c_str());
    consoleMessage(text.c_str());
}
}  // namespace

// ---- JPEG ------------------------------------------------------------------------

namespace {

// manager has to stay the first member: libjpeg hands back a pointer to it, and jpegFail casts
// that pointer to the whole struct to find the jump target.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// libjpeg's warnings and errors, in place of its printing to stderr.
void jpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    tileMessage(std::string(text) + "\n");
}

// libjpeg expects its error_exit not to return, so this prints the message and jumps to the setjmp
// in readJpegTile.
void jpegFail(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

// Reads the header, starts decompression and writes every row; false on a
// refused image. Kept apart from setjmp's frame: nothing here lives across
// the jump.
bool decodeJpeg(jpeg_decompress_struct* info, FILE* raw, int64_t maxBytes, int32_t* rowBytes)
{
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    // libjpeg has no conversion to RGB for CMYK and YCCK, for example, so such images are refused
    // before decompression starts.
    if (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
        info->jpeg_color_space != JCS_RGB) {
        tileMessage("unsupported JPEG colour space\n");
        return false;
    }
    info->out_color_space = JCS_RGB;
    // Checked before jpeg_start_decompress allocates its working buffers. The product is formed in
    // 64 bits: 4000x3000 gives 36000000 bytes.
    if (int64_t(info->image_width) * info->image_height * 3 > maxBytes) {
        tileMessage("JPEG tile of " + std::to_string(info->image_width) + "x" + std::to_string(info->image_height) +
                    " is too large\n");
        return false;
    }
    jpeg_start_decompress(info);
    const int32_t length = int32_t(info->output_width) * info->output_components;
    // The row belongs to libjpeg's image pool and goes with the decompressor, so it needs no free
    // here, even when an error jumps out of the loop.
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, JDIMENSION(length), 1);
    while (info->output_scanline < info->output_height) {
        jpeg_read_scanlines(info, row, 1);
        if (std::fwrite(row[0], 1, size_t(length), raw) != size_t(length))
            return false;
    }
    // Allowed only once the last scanline has been read; the early returns skip it and leave the
    // clean-up to jpeg_destroy_decompress.
    jpeg_finish_decompress(info);
    *rowBytes = length;
    return true;
}

}  // namespace

int readJpegTile(const char* jpegPath, const char* rawPath, int32_t* rowBytes, int64_t maxBytes)
{
    *rowBytes = 0;
    FILE* in = openBuffered(jpegPath, false);
    if (!in) {
        tileMessage("can't open " + std::string(jpegPath) + "\n");
        return 0;
    }
    FILE* raw = openBuffered(rawPath, true);
    if (!raw) {
        tileMessage("can't open " + std::string(rawPath) + "\n");
        std::fclose(in);
        return 0;
    }
    jpeg_decompress_struct info;
    JpegError error;
    // jpeg_std_error fills in the whole manager, so the two handlers of our own must be set after
    // it, and before the first call that can fail.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegMessage;
    int32_t length = 0;
    if (setjmp(error.back) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, in);
        if (!decodeJpeg(&info, raw, maxBytes, &length))
            length = 0;
    } else {
        // length may have changed since setjmp, which makes its value indeterminate after a jump;
        // it is therefore set afresh.
        length = 0;
    }
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    if (std::fclose(raw) != 0)
        length = 0;
    *rowBytes = length;
    return 0;
}

// ---- PNG -------------------------------------------------------------------------

namespace {

void pngWarning(png_structp, png_const_charp) {}

// In place of libpng's default, which prints to stderr: the jump back
// reports the failure.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything between the set-up and the end; false on a refused image.
// libpng's errors jump over this frame: what it allocates lives in the
// caller's image and rows.
bool decodePng(png_structp png, png_infop info, png_infop endInfo, FILE* raw, int64_t maxBytes,
               std::vector<uint8_t>* image, std::vector<png_bytep>* rows, int32_t* rowBytes)
{
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    // Judged by the rows that come out, not by the stored depth: 1000x1000 counts as 3000000 bytes
    // even at one bit per pixel.
    if (int64_t(width) * int64_t(height) * 3 > maxBytes) {
        tileMessage("PNG tile of " + std::to_string(width) + "x" + std::to_string(height) + " is too large\n");
        return false;
    }
    // Every form becomes 8-bit RGB, the form the colour path reads.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Grey below 8 bits is scaled, not just widened: a 1-bit sample of 1 becomes 255.
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Keeps the high byte of each sample: 0x1234 becomes 0x12.
    if (depth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Alpha, also from a palette's transparency, is dropped.
    png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    // The conversions requested above show in the info struct only after this call; before it,
    // png_get_rowbytes would give the file's own row length.
    png_read_update_info(png, info);
    const size_t length = png_get_rowbytes(png, info);
    if (length != size_t(width) * 3)
        return false;
    if (passes > 1) {
        // Passes refine the whole image: keep it, write it once.
        image->assign(length * height, 0);
        rows->assign(height, nullptr);
        for (png_uint_32 y = 0; y < height; ++y)
            (*rows)[y] = image->data() + size_t(y) * length;
        png_read_image(png, rows->data());
        if (height > 0 && std::fwrite(image->data(), length, height, raw) != height)
            return false;
    } else {
        image->assign(length, 0);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row = image->data();
            png_read_rows(png, &row, nullptr, 1);
            if (std::fwrite(row, 1, length, raw) != length)
                return false;
        }
    }
    // Reads on to the end of the file, so damage after the last row can still raise an error while
    // *rowBytes is not yet set.
    png_read_end(png, endInfo);
    *rowBytes = int32_t(length);
    return true;
}

}  // namespace

int readPngTile(const char* pngPath, const char* rawPath, int32_t* rowBytes, int64_t maxBytes)
{
    *rowBytes = 0;
    FILE* in = openBuffered(pngPath, false);
    if (!in) {
        tileMessage("Could not find input file " + std::string(pngPath) + "\n");
        return 1;
    }
    FILE* raw = openBuffered(rawPath, true);
    if (!raw) {
        tileMessage("Could not open output file " + std::string(rawPath) + "\n");
        std::fclose(in);
        return 1;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop endInfo = png ? png_create_info_struct(png) : nullptr;
    int result = 1;
    int32_t length = 0;
    // Declared before setjmp: their storage outlives a jump back.
    std::vector<uint8_t> image;
    std::vector<png_bytep> rows;
    if (png && info && endInfo) {
        // result and length change only after decodePng's last libpng call, so both still hold
        // their starting values after a jump.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, in);
            if (decodePng(png, info, endInfo, raw, maxBytes, &image, &rows, &length))
                result = 0;
        } else {
            tileMessage(std::string(pngPath) + " -> " + rawPath + ": libpng read error\n");
        }
    }
    png_destroy_read_struct(&png, &info, &endInfo);
    std::fclose(in);
    if (std::fclose(raw) != 0)
        result = 1;
    *rowBytes = result == 0 ? length : 0;
    return result;
}

bool writePngTileFile(const char* path, const uint8_t* data, size_t bytes, uint32_t width, uint32_t height)
{
    FILE* out = openForWriting(path);
    if (!out)
        return false;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t ihdrStart[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    bool ok = std::fwrite(signature, 1, 8, out) == 8;
    // Data that starts with length 13 and the type IHDR brings its own header; width and height
    // then go unused.
    if (ok && !(bytes >= 8 && std::memcmp(data, ihdrStart, 8) == 0)) {
        uint8_t chunk[25];
        std::memcpy(chunk, ihdrStart, 8);
        // PNG stores numbers with the highest byte first: 640 becomes 00 00 02 80.
        auto be32 = [](uint8_t* p, uint32_t v) {
            p[0] = uint8_t(v >> 24);
            p[1] = uint8_t(v >> 16);
            p[2] = uint8_t(v >> 8);
            p[3] = uint8_t(v);
        };
        be32(chunk + 8, width);
        be32(chunk + 12, height);
        chunk[16] = 8;   // bit depth
        chunk[17] = 2;   // RGB
        chunk[18] = chunk[19] = chunk[20] = 0;
        // The checksum covers type and contents but not the length: 17 bytes from offset 4, stored
        // at offset 21.
        be32(chunk + 21, uint32_t(crc32(crc32(0L, Z_NULL, 0), chunk + 4, 17)));
        ok = std::fwrite(chunk, 1, sizeof chunk, out) == sizeof chunk;
    }
    if (ok && bytes > 0)
        ok = std::fwrite(data, 1, bytes, out) == bytes;
    // fclose stands first so that the file is closed even when an earlier write failed.
    return std::fclose(out) == 0 && ok;
}
