// Dash patterns of the line types 2 to 15 and of private line types, and the
// walk that cuts a polyline into dashes. Used by both dash simulations: the
// output layer's (through the driver's entries) and the metafile driver's
// (through GDI). The two differ in a few weights, fitted types and shapes;
// DashSide names which one a pattern belongs to.
#pragma once
#include <cstdint>

#include "interpreter/mapping/vdc_mapping.h"

enum DashSide : int { DashOutputLayer = 0, DashDriver = 1 };

enum DashDecoration : int { DecorationNone = 0, DecorationArrow = 1, DecorationDot = 2 };

// Fewer than one device unit per cycle cannot be shown as dashes; such a
// pattern (only a private one can be that fine) is drawn solid. A walk also
// draws solid a pattern with less than this per dash and its gap.
constexpr float DashMinimumCycle = 1.0f;

// Bounds of the dash work, whatever a file's extents and patterns: one walk
// takes at most DashPrimitiveElements dashes and gaps, the walks of one
// picture DashPictureElements; from the segment that would pass either the
// rest of the primitive is drawn solid (with a trace line).
constexpr int32_t DashPrimitiveElements = 50000;
constexpr int32_t DashPictureElements = 250000;

struct DashPattern {
    DashSide side;
    int32_t lineType;
    int32_t count;           // elements, alternately dash and gap
    float* lengths;          // device units (owned, dashPatternFree)
    float* normalised;       // the lengths before per-segment fitting (owned)
    bool fitted;             // lengths are recomputed for every segment
    bool restartPerSegment;  // fitted types of the driver side restart at element 0
    int startDecoration;     // DashDecoration
    int endDecoration;
    int32_t startIndex;      // phase at the first point: element and what is left of it
    float startRemainder;    // 0: the whole element
};

// Pattern of a standard type (2..15) for a picture of width M device units.
// 0, -1 for an unsupported type, -68 out of memory.
int dashPatternStandard(DashPattern* pattern, DashSide side, int32_t lineType, int32_t pictureWidth);
// Pattern from weights and a cycle length. A weight not above 0 counts as 1.
// 0, -1 when the weights cannot make a pattern (none, or a cycle below
// DashMinimumCycle), -68 out of memory.
int dashPatternFromWeights(DashPattern* pattern, DashSide side, int32_t lineType, const float* weights,
                           int32_t count, float cycle);
// Pattern of device lengths as given (private line types: zero elements
// stay zero). 0, -1 when a length is negative or not finite or the cycle is
// below DashMinimumCycle, -68 out of memory.
int dashPatternFromLengths(DashPattern* pattern, DashSide side, int32_t lineType, const double* lengths,
                           int32_t count);
void dashPatternFree(DashPattern* pattern);

// Recomputes the lengths of a fitted pattern for one segment of length x.
void dashPatternFit(DashPattern* pattern, double x);

// Receives the dashes of a walk. A nonzero result ends the walk and is
// returned by it.
struct DashSink {
    void* context;
    int (*dash)(void* context, DevicePoint start, DevicePoint end);
    // tip, other end, DashDecoration
    int (*decoration)(void* context, DevicePoint tip, DevicePoint other, int kind);
};

// Cuts the polyline into dashes; a dash that runs over a corner is drawn as
// two pieces meeting there. Decorated first and last dashes go to the
// decoration drawer. pictureElements: the elements the picture's walks took
// so far, counted on (null: no picture bound). 0 or the sink's result.
int dashWalk(DashPattern* pattern, const DevicePoint* points, int32_t count, const DashSink& sink,
             int32_t* pictureElements);

// Shape of one dash: the straight dash, a zig-zag (type 14) or a dash with
// break marks (type 15), as a polyline. Returns the point count (at most
// DashShapeMaxPoints), 0 when the dash is not drawn. width in device units.
constexpr int DashShapeMaxPoints = 10;
int dashShape(const DashPattern& pattern, DevicePoint start, DevicePoint end, float width,
              DevicePoint out[DashShapeMaxPoints]);

// A decoration as drawn: the dash part from dashFrom to dashTo, then for
// kind arrow the triangle, for kind dot the circle. kind none: the whole
// dash other..tip only.
struct DecorationShape {
    int kind;
    DevicePoint dashFrom;
    DevicePoint dashTo;
    DevicePoint triangle[3];
    DevicePoint centre;
    float radius;
};
DecorationShape decorationShape(const DashPattern& pattern, DevicePoint tip, DevicePoint other, int kind, float width);

// The type 14 zig-zag takes its heights from this generator (1..5). Every
// metafile attached starts it again from DashRandomStart, so the same file
// gives the same shapes.
constexpr uint32_t DashRandomStart = 1;
void dashRandomSeed(uint32_t seed);
int dashRandom();
