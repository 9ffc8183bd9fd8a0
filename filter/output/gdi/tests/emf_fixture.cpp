/*
 * Records what the driver draws in an enhanced metafile held in memory, so a test can check the
 * GDI records or the pixels they produce. SetUp clears the global driver state, creates the
 * metafile DC and opens a workstation on it. The first call of Records closes that DC and copies
 * its records, and Count, All and Play all go through Records, so drawing has to be finished
 * before any of them is used. TearDown closes a recording nobody read and then releases
 * workstation, caches and bitmap.
 */
#include "emf_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "output/gdi/gdi_objects.h"
#include "filter/gdi_host.h"
#include "filter/import_options.h"
#include "filter/progress.h"
#include "filter/translation.h"

// The filter's objects call the translation; these tests never run one.
int32_t DoCGMTrans(TranslationRecord*) { return FilterSetupError; }

namespace {
// The driver under test is the filter's: its host is the filter's own.
class FilterHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override { GslAttachHost(&FilterGdiHost()); }
};
// Registered while globals are initialised, so the host is attached before the first test runs.
// GoogleTest owns the environment and deletes it.
const ::testing::Environment* const filterHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new FilterHostEnvironment);
}  // namespace

void SetColour(float* colour, float red, float green, float blue)
{
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
    colour[3] = 0.0f;
}

// Line type 1 is solid. Both widths get the same value, so it does not matter which of them the
// driver reads.
LineAttributeRecord SolidLine(float red, float green, float blue, float width)
{
    LineAttributeRecord line{};
    SetColour(line.colour, red, green, blue);
    line.lineType = 1;
    line.widthDevice = width;
    line.widthRelative = width;
    line.transparency = 1;
    return line;
}

FillAttributeRecord SolidFill(float red, float green, float blue)
{
    FillAttributeRecord fill{};
    SetColour(fill.colour, red, green, blue);
    fill.interiorStyle = 1;
    fill.transparency = 1;
    return fill;
}

// Visibility stays 0, which is what hides the edge; SolidEdge starts from this record and turns it
// on.
EdgeAttributeRecord NoEdge()
{
    EdgeAttributeRecord edge{};
    edge.edgeType = 1;
    edge.widthDevice = 1.0f;
    return edge;
}

EdgeAttributeRecord SolidEdge(float red, float green, float blue, float width)
{
    EdgeAttributeRecord edge = NoEdge();
    edge.visibility = 1;
    edge.widthDevice = width;
    SetColour(edge.colour, red, green, blue);
    return edge;
}

void MetafileTest::SetUp()
{
    std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
    // Opening a workstation takes over the host's pending result, so a cancel left by an earlier
    // test could fail the status check below.
    g_progress.pendingCancel = 0;
    ResetFilterErrors();
    ResetDriverImportState(0);
    ResetDriverTranslationState();
    GslState.deviceRect[0] = 0;
    GslState.deviceRect[1] = 0;
    GslState.deviceRect[2] = DefaultDeviceMax;
    GslState.deviceRect[3] = DefaultDeviceMax;
    GslState.clipAdjust[0] = GslState.clipAdjust[1] = 0;

    // A frame of Size x Size reference pixels, so playing into Size x Size
    // pixels maps one device unit onto one pixel.
    HDC screen = GetDC(nullptr);
    const int hs = GetDeviceCaps(screen, HORZSIZE), hr = GetDeviceCaps(screen, HORZRES);
    const int vs = GetDeviceCaps(screen, VERTSIZE), vr = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    // The frame is given in 0.01 mm. With a screen 320 mm and 1280 pixels wide, 200 pixels are 200
    // * 32000 / 1280 = 5000 units, or 50 mm.
    RECT frame{0, 0, MulDiv(Size, hs * 100, hr), MulDiv(Size, vs * 100, vr)};
    GslMetafileDc = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    ASSERT_NE(GslMetafileDc, nullptr);

    ws = GSLnewWs(&status);
    ASSERT_NE(ws, nullptr);
    GSLinitWs(ws, &status);
    OutputDriverTable* table = nullptr;
    GSLfillDriverTable(ws, 0, &table, &status);
    GSLopenWs(ws, 0, 0, 0, &status);
    ASSERT_EQ(status, 0);
}

void MetafileTest::TearDown()
{
    // Sets closed_ even when the test never read its records, so that the metafile can be deleted
    // below.
    Records();
    GSLfreeWsTables(ws, &status);
    GslState.paletteMode = 0;
    GSLdeleteWs(ws, &status);
    FreeGdiObjects();
    if (memory_) {
        // GDI does not delete a bitmap that is selected into a DC, so the previous one goes back
        // first.
        SelectObject(memory_, previousBitmap_);
        DeleteDC(memory_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    if (closed_)
        DeleteEnhMetaFile(closed_);
    GslMetafileDc = nullptr;
    std::memset(CurrentOptions(), 0, sizeof(ImportOptions));
}

namespace {
// The record pointer is good only during the callback, so all nSize bytes are copied, including
// data after the fixed part. Returning 0 would stop the enumeration.
int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* out = reinterpret_cast<std::vector<EmfRecord>*>(data);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    out->push_back({record->iType, std::vector<uint8_t>(bytes, bytes + record->nSize)});
    return 1;
}
}  // namespace

const std::vector<EmfRecord>& MetafileTest::Records()
{
    if (!read_) {
        // Set before closing, so a failed close is not tried again and leaves an empty list.
        read_ = true;
        // The caches select their objects into the recording; release them
        // from it before it closes.
        closed_ = CloseEnhMetaFile(GslMetafileDc);
        GslMetafileDc = nullptr;
        if (closed_)
            EnumEnhMetaFile(nullptr, closed_, collect, &records_, nullptr);
    }
    return records_;
}

int MetafileTest::Count(DWORD type)
{
    int n = 0;
    for (const EmfRecord& r : Records())
        n += r.type == type;
    return n;
}

// The pointers stay good until the test ends, since records_ does not change after the first read.
std::vector<const EmfRecord*> MetafileTest::All(DWORD type)
{
    std::vector<const EmfRecord*> out;
    for (const EmfRecord& r : Records())
        if (r.type == type)
            out.push_back(&r);
    return out;
}

void MetafileTest::Play()
{
    Records();
    ASSERT_NE(closed_, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Size;
    // A negative height puts the top row first, so Pixel can index with y * Size.
    info.bmiHeader.biHeight = -Size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    bits_ = static_cast<uint32_t*>(bits);
    memory_ = CreateCompatibleDC(nullptr);
    previousBitmap_ = SelectObject(memory_, bitmap_);
    // A new DIB section is all zero, which would read as black.
    for (int i = 0; i < Size * Size; ++i)
        bits_[i] = White;
    RECT target{0, 0, Size, Size};
    ASSERT_TRUE(PlayEnhMetaFile(memory_, closed_, &target));
    // GDI may batch its drawing; it has to be finished before bits_ is read directly.
    GdiFlush();
}

// Before Play, or outside the picture, the answer has its top byte set. Real pixels have that byte
// masked off, so the two cannot be confused.
uint32_t MetafileTest::Pixel(int x, int y)
{
    if (!bits_ || x < 0 || y < 0 || x >= Size || y >= Size)
        return 0xFFFFFFFF;
    return bits_[y * Size + x] & 0x00FFFFFF;
}
