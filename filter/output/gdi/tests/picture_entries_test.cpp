// The VDC extent entry (device rectangle, picture frame, units per inch),
// delimiters, brackets, descriptor elements and their host callbacks.
#include <cstring>
#include <string>
#include <vector>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "filter/host_callbacks.h"
#include "filter/import_options.h"

namespace {

// Fixture for the entries that set up a picture and pass its data to the host. A test sets
// GslState, the options or a callback slot, calls GSLvdcExtent, GSLdelimiter, GSLbracket or a
// descriptor entry, and then checks the state or what the callback stored. GslState keeps its
// values between calls within a test, so loops over cases set their inputs anew, and some
// sequences depend on their order. Callback slots are global and are emptied after each test.
struct PictureEntries : MetafileTest {
    void TearDown() override
    {
        // A slot left filled would let a later test call a function that writes into this file's
        // globals.
        for (CixCallbackSlot& s : g_cixCallbacks)
            s = {};
        MetafileTest::TearDown();
    }
};

// One extent call and its outcome. mode and factor are the arguments, with the factor in
// millimetres per unit when mode is 1; right and bottom are the expected far corner of the frame.
// unitsPerInch is 0 where the frame carries no physical size.
struct ExtentCase {
    const char* name;
    int mode;
    float factor;
    int16_t fitToPage;
    float right;
    float bottom;
    uint16_t unitsPerInch;
};

TEST_F(PictureEntries, FrameAndUnitsPerInch)
{
    // The extent is 1000 x 500 units. A factor of 0.254 makes it 254 mm or 10 inches wide, and at
    // 1000 units per inch the frame is 10000 x 5000. Without a physical size the longer side is
    // 4000 and the other follows the ratio, 2000. For 0.0039 inch, 1000 units would need about
    // 254000 per inch, so that number stops at 65535 and the frame becomes 65535 * 0.003937 = 258
    // wide. A million millimetres is about 39370 inches, which is cut to 32767.
    const ExtentCase cases[] = {
        {"abstract", 0, 1.0f, 0, 4000, 2000, 0},
        {"10 inches", 1, 0.254f, 0, 10000, 5000, 1000},
        {"10 inches fitted", 1, 0.254f, 1, 4000, 2000, 0},
        {"100 inches", 1, 2.54f, 0, 100, 50, 1},
        {"over 32767 inches", 1, 1000.0f, 0, 32767, 16383.5f, 1},
        {"1 inch fitted keeps its size", 1, 0.0254f, 1, 1000, 500, 1000},
        {"below 1/1439 inch", 1, 0.00001f, 0, 1, 0.5f, 1439},
        // 1000 / inches does not fit 16 bits: the frame shrinks instead.
        {"0.0039 inch", 1, 0.0001f, 0, 258, 129, 65535},
        {"undefined mode as abstract", 2, 1.0f, 0, 4000, 2000, 0},
    };
    for (const auto& c : cases) {
        CurrentOptions()->FitToPage = c.fitToPage;
        // Filled anew for each case, because the entry may change the caller's array, as the
        // reversed extent below shows.
        float extent[4] = {0, 0, 1000, 500};
        EXPECT_EQ(GSLvdcExtent(ws, c.mode, c.factor, extent, &status), 0);
        EXPECT_FLOAT_EQ(GslState.pictureFrame[0], 0) << c.name;
        EXPECT_FLOAT_EQ(GslState.pictureFrame[1], 0) << c.name;
        EXPECT_FLOAT_EQ(GslState.pictureFrame[2], c.right) << c.name;
        EXPECT_FLOAT_EQ(GslState.pictureFrame[3], c.bottom) << c.name;
        EXPECT_EQ(GslState.unitsPerInch, c.unitsPerInch) << c.name;
    }
}

TEST_F(PictureEntries, ExtentIsKeptForTheHost)
{
    float extent[4] = {-10, 20, 300, 400};
    GSLvdcExtent(ws, 1, 0.5f, extent, &status);
    // The corners are kept as given, negative ones included, with no scaling by the factor. 0.5
    // has an exact float value, so the factor can be compared for equality.
    EXPECT_EQ(CurrentOptions()->ExtentX1, -10);
    EXPECT_EQ(CurrentOptions()->ExtentY1, 20);
    EXPECT_EQ(CurrentOptions()->ExtentX2, 300);
    EXPECT_EQ(CurrentOptions()->ExtentY2, 400);
    EXPECT_EQ(GslState.metricFactor, 0.5f);
}

TEST_F(PictureEntries, ReversedExtentOfTheOldCorelProducer)
{
    const char* description = "made by CorelDRAW! CGM ver 1.00 (test)";
    const intptr_t value = reinterpret_cast<intptr_t>(description);
    // The description must be stored before the extent arrives, since the extent entry decides by
    // it.
    GSLmetafileDescriptor(ws, 2, &value, 1, &status);
    float extent[4] = {0, 100, 1000, 0};
    GSLvdcExtent(ws, 0, 1.0f, extent, &status);
    // The two y values are exchanged in the caller's own array: {0, 100, 1000, 0} comes back as
    // {0, 0, 1000, 100}.
    EXPECT_EQ(extent[1], 0);
    EXPECT_EQ(extent[3], 100);
    // Other producers keep it.
    const char* other = "another producer";
    const intptr_t otherValue = reinterpret_cast<intptr_t>(other);
    // The new description replaces the stored one, and the exchange no longer happens.
    GSLmetafileDescriptor(ws, 2, &otherValue, 1, &status);
    float kept[4] = {0, 100, 1000, 0};
    GSLvdcExtent(ws, 0, 1.0f, kept, &status);
    EXPECT_EQ(kept[1], 100);
}

TEST_F(PictureEntries, DeviceRectangleWithPreserveVdc)
{
    // With preserve set, the extent itself becomes the device rectangle if it is in ascending
    // order and within 0..16383; otherwise the full 0..16383 square is used. A real extent must
    // also be large enough: 500 is replaced, 2000 is kept. 16384 is the first value past the upper
    // limit.
    const struct {
        int32_t vdcType;
        int16_t preserve;
        float extent[4];
        int32_t device[4];
    } cases[] = {
        {1, 1, {0, 0, 500, 500}, {0, 0, 16383, 16383}},           // real and small
        {1, 1, {0, 0, 2000, 1000}, {0, 0, 2000, 1000}},
        {0, 1, {100, 200, 5000, 3000}, {100, 200, 5000, 3000}},
        {0, 1, {100, 3000, 5000, 200}, {0, 0, 16383, 16383}},     // reversed
        {0, 1, {-1, 0, 5000, 3000}, {0, 0, 16383, 16383}},        // outside 0..16383
        {0, 1, {0, 0, 16384, 3000}, {0, 0, 16383, 16383}},
        {0, 0, {100, 200, 5000, 3000}, {0, 0, 16383, 16383}},
    };
    for (const auto& c : cases) {
        GslState.vdcType = c.vdcType;
        CurrentOptions()->PreserveVDC = c.preserve;
        float extent[4];
        std::memcpy(extent, c.extent, sizeof extent);
        GSLvdcExtent(ws, 0, 1.0f, extent, &status);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GslState.deviceRect[i], c.device[i]) << "case extent " << c.extent[2] << " corner " << i;
        float inquired[4];
        GSLinqDeviceExtent(ws, inquired, &status);
        // The inquiry returns as floats the rectangle the extent call has just chosen, so it has
        // to follow that call.
        EXPECT_EQ(inquired[2], float(c.device[2]));
    }
}

TEST_F(PictureEntries, DeviceSizesForTheInquiries)
{
    GslState.vdcType = 0;
    CurrentOptions()->PreserveVDC = 1;
    CurrentOptions()->HorizontalClipAdjust = 0.01f;   // just below 0.01 as a float
    CurrentOptions()->VerticalClipAdjust = 0.5f;
    float extent[4] = {100, 200, 5000, 3000};
    GSLvdcExtent(ws, 1, 0.25f, extent, &status);
    // The longer side counts: 5000 - 100 = 4900 against 3000 - 200 = 2800. The adjustments are
    // fractions of their own side, 0.5 * 2800 = 1400, and 0.01f * 4900 is just under 49, which
    // leaves 48.
    EXPECT_EQ(GslState.largestDeviceExtent, 4900);
    EXPECT_FLOAT_EQ(GslState.deviceUnitSize, 0.25f);
    EXPECT_EQ(GslState.clipAdjust[0], 48);   // truncated
    EXPECT_EQ(GslState.clipAdjust[1], 1400);
    WidthRange widths{};
    GSLinqLineWidths(ws, 1, &widths, &status);
    // The thinnest line is a thousandth of the longer side, 4900 / 1000 = 4.9, and the widest is
    // the side itself.
    EXPECT_FLOAT_EQ(widths.minimum, 4.9f);
    EXPECT_FLOAT_EQ(widths.maximum, 4900.0f);
    EXPECT_FLOAT_EQ(widths.nominal, 1.0f);
    // Abstract pictures have no physical unit.
    GSLvdcExtent(ws, 0, 0.25f, extent, &status);
    EXPECT_EQ(GslState.deviceUnitSize, 0.0f);
}

// Callbacks are plain function pointers and cannot capture, so they leave their data in globals
// for the test to compare.
std::vector<float> g_first;
std::vector<float> g_second;
int32_t __cdecl extentCallback(void* first, const void* second, const void* third, int32_t user)
{
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(user, 77);
    // The floats are copied out during the call, so the test does not depend on the caller's
    // arrays afterwards: four for the extent, six for the frame data.
    g_first.assign(static_cast<const float*>(first), static_cast<const float*>(first) + 4);
    g_second.assign(static_cast<const float*>(second), static_cast<const float*>(second) + 6);
    return 0;
}

TEST_F(PictureEntries, ExtentCallback)
{
    // The slot is found from the callback's kind, and 77 is the user value the function must get
    // back.
    g_cixCallbacks[CixSlotOfKind(3)] = {extentCallback, 77};
    float extent[4] = {1, 2, 1001, 502};
    GSLvdcExtent(ws, 1, 0.254f, extent, &status);
    // The host gets the y values exchanged: {1, 2, 1001, 502} arrives as {1, 502, 1001, 2}. The
    // second array holds the frame corners from its second to its fifth value and the metric
    // factor last.
    EXPECT_EQ(g_first, (std::vector<float>{1, 502, 1001, 2}));
    EXPECT_EQ(g_second, (std::vector<float>{0, 0, 0, 10000, 5000, 0.254f}));
}

std::vector<std::string> g_texts;
std::vector<int> g_kinds;
template <int Kind>
int32_t __cdecl textCallback(void* first, const void*, const void*, int32_t)
{
    g_kinds.push_back(Kind);
    const auto* counted = static_cast<const CountedText*>(first);
    g_texts.push_back(counted->bytes ? std::string(counted->bytes, counted->length) : std::string("<none>"));
    return 0;
}

intptr_t g_version = 0;
int32_t __cdecl versionCallback(void* first, const void*, const void*, int32_t)
{
    // The version is the pointer argument itself, not something it points to, so it must not be
    // dereferenced.
    g_version = reinterpret_cast<intptr_t>(first);
    return 0;
}

TEST_F(PictureEntries, DelimitersAndDescriptionReachTheHost)
{
    // The lists are global and would otherwise keep entries from an earlier run of the test.
    g_texts.clear();
    g_kinds.clear();
    g_cixCallbacks[CixSlotOfKind(5)] = {textCallback<5>, 0};
    g_cixCallbacks[CixSlotOfKind(6)] = {textCallback<6>, 0};
    g_cixCallbacks[CixSlotOfKind(7)] = {textCallback<7>, 0};
    g_cixCallbacks[CixSlotOfKind(8)] = {versionCallback, 0};
    GSLdelimiter(ws, 1, "metafile one", &status);
    GSLdelimiter(ws, 3, nullptr, &status);
    GSLdelimiter(ws, 4, "body", &status);   // no callback
    const char* description = "a description";
    const intptr_t value = reinterpret_cast<intptr_t>(description);
    // A descriptor value is an intptr_t that holds a text address for element 2 and the number
    // itself for element 1.
    GSLmetafileDescriptor(ws, 2, &value, 1, &status);
    const intptr_t version = 3;
    GSLmetafileDescriptor(ws, 1, &version, 1, &status);
    // Delimiter 1 reaches kind 6, delimiter 3 kind 5 and the description kind 7, in the order of
    // the calls. Delimiter 4 adds nothing, and a null name is still reported.
    EXPECT_EQ(g_kinds, (std::vector<int>{6, 5, 7}));
    EXPECT_EQ(g_texts, (std::vector<std::string>{"metafile one", "<none>", "a description"}));
    EXPECT_EQ(g_version, 3);
    EXPECT_STREQ(GslState.metafileDescription, "a description");
    EXPECT_NE(GslState.metafileDescription, description);   // a copy
}

TEST_F(PictureEntries, VdcTypeAndCharacterSetList)
{
    const intptr_t real = 1;
    GSLmetafileDescriptor(ws, 3, &real, 1, &status);
    EXPECT_EQ(GslState.vdcType, 1);
    const char* a = "B";
    const char* b = "*-:";
    // Text address and type alternate, so five values make two full pairs and the count must be 2.
    const intptr_t pairs[5] = {reinterpret_cast<intptr_t>(a), 0, reinterpret_cast<intptr_t>(b), 4,
                               reinterpret_cast<intptr_t>(a)};
    GSLmetafileDescriptor(ws, 14, pairs, 5, &status);   // the odd value is not a pair
    ASSERT_EQ(GslState.charsetCount, 2);
    EXPECT_STREQ(GslState.charsets[1].text, "*-:");
    EXPECT_EQ(GslState.charsets[1].type, 4);
    // A list longer than 256 pairs keeps the first 256.
    std::vector<intptr_t> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(reinterpret_cast<intptr_t>(a));
        many.push_back(i % 5);
    }
    GSLmetafileDescriptor(ws, 14, many.data(), int(many.size()), &status);
    EXPECT_EQ(GslState.charsetCount, 256);
    // Pair 255 has type 0, which also shows that the new list replaces the old one: appended after
    // the two earlier entries, position 255 would hold pair 253 with type 3.
    EXPECT_EQ(GslState.charsets[255].type, 255 % 5);
}

TEST_F(PictureEntries, ColourCountingWindow)
{
    const struct {
        int phase;
        int kind;
        int open;
    } cases[] = {{1, 7, 1}, {2, 7, 0}, {1, 8, 1}, {1, 1, 0}, {1, 8, 1}, {2, 8, 0}, {1, 3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GSLbracket(ws, 0, c.phase, 0, c.kind, &status), c.kind);
        EXPECT_EQ(GslState.colourWindowOpen, c.open) << c.phase << "/" << c.kind;
    }
    // Opened again first, so that the 0 below can come from the delimiter alone.
    GSLbracket(ws, 0, 1, 0, 8, &status);
    GSLdelimiter(ws, 1, "m", &status);
    EXPECT_EQ(GslState.colourWindowOpen, 0);
}

TEST_F(PictureEntries, CapabilityWord)
{
    int32_t word = -1;
    GSLinqCapabilityFlags(ws, 1, &word, &status);
    // The low ten bits are replaced by 0x10 and the upper 22 keep what the caller had: 0xFFFFFFFF
    // becomes 0xFFFFFC00 | 0x10. Starting from 0 leaves just 0x10.
    EXPECT_EQ(uint32_t(word), 0xFFFFFC10u);
    word = 0;
    GSLinqCapabilityFlags(ws, 1, &word, &status);
    EXPECT_EQ(word, 0x10);
    // Null for both outputs must be accepted without a write.
    GSLinqCapabilityFlags(ws, 1, nullptr, nullptr);
}

}  // namespace
