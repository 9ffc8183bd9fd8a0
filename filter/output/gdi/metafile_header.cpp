#include "output/gdi/metafile_header.h"

#include <cstdlib>
#include <cstring>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_host.h"

namespace {
// The header fields this file reads and writes: bounds and frame (offset 8,
// 32 bytes), and the reference device's size up to offset 88.
constexpr size_t BoundsOffset = offsetof(ENHMETAHEADER, rclBounds);
constexpr size_t FittedBytes = offsetof(ENHMETAHEADER, dSignature) - BoundsOffset;
constexpr size_t HeaderBytes = offsetof(ENHMETAHEADER, szlMillimeters) + sizeof(SIZEL);

LONG lowest(int64_t a, int64_t b) { return LONG(a < b ? a : b); }
LONG highest(int64_t a, int64_t b) { return LONG(a > b ? a : b); }

// Device units to 0.01 mm, truncated as the recorder derives its own frame.
LONG hundredthsOfMm(LONG units, LONG millimetres, LONG deviceUnits)
{
    return LONG(int64_t(units) * millimetres * 100 / deviceUnits);
}

bool rewriteFileHeader(const char* file, const uint8_t* bits)
{
    HANDLE handle = CreateFileA(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = SetFilePointer(handle, LONG(BoundsOffset), nullptr, FILE_BEGIN) == BoundsOffset &&
                    WriteFile(handle, bits + BoundsOffset, DWORD(FittedBytes), &written, nullptr) &&
                    written == FittedBytes;
    return CloseHandle(handle) && ok;
}
}  // namespace

RECTL PictureDeviceBox()
{
    const int32_t* r = GslState.deviceRect;
    int64_t x1 = lowest(r[0], r[2]), x2 = highest(r[0], r[2]);
    int64_t y1 = lowest(r[1], r[3]), y2 = highest(r[1], r[3]);
    // A quarter turn of the picture turns it about the device rectangle's
    // centre: the box swaps its sides there, rounded outwards.
    if (GslHost().options().Rotation % 2 != 0) {
        const int64_t sx = x1 + x2, sy = y1 + y2, w = x2 - x1, h = y2 - y1;
        auto floorHalf = [](int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
        x1 = floorHalf(sx - h);
        x2 = -floorHalf(-(sx + h));
        y1 = floorHalf(sy - w);
        y2 = -floorHalf(-(sy + w));
    }
    if (!GslHost().options().InsertWindow)
        return {LONG(x1), LONG(y1), LONG(x2), LONG(y2)};
    // The window's origin (r[0], r[3]) lands on the device origin, y turned
    // over.
    const int64_t dx1 = x1 - r[0], dx2 = x2 - r[0];
    const int64_t dy1 = r[3] - y1, dy2 = r[3] - y2;
    return {lowest(dx1, dx2), lowest(dy1, dy2), highest(dx1, dx2), highest(dy1, dy2)};
}

bool FitHeaderToBox(uint8_t* bits, size_t size, const RECTL& box)
{
    if (!bits || size < HeaderBytes)
        return false;
    ENHMETAHEADER header;
    std::memcpy(&header, bits, HeaderBytes);
    if (header.iType != EMR_HEADER || header.nSize < HeaderBytes || header.szlDevice.cx <= 0 ||
        header.szlDevice.cy <= 0)
        return false;
    // Nothing drawn: the empty bounds say so to the hosts.
    if (header.rclBounds.right < header.rclBounds.left || header.rclBounds.bottom < header.rclBounds.top)
        return true;
    header.rclBounds = box;
    const SIZEL mm = header.szlMillimeters, device = header.szlDevice;
    header.rclFrame = {hundredthsOfMm(box.left, mm.cx, device.cx), hundredthsOfMm(box.top, mm.cy, device.cy),
                       hundredthsOfMm(box.right, mm.cx, device.cx), hundredthsOfMm(box.bottom, mm.cy, device.cy)};
    std::memcpy(bits + BoundsOffset, reinterpret_cast<const uint8_t*>(&header) + BoundsOffset, FittedBytes);
    return true;
}

HENHMETAFILE CloseFittedMetafile(HDC dc, const RECTL& box, const char* file)
{
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    if (!recorded)
        return nullptr;
    const UINT size = GetEnhMetaFileBits(recorded, 0, nullptr);
    auto* bits = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
    const bool copied = bits && GetEnhMetaFileBits(recorded, size, bits) == size;
    DeleteEnhMetaFile(recorded);
    HENHMETAFILE fitted = nullptr;
    // The file's handle is released first: the platform may keep it open.
    if (copied && FitHeaderToBox(bits, size, box) && (!file || rewriteFileHeader(file, bits)))
        fitted = SetEnhMetaFileBits(size, bits);
    std::free(bits);
    return fitted;
}
