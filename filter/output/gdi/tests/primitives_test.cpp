// Drawing entries into a real metafile DC: the records they leave and the
// pixels of the played picture.
#include <cstring>

#include "emf_fixture.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "filter/host_callbacks.h"
#include "filter/import_options.h"
#include "filter/progress.h"
#include "filter/translation.h"

namespace {

using Primitives = MetafileTest;

// The area shared by the closed-shape tests: (50, 50) lies inside, (20, 50) on its left side and
// (90, 50) outside. Tests here draw through the GSL entries and then either count and read the EMF
// records or call Play() and look at pixels, which exist once the picture has been played. The
// result of an entry tells its caller what is left to do: 0 nothing, 1 the whole shape was
// refused, 2 the area is drawn but its edge is not. Errors and cancelling come separately, through
// the status word.
const DevicePoint Square[4] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};

TEST_F(Primitives, SolidPolylineIsDrawn)
{
    LineAttributeRecord line = SolidLine(1, 0, 0, 1);
    const DevicePoint points[2] = {{10, 50}, {190, 50}};
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    EXPECT_EQ(status, 0);
    Play();
    EXPECT_EQ(Pixel(100, 50), Red);
    EXPECT_EQ(Pixel(100, 55), White);
    // x = 5 lies left of the start at 10, so the line must not reach beyond its end points.
    EXPECT_EQ(Pixel(5, 50), White);
}

TEST_F(Primitives, DashedLineWithOpaqueGapsIsRefused)
{
    LineAttributeRecord line = SolidLine(1, 0, 0, 1);
    line.lineType = 2;
    line.transparency = 0;
    const DevicePoint points[2] = {{10, 50}, {190, 50}};
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 1);
    // Both record types are counted because GDI writes the 16-bit form when the coordinates fit.
    // The missing pen record shows that the refusal comes before a pen is made, so a refused line
    // leaves no trace in the picture.
    EXPECT_EQ(Count(EMR_POLYLINE) + Count(EMR_POLYLINE16), 0);
    EXPECT_EQ(Count(EMR_CREATEPEN), 0);
}

TEST_F(Primitives, DashedLineWithTransparentGapsGetsADashPen)
{
    CurrentOptions()->LineMode = 2;   // Conditional
    LineAttributeRecord line = SolidLine(0, 0, 0, 1);
    line.lineType = 2;
    const DevicePoint points[2] = {{10, 50}, {190, 50}};
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    // GDI draws dashed pen styles with a width of at most 1, so a width of 2 cannot use PS_DASH
    // and gets a solid pen of that width.
    line.widthDevice = 2;   // now simulated: a solid pen
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    auto pens = All(EMR_CREATEPEN);
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[0]->as<EMRCREATEPEN>().lopn.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(pens[0]->as<EMRCREATEPEN>().lopn.lopnWidth.x, 1);
    EXPECT_EQ(pens[1]->as<EMRCREATEPEN>().lopn.lopnStyle, UINT(PS_SOLID));
    EXPECT_EQ(pens[1]->as<EMRCREATEPEN>().lopn.lopnWidth.x, 2);
}

TEST_F(Primitives, UnchangedPenIsNotRecordedAgain)
{
    LineAttributeRecord line = SolidLine(0, 0, 1, 3);
    const DevicePoint points[2] = {{10, 50}, {190, 50}};
    GSLpolyline(ws, &line, 2, points, &status);
    GSLpolyline(ws, &line, 2, points, &status);
    line.colour[3] = 99.0f;   // the fourth word is never compared
    GSLpolyline(ws, &line, 2, points, &status);
    // Green is compared, so this change calls for a second pen: four lines are recorded, but two
    // pens. Colour (0, 1, 1) becomes RGB(0, 255, 255).
    line.colour[1] = 1.0f;
    GSLpolyline(ws, &line, 2, points, &status);
    EXPECT_EQ(Count(EMR_POLYLINE) + Count(EMR_POLYLINE16), 4);
    auto pens = All(EMR_CREATEPEN);
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[1]->as<EMRCREATEPEN>().lopn.lopnColor, RGB(0, 255, 255));
    EXPECT_EQ(pens[0]->as<EMRCREATEPEN>().lopn.lopnWidth.x, 3);
    // The replaced pen is deleted once it is no longer selected.
    EXPECT_EQ(Count(EMR_DELETEOBJECT), 1);
}

TEST_F(Primitives, NoPenTwiceSelectsTheNullPenOnce)
{
    // A negative width and no colour ask for no pen at all. The second call finds that state
    // already in place and records nothing.
    GenLinePen(1, -1.0f, nullptr, 1);
    GenLinePen(1, -1.0f, nullptr, 1);
    // The null pen is a stock object and not owned by the cache, so no handle is kept that would
    // later be deleted.
    EXPECT_EQ(PenCache.keptPen, nullptr);
    int nullPens = 0;
    // Stock objects appear in the record with the high bit set beside their index, not with a
    // handle number, which is how the null pen is picked out from other selections.
    for (const EmfRecord* r : All(EMR_SELECTOBJECT))
        nullPens += r->as<EMRSELECTOBJECT>().ihObject == (ENHMETA_STOCK_OBJECT | NULL_PEN);
    EXPECT_EQ(nullPens, 1);
}

TEST_F(Primitives, SolidPolygonWithItsEdge)
{
    FillAttributeRecord fill = SolidFill(0, 1, 0);
    EdgeAttributeRecord edge = SolidEdge(0, 0, 1, 1);
    EXPECT_EQ(GSLpolygon(ws, &edge, &fill, 4, Square, &status), 0);
    Play();
    EXPECT_EQ(Pixel(50, 50), Green);
    // The edge is drawn over the area's border, so a pixel on the left side has the edge colour
    // and not the fill's.
    EXPECT_EQ(Pixel(20, 50), Blue);
    EXPECT_EQ(Pixel(90, 50), White);
}

TEST_F(Primitives, EdgeResultsOfClosedAreas)
{
    FillAttributeRecord fill = SolidFill(0, 1, 0);
    EdgeAttributeRecord visible = SolidEdge(0, 0, 1, 1);
    EdgeAttributeRecord hidden = NoEdge();
    // A result of 2 asks the caller to draw the edge. That happens for a hollow area with a
    // visible edge, and for edge type 2 under EdgeMode 1, where the edge is simulated. A hidden
    // edge gives 0 even when hollow, as there is nothing left to draw.
    const struct {
        int32_t style;
        const EdgeAttributeRecord* edge;
        int16_t edgeMode;
        int32_t edgeType;
        int expected;
    } cases[] = {
        {1, &visible, 0, 1, 0},   // the edge goes with the area
        {1, &hidden, 0, 1, 0},
        {0, &visible, 0, 1, 2},   // hollow: the layer draws the edge
        {0, &hidden, 0, 1, 0},
        {1, &visible, 1, 2, 2},   // simulated edge type
        {4, &visible, 0, 1, 0},
    };
    for (const auto& c : cases) {
        CurrentOptions()->EdgeMode = c.edgeMode;
        fill.interiorStyle = c.style;
        // A copy is changed, because several cases point to the same visible or hidden record.
        EdgeAttributeRecord edge = *c.edge;
        edge.edgeType = c.edgeType;
        EXPECT_EQ(GSLpolygon(ws, &edge, &fill, 4, Square, &status), c.expected) << "style " << c.style;
    }
}

TEST_F(Primitives, PolygonSetWithVisibleEdgeReturnsTwoAndKeepsItsHole)
{
    FillAttributeRecord fill = SolidFill(1, 0, 0);
    EdgeAttributeRecord edge = SolidEdge(0, 0, 0, 1);
    // Flag 3 marks the last vertex of a contour, so the eight points form two squares. Both run in
    // the same direction, so the hole appears with alternate filling; with winding filling the
    // inner square would be filled as well.
    const DevicePoint points[] = {{20, 20}, {180, 20}, {180, 180}, {20, 180},
                                  {60, 60}, {140, 60}, {140, 140}, {60, 140}};
    const int32_t flags[] = {1, 1, 1, 3, 1, 1, 1, 3};
    // Unlike a polygon with the same kind of edge, the set leaves a visible edge to the caller.
    // The area itself is drawn by this call too, which is why two records are counted at the end.
    EXPECT_EQ(GSLpolygonSet(ws, &edge, &fill, 8, points, flags, &status), 2);
    edge.visibility = 0;
    EXPECT_EQ(GSLpolygonSet(ws, &edge, &fill, 8, points, flags, &status), 0);
    Play();
    EXPECT_EQ(Pixel(40, 40), Red);
    EXPECT_EQ(Pixel(100, 100), White);   // the hole
    EXPECT_EQ(Count(EMR_POLYPOLYGON) + Count(EMR_POLYPOLYGON16), 2);
}

TEST_F(Primitives, HatchBrushCarriesColourAndStyle)
{
    FillAttributeRecord fill = SolidFill(0, 0, 1);
    fill.interiorStyle = 3;
    fill.hatchIndex = 5;
    EdgeAttributeRecord edge = NoEdge();
    GSLpolygon(ws, &edge, &fill, 4, Square, &status);
    // The repeated fill has the same attributes and must reuse the brush, so one record is
    // expected.
    GSLpolygon(ws, &edge, &fill, 4, Square, &status);
    auto brushes = All(EMR_CREATEBRUSHINDIRECT);
    ASSERT_EQ(brushes.size(), 1u);
    const LOGBRUSH32& b = brushes[0]->as<EMRCREATEBRUSHINDIRECT>().lb;
    EXPECT_EQ(b.lbStyle, UINT(BS_HATCHED));
    EXPECT_EQ(b.lbColor, RGB(0, 0, 255));
    // Hatch index 5 becomes HS_CROSS, whose GDI value is 4: the index is translated and not passed
    // on as it is.
    EXPECT_EQ(b.lbHatch, ULONG(HS_CROSS));
}

TEST_F(Primitives, PatternWithoutTableEntryIsSolidBlack)
{
    FillAttributeRecord fill = SolidFill(1, 0, 0);
    fill.interiorStyle = 2;
    fill.patternIndex = 7;
    EdgeAttributeRecord edge = NoEdge();
    // A missing entry is no refusal: the area is drawn and 0 returned, in black and not in the red
    // of the attributes.
    EXPECT_EQ(GSLpolygon(ws, &edge, &fill, 4, Square, &status), 0);
    Play();
    EXPECT_EQ(Pixel(50, 50), Black);
}

TEST_F(Primitives, RectangleAndCircleRefuseHollowAndSimulatedPatterns)
{
    const DevicePoint corners[2] = {{20, 20}, {80, 80}};
    const DevicePoint centre{100, 100};
    EdgeAttributeRecord edge = NoEdge();
    FillAttributeRecord hollow = SolidFill(1, 0, 0);
    hollow.interiorStyle = 0;
    EXPECT_EQ(GSLrectangle(ws, &edge, &hollow, corners, &status), 1);
    EXPECT_EQ(GSLcircle(ws, &edge, &hollow, &centre, 30, &status), 1);
    // A pattern that exists is drawn in tiles: refused.
    const float cells[4 * 4] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0};
    // The entry has to exist for the refusal to be tested, since a pattern without one is treated
    // as a solid fill. Its four cells are red, green, blue and white, with a fourth float per
    // cell.
    GSLpatternTable(ws, 3, 2, 2, cells, 0, &status);
    FillAttributeRecord pattern = SolidFill(0, 0, 0);
    pattern.interiorStyle = 2;
    pattern.patternIndex = 3;
    EXPECT_EQ(GSLrectangle(ws, &edge, &pattern, corners, &status), 1);
    EXPECT_EQ(GSLcircle(ws, &edge, &pattern, &centre, 30, &status), 1);
    // A refusal leaves no shape in the picture, so the caller can draw it another way without
    // painting twice.
    EXPECT_EQ(Count(EMR_RECTANGLE) + Count(EMR_ELLIPSE), 0);
}

TEST_F(Primitives, RectangleAndCircleAreDrawn)
{
    // The corners are given in descending order, so the box has to be sorted: left and top become
    // 20.
    const DevicePoint corners[2] = {{80, 80}, {20, 20}};
    const DevicePoint centre{140, 140};
    EdgeAttributeRecord edge = NoEdge();
    FillAttributeRecord fill = SolidFill(0, 0, 1);
    EXPECT_EQ(GSLrectangle(ws, &edge, &fill, corners, &status), 0);
    fill = SolidFill(1, 0, 0);
    EXPECT_EQ(GSLcircle(ws, &edge, &fill, &centre, 30, &status), 0);
    auto rectangles = All(EMR_RECTANGLE);
    ASSERT_EQ(rectangles.size(), 1u);
    const RECTL& box = rectangles[0]->as<EMRRECTANGLE>().rclBox;
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 20);
    // The record keeps the box inclusive: the call's right and bottom were 81.
    EXPECT_EQ(box.right, 80);
    EXPECT_EQ(box.bottom, 80);
    Play();
    EXPECT_EQ(Pixel(50, 50), Blue);
    EXPECT_EQ(Pixel(20, 20), Blue);
    // Without a pen GDI leaves the last row and column: as for polygons.
    EXPECT_EQ(Pixel(79, 79), Blue);
    EXPECT_EQ(Pixel(80, 50), White);
    EXPECT_EQ(Pixel(140, 140), Red);
    // (140, 112) is 28 above the centre and so within the radius of 30. (114, 114) is 26 away in
    // both directions, about 36.8 in all.
    EXPECT_EQ(Pixel(140, 112), Red);
    EXPECT_EQ(Pixel(114, 114), White);   // outside the circle, inside its box
}

TEST_F(Primitives, BackgroundModeFollowsTransparencyOnChangeOnly)
{
    FillAttributeRecord fill = SolidFill(0, 1, 0);
    EdgeAttributeRecord edge = NoEdge();
    GSLpolygon(ws, &edge, &fill, 4, Square, &status);
    GSLpolygon(ws, &edge, &fill, 4, Square, &status);
    // The first two fills share one mode record; the change of transparency adds the second.
    fill.transparency = 0;
    GSLpolygon(ws, &edge, &fill, 4, Square, &status);
    auto modes = All(EMR_SETBKMODE);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0]->as<EMRSETBKMODE>().iMode, DWORD(TRANSPARENT));
    EXPECT_EQ(modes[1]->as<EMRSETBKMODE>().iMode, DWORD(OPAQUE));
}

TEST_F(Primitives, CancelReachesTheStatusWord)
{
    // The code is planted as pending, as if a cancel had come in before the drawing call.
    g_progress.pendingCancel = ImportCancelCode;
    LineAttributeRecord line = SolidLine(1, 0, 0, 1);
    const DevicePoint points[2] = {{10, 50}, {190, 50}};
    // The result stays 0 on a cancel, so a caller has to look at status as well. GSLpollAbort
    // returns the code itself, GSLreadAbort reports it as -1.
    EXPECT_EQ(GSLpolyline(ws, &line, 2, points, &status), 0);
    EXPECT_EQ(status, ImportCancelCode);
    EXPECT_EQ(GSLpollAbort(ws), ImportCancelCode);
    EXPECT_EQ(GSLreadAbort(ws, 0, 0), -1);
    // The progress state is global, so it is cleared before the test ends, and both inquiries must
    // then return 0.
    g_progress.pendingCancel = 0;
    EXPECT_EQ(GSLpollAbort(ws), 0);
    EXPECT_EQ(GSLreadAbort(ws, 0, 0), 0);
}

// ---- Clipping and the background -------------------------------------------------------

void fillAll(GslWorkstation* ws, float red, float green, float blue)
{
    // Covers the whole 200-unit picture without an edge, so that the clip alone decides which
    // pixels take the colour. It uses a status of its own and leaves the test's untouched.
    FillAttributeRecord fill = SolidFill(red, green, blue);
    EdgeAttributeRecord edge = NoEdge();
    const DevicePoint all[4] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    int status = 0;
    GSLpolygon(ws, &edge, &fill, 4, all, &status);
}

TEST_F(Primitives, SecondClipRectangleUndoesTheFirst)
{
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    GSLclipRect(ws, 0, 100, 100, 0, &status);
    // The two rectangles meet at (100, 100) at most. If the second were intersected with the
    // first, hardly anything could be drawn and (150, 150) would stay white.
    GSLclipRect(ws, 100, 200, 200, 100, &status);
    fillAll(ws, 1, 0, 0);
    Play();
    EXPECT_EQ(Pixel(150, 150), Red);
    EXPECT_EQ(Pixel(50, 50), White);
    EXPECT_EQ(Pixel(50, 150), White);
}

TEST_F(Primitives, ClipAdjustmentsWidenHorizontally)
{
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    // An adjustment of 10 moves both vertical sides outwards, so 50..150 becomes 40..160: 45 and
    // 155 are inside, 35 is not.
    GslState.clipAdjust[0] = 10;
    GSLclipRect(ws, 50, 150, 150, 50, &status);
    fillAll(ws, 1, 0, 0);
    Play();
    EXPECT_EQ(Pixel(45, 100), Red);
    EXPECT_EQ(Pixel(155, 100), Red);
    EXPECT_EQ(Pixel(35, 100), White);
}

TEST_F(Primitives, BeginPictureForgetsTheClip)
{
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    GSLclipRect(ws, 0, 100, 100, 0, &status);
    // Delimiter 3 begins a picture and must drop the clip set before it; otherwise (150, 150),
    // outside the 100-unit rectangle, would stay white.
    GSLdelimiter(ws, 3, "next", &status);
    EXPECT_EQ(GslState.clipSelected, 0);
    fillAll(ws, 1, 0, 0);
    Play();
    EXPECT_EQ(Pixel(150, 150), Red);
}

TEST_F(Primitives, WindowEntryKeepsOneSavedRegion)
{
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    // The handle is remembered so that it can be asked about later: GetObjectType returns 0 for an
    // object that has been deleted. GslState holds one saved region at a time, and a new window
    // entry deletes the old one before or after replacing it.
    HRGN first = GslState.savedClipRegion;
    ASSERT_NE(first, nullptr);
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    EXPECT_NE(GslState.savedClipRegion, nullptr);
    EXPECT_EQ(GetObjectType(first), 0u);   // the first picture's region is gone
    // The y values are kept in the order given, 200 before 0, and not sorted.
    EXPECT_EQ(GslState.deviceRect[1], 200);
    EXPECT_EQ(GslState.deviceRect[3], 0);
    HRGN second = GslState.savedClipRegion;
    // Freeing the tables deletes the region and also clears the handle, so that it cannot be
    // deleted twice.
    GSLfreeWsTables(ws, &status);
    EXPECT_EQ(GetObjectType(second), 0u);
    EXPECT_EQ(GslState.savedClipRegion, nullptr);
}

TEST_F(Primitives, InsertWindowSetsOriginAndExtent)
{
    CurrentOptions()->InsertWindow = 1;
    GSLsetVdcWindow(ws, 10, 300, 410, 20, &status);
    auto origins = All(EMR_SETWINDOWORGEX);
    auto extents = All(EMR_SETWINDOWEXTEX);
    ASSERT_EQ(origins.size(), 1u);
    ASSERT_EQ(extents.size(), 1u);
    // The origin takes the smaller value of each axis, 10 and 20, and the extents are the positive
    // distances 410 - 10 = 400 and 300 - 20 = 280, although the y values come in descending order.
    EXPECT_EQ(origins[0]->as<EMRSETWINDOWORGEX>().ptlOrigin.x, 10);
    EXPECT_EQ(origins[0]->as<EMRSETWINDOWORGEX>().ptlOrigin.y, 20);
    EXPECT_EQ(extents[0]->as<EMRSETWINDOWEXTEX>().szlExtent.cx, 400);
    EXPECT_EQ(extents[0]->as<EMRSETWINDOWEXTEX>().szlExtent.cy, 280);
}

int32_t g_backgroundPacked = -1;
int g_backgroundCalls = 0;
int32_t __cdecl backgroundCallback(void* data, const void*, const void*, int32_t)
{
    // The call count is kept beside the value, because a colour left from an earlier call would
    // look the same as a fresh one.
    ++g_backgroundCalls;
    g_backgroundPacked = *static_cast<const int32_t*>(data);
    return 0;
}

struct BackgroundCase {
    int32_t mode;
    int expected;
    uint32_t pixel;
};

TEST_F(Primitives, BackgroundByMode)
{
    g_cixCallbacks[CixSlotOfKind(4)] = {backgroundCallback, 0};
    CurrentOptions()->BackGroundRed = 0.0f;
    CurrentOptions()->BackGroundGreen = 0.0f;
    CurrentOptions()->BackGroundBlue = 1.0f;
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    const float colour[3] = {1.0f, 0.5f, 0.0f};
    // Modes 0 and 1 both report the colour to the host and draw nothing here; they differ in the
    // result, 0 against 1.
    const BackgroundCase cases[] = {{0, 0, White}, {1, 1, White}};
    for (const auto& c : cases) {
        CurrentOptions()->BackgroundMode = c.mode;
        g_backgroundCalls = 0;
        EXPECT_EQ(GSLbackground(ws, 1, 0, colour, 0, 0, 200, 200, 1, 0, &status), c.expected);
        EXPECT_EQ(g_backgroundCalls, 1);
        // Red is in the low byte, green in the next and blue in the third. 0.5 * 255 = 127.5 is
        // rounded to 128. The value is the picture's colour, not the blue set in the options.
        EXPECT_EQ(g_backgroundPacked, 255 + 256 * 128);
    }
    // Components outside 0..1 are clamped before they are packed.
    const float wild[3] = {1.5f, -0.2f, 0.5f};
    CurrentOptions()->BackgroundMode = 0;
    GSLbackground(ws, 1, 0, wild, 0, 0, 200, 200, 1, 0, &status);
    // 1.5 is cut to 1 and gives 255, -0.2 becomes 0, and 0.5 gives 128 in the third byte. Without
    // the limits, a component could spill into its neighbour's byte.
    EXPECT_EQ(g_backgroundPacked, 255 + 65536 * 128);
    g_backgroundCalls = 0;
    // With the ninth argument 0 instead of 1 the host is not called, and the result is 0.
    EXPECT_EQ(GSLbackground(ws, 1, 0, colour, 0, 0, 200, 200, 0, 0, &status), 0);
    EXPECT_EQ(g_backgroundCalls, 0);
    // The slot is global, so it is emptied before the test ends.
    g_cixCallbacks[CixSlotOfKind(4)] = {};
    EXPECT_EQ(Count(EMR_POLYGON) + Count(EMR_POLYGON16), 0);
}

TEST_F(Primitives, SubstituteBackgroundClampsTheOptionColour)
{
    // Mode 2 paints the background in the option colour in place of the picture's, which is black
    // here so that the two can be told apart. Red 3.0 is limited to 1 and green -2.0 to 0, which
    // gives RGB(255, 0, 0).
    CurrentOptions()->BackgroundMode = 2;
    CurrentOptions()->BackGroundRed = 3.0f;     // outside 0..1 in the registry
    CurrentOptions()->BackGroundGreen = -2.0f;
    CurrentOptions()->BackGroundBlue = 0.0f;
    GSLsetVdcWindow(ws, 0, 200, 200, 0, &status);
    const float colour[3] = {0, 0, 0};
    EXPECT_EQ(GSLbackground(ws, 1, 0, colour, 0, 0, 200, 200, 1, 0, &status), 0);
    auto brushes = All(EMR_CREATEBRUSHINDIRECT);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0]->as<EMRCREATEBRUSHINDIRECT>().lb.lbColor, RGB(255, 0, 0));
    Play();
    EXPECT_EQ(Pixel(100, 100), Red);
}

}  // namespace
