/*
 * Follows application structures while the metafile is written. A begin pushes a copy of the id,
 * body and end write comments carrying the id on top of the stack, and an end pops it, so begins
 * and ends must pair up. Begins and attributes go to a registered host callback, or in record mode
 * without one to the hotspot record functions. The region functions take width and fill from the
 * shape's attributes, turn points and box into VDC with the inverse of the current output state's
 * matrix, and hand a HotspotShape to callback 15. Without an invertible matrix they report
 * nothing.
 */
#include "output/gdi/aps_entries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "interpreter/records/alloc.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/hotspot_records.h"
#include "interpreter/records/output_state.h"

namespace {

// Each entry owns its bytes, a separate zero-terminated copy that stays in place when the array
// grows. A failed begin is counted on the entry below it so that ends still match: with A open, F
// failing and B opened after it, B's end pops B, F's end lowers A's count to 0, and A's end pops
// A.
struct ApsIdEntry {
    int32_t length;
    char* bytes;
    int32_t failedAbove;   // structures opened on top of this one that could not be pushed
};

ApsIdEntry* g_stack;
int32_t g_depth;
int32_t g_failedAtBottom;   // failed pushes while the stack was empty

// The result refers into the stack array, so it must not be used after a push or a pop.
int32_t& innermostFailures() { return g_depth > 0 ? g_stack[g_depth - 1].failedAbove : g_failedAtBottom; }

void writeComment(const char* prefix, const char* id, int32_t length)
{
    char buffer[16 + 16384];
    const int n = FormatApsComment(buffer, int(sizeof buffer), prefix, id, length);
    WriteGdiComment(buffer, n);
}

// Starts from an empty text because apsIdTop leaves its argument alone when nothing is open.
CountedText topId()
{
    CountedText top{0, ""};
    apsIdTop(&top);
    return top;
}

bool recordMode() { return GslHost().options().ImportMode == ImportRecordMode; }

// A structure or attribute type, exactly as long as the name, compared
// without case.
bool typeIs(const char* type, int32_t length, const char* name)
{
    // The length test keeps a mere prefix from matching: "callouts" has 8 characters, "callout" 7.
    return type && length == int32_t(std::strlen(name)) && _strnicmp(type, name, size_t(length)) == 0;
}

}  // namespace

int FormatApsComment(char* buffer, int size, const char* prefix, const char* id, int32_t idLength)
{
    const int prefixLength = int(std::strlen(prefix));
    int32_t n = 0;
    while (id && n < idLength && id[n] != '\0')
        ++n;
    // The prefix is kept whole and the id gives way: with size 10, "BegAps_" (7 bytes) leaves 3
    // bytes, so "fig12" is written as "fig" and 10 is returned.
    if (prefixLength + n > size)
        n = size - prefixLength;
    std::memcpy(buffer, prefix, size_t(prefixLength));
    if (n > 0)
        std::memcpy(buffer + prefixLength, id, size_t(n));
    return prefixLength + n;
}

bool apsIdPush(const char* id, int32_t length)
{
    // A negative length counts as an empty id. The extra byte allocated below holds the
    // terminator.
    if (length < 0)
        length = 0;
    char* copy = static_cast<char*>(kqr_malloc(size_t(length) + 1));
    // The copy is made before the stack grows, so a failure of either leaves the depth and the
    // entries as they were. Only the failure count changes, which the matching GSLendAps takes
    // back.
    if (!copy || growArray(size_t(g_depth) + 1, &g_stack) != 0) {
        kqr_free(copy);
        ++innermostFailures();
        return false;
    }
    if (length > 0)
        std::memcpy(copy, id, size_t(length));
    copy[length] = '\0';
    g_stack[g_depth++] = {length, copy, 0};
    return true;
}

void apsIdTop(CountedText* top)
{
    if (g_depth == 0 || !top)
        return;
    *top = {g_stack[g_depth - 1].length, g_stack[g_depth - 1].bytes};
}

void apsIdPop()
{
    if (g_depth == 0)
        return;
    --g_depth;
    kqr_free(g_stack[g_depth].bytes);
}

void apsIdClear()
{
    while (g_depth > 0)
        apsIdPop();
    // Pops first, since the entries hold the only pointers to their id copies. With pointer, depth
    // and failure count back at zero, the next push starts from an empty stack.
    kqr_free(g_stack);
    g_stack = nullptr;
    g_failedAtBottom = 0;
}

int GSLbeginAps(void*, const char* id, int32_t idLength, const char* type, int32_t typeLength,
                int32_t inheritance, int* status)
{
    if (status)
        *status = 0;
    // The enclosing structure, for a refext to find its callout by.
    const CountedText parent = topId();
    // The parent had to be read before this push, which makes the new structure the top. Its bytes
    // stay valid here even if the stack array moves.
    if (!apsIdPush(id, idLength))
        return 1;
    writeComment("BegAps_", id, idLength);
    // The return value is 0 only when the host callback was fired. Record mode also returns 1,
    // whatever the record functions did.
    if (!HostCallbackRegistered(11)) {
        if (!recordMode())
            return 1;
        if (typeIs(type, typeLength, "callout"))
            apsCalloutRecord(idLength, reinterpret_cast<const uint8_t*>(id), status);
        else if (typeIs(type, typeLength, "refext"))
            apsRefextTriple(idLength, reinterpret_cast<const uint8_t*>(id), parent.length,
                            reinterpret_cast<const uint8_t*>(parent.bytes), status);
        return 1;
    }
    CountedText counted{idLength, id};
    CountedText kind{typeLength, type};
    int32_t flag = inheritance;
    FireHostCallback(11, &counted, &kind, &flag);
    return 0;
}

int GSLbeginApsBody(void*)
{
    // A count above zero means that the innermost structure is one whose push failed. The stack's
    // top is then its parent, whose id must not be written for it.
    if (innermostFailures() > 0)
        return 0;
    CountedText top = topId();
    writeComment("BegApsBody_", top.bytes, top.length);
    if (!HostCallbackRegistered(13))
        return 0;
    const int32_t answer = FireHostCallback(13, &top, nullptr, nullptr);
    setApsBodyOption(answer);
    return 0;
}

int GSLendAps(void*)
{
    // Failed structures lie above the top entry, so their ends come first and use up the count
    // before the entry itself may be popped.
    int32_t& failures = innermostFailures();
    if (failures > 0) {
        --failures;
        return 0;
    }
    CountedText top = topId();
    writeComment("EndAps_", top.bytes, top.length);
    FireHostCallback(14, &top, nullptr, nullptr);
    // Popped last, because the comment and the callback above still use the entry's bytes through
    // top.
    apsIdPop();
    return 0;
}

int GSLapsAttribute(void*, const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength,
                    int* status)
{
    if (status)
        *status = 0;
    if (innermostFailures() > 0)
        return 1;
    CountedText top = topId();
    if (!HostCallbackRegistered(12)) {
        if (!recordMode())
            return 1;
        const auto* openId = reinterpret_cast<const uint8_t*>(top.bytes);
        // Record functions report success as 0. It is passed on as 0, and every other result, an
        // unknown attribute type included, becomes 1.
        if (typeIs(type, typeLength, "region"))
            return apsRegionAttribute(top.length, openId, dataLength, data, status) == 0 ? 0 : 1;
        if (typeIs(type, typeLength, "refloc"))
            return apsReflocAttribute(top.length, openId, dataLength, data, status) == 0 ? 0 : 1;
        return 1;
    }
    CountedText kind{typeLength, type};
    CountedText sdr{dataLength, reinterpret_cast<const char*>(data)};
    FireHostCallback(12, &top, &kind, &sdr);
    return 0;
}

#if defined(_WIN32) && !defined(_WIN64)
// Five 4-byte fields and three pointers make 32 bytes only where pointers have 4 bytes, hence the
// limit to 32-bit builds. The literal 32 in the size field of each shape relies on this layout.
static_assert(sizeof(HotspotShape) == 32, "the host reads eight 32-bit fields");
#endif

// Fails without a current output state as well as for a singular matrix; *inverse is written only
// on success.
bool GSLinverseMatrix(DeviceMatrix* inverse)
{
    const OutputState* os = currentOutputState();
    if (!os)
        return false;
    const DeviceMatrix& m = os->mainMatrix;
    // Computed in double to limit rounding before the results are narrowed to float. The finite
    // test also catches NaN and infinite matrix entries.
    const double det = double(m.xx) * m.yy - double(m.yx) * m.xy;
    if (det == 0.0 || !std::isfinite(det))
        return false;
    inverse->xx = float(m.yy / det);
    inverse->xy = float(-m.xy / det);
    inverse->yx = float(-m.yx / det);
    inverse->yy = float(m.xx / det);
    // With xx 2, yy -2, tx 10, ty 100 and no cross terms, det is -4 and the inverse has xx 0.5, yy
    // -0.5, tx -5 and ty 50. Device point (12, 98) then gives VDC (1, 1), which the matrix maps
    // back to (12, 98).
    inverse->tx = float((double(m.xy) * m.ty - double(m.yy) * m.tx) / det);
    inverse->ty = float((double(m.yx) * m.tx - double(m.xx) * m.ty) / det);
    return true;
}

namespace {

void toVdc(const DeviceMatrix& inv, const DevicePoint* in, DevicePoint* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const float x = in[i].x, y = in[i].y;
        out[i] = {inv.xx * x + inv.xy * y + inv.tx, inv.yx * x + inv.yy * y + inv.ty};
    }
}

void boxToVdc(const DeviceMatrix& inv, const float* deviceBox, float* vdcBox)
{
    const DevicePoint corners[2] = {{deviceBox[0], deviceBox[1]}, {deviceBox[2], deviceBox[3]}};
    DevicePoint v[2];
    toVdc(inv, corners, v, 2);
    // The y values change places because device y runs downwards against VDC y. With the matrix of
    // the example above, device box 12, 90, 20, 98 has its corners at (1, 5) and (5, 1) and
    // becomes 1, 1, 5, 5.
    vdcBox[0] = v[0].x;
    vdcBox[1] = v[1].y;
    vdcBox[2] = v[1].x;
    vdcBox[3] = v[0].y;
}

float lengthToVdc(const DeviceMatrix& inv, float length)
{
    // Taking the distance between two transformed points cancels the translation, which must not
    // enter a length. The length is measured along the device x axis.
    const DevicePoint in[2] = {{length, 0.0f}, {0.0f, 0.0f}};
    DevicePoint v[2];
    toVdc(inv, in, v, 2);
    return std::hypot(v[0].x - v[1].x, v[0].y - v[1].y);
}

}  // namespace

bool GSLtransformPoints(const DevicePoint* in, DevicePoint* out, int32_t count)
{
    DeviceMatrix inv;
    if (!GSLinverseMatrix(&inv))
        return false;
    toVdc(inv, in, out, count);
    return true;
}

bool GSLregionBox(const float* deviceBox, float* vdcBox)
{
    DeviceMatrix inv;
    if (!GSLinverseMatrix(&inv))
        return false;
    boxToVdc(inv, deviceBox, vdcBox);
    return true;
}

bool GSLdeviceLength(float length, float* vdcLength)
{
    DeviceMatrix inv;
    if (!GSLinverseMatrix(&inv))
        return false;
    *vdcLength = lengthToVdc(inv, length);
    return true;
}

void ApsTextRegion(const DevicePoint* corners, const char* id, int32_t idLength)
{
    if (!HostCallbackRegistered(15))
        return;
    DevicePoint vdc[4];
    if (!GSLtransformPoints(corners, vdc, 4))
        return;
    // The box is gathered in device space, smallest x and y first, as boxToVdc expects its corners
    // in that order.
    float device[4] = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (int k = 1; k < 4; ++k) {
        device[0] = std::min(device[0], corners[k].x);
        device[1] = std::min(device[1], corners[k].y);
        device[2] = std::max(device[2], corners[k].x);
        device[3] = std::max(device[3], corners[k].y);
    }
    float box[4];
    if (!GSLregionBox(device, box))
        return;
    // Points and box are locals of this function, so the host may read them only during the
    // callback. The points are passed as a flat run of x, y pairs.
    HotspotShape shape{32, 3, 0.0f, 1, 4, &vdc[0].x, box, nullptr};
    CountedText counted{idLength, id};
    int32_t one = 1;
    FireHostCallback(15, &counted, &one, &shape);
}

namespace {

// Reports one region to host callback 15: points and box in VDC. Most
// regions are short; their points stay on the stack.
void reportRegion(int32_t kind, float width, int32_t filled, const DevicePoint* points, int32_t count,
                  const float* deviceBox, const int32_t* flags, const ApsCounted* id)
{
    // Tested before the matrix work, so nothing is computed when no host is listening or the
    // region is empty.
    if (!HostCallbackRegistered(15) || !points || !deviceBox || !id || count <= 0)
        return;
    DeviceMatrix inv;
    if (!GSLinverseMatrix(&inv))
        return;
    constexpr int32_t ShortRegion = 64;
    DevicePoint shortVdc[ShortRegion];
    std::vector<DevicePoint> longVdc;
    DevicePoint* vdc = shortVdc;
    // Up to 64 points use the stack buffer, and 65 or more use the vector. Both must outlive the
    // callback, which gets a pointer into one of them.
    if (count > ShortRegion) {
        longVdc.resize(static_cast<size_t>(count));
        vdc = longVdc.data();
    }
    float box[4];
    toVdc(inv, points, vdc, count);
    boxToVdc(inv, deviceBox, box);
    std::vector<int32_t> copied;
    // One flag per point is read, so flags must hold count values. The host gets a copy, not the
    // caller's array.
    if (flags)
        copied.assign(flags, flags + count);
    HotspotShape shape{32, kind, width, filled, count, &vdc[0].x, box, flags ? copied.data() : nullptr};
    CountedText counted{id->length, reinterpret_cast<const char*>(id->bytes)};
    int32_t one = 1;
    FireHostCallback(15, &counted, &one, &shape);
}

int32_t filledOf(const FillAttributeRecord* fill) { return fill->interiorStyle != InteriorHollow && fill->interiorStyle != InteriorEmpty; }

float edgeWidth(const EdgeAttributeRecord* edge)
{
    // An invisible edge, or one that cannot be converted, has width 0. The shape itself can still
    // be reported for its interior.
    float w = 0.0f;
    if (edge->visibility && edge->widthDevice > 0.0f && !GSLdeviceLength(edge->widthDevice, &w))
        w = 0.0f;
    return w;
}

// False when a shape with neither interior nor edge is not reported.
bool closedShape(const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t* filled, float* width)
{
    if (!edge || !fill)
        return false;
    *filled = filledOf(fill);
    // On a false result *width is not set, so callers must leave without reading it.
    if (!*filled && !edge->visibility)
        return false;
    *width = edgeWidth(edge);
    return true;
}

}  // namespace

void GSLapsPolyline(void*, const LineAttributeRecord* line, const DevicePoint* points, int32_t count,
                    const float* box, const ApsCounted* id)
{
    if (!line)
        return;
    // A line without a positive device width is still reported, with width 0.
    float w = 0.0f;
    if (line->widthDevice > 0.0f && !GSLdeviceLength(line->widthDevice, &w))
        w = 0.0f;
    reportRegion(5, w, 0, points, count, box, nullptr, id);
}

void GSLapsCircle(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* centre,
                  float radius, const float* box, const ApsCounted* id)
{
    int32_t filled;
    float width;
    float r = 0.0f;
    if (!centre || !closedShape(edge, fill, &filled, &width) || !GSLdeviceLength(radius, &r))
        return;
    DevicePoint vdcCentre;
    if (!GSLtransformPoints(centre, &vdcCentre, 1) || !HostCallbackRegistered(15) || !box || !id)
        return;
    float vdcBox[4];
    if (!GSLregionBox(box, vdcBox))
        return;
    // The radius travels as a second point (r, r). It has already been converted as a length;
    // passing it through reportRegion would treat it as a position and add the translation.
    const DevicePoint points[2] = {vdcCentre, {r, r}};
    HotspotShape shape{32, 2, width, filled, 2, &points[0].x, vdcBox, nullptr};
    CountedText counted{id->length, reinterpret_cast<const char*>(id->bytes)};
    int32_t one = 1;
    FireHostCallback(15, &counted, &one, &shape);
}

void GSLapsPolygon(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* points,
                   int32_t count, const float* box, const ApsCounted* id)
{
    int32_t filled;
    float width;
    if (closedShape(edge, fill, &filled, &width))
        reportRegion(3, width, filled, points, count, box, nullptr, id);
}

void GSLapsRectangle(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill,
                     const DevicePoint* corners, const float* box, const ApsCounted* id)
{
    int32_t filled;
    float width;
    // Two opposite corners stand for the rectangle, so the point count is 2, not 4.
    if (closedShape(edge, fill, &filled, &width))
        reportRegion(1, width, filled, corners, 2, box, nullptr, id);
}

void GSLapsEllipse(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, const DevicePoint* centre,
                   const DevicePoint* ends, const float* box, const ApsCounted* id)
{
    int32_t filled;
    float width;
    if (!centre || !ends || !closedShape(edge, fill, &filled, &width))
        return;
    // Circles and ellipses share kind 2 and differ in the point count: 2 for centre and radius, 3
    // for centre and two end points.
    const DevicePoint points[3] = {*centre, ends[0], ends[1]};
    reportRegion(2, width, filled, points, 3, box, nullptr, id);
}

void GSLapsPolygonSet(void*, const EdgeAttributeRecord* edge, const FillAttributeRecord* fill, int32_t count,
                      const DevicePoint* points, const int32_t* flags, const float* box, const ApsCounted* id)
{
    int32_t filled;
    float width;
    if (flags && closedShape(edge, fill, &filled, &width))
        reportRegion(6, width, filled, points, count, box, flags, id);
}
