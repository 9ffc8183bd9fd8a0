// Picture-level entries that do not draw: brackets, delimiters, metafile
// descriptor elements, the transparent cell colour and the VDC extent.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "output/gdi/gdi_conversions.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"

namespace {

ImportOptions& options() { return GslHost().options(); }


// The copy comes from kqr_malloc, so whoever holds it releases it with kqr_free. Null text gives
// an empty string; a null result means the allocation failed.
char* copyText(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    auto* copy = static_cast<char*>(kqr_malloc(n + 1));
    if (!copy)
        return nullptr;
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Cuts the fraction off, 2.9 to 2 and -2.9 to -2. The cast is undefined for NaN and for values
// beyond int32_t, so NaN becomes 0 and the rest saturates at the limits before the cast is
// reached.
int32_t truncatedInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

}  // namespace

void WriteGdiComment(const char* bytes, int length)
{
    // The comment record an MFCOMMENT escape makes in an enhanced metafile.
    GdiComment(GslMetafileDc, UINT(length), reinterpret_cast<const BYTE*>(bytes));
}

int FormatTransparentCellComment(char* buffer, int size, int32_t indicator, int red, int green, int blue)
{
    const int n = std::snprintf(buffer, size_t(size), "CGMTransparentCellEscape22 %d %d %d %d", int(int8_t(indicator)),
                                red, green, blue);
    // snprintf reports the length it wanted, so a cut text is clamped to size - 1, the characters
    // really in the buffer without the terminator. A failure gives 0.
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

int GSLbracket(void*, int, int phase, int, int kind, int* status)
{
    setStatus(status, 0);
    // && binds tighter than ?:, so the window opens at the begin of these two kinds, and any other
    // bracket call, an end included, shuts it.
    GslState.colourWindowOpen = phase == BracketBegin && (kind == BracketElementPrimitive || kind == BracketOutputPrimitive) ? 1 : 0;
    return kind;
}

// Codes 1 and 3 act; other codes just clear the status. The CountedText given to the host lives on
// the stack, so it is good for the length of the callback and no longer.
int GSLdelimiter(void*, int code, const char* name, int* status)
{
    setStatus(status, 0);
    if (code == 1) {
        GslState.colourWindowOpen = 0;
        CountedText text = CountedOf(name);
        FireHostCallback(6, &text, nullptr, nullptr);
    } else if (code == 3) {
        // A clip of the previous picture must not narrow this one.
        if (GslState.clipSelected)
            SelectClipRgn(GslMetafileDc, nullptr);
        GslState.clipSelected = 0;
        CountedText text = CountedOf(name);
        FireHostCallback(5, &text, nullptr, nullptr);
    }
    return 0;
}

// The id decides how values is read: a pointer for 1, a text pointer for 2, a number for 3,
// alternating text pointers and numbers for 14. Null values and unknown ids still return 0.
int GSLmetafileDescriptor(void*, int id, const intptr_t* values, int count, int* status)
{
    setStatus(status, 0);
    switch (id) {
    case 1:
        if (values && count >= 1)
            FireHostCallback(8, reinterpret_cast<void*>(values[0]), nullptr, nullptr);
        break;
    case 2: {
        if (!values || count < 1)
            break;
        const char* text = reinterpret_cast<const char*>(values[0]);
        DetectProducer(text);
        // The old description goes before the new one is copied, so values[0] must not point into
        // it. GSLvdcExtent reads the copy later and allows for a null one.
        kqr_free(GslState.metafileDescription);
        GslState.metafileDescription = copyText(text);
        CountedText counted = CountedOf(GslState.metafileDescription);
        FireHostCallback(7, &counted, nullptr, nullptr);
        break;
    }
    case 3:
        if (values && count >= 1)
            GslState.vdcType = int32_t(values[0]);
        break;
    case 14: {
        // The old texts are released before values is looked at, so a null list leaves the
        // charsets empty.
        for (int32_t i = 0; i < CharsetListCapacity; ++i) {
            kqr_free(GslState.charsets[i].text);
            GslState.charsets[i] = {0, nullptr};
        }
        GslState.charsetCount = 0;
        if (!values)
            break;
        // Pairs beyond the 256 the list holds are dropped.
        int32_t kept = 0;
        // Testing i + 1 keeps a lone last value out: a count of 5 gives two pairs.
        for (int i = 0; i + 1 < count && kept < CharsetListCapacity; i += 2) {
            GslState.charsets[kept].text = copyText(reinterpret_cast<const char*>(values[i]));
            GslState.charsets[kept].type = int16_t(values[i + 1]);
            ++kept;
        }
        GslState.charsetCount = kept;
        break;
    }
    default:
        break;
    }
    return 0;
}

int GSLtransparentCellColour(void*, int32_t indicator, const float* colour, int32_t, int* status)
{
    setStatus(status, 0);
    GslState.transparentIndicator = int8_t(indicator);
    // Without a colour the components of the previous call stay in force, and the comment below is
    // written with them.
    if (colour) {
        GslState.transparentColour[0] = ColourComponentToByte(colour[0]);
        GslState.transparentColour[1] = ColourComponentToByte(colour[1]);
        GslState.transparentColour[2] = ColourComponentToByte(colour[2]);
    }
    // The prefix with its space takes 27 characters, the indicator at most 4 and three 32-bit
    // numbers with spaces at most 36, so 96 bytes hold the text and its terminator.
    char text[96];
    const int n = FormatTransparentCellComment(text, sizeof text, GslState.transparentIndicator,
                                               GslState.transparentColour[0], GslState.transparentColour[1],
                                               GslState.transparentColour[2]);
    WriteGdiComment(text, n);
    return 0;
}

int GSLvdcExtent(void*, int scalingMode, float metricFactor, float* extent, int* status)
{
    setStatus(status, 0);
    if (!extent)
        return 0;
    ImportOptions& o = options();
    // Saved before the swap below, so the options keep the corner order the caller passed.
    o.ExtentX1 = extent[0];
    o.ExtentY1 = extent[1];
    o.ExtentX2 = extent[2];
    o.ExtentY2 = extent[3];
    GslState.metricFactor = metricFactor;

    if (GslState.metafileDescription && std::strstr(GslState.metafileDescription, "CorelDRAW! CGM ver 1.00") &&
        extent[1] > extent[3]) {
        // The swap is made in the caller's array as well: (0, 100, 50, 0) comes back as (0, 0, 50,
        // 100).
        const float y = extent[1];
        extent[1] = extent[3];
        extent[3] = y;
    }
    const float x1 = extent[0], y1 = extent[1], x2 = extent[2], y2 = extent[3];
    const double ex = std::fabs(double(x2) - x1);
    const double ey = std::fabs(double(y2) - y1);

    int32_t* d = GslState.deviceRect;
    auto inDevice = [](float v) { return v >= 0.0f && v <= float(DefaultDeviceMax); };
    // The VDC serves as device rectangle just when its corners are ordered and in range; with
    // vdcType 1 both sides must also span 1000 units. Fractions are cut off.
    if (o.PreserveVDC && (GslState.vdcType != 1 || (ex >= 1000.0 && ey >= 1000.0)) && inDevice(x1) && inDevice(y1) &&
        inDevice(x2) && inDevice(y2) && y2 >= y1 && x2 >= x1) {
        d[0] = int32_t(x1);
        d[1] = int32_t(y1);
        d[2] = int32_t(x2);
        d[3] = int32_t(y2);
    } else {
        d[0] = 0;
        d[1] = 0;
        d[2] = DefaultDeviceMax;
        d[3] = DefaultDeviceMax;
    }

    // The longer side gets factor 1 and the shorter its share: 200 by 100 gives fx 1 and fy 0.5.
    // The ey test avoids 0 / 0 for an empty extent.
    double fx = 1.0, fy = 1.0;
    if (ex > ey)
        fy = ey / ex;
    else if (ey > 0.0)
        fx = ex / ey;

    double size = 0.0;   // millimetres
    double e = 4000.0;
    uint32_t units = 0;
    // Chooses a frame length e and the units per inch that keep its real size. A longer side of
    // 100 mm is 3.937 inches, so units is 1000 and e 3937. Other modes keep 4000 with units 0.
    if (scalingMode == 1) {
        size = std::fmax(ex, ey) * double(metricFactor);
        const double inches = size * 0.03937007874015748;
        if (o.FitToPage && inches > 4.0) {
            units = 0;
            e = 4000.0;
        } else if (inches > 32767.0) {
            units = 1;
            e = 32767.0;
        } else if (inches > 32.0) {
            units = 1;
            e = double(truncatedInt(inches + 0.5));
        } else if (inches > 1.0) {
            // Up to 32 inches, a thousand units per inch keep e at 32000 or less.
            units = 1000;
            e = double(truncatedInt(inches * 1000.0 + 0.5));
        } else if (inches > 0.0006949270326615705) {
            e = 1000.0;
            // Half an inch gives e 1000 at 2000 units. At 0.01 inch the 100000 units needed exceed
            // the field, so e becomes 655 at 65535.
            const double perInch = 1000.0 / inches;
            if (perInch > 65535.0) {
                // Finer than the 16-bit field: the frame shrinks instead.
                units = 65535;
                e = double(truncatedInt(inches * 65535.0 + 0.5));
            } else {
                units = uint32_t(perInch);
            }
        } else {
            e = 1.0;
            units = 1439;
        }
    }
    GslState.unitsPerInch = uint16_t(units);

    float* frame = GslState.pictureFrame;
    frame[0] = 0.0f;
    frame[1] = 0.0f;
    frame[2] = float(fx * e);
    frame[3] = float(fy * e);
    // A flat extent makes one factor 0; the frame still gets a side of 1.
    if (frame[2] == 0.0f)
        frame[2] = 1.0f;
    if (frame[3] == 0.0f)
        frame[3] = 1.0f;

    // The y values go out in reverse order, y2 before y1.
    float vdc[4] = {x1, y2, x2, y1};
    float record[6] = {0.0f, 0.0f, 0.0f, frame[2], frame[3], metricFactor * float(scalingMode)};
    FireHostCallback(3, vdc, record, nullptr);

    const int32_t width = std::abs(d[2] - d[0]);
    const int32_t height = std::abs(d[3] - d[1]);
    GslState.largestDeviceExtent = int16_t(width > height ? width : height);
    // Millimetres per device unit: 100 mm over 1000 units gives 0.1. Without metric scaling it is
    // 0.
    GslState.deviceUnitSize =
        scalingMode == 1 && GslState.largestDeviceExtent > 0 ? float(size / GslState.largestDeviceExtent) : 0.0f;
    GslState.clipAdjust[0] = truncatedInt(double(width) * o.HorizontalClipAdjust);
    GslState.clipAdjust[1] = truncatedInt(double(height) * o.VerticalClipAdjust);
    return 0;
}

int GSLunusedEntry1(void*, int* status)
{
    setStatus(status, 0);
    return 0;
}

int GSLunusedEntry2(void*, int* status)
{
    setStatus(status, 0);
    return 0;
}

int GSLunusedEntry3(void*, int* status)
{
    setStatus(status, 0);
    return 0;
}
