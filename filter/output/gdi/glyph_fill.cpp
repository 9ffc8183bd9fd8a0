// The glyph sink of the compound-file font library: filled glyphs become one
// PolyPolygon each, stroke glyphs polylines, in the current text's colour.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "fonts/manager/font_manager.h"
#include "output/gdi/gdi_host.h"

// Nonzero gives filled glyphs an edge pen of width 1 in the text colour; at 0 fillGlyph asks
// GenLinePen for width -1.
int32_t FontEdgesSwitch = 0;

namespace {
// Bounds the pops in fillGlyph should no 0 turn up to end them.
constexpr int MaxContourPops = 200;

// Coordinates as GDI points, in fixed global memory; null when none.
POINT* copyPoints(const int16_t* coordinates, int32_t points)
{
    auto* out = static_cast<POINT*>(GlobalAlloc(GMEM_FIXED, size_t(points) * sizeof(POINT)));
    if (!out)
        return nullptr;
    for (int32_t i = 0; i < points; ++i)
        out[i] = {coordinates[2 * i], coordinates[2 * i + 1]};
    return out;
}

const float* textColour()
{
    static const float black[4] = {0, 0, 0, 1};
    return CurrentTextRecord ? CurrentTextRecord->colour : black;
}

// Both draw and return true, or return false when out of memory.
bool fillGlyph(GlyphRenderer* r, int32_t count, const int16_t* coordinates)
{
    // count is a number of coordinates, two to a point, so the pushed contour offsets are halved
    // as well.
    const int32_t total = count / 2;
    // Contour starts in points, as the renderer's 'l' calls pushed them.
    std::vector<int32_t> starts{0};
    for (int i = 0; i < MaxContourPops; ++i) {
        const int32_t v = olf_pop_Contour(r);
        if (v == 0)
            break;
        starts.push_back(v / 2);
    }
    // Leaves a 0 on the stack again, the value at which the next glyph's pops stop.
    olf_push_Contour(r, 0);
    // Lengths are differences of neighbouring starts, so these must ascend. With 8 and 14 pushed
    // and a count of 20, the starts are 0, 4, 7 and the total 10, giving contours of 4, 3 and 3
    // points.
    std::sort(starts.begin(), starts.end());
    std::vector<INT> counts;
    for (size_t i = 0; i < starts.size(); ++i) {
        const int32_t end = i + 1 < starts.size() ? starts[i + 1] : total;
        // Drops empty contours, such as those from a start pushed twice or equal to the total.
        if (end > starts[i] && end <= total)
            counts.push_back(INT(end - starts[i]));
    }
    GenTextFillBrush();
    GenLinePen(1, FontEdgesSwitch ? 1.0f : -1.0f, textColour(), 0);
    POINT* points = copyPoints(coordinates, total);
    if (!points)
        return false;
    PolyPolygon(GslMetafileDc, points, counts.data(), int(counts.size()));
    GlobalFree(points);
    return true;
}

bool strokeGlyph(int32_t count, const int16_t* coordinates)
{
    GenBkMode(CurrentTextRecord ? CurrentTextRecord->transparency : 1);
    const float height = CurrentTextRecord ? CurrentTextRecord->characterHeight : 0.0f;
    // The pen is 4% of the character height but at least 1: height 50 gives 2, height 10 or no
    // record gives 1.
    GenLinePen(1, std::max(height * 0.04f, 1.0f), textColour(), 1);
    POINT* points = copyPoints(coordinates, count / 2);
    if (!points)
        return false;
    Polyline(GslMetafileDc, points, count / 2);
    GlobalFree(points);
    return true;
}
}

int olfFillSavedPolyline(int opcode, int32_t count, int16_t* coordinates, int fill, int outline, int depth)
{
    GslTraceFormat("Entering %s\n", "olfFillSavedPolyline");
    GlyphRenderer* r = kqrRenderer();
    int32_t result = 0;
    bool drawn = true;
    if (count > 0) {
        if (fill && !outline) {
            if (opcode == 'l') {
                // An 'l' call draws nothing: it records where the next contour starts and hands
                // count back to the caller.
                olf_push_Contour(r, count);
                result = count;
            } else {
                drawn = fillGlyph(r, count, coordinates);
            }
        } else {
            drawn = strokeGlyph(count, coordinates);
        }
    }
    if (fill && depth == 0)
        olf_push_Contour(r, 0);
    if (drawn)
        GslTraceFormat("Leaving %s\n", "olfFillSavedPolyline");
    return result;
}
