/*
 * Checks how rectangles, circles, arcs, ellipses, splines and Bezier curves travel from the bytes
 * of a metafile to the driver, and what the layer draws when the driver has no entry for a shape,
 * refuses it or is kept from it. Shapes writes a one-picture file and runs it through the front in
 * its constructor, while Direct opens an empty picture so that a test can call the element
 * functions itself. Both compare the text log of a recording driver; the capturing entries keep
 * the points instead. Several hooks and the output state are shared globals, so a test that
 * changes them has to put them back before the next one runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "cgm_builder.h"
#include "interpreter/elements/closed_shapes.h"
#include "interpreter/elements/curve_elements.h"
#include "output/pipeline/curves.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/front/front.h"
#include "front_driver.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
// Packs a list of integers into 16-bit words, the form in which these tests write coordinates,
// counts and enumerated values.
const auto i16s = BinaryCgm::words;
using Bytes = BinaryCgm::Bytes;
using Body = std::function<void(BinaryCgm&)>;
using Log = std::vector<std::string>;
using Points = std::vector<DevicePoint>;

// A real at the default 32-bit fixed REAL PRECISION.
Bytes fixed(double v)
{
    // Rounding down keeps the fraction positive for negative values too: -0.5 becomes whole part
    // -1 and fraction 32768, that is -1 + 0.5. The value 0.70710678 gives 0 and 46341.
    const double whole = std::floor(v);
    Bytes b;
    BinaryCgm::i16(b, int(whole));
    BinaryCgm::i16(b, int((v - whole) * 65536.0 + 0.5));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    // Joins the parts in the order given and without padding, so a parameter list can mix 16-bit
    // words with 32-bit reals.
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes fixeds(std::initializer_list<double> values)
{
    // Each value takes four bytes, first the whole part and then the fraction, and the values
    // follow each other without a gap.
    Bytes b;
    for (double v : values) {
        Bytes one = fixed(v);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// One picture over a VDC extent of 0..1024, version 4.
Bytes metafile(const Body& body, bool extent = true)
{
    // The body callback adds its elements between the start of the picture body and the end of the
    // picture, so a case supplies only the element under test.
    BinaryCgm m;
    m.beginMetafile("shapes").version(4);
    m.beginPicture("p");
    if (extent)
        m.element(el::VDC_EXTENT, i16s({0, 0, 1024, 1024}));
    m.beginPictureBody();
    body(m);
    m.endPicture().endMetafile();
    return m.data;
}

// The driver's own background keeps the picture's polygon out of the log.
int backgroundEntry(void*, int, int32_t, const float*, float, float, float, float, int, int, int* status)
{
    *status = 0;
    // Result 0 says that the driver has dealt with the background, so the layer draws nothing for
    // it.
    return 0;
}

// Polylines and polygons point by point, for the tessellated fallbacks.
struct Captured {
    // One entry for each driver call, in call order, so the sizes also show how a long curve was
    // split.
    std::vector<Points> polylines;
    std::vector<Points> polygons;
    int dots = 0;
};
// Driver entries are plain functions without access to the test object, so they find the place to
// store points through this global. It must point at a living Captured or be null, in which case
// the entries draw nothing and store nothing.
Captured* captured;

int capturePolyline(void*, const LineAttributeRecord*, int32_t n, const DevicePoint* p, int* status)
{
    *status = 0;
    // The points are copied, because the array belongs to the caller and is not kept beyond this
    // call.
    if (captured)
        captured->polylines.emplace_back(p, p + n);
    return 0;
}

int capturePolygon(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t n, const DevicePoint* p,
                   int* status)
{
    *status = 0;
    // Here too the ring is stored as it arrives, including a repeated first point, which is why a
    // rectangle counts five points.
    if (captured)
        captured->polygons.emplace_back(p, p + n);
    return 0;
}

int captureDot(void*, const LineAttributeRecord*, const DevicePoint*, int* status)
{
    *status = 0;
    // Dots are only counted, since a shape that has shrunk to a point is checked through the text
    // log.
    if (captured)
        ++captured->dots;
    return 0;
}

// Any value but the first takes the curve entries away. Capturing goes further and replaces the
// polyline, polygon and dot entries, so these calls no longer show in the driver's log but in
// Captured.
enum Entries { WithCurveEntries, WithoutCurveEntries, Capturing };

// One picture through the front with the identity mapping (option 34).
struct Shapes {
    // Members are destroyed in reverse order, so the front goes first, while the driver and the
    // captured points still exist.
    RecordingDriver driver;
    Captured got;
    Front front;
    int status = 0;

    // setup runs before the driver is attached, options after the front's
    // own options.
    explicit Shapes(const Bytes& bytes, Entries entries = WithCurveEntries,
                    const std::function<void(Shapes&)>& setup = {}, bool identity = true,
                    const std::function<void(Shapes&)>& options = {})
    {
        // The basic entries go in first and the slots are changed afterwards, so each replacement
        // below acts on a filled table.
        driver.addOutputEntries();
        OutputDriverTable& t = driver.table;
        setDriverEntry<Slot_background>(t, backgroundEntry);
        if (entries == WithCurveEntries) {
            driver.addCurveEntries();
        } else {
            // The rectangle, circle and polybezier slots are emptied one by one, which leaves the
            // layer nothing to call for these shapes and makes it tessellate them.
            driver.emptySlot<Slot_rectangle>();
            driver.emptySlot<Slot_circle>();
            driver.emptySlot<Slot_polybezier>();
        }
        if (entries == Capturing) {
            setDriverEntry<Slot_polyline>(t, capturePolyline);
            setDriverEntry<Slot_polygon>(t, capturePolygon);
            setDriverEntry<Slot_dot>(t, captureDot);
        }
        // Set before the file is opened, so no drawing call can come in without a place to go.
        captured = &got;
        // The last moment to change the driver's table or its answers before the front is given
        // the driver.
        if (setup)
            setup(*this);
        const std::string path = testfiles::writeTemp("closed-shapes.cgm", bytes);
        status = front.open(path, driver);
        // Options are set between opening and drawing: they need an open front, and the picture
        // has to be interpreted under them. The caller's options come after this one and can
        // therefore override it.
        if (identity)
            front.option(34, 1);
        if (options)
            options(*this);
        // Skipped if the open failed, so status keeps the first failure. The second 1 ends the
        // range at the first picture.
        if (status == 0)
            status = front.command(CmdPicturesByNumber, {1, 1});
    }
    ~Shapes()
    {
        // The captured points die with this object, so the global pointer must not stay behind.
        // The body of a destructor runs before the members are destroyed, so nothing is captured
        // while front and driver shut down.
        captured = nullptr;
        // Takes back the allocation limit that the hostile-size test sets through its setup hook,
        // also when an assertion leaves that test early.
        kqrFailAbove(0);
    }

    // Primitive entries and errors, in order.
    Log drawn() const
    {
        // Prefixes without a trailing blank take in a family: "circularArc" also matches
        // circularArcClose, and "ellipticalArc" its closed form. Errors are on the list, so an
        // expected log without them also demands that none was reported.
        static const char* kinds[] = {"polyline ",   "disjointPolyline ", "polygon ",      "polygonSet ",
                                      "polybezier ", "rectangle ",        "circle ",       "dot ",
                                      "circularArc", "ellipse ",          "ellipticalArc", "hyperbolicArc ",
                                      "parabolicArc ", "nub ",            "nurb ",         "connectingEdge ",
                                      "error "};
        Log out;
        for (const auto& line : driver.log)
            for (const char* k : kinds)
                if (line.compare(0, std::strlen(k), k) == 0) {
                    // Each line is taken once, even if a second prefix were to match it, and the
                    // driver's order is kept.
                    out.push_back(line);
                    break;
                }
        return out;
    }
    std::vector<int> errors() const { return driver.errors; }
};

double distance(DevicePoint a, DevicePoint b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// ---- Driver entries present ------------------------------------------------------

struct EntryCase {
    const char* name;
    Body body;
    // The complete list of lines, compared exactly and in order. An empty list means that the
    // element neither draws nor reports an error.
    Log drawn;
};

TEST(ClosedShapes, EachElementReachesItsDriverEntry)
{
    // In the expected lines a positive sweep runs counterclockwise and closure is -1 for an open
    // arc, 0 for a pie and 1 for a chord. The reversed arc from (1,0) to (0,1) covers the other
    // way round: a quarter turn less a whole one is -4.71239, or -270 degrees.
    const EntryCase cases[] = {
        {"RECTANGLE", [](BinaryCgm& m) { m.element(el::RECTANGLE, i16s({10, 20, 30, 40})); },
         {"rectangle 10,20 30,40 [s0 c1 e0]"}},
        {"CIRCLE", [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({50, 60, 10})); }, {"circle 50,60 r10 [s0 c1 e0]"}},
        // First and third points exchanged: from (-10,0) over (0,10) to (10,0).
        {"CIRCULAR ARC 3 POINT", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({10, 0, 0, 10, -10, 0})); },
         {"circularArc 0,0 start -10,0 r10 sweep -3.14159 closure -1 [t1 c1 w1.024]"}},
        {"CIRCULAR ARC 3 POINT CLOSE pie", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT_CLOSE, i16s({0, -5, 5, 0, 0, 5, 0})); },
         {"circularArcClose 0,0 start 0,-5 r5 sweep 3.14159 closure 0 [s0 c1 e0]"}},
        {"CIRCULAR ARC CENTRE", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE, i16s({100, 100, 1, 0, 0, 1, 20})); },
         {"circularArc 100,100 start 1,0 r20 sweep 1.5708 closure -1 [t1 c1 w1.024]"}},
        {"CIRCULAR ARC CENTRE CLOSE chord",
         [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_CLOSE, i16s({100, 100, 1, 0, -1, 0, 20, 1})); },
         {"circularArcClose 100,100 start 1,0 r20 sweep 3.14159 closure 1 [s0 c1 e0]"}},
        {"CIRCULAR ARC CENTRE REVERSED",
         [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_REVERSED, i16s({100, 100, 1, 0, 0, 1, 20})); },
         {"circularArc 100,100 start 1,0 r20 sweep -4.71239 closure -1 [t1 c1 w1.024]"}},
        // The same vectors reversed: a whole turn clockwise, not nothing.
        {"CIRCULAR ARC CENTRE REVERSED full turn",
         [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_REVERSED, i16s({100, 100, 1, 0, 2, 0, 20})); },
         {"circularArc 100,100 start 1,0 r20 sweep -6.28319 closure -1 [t1 c1 w1.024]"}},
        {"ELLIPSE", [](BinaryCgm& m) { m.element(el::ELLIPSE, i16s({100, 100, 150, 100, 100, 120})); },
         {"ellipse 100,100 150,100 100,120 [s0 c1 e0]"}},
        {"ELLIPTICAL ARC", [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC, i16s({100, 100, 150, 100, 100, 120, 1, 0, 0, 1})); },
         {"ellipticalArc 100,100 150,100 100,120 vectors 1,0 0,1 sweep 1.5708 closure -1 [t1 c1 w1.024]"}},
        // A clockwise conjugate frame turns the sweep clockwise.
        {"ELLIPTICAL ARC CLOSE clockwise frame",
         [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC_CLOSE, i16s({100, 100, 150, 100, 100, 80, 1, 0, 0, -1, 0})); },
         {"ellipticalArcClose 100,100 150,100 100,80 vectors 1,0 0,-1 sweep -1.5708 closure 0 [s0 c1 e0]"}},
        {"HYPERBOLIC ARC",
         [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 2, -1, 2, 1})); },
         {"hyperbolicArc 0,0 10,0 0,10 vectors 2,-1 2,1 [t1 c1 w1.024]"}},
        {"PARABOLIC ARC", [](BinaryCgm& m) { m.element(el::PARABOLIC_ARC, i16s({0, 0, 10, 0, 0, 10})); },
         {"parabolicArc 0,0 10,0 0,10 [t1 c1 w1.024]"}},
    };
    for (const EntryCase& c : cases) {
        // Each case gets a driver and a front of its own, so no attribute or log line carries over
        // from the one before.
        Shapes s(metafile(c.body));
        EXPECT_EQ(s.status, 0) << c.name;
        EXPECT_EQ(s.drawn(), c.drawn) << c.name;
    }
}

// ---- Driver entries absent: the tessellation ----------------------------------------

struct FallbackCase {
    const char* name;
    Body body;
    size_t polylines;        // with the point counts below
    size_t polygons;
    // Counts the points as the driver receives them, including the point that closes a ring.
    size_t points;           // of the one figure drawn
    DevicePoint centre;
    double radius;           // 0: not on a circle
};

TEST(ClosedShapes, WithoutTheirEntriesShapesAreTessellated)
{
    // The segment count is the arc length in device units, rounded. A half circle of radius 20 is
    // 62.8 long: 63 segments and 64 points, and the closing point makes 65. A quarter pie of the
    // same radius has 31 segments and 32 points, plus the centre and the first point again, 34 in
    // all. The quarter ellipse takes a fourth of 109.96, so 27 segments and 28 points.
    const FallbackCase cases[] = {
        {"RECTANGLE as a ring", [](BinaryCgm& m) { m.element(el::RECTANGLE, i16s({10, 20, 30, 40})); }, 0, 1, 5, {}, 0},
        // 2 pi 10 device units at one per nominal unit: 63 segments.
        {"CIRCLE", [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({50, 60, 10})); }, 0, 1, 64, {50, 60}, 10},
        // Half a turn of radius 10: 31 segments.
        {"ARC 3 POINT", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({10, 0, 0, 10, -10, 0})); }, 1, 0, 32, {0, 0},
         10},
        // The chord closes the ring: arc points plus the first again.
        {"ARC CENTRE CLOSE chord", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_CLOSE, i16s({100, 100, 1, 0, -1, 0, 20, 1})); },
         0, 1, 65, {100, 100}, 0},
        // A pie adds the centre, then the first point closes it.
        {"ARC CENTRE CLOSE pie", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_CLOSE, i16s({100, 100, 1, 0, 0, 1, 20, 0})); },
         0, 1, 34, {100, 100}, 0},
        {"ARC CENTRE REVERSED", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_REVERSED, i16s({100, 100, 1, 0, 0, 1, 20})); }, 1, 0,
         95, {100, 100}, 20},
        // (50 + 20) 2 pi / 4 = 110 segments: 111 points, and the layer
        // closes the ring the rotations left a little open.
        {"ELLIPSE", [](BinaryCgm& m) { m.element(el::ELLIPSE, i16s({100, 100, 150, 100, 100, 120})); }, 0, 1, 112,
         {100, 100}, 0},
        {"ELLIPTICAL ARC quarter",
         [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC, i16s({100, 100, 150, 100, 100, 120, 1, 0, 0, 1})); }, 1, 0, 28,
         {100, 100}, 0},
        {"HYPERBOLIC ARC", [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 2, -1, 2, 1})); }, 1,
         0, 12, {}, 0},
        {"PARABOLIC ARC", [](BinaryCgm& m) { m.element(el::PARABOLIC_ARC, i16s({0, 0, 10, 0, 0, 10})); }, 1, 0, 80, {}, 0},
    };
    for (const FallbackCase& c : cases) {
        Shapes s(metafile(c.body), Capturing);
        EXPECT_EQ(s.status, 0) << c.name;
        EXPECT_EQ(s.errors(), std::vector<int>{}) << c.name;
        // Fatal, like the next one, because the first polyline or polygon is read straight after.
        // Each case draws a single figure, either open or filled.
        ASSERT_EQ(s.got.polylines.size(), c.polylines) << c.name;
        ASSERT_EQ(s.got.polygons.size(), c.polygons) << c.name;
        const Points& p = c.polylines ? s.got.polylines[0] : s.got.polygons[0];
        EXPECT_EQ(p.size(), c.points) << c.name;
        // A radius of 0 skips the check, as for the pie, whose ring contains the centre itself,
        // and for the ellipses, whose points lie at differing distances.
        if (c.radius > 0) {
            for (const DevicePoint& q : p)
                EXPECT_NEAR(distance(q, c.centre), c.radius, 1e-3) << c.name;
        }
    }
}

TEST(ClosedShapes, FallbackArcsStartAndEndWhereTheElementSays)
{
    {
        // The element runs from (10,0) over the top to (-10,0), yet the points are expected from
        // -10 to 10: this arc is drawn from its third point to its first.
        Shapes s(metafile([](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({10, 0, 0, 10, -10, 0})); }), Capturing);
        ASSERT_EQ(s.got.polylines.size(), 1u);
        const Points& p = s.got.polylines[0];
        EXPECT_NEAR(p.front().x, -10, 1e-4);
        // Point 16 of 32 lies about 93 degrees along the half turn, where y is 9.99. An arc
        // through the bottom would have a negative y here.
        EXPECT_GT(p[p.size() / 2].y, 9.9);   // through the top
        EXPECT_NEAR(p.back().x, 10, 1e-4);
    }
    {
        // Reversed from (1,0) to (0,1): three quarters clockwise, through (0,-1).
        Shapes s(metafile([](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_REVERSED, i16s({100, 100, 1, 0, 0, 1, 20})); }),
                 Capturing);
        ASSERT_EQ(s.got.polylines.size(), 1u);
        const Points& p = s.got.polylines[0];
        EXPECT_NEAR(p.front().x, 120, 1e-3);
        // A third of the way round 270 degrees is the bottom of the circle. Index 31 of 94
        // segments is 89 degrees, so y is 80.003 and within the tolerance.
        EXPECT_NEAR(p[p.size() / 3].y, 80, 1e-2);
        EXPECT_NEAR(p.back().y, 120, 1e-3);
    }
    {
        // The quarter of the ellipse from the first conjugate point to the second.
        Shapes s(metafile([](BinaryCgm& m) {
                     m.element(el::ELLIPTICAL_ARC, i16s({100, 100, 150, 100, 100, 120, 1, 0, 0, 1}));
                 }),
                 Capturing);
        ASSERT_EQ(s.got.polylines.size(), 1u);
        const Points& p = s.got.polylines[0];
        // The direction vectors (1,0) and (0,1) count along the conjugate axes, so the arc runs
        // from (150,100) to (100,120). The loop below puts each point into the equation of an
        // ellipse with half axes 50 and 20.
        EXPECT_NEAR(p.front().x, 150, 1e-3);
        EXPECT_NEAR(p.back().y, 120, 1e-3);
        for (const DevicePoint& q : p)
            EXPECT_NEAR(std::pow((q.x - 100) / 50, 2) + std::pow((q.y - 100) / 20, 2), 1.0, 1e-4);
    }
}

// A driver that refuses (result 1) has the layer draw the shape after all.
TEST(ClosedShapes, RefusedEntriesAreSimulated)
{
    struct Case {
        const char* name;
        // The slot whose answer is set to 1, so that only this entry refuses and the others still
        // accept.
        DriverSlot slot;
        Body body;
        const char* entryLine;   // prefix of the driver call
        const char* fallback;    // prefix of the layer's drawing
    };
    // The point counts match those of a driver without the entries: refusing a shape leads to the
    // same tessellation as not offering it.
    const Case cases[] = {
        {"rectangle", Slot_rectangle, [](BinaryCgm& m) { m.element(el::RECTANGLE, i16s({10, 20, 30, 40})); }, "rectangle ",
         "polygon 5: 10,20 30,20 30,40 10,40 10,20"},
        {"circle", Slot_circle, [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({50, 60, 10})); }, "circle ",
         "polygon 64:"},
        {"open arc", Slot_circularArc, [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE, i16s({100, 100, 1, 0, 0, 1, 20})); },
         "circularArc ", "polyline 32:"},
        {"closed arc", Slot_circularArcClose,
         [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_CLOSE, i16s({100, 100, 1, 0, -1, 0, 20, 1})); },
         "circularArcClose ", "polygon 65:"},
        {"ellipse", Slot_ellipse, [](BinaryCgm& m) { m.element(el::ELLIPSE, i16s({100, 100, 150, 100, 100, 120})); },
         "ellipse ", "polygon 112:"},
        {"elliptical arc", Slot_ellipticalArc,
         [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC, i16s({100, 100, 150, 100, 100, 120, 1, 0, 0, 1})); },
         "ellipticalArc ", "polyline 28:"},
        {"hyperbolic arc", Slot_hyperbolicArc,
         [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 2, -1, 2, 1})); }, "hyperbolicArc ",
         "polyline 12:"},
        {"parabolic arc", Slot_parabolicArc, [](BinaryCgm& m) { m.element(el::PARABOLIC_ARC, i16s({0, 0, 10, 0, 0, 10})); },
         "parabolicArc ", "polyline 80: 10,0"},
    };
    for (const Case& c : cases) {
        Shapes s(metafile(c.body), WithCurveEntries, [&](Shapes& x) { x.driver.answers[c.slot] = 1; });
        const Log d = s.drawn();
        // Exactly two lines, first the refused call and then the layer's own drawing. A third
        // would mean that the shape was drawn twice.
        ASSERT_EQ(d.size(), 2u) << c.name;
        EXPECT_EQ(d[0].compare(0, std::strlen(c.entryLine), c.entryLine), 0) << c.name << ": " << d[0];
        // Only the start is compared, because the coordinates of a tessellated curve follow after
        // the point count.
        EXPECT_EQ(d[1].compare(0, std::strlen(c.fallback), c.fallback), 0) << c.name << ": " << d[1];
    }
}

// ---- Degenerate shapes ---------------------------------------------------------------

TEST(ClosedShapes, DegenerateShapes)
{
    // With the middle point outside, as in (0,0), (30,0), (10,0), the arc passes through infinity:
    // it becomes two lines that leave the end points in opposite directions, with their far ends
    // at x -32767 and 32767. Ellipses whose axes collapse draw nothing at all, not even a dot. The
    // hyperbola is handed on as it stands, since the driver has an entry for it.
    const EntryCase cases[] = {
        {"rectangle with equal corners", [](BinaryCgm& m) { m.element(el::RECTANGLE, i16s({7, 7, 7, 7})); },
         {"dot 7,7 [t1 c1 w1.024]"}},
        {"circle of radius 0", [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({5, 6, 0})); }, {"dot 5,6 [t1 c1 w1.024]"}},
        {"circle of negative radius", [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({5, 6, -3})); },
         {"dot 5,6 [t1 c1 w1.024]"}},
        {"centre arc of radius 0", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE, i16s({5, 6, 1, 0, 0, 1, 0})); },
         {"dot 5,6 [t1 c1 w1.024]"}},
        {"three equal points", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({3, 4, 3, 4, 3, 4})); },
         {"dot 3,4 [t1 c1 w1.024]"}},
        {"collinear, middle between", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({0, 0, 5, 5, 10, 10})); },
         {"polyline 2: 0,0 10,10 [t1 c1 w1.024]"}},
        {"collinear, middle outside", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({0, 0, 30, 0, 10, 0})); },
         {"polyline 2: 0,0 -32767,0 [t1 c1 w1.024]", "polyline 2: 10,0 32767,0 [t1 c1 w1.024]"}},
        // P1 = P3: the whole circle on the diameter P1 P2.
        {"first and third equal", [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({0, 0, 0, 20, 0, 0})); },
         {"circularArc 0,10 start 0,-10 r10 sweep 6.28319 closure -1 [t1 c1 w1.024]"}},
        {"ellipse with collinear conjugate points",
         [](BinaryCgm& m) { m.element(el::ELLIPSE, i16s({0, 0, 10, 10, 20, 20})); }, {}},
        {"ellipse with a zero axis", [](BinaryCgm& m) { m.element(el::ELLIPSE, i16s({0, 0, 10, 0, 0, 0})); }, {}},
        {"elliptical arc with a zero axis",
         [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC, i16s({0, 0, 0, 0, 0, 10, 1, 0, 0, 1})); }, {}},
        // Tessellated (no entry): the direction is parallel to the conjugate axis.
        {"impossible hyperbola", [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 0, 1, 2, 1})); },
         {"hyperbolicArc 0,0 10,0 0,10 vectors 0,1 2,1 [t1 c1 w1.024]"}},
    };
    for (const EntryCase& c : cases) {
        Shapes s(metafile(c.body));
        EXPECT_EQ(s.status, 0) << c.name;
        EXPECT_EQ(s.drawn(), c.drawn) << c.name;
    }
}

TEST(ClosedShapes, DegenerateCurvesWithoutEntriesDrawNothingOrLittle)
{
    // Counts only, because the point of these cases is whether anything is drawn; none of them may
    // report an error either.
    struct Case {
        const char* name;
        Body body;
        size_t polylines;
        size_t polygons;
    };
    const Case cases[] = {
        {"impossible hyperbola", [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 0, 1, 2, 1})); },
         0, 0},
        {"hyperbola outside the asymptotes",
         [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 1, 2, 2, 1})); }, 0, 0},
        {"zero-length ellipse axes", [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC_CLOSE, i16s({0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1})); },
         0, 0},
        // A huge radius stays within the cap of one segment per degree.
        {"huge circle", [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({0, 0, 32767})); }, 0, 1},
    };
    // The circle of radius 32767 is about 205,900 units round, which would mean as many segments.
    // Capped at 360 segments it has 361 points, and one more to close the ring gives the 362
    // allowed below.
    for (const Case& c : cases) {
        Shapes s(metafile(c.body), Capturing);
        EXPECT_EQ(s.errors(), std::vector<int>{}) << c.name;
        EXPECT_EQ(s.got.polylines.size(), c.polylines) << c.name;
        EXPECT_EQ(s.got.polygons.size(), c.polygons) << c.name;
        for (const Points& p : s.got.polygons)
            EXPECT_LE(p.size(), 362u) << c.name;
    }
}

// ---- Mapping --------------------------------------------------------------------------

int rotatedExtent(void*, float* rectangle, int* status)
{
    *status = 0;
    // Two corners, x before y. VDC (0,0) goes to the first, (0,1024), and VDC (1024,1024) to the
    // second, so device y is 1024 less VDC y.
    rectangle[0] = 0;
    rectangle[1] = 1024;   // device y runs down
    rectangle[2] = 1024;
    rectangle[3] = 0;
    return 0;
}

TEST(ClosedShapes, MirroredDeviceTurnsTheSweep)
{
    // VDC y up, device y down: the arc through the top of the VDC circle
    // must pass the device point above the centre in VDC terms.
    Shapes s(metafile([](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_3_POINT, i16s({110, 100, 100, 110, 90, 100})); }), Capturing,
             [](Shapes& x) { setDriverEntry<Slot_inquireDeviceExtent>(x.driver.table, rotatedExtent); },
             false);
    ASSERT_EQ(s.got.polylines.size(), 1u);
    // The middle one of the 32 points lies half a step beyond the top, which moves x by about 0.5
    // but y by only 0.01. Hence the wide tolerance for x and the narrow one for y.
    const Points& p = s.got.polylines[0];
    // VDC (100, 110) is device (100, 914): the half above the centre.
    EXPECT_NEAR(p[p.size() / 2].x, 100, 1.0);
    EXPECT_NEAR(p[p.size() / 2].y, 914, 0.1);
    for (const DevicePoint& q : p) {
        EXPECT_NEAR(distance(q, {100, 924}), 10, 1e-3);
        // Device y grows downwards, so no point of the upper half may exceed the centre's 924.
        EXPECT_LE(q.y, 924 + 1e-3);
    }
    EXPECT_NEAR(p.front().x, 90, 1e-2);
    EXPECT_NEAR(p.back().x, 110, 1e-2);
}

TEST(ClosedShapes, RotatedRectangleIsAPolygon)
{
    // Option 18 turns the picture by 30 degrees: no rectangle entry then.
    const Bytes file = metafile([](BinaryCgm& m) { m.element(el::RECTANGLE, i16s({412, 412, 612, 612})); });
    // The identity mapping is off in both runs here, so the picture goes through the ordinary
    // mapping that option 18 turns.
    Shapes s(file, WithCurveEntries, {}, false, [](Shapes& x) { x.front.option(18, 30); });
    // Only the kind of call is compared, for the polygon with its point count, because the
    // coordinates depend on the mapping. Five points are the four corners and the first again.
    Log kinds;
    for (const auto& line : s.drawn())
        kinds.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(kinds, Log{"polygon 5"});
    // The same file without the rotation is the counter-check: it must still use the rectangle
    // entry.
    Shapes upright(file, WithCurveEntries, {}, false);
    kinds.clear();
    for (const auto& line : upright.drawn())
        kinds.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(kinds, Log{"rectangle"});
}

// Circles stay circles only under a similarity; a segment transformation
// that scales one axis makes them ellipses.
struct Direct {
    RecordingDriver driver;
    Front front;
    // Runs an empty picture to set up the interpreter's state, which the tests then go on using
    // after the command has returned. This object has to live as long as a test calls element
    // functions, since its front and driver stand behind that state.
    explicit Direct(const DeviceMatrix& m = {1, 1, 0, 0, 0, 0})
    {
        driver.addOutputEntries();
        driver.addCurveEntries();
        setDriverEntry<Slot_background>(driver.table, backgroundEntry);
        const std::string path = testfiles::writeTemp("direct-shapes.cgm", metafile([](BinaryCgm&) {}));
        // EXPECT, because the fatal assertions of gtest can't be used in a constructor.
        EXPECT_EQ(front.open(path, driver), 0);
        front.option(34, 1);
        EXPECT_EQ(front.command(CmdPicturesByNumber, {1, 1}), 0);
        // Set after the command, so that nothing the picture does can replace the test's matrix.
        currentOutputState()->mainMatrix = m;
        // Drops what opening the empty picture logged; from here on the log holds only the test's
        // own calls.
        driver.log.clear();
    }
    Log drawn() const
    {
        Log out;
        // Leaves out attribute, bracket and cell colour lines and keeps all others, unlike Shapes,
        // which lists what it wants. A call of an unforeseen kind therefore shows up and fails the
        // comparison.
        for (const auto& line : driver.log)
            if (line.find("Attributes") == std::string::npos && line.compare(0, 7, "bracket") != 0 &&
                line.compare(0, 21, "transparentCellColour") != 0)
                out.push_back(line);
        return out;
    }
};

VdcPoint point(int x, int y)
{
    // Coordinates go through the interpreter's own conversion for integer VDC, matching the type
    // that the element functions are given when the file has integer coordinates.
    VdcPoint p;
    makeIntVdcPoint(x, y, &p);
    return p;
}

VdcValue value(int v)
{
    // Same as for points, used for radii and for the single components of direction vectors.
    VdcValue r;
    makeIntVdcValue(v, &r);
    return r;
}

TEST(ClosedShapes, AnisotropicMappingTurnsCirclesIntoEllipses)
{
    struct Case {
        const char* name;
        // Numbering the members from 0, the expected results follow from x' = m0 x + m4 y and y' =
        // m5 x + m1 y; the other two are zero here. The rotation takes (10,10) to 6 - 8 = -2 and 6
        // + 8 = 14.
        DeviceMatrix matrix;
        Log drawn;
    };
    // An ellipse line gives the centre and the images of the points one radius away along x and y.
    // Under the shear (10,10), (15,10) and (10,15) become (20,10), (25,10) and (25,15). Looking at
    // the two scales alone would wrongly call that a circle, so the test for a similarity has to
    // include the off-diagonal members.
    const Case cases[] = {
        {"x scaled by 2", {2, 1, 0, 0, 0, 0}, {"ellipse 20,10 30,10 20,15 [s0 c1 e0]"}},
        {"mirrored similarity stays a circle", {1, -1, 0, 0, 0, 0}, {"circle 10,-10 r5 [s0 c1 e0]"}},
        // Shear: equal diagonal, yet no similarity.
        {"shear", {1, 1, 0, 0, 1, 0}, {"ellipse 20,10 25,10 25,15 [s0 c1 e0]"}},
        // A quarter turn with unequal scales leaves the diagonal zero.
        {"quarter turn scaled", {0, 0, 0, 0, -2, 1}, {"ellipse -20,10 -20,15 -30,10 [s0 c1 e0]"}},
        {"rotation stays a circle", {0.6f, 0.6f, 0, 0, -0.8f, 0.8f}, {"circle -2,14 r5 [s0 c1 e0]"}},
    };
    for (const Case& c : cases) {
        Direct d(c.matrix);
        // Called directly, because the matrix set above would not survive a file being interpreted
        // anew.
        miicircle(point(10, 10), value(5));
        EXPECT_EQ(d.drawn(), c.drawn) << c.name;
    }
}

TEST(ClosedShapes, AnisotropicArcsKeepTheirDirection)
{
    // A clockwise 3-point arc over the top, x scaled by 2: the ellipse's
    // conjugate frame runs clockwise too.
    const VdcPoint arc[3] = {point(-10, 0), point(0, 10), point(10, 0)};
    {
        // This arc keeps its direction and starts at its own first point, -10 scaled to -20. The
        // second conjugate point is (0,-10), so the frame and the negative sweep agree in running
        // clockwise.
        Direct d({2, 1, 0, 0, 0, 0});
        miiarc3p(arc);
        EXPECT_EQ(d.drawn(),
                  Log{"ellipticalArc 0,0 20,0 0,-10 vectors -20,0 20,0 sweep -3.14159 closure -1 [t1 c1 w1.024]"});
    }
    Direct d({2, 1, 0, 0, 0, 0});
    d.driver.emptySlot<Slot_ellipticalArc>();
    setDriverEntry<Slot_polyline>(d.driver.table, capturePolyline);
    // The output state holds a table of its own, so changes made after opening have no effect
    // until the driver's table is assigned to it again.
    currentOutputState()->driver = d.driver.table;
    Captured got;
    captured = &got;
    miiarc3p(arc);
    // Reversed centre arc from (1,0) to (0,1): three quarters clockwise.
    const ReversedArcRecord reversed{point(0, 0), value(1), value(0), value(0), value(1), value(10)};
    miiarcctrr(reversed);
    // Cleared before the first assertion: a failing ASSERT leaves the test at once, and the global
    // would go on pointing at a local that no longer exists.
    captured = nullptr;
    ASSERT_EQ(got.polylines.size(), 2u);
    const Points& p = got.polylines[0];
    EXPECT_NEAR(p.front().x, -20, 1e-3);
    EXPECT_GT(p[p.size() / 2].y, 9.9);   // over the top, not the bottom
    EXPECT_NEAR(p.back().x, 20, 1e-3);
    const Points& q = got.polylines[1];
    EXPECT_NEAR(q.front().x, 20, 1e-3);
    // A third of 270 degrees clockwise from (20,0) is the bottom point, where y is close to -10;
    // the y axis is not scaled.
    EXPECT_LT(q[q.size() / 3].y, -9.9);   // through the bottom
    EXPECT_NEAR(q.back().y, 10, 1e-3);
}

// Result 0 on a driver that draws no edges: the interpreter outlines it.
TEST(ClosedShapes, DrawnInteriorStillGetsItsVisibleEdge)
{
    // Changing the visibility alone isn't enough: the change bit tells the layer that the edge
    // attributes it last sent are out of date.
    const auto edgesOn = [] {
        currentAttrBlock()->edgeVisibility = 1;
        currentOutputState()->attributeChangeBits |= ChangeEdge;
    };
    {
        Direct d;
        edgesOn();
        miirect(point(10, 20), point(30, 40));
        Log primitives;
        // Cut at the bracket with the attributes, so that only the geometry is compared. The patch
        // runs 0.512 units along both sides that meet in the first corner.
        for (const auto& line : d.drawn())
            primitives.push_back(line.substr(0, line.find(" [")));
        // The outline with its closing-corner patch.
        EXPECT_EQ(primitives, (Log{"rectangle 10,20 30,40", "polyline 5: 10,20 30,20 30,40 10,40 10,20",
                                   "polyline 3: 10.512,20 10,20 10,20.512"}));
    }
    {
        Direct d;
        edgesOn();
        miicircle(point(50, 60), value(10));
        const Log drawn = d.drawn();
        // The filled circle, its outline and the patch at the closing point. The count is asserted
        // first, because the lines are then read by index.
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0], "circle 50,60 r10 [s0 c1 e1]");
        EXPECT_EQ(drawn[1].compare(0, 12, "polyline 64:"), 0) << drawn[1];
        EXPECT_EQ(drawn[2].compare(0, 11, "polyline 3:"), 0) << drawn[2];
    }
    {
        // A driver that draws edges itself needs no outline.
        Direct d;
        edgesOn();
        // This flag marks the device as one with edge widths of its own, and the layer then leaves
        // the edge to the driver's circle entry.
        currentOutputState()->device.edgeWidths.flag = 1;
        miicircle(point(50, 60), value(10));
        EXPECT_EQ(d.drawn(), Log{"circle 50,60 r10 [s0 c1 e1]"});
    }
    {
        // Result 2: the interior is drawn, the layer draws the edge even so.
        Direct d;
        edgesOn();
        currentOutputState()->device.edgeWidths.flag = 1;
        // Together with the flag set above, this shows that the result of the call outweighs what
        // the device claims to be able to do.
        d.driver.answers[Slot_circle] = 2;
        miicircle(point(50, 60), value(10));
        const Log drawn = d.drawn();
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[1].compare(0, 12, "polyline 64:"), 0) << drawn[1];
    }
    {
        Direct d;
        // With the edge left invisible, result 0 completes the shape and nothing is added.
        miicircle(point(50, 60), value(10));
        EXPECT_EQ(d.drawn(), Log{"circle 50,60 r10 [s0 c1 e0]"});
    }
}

// Option 16: bit value 1 keeps open curves from the driver, 2 filled shapes.
TEST(ClosedShapes, OverrideBitsKeepShapesFromTheDriver)
{
    struct Case {
        const char* name;
        int bits;
        Body body;
        const char* first;   // prefix of the first primitive drawn
    };
    // Circle and open arc appear with both bits, to show that each bit leaves the other group
    // alone: the circle is tessellated under 2 only, the open arc under 1 only. The closed arc
    // counts as a filled shape. The spline and the Bezier curve go with the open curves.
    const Case cases[] = {
        {"circle, bit 2", 2, [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({50, 60, 10})); }, "polygon 64:"},
        {"circle, bit 1", 1, [](BinaryCgm& m) { m.element(el::CIRCLE, i16s({50, 60, 10})); }, "circle "},
        {"open arc, bit 1", 1, [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE, i16s({100, 100, 1, 0, 0, 1, 20})); },
         "polyline 32:"},
        {"open arc, bit 2", 2, [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE, i16s({100, 100, 1, 0, 0, 1, 20})); },
         "circularArc "},
        {"closed arc, bit 2", 2,
         [](BinaryCgm& m) { m.element(el::CIRCULAR_ARC_CENTRE_CLOSE, i16s({100, 100, 1, 0, -1, 0, 20, 1})); }, "polygon 65:"},
        {"rectangle, bit 2", 2, [](BinaryCgm& m) { m.element(el::RECTANGLE, i16s({10, 20, 30, 40})); }, "polygon 5:"},
        {"ellipse, bit 2", 2, [](BinaryCgm& m) { m.element(el::ELLIPSE, i16s({100, 100, 150, 100, 100, 120})); },
         "polygon 112:"},
        {"elliptical arc, bit 1", 1,
         [](BinaryCgm& m) { m.element(el::ELLIPTICAL_ARC, i16s({100, 100, 150, 100, 100, 120, 1, 0, 0, 1})); },
         "polyline 28:"},
        {"hyperbolic arc, bit 1", 1,
         [](BinaryCgm& m) { m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 2, -1, 2, 1})); }, "polyline 12:"},
        {"parabolic arc, bit 1", 1, [](BinaryCgm& m) { m.element(el::PARABOLIC_ARC, i16s({0, 0, 10, 0, 0, 10})); },
         "polyline 80:"},
        {"spline, bit 1", 1,
         [](BinaryCgm& m) {
             // Order 2 with 3 points needs 2 + 3 = 5 knots. The last two reals are the start and
             // end of the parameter range.
             m.element(el::NON_UNIFORM_B_SPLINE,
                       concat({i16s({2, 3}), i16s({0, 0, 10, 0, 10, 10}), fixeds({0, 0, 1, 2, 2}), fixeds({0, 2})}));
         },
         "polyline 200:"},
        {"polybezier, bit 1", 1, [](BinaryCgm& m) { m.element(el::POLYBEZIER, i16s({1, 0, 0, 0, 20, 30, 20, 30, 0})); },
         "polyline 31:"},
    };
    for (const Case& c : cases) {
        // The option is passed through the options hook, after the file is open and before the
        // picture is drawn.
        Shapes s(metafile(c.body), WithCurveEntries, {}, true, [&](Shapes& x) { x.front.option(16, c.bits); });
        const Log d = s.drawn();
        // Without this check an element that draws nothing would make the next line read an empty
        // list.
        ASSERT_FALSE(d.empty()) << c.name;
        EXPECT_EQ(d[0].compare(0, std::strlen(c.first), c.first), 0) << c.name << ": " << d[0];
    }
}

// Application-structure capture reports each shape's region before drawing.
Log regionLog;
void rectangleRegion(int32_t n, const DevicePoint* p)
{
    // Logs the number of points and the x of the second, the opposite corner. For (1,2) to (30,40)
    // that gives "rectangle 2 30".
    regionLog.push_back("rectangle " + std::to_string(n) + " " + std::to_string(int(p[1].x)));
}
void circleRegion(DevicePoint c, float r) { regionLog.push_back("circle " + std::to_string(int(c.x)) + " r" + std::to_string(int(r))); }
void arcRegion(DevicePoint, DevicePoint, float r, float, int closure)
{
    // Radius and closure are enough to tell this report from the others. Numbers are cut to
    // integers, so the text doesn't depend on how a float is printed.
    regionLog.push_back("arc r" + std::to_string(int(r)) + " closure " + std::to_string(closure));
}
void ellipseRegion(DevicePoint c, const DevicePoint*) { regionLog.push_back("ellipse " + std::to_string(int(c.x))); }
void ellipticalArcRegion(DevicePoint, const DevicePoint*, const DevicePoint*, float, int closure)
{
    regionLog.push_back("ellipticalArc closure " + std::to_string(closure));
}
void bezierRegion(int continuity, int32_t n, const DevicePoint*)
{
    regionLog.push_back("polybezier " + std::to_string(continuity) + " " + std::to_string(n));
}

TEST(ClosedShapes, RegionCaptureReportsEachShape)
{
    Direct d;
    *shapeRegionReports() = ShapeRegionReports{rectangleRegion, circleRegion, arcRegion,
                                               ellipseRegion,   ellipticalArcRegion, bezierRegion};
    regionLog.clear();
    // Capture is switched on after the picture has run, so only the calls below can reach the
    // report functions.
    currentOutputState()->apsCapture = 1;
    const VdcPoint vectors[2] = {point(1, 0), point(0, 1)};
    const VdcPoint bezier[7] = {point(0, 0), point(1, 1), point(2, 1), point(3, 0),
                                point(4, 1), point(5, 1), point(6, 0)};
    miirect(point(1, 2), point(30, 40));
    miicircle(point(50, 60), value(10));
    miiarcctrc(point(0, 0), vectors[0], vectors[1], value(7), 0);
    miiellipse({point(100, 100), {point(150, 100), point(100, 120)}});
    miiellarc({point(100, 100), {point(150, 100), point(100, 120)}}, vectors);
    // A Bezier element comes in stages: the start carries the continuity, here 2, the next call
    // the points, and the last one ends it. The region is still reported once, with all 7 points.
    miipbezier(StageStart, 2, nullptr);
    miipbezier(StageAdd, 7, bezier);
    miipbezier(StageFinish, 0, nullptr);
    currentOutputState()->apsCapture = 0;
    // Drawn with capture off, so it must not add a second circle to the log.
    miicircle(point(50, 60), value(10));
    *shapeRegionReports() = ShapeRegionReports{};
    EXPECT_EQ(regionLog, (Log{"rectangle 2 30", "circle 50 r10", "arc r7 closure 0", "ellipse 100",
                              "ellipticalArc closure -1", "polybezier 2 7"}));
}

// Outside input: sizes from the file never decide what is allocated.
TEST(ClosedShapes, HostileSplineAndBezierSizes)
{
    // The number of knots needed is order plus points, so order 32767 with 4 points asks for 32771
    // while three are given. The first case announces 32767 points and holds three. Data that runs
    // out ends in -35, data left over in -37, and a negative count draws and reports nothing.
    const EntryCase cases[] = {
        {"a billion control points announced, three given",
         [](BinaryCgm& m) { m.element(el::NON_UNIFORM_B_SPLINE, concat({i16s({2}), i16s({0x7FFF}), i16s({0, 0, 10, 0, 10, 10})})); },
         {"error -35 at 4/24"}},
        {"order 32767 with 4 points",
         [](BinaryCgm& m) {
             m.element(el::NON_UNIFORM_B_SPLINE, concat({i16s({32767, 4}), i16s({0, 0, 10, 0, 10, 10, 0, 10}), fixeds({0, 1, 2})}));
         },
         {"error -35 at 4/24"}},
        // No knots to read: the reals left over are too much data.
        {"negative order",
         [](BinaryCgm& m) {
             m.element(el::NON_UNIFORM_B_SPLINE, concat({i16s({-5, 3}), i16s({0, 0, 10, 0, 10, 10}), fixeds({0, 0, 1, 2})}));
         },
         {"error -37 at 4/24"}},
        {"negative count", [](BinaryCgm& m) { m.element(el::NON_UNIFORM_RATIONAL_B_SPLINE, i16s({2, -3})); }, {}},
    };
    for (const EntryCase& c : cases) {
        // Allocations above a megabyte fail, so an unbounded one shows up.
        Shapes s(metafile(c.body), Capturing, [](Shapes&) { kqrFailAbove(1 << 20); });
        // The list includes error lines, so this checks the error code and the absence of any dot
        // at the same time.
        EXPECT_EQ(s.drawn(), c.drawn) << c.name;
        EXPECT_TRUE(s.got.polylines.empty()) << c.name;
    }
}

// ---- Splines and Bezier curves ----------------------------------------------------------

struct SplineCase {
    const char* name;
    Body body;
    Log drawn;               // with the entries
    std::vector<int> errors;
    // Compared with the size of the polyline that reaches the capturing entry.
    size_t fallbackPoints;   // of the one polyline drawn without them (0: none)
};

Bytes nub(int order, std::initializer_list<int> points, std::initializer_list<double> knots, double start,
          double end)
{
    // The points are a flat list of x and y, so there are half as many points as numbers. The
    // caller has to supply order plus points knots, as the length isn't checked here.
    const int n = int(points.size() / 2);
    return concat({i16s({order, n}), i16s(points), fixeds(knots), fixed(start), fixed(end)});
}

TEST(ClosedShapes, SplineElements)
{
    // Missing data and unusable data differ: a list that ends too early gives -35, while order 4
    // with 3 points, or no points at all, is complete as data and is passed over without an error.
    // In either case nothing is drawn, with or without the driver's entries.
    const SplineCase cases[] = {
        {"NUB of order 2",
         [](BinaryCgm& m) { m.element(el::NON_UNIFORM_B_SPLINE, nub(2, {0, 0, 10, 0, 10, 10}, {0, 0, 1, 2, 2}, 0, 2)); },
         {"nub order2 3: 0,0 10,0 10,10 knots 0,0,1,2,2 t0..2 [t1 c1 w1.024]"},
         {},
         200},
        {"NUB without its end value",
         [](BinaryCgm& m) {
             m.element(el::NON_UNIFORM_B_SPLINE, concat({i16s({2, 3}), i16s({0, 0, 10, 0, 10, 10}), fixeds({0, 0, 1, 2, 2, 0})}));
         },
         {"error -35 at 4/24"},
         {-35},
         0},
        {"NUB whose points end early",
         [](BinaryCgm& m) { m.element(el::NON_UNIFORM_B_SPLINE, concat({i16s({2, 3}), i16s({0, 0, 10, 0})})); },
         {"error -35 at 4/24"},
         {-35},
         0},
        // Order above the point count: de Boor would read before the first point.
        {"NUB of order 4 with 3 points",
         [](BinaryCgm& m) { m.element(el::NON_UNIFORM_B_SPLINE, nub(4, {0, 0, 10, 0, 10, 10}, {0, 0, 0, 0, 1, 1, 1}, 0, 1)); },
         {},
         {},
         0},
        {"NUB with no points", [](BinaryCgm& m) { m.element(el::NON_UNIFORM_B_SPLINE, i16s({2, 0})); }, {}, {}, 0},
        {"NURB of order 3",
         [](BinaryCgm& m) {
             m.element(el::NON_UNIFORM_RATIONAL_B_SPLINE, concat({nub(3, {100, 0, 100, 100, 0, 100}, {0, 0, 0, 1, 1, 1}, 0, 1), fixeds({1, 0.5, 1})}));
         },
         {"nurb order3 3: 100,0 100,100 0,100 knots 0,0,0,1,1,1 t0..1 weights 1,0.5,1 [t1 c1 w1.024]"},
         {},
         200},
        {"NURB without its weights",
         [](BinaryCgm& m) { m.element(el::NON_UNIFORM_RATIONAL_B_SPLINE, nub(3, {100, 0, 100, 100, 0, 100}, {0, 0, 0, 1, 1, 1}, 0, 1)); },
         {"error -35 at 4/25"},
         {-35},
         0},
    };
    for (const SplineCase& c : cases) {
        {
            // Each case runs twice, first with the spline entries, where the parameters are
            // compared as text, and then without them.
            Shapes s(metafile(c.body));
            EXPECT_EQ(s.drawn(), c.drawn) << c.name;
            EXPECT_EQ(s.errors(), c.errors) << c.name;
        }
        {
            Shapes s(metafile(c.body), Capturing);
            EXPECT_EQ(s.got.polylines.size(), c.fallbackPoints ? 1u : 0u) << c.name;
            if (!s.got.polylines.empty()) {
                EXPECT_EQ(s.got.polylines[0].size(), c.fallbackPoints) << c.name;
            }
        }
    }
}

TEST(ClosedShapes, RationalSplineWeightsBendTheCurve)
{
    // Weight sqrt(2)/2 on the corner of a quadratic makes a quarter circle.
    const Bytes file = metafile([](BinaryCgm& m) {
        // The curve starts at (200,100), ends at (100,200) and is pulled towards the corner
        // (200,200). With equal weights its middle would be (175,175), 106 from (100,100); with
        // the smaller weight it is (170.7,170.7), exactly 100 away.
        m.element(el::NON_UNIFORM_RATIONAL_B_SPLINE,
                  concat({nub(3, {200, 100, 200, 200, 100, 200}, {0, 0, 0, 1, 1, 1}, 0, 1), fixeds({1, 0.70710678, 1})}));
    });
    Shapes s(file, Capturing);
    ASSERT_EQ(s.got.polylines.size(), 1u);
    // Checking each point, not just the middle, shows that the weights are divided out along the
    // whole curve.
    for (const DevicePoint& q : s.got.polylines[0])
        EXPECT_NEAR(distance(q, {100, 100}), 100.0, 2e-2);
}

Bytes bezierPoints(int continuity, int count)
{
    // The continuity word comes first. Points follow at x = 10 i with y going 0, 5, 10 and round
    // again, so point 4 is (40,5). A count of 0 leaves the word alone.
    Bytes b = i16s({continuity});
    for (int i = 0; i < count; ++i) {
        Bytes xy = i16s({10 * i, (i % 3) * 5});
        b.insert(b.end(), xy.begin(), xy.end());
    }
    return b;
}

TEST(ClosedShapes, PolybezierTable)
{
    struct Case {
        const char* name;
        Bytes params;
        // Passed to option 11, the largest number of points the layer hands to the driver in one
        // call.
        int perCall;
        Log drawn;                  // with the driver's polybezier entry
        // Continuous data of n points holds (n - 1) / 3 whole curves, so 7 give two and 6 give
        // one; discontinuous data takes four points for each.
        std::vector<size_t> curves; // points per tessellated curve without it
        std::vector<int> errors;
    };
    // In the chunked case a curve of 31 points has 30 segments. Polylines of 8 points cover 7
    // segments each and repeat the point where they meet, so four of them cover 28 and a last one
    // of 3 points the remaining 2. Of the three driver calls, the first alone carries first1 and
    // the last alone last1.
    const Case cases[] = {
        {"continuous, 7 points: two curves sharing the fourth", bezierPoints(2, 7), 1024,
         {"polybezier 2 7: 0,0 10,5 20,10 30,0 40,5 50,10 60,0 first1 last1 [t1 c1 w1.024]"}, {31, 31}, {}},
        {"continuous, 6 points: one curve", bezierPoints(2, 6), 1024,
         {"polybezier 2 6: 0,0 10,5 20,10 30,0 40,5 50,10 first1 last1 [t1 c1 w1.024]"}, {31}, {}},
        {"discontinuous, 8 points: two curves", bezierPoints(1, 8), 1024,
         {"polybezier 1 8: 0,0 10,5 20,10 30,0 40,5 50,10 60,0 70,5 first1 last1 [t1 c1 w1.024]"}, {31, 31}, {}},
        // Beyond the points per call the gathered whole curves go out; the
        // last point waits for the next batch.
        {"continuous in chunks", bezierPoints(2, 13), 8,
         {"polybezier 2 7: 0,0 10,5 20,10 30,0 40,5 50,10 60,0 first1 last0 [t1 c1 w1.024]",
          "polybezier 2 4: 60,0 70,5 80,10 90,0 first0 last0 [t1 c1 w1.024]",
          "polybezier 2 4: 90,0 100,5 110,10 120,0 first0 last1 [t1 c1 w1.024]"},
         // Four curves of 31 points, each in polylines of at most 8.
         {8, 8, 8, 8, 3, 8, 8, 8, 8, 3, 8, 8, 8, 8, 3, 8, 8, 8, 8, 3}, {}},
        {"without points", bezierPoints(2, 0), 1024, {}, {}, {}},
        // An odd value count: the element ends with -35 and draws nothing.
        {"broken point list", concat({bezierPoints(2, 4), i16s({5})}), 1024, {"error -35 at 4/26"}, {}, {-35}},
    };
    for (const Case& c : cases) {
        const Bytes file = metafile([&](BinaryCgm& m) { m.element(el::POLYBEZIER, c.params); });
        // Both runs share the limit, since it splits Bezier calls and plain polylines alike.
        const auto options = [&](Shapes& x) { x.front.option(11, c.perCall); };
        {
            Shapes s(file, WithCurveEntries, {}, true, options);
            EXPECT_EQ(s.drawn(), c.drawn) << c.name;
            EXPECT_EQ(s.errors(), c.errors) << c.name;
        }
        {
            Shapes s(file, Capturing, {}, true, options);
            std::vector<size_t> sizes;
            for (const Points& p : s.got.polylines)
                sizes.push_back(p.size());
            EXPECT_EQ(sizes, c.curves) << c.name;
        }
    }
}

// ---- Figures and suppression -------------------------------------------------------------

// The figure collector's stage calls, so figure handling can be observed.
std::vector<std::string>* figureLog;
// Stands in for the real collector and logs the stage, the number of points and the rounded x of
// the first one, which tells where a shape starts.
int figureStage(int stage, const DevicePoint* points, int32_t count, int* status)
{
    *status = 0;
    if (figureLog)
        figureLog->push_back("figure " + std::to_string(stage) + " " + std::to_string(count) +
                             (count > 0 ? " from " + std::to_string(int(std::lround(points[0].x))) : ""));
    return 0;
}

TEST(ClosedShapes, ShapesInAGatheredFigureReachTheFigureNotTheDriver)
{
    Log stages;
    figureLog = &stages;
    // The service table is global, so the real collector is kept here and put back after the run.
    auto* const real = outputLayerServices()->figure;
    {
        // The inner block ends the run, including the destruction of the front, before the real
        // collector returns.
        Shapes s(metafile([](BinaryCgm& m) {
                     m.element(el::BEGIN_FIGURE);
                     m.element(el::CIRCLE, i16s({50, 60, 10}));
                     m.element(el::HYPERBOLIC_ARC, i16s({0, 0, 10, 0, 0, 10, 2, -1, 2, 1}));
                     m.element(el::CIRCULAR_ARC_3_POINT, i16s({10, 0, 0, 10, -10, 0}));
                     m.element(el::END_FIGURE);
                 }),
                 WithCurveEntries, {}, true, [](Shapes&) { outputLayerServices()->figure = figureStage; });
        // Nothing may reach the driver, neither a shape entry nor a tessellated line, although the
        // curve entries are present.
        EXPECT_EQ(s.drawn(), Log{});
    }
    outputLayerServices()->figure = real;
    figureLog = nullptr;
    // The circle opens and closes a sub-path round its boundary; the arc keeps
    // the element's direction (no exchange), its 32 points go in as drawn.
    EXPECT_EQ(stages, (Log{"figure 0 0", "figure 1 0", "figure 2 64 from 57", "figure 1 0", "figure 2 12 from 12",
                           "figure 2 32 from 10"}));
}

// CONNECTING EDGE makes the edge into the next primitive visible; the
// collector's two services stand in for the figure here.
int32_t lastEdgeFlag;
// Chooses between a figure that has collected an edge and one that has not.
bool figureEmpty;
int edgeSnapshots;
// Null tells the caller that there is no edge to mark, and it has to check for that before
// writing.
int32_t* lastFlagOfFigure() { return figureEmpty ? nullptr : &lastEdgeFlag; }
void snapshotEdges() { ++edgeSnapshots; }

TEST(ClosedShapes, ConnectingEdgeMarksTheLastCollectedEdge)
{
    struct Case {
        const char* name;
        int16_t minorState;
        bool empty;
        int32_t visibility;
        bool changed;
        int32_t flag;
        int snapshots;
    };
    // The expected flag follows the edge visibility, and the snapshot follows the change of
    // attributes, independently of each other: an invisible edge leaves the flag at 0 but still
    // takes a snapshot. An empty figure or a state outside a figure does neither.
    const Case cases[] = {
        {"visible edge, attributes changed", 1, false, 1, true, 1, 1},
        {"visible edge, attributes as sent", 1, false, 1, false, 1, 0},
        {"invisible edge", 1, false, 0, true, 0, 1},
        {"empty figure", 1, true, 1, true, 0, 0},
        {"outside a figure", 0, false, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        Direct d;
        OutputLayerServices& services = *outputLayerServices();
        services.figureLastEdgeFlag = lastFlagOfFigure;
        services.figureEdgeSnapshot = snapshotEdges;
        lastEdgeFlag = 0;
        edgeSnapshots = 0;
        figureEmpty = c.empty;
        currentAttrBlock()->edgeVisibility = c.visibility;
        currentOutputState()->attributeChangeBits |= ChangeEdge;
        // Sending the edge attributes now settles the change marked above, so the connecting edge
        // finds nothing new to take a snapshot of.
        if (!c.changed)
            outEdgeAttributes();
        currentContext()->minorState = c.minorState;
        // Sending the attributes may have logged lines of its own; cleared here, the log begins
        // with the call under test.
        d.driver.log.clear();
        miiconnedge();
        currentContext()->minorState = 0;
        // Both hooks go back to null before the checks, as the ASSERT below can leave the test
        // early and the service table outlives it.
        services.figureLastEdgeFlag = nullptr;
        services.figureEdgeSnapshot = nullptr;
        EXPECT_EQ(lastEdgeFlag, c.flag) << c.name;
        EXPECT_EQ(edgeSnapshots, c.snapshots) << c.name;
        ASSERT_FALSE(d.drawn().empty()) << c.name;
        EXPECT_EQ(d.drawn()[0].compare(0, 15, "connectingEdge "), 0) << c.name;
    }
}

TEST(ClosedShapes, SuppressedElementsAreReadNotDrawn)
{
    Shapes s(metafile([](BinaryCgm& m) { m.element(el::CIRCLE, i16s({50, 60, 10})); }), WithCurveEntries,
             [](Shapes&) {});
    // A counter-check that this circle does draw when nothing is suppressed.
    EXPECT_EQ(s.drawn().size(), 1u);
    currentOutputState()->suppressElement = 1;
    s.driver.log.clear();
    const VdcPoint arc[3] = {point(-10, 0), point(0, 10), point(10, 0)};
    miicircle(point(1, 1), value(3));
    miirect(point(1, 1), point(3, 3));
    miiarc3p(arc);
    // The Bezier curve goes through all of its stages, since each one has to respect the flag:
    // points let in at the second stage could otherwise be drawn at the third.
    miipbezier(0, 2, nullptr);
    miipbezier(1, 3, arc);
    miipbezier(2, 0, nullptr);
    // Reset before the check, so that the flag doesn't stay set in the shared state.
    currentOutputState()->suppressElement = 0;
    EXPECT_EQ(s.drawn(), Log{});
}

// ---- Corpus ---------------------------------------------------------------------------------

const char* kindName(int id)
{
    // Covers the shapes this test counts. The null for any other id doubles as a filter: the
    // corpus test uses it to pass over elements of other kinds.
    switch (id) {
    case el::RECTANGLE.id: return "RECTANGLE";
    case el::CIRCLE.id: return "CIRCLE";
    case el::CIRCULAR_ARC_3_POINT.id: return "ARC 3 POINT";
    case el::CIRCULAR_ARC_3_POINT_CLOSE.id: return "ARC 3 POINT CLOSE";
    case el::CIRCULAR_ARC_CENTRE.id: return "ARC CENTRE";
    case el::CIRCULAR_ARC_CENTRE_CLOSE.id: return "ARC CENTRE CLOSE";
    case el::ELLIPSE.id: return "ELLIPSE";
    case el::ELLIPTICAL_ARC.id: return "ELLIPTICAL ARC";
    case el::ELLIPTICAL_ARC_CLOSE.id: return "ELLIPTICAL ARC CLOSE";
    case el::CIRCULAR_ARC_CENTRE_REVERSED.id: return "ARC CENTRE REVERSED";
    case el::CONNECTING_EDGE.id: return "CONNECTING EDGE";
    case el::HYPERBOLIC_ARC.id: return "HYPERBOLIC ARC";
    case el::PARABOLIC_ARC.id: return "PARABOLIC ARC";
    case el::NON_UNIFORM_B_SPLINE.id: return "NUB";
    case el::NON_UNIFORM_RATIONAL_B_SPLINE.id: return "NURB";
    case el::POLYBEZIER.id: return "POLYBEZIER";
    default: return nullptr;
    }
}

bool drawingLine(const std::string& line)
{
    // Attribute, bracket and error lines don't count as drawing, so an element that only sends its
    // colours is still seen as not drawn.
    static const char* kinds[] = {"polyline ", "polygon ", "polygonSet ", "polybezier ", "rectangle ",
                                  "circle ",   "dot ",     "circularArc", "ellipse",     "ellipticalArc"};
    for (const char* k : kinds)
        if (line.compare(0, std::strlen(k), k) == 0)
            return true;
    return false;
}

// The drawings of the S1000D set use circles, arcs, ellipses and Bezier
// curves: every such element must now draw, and the walk stays clean.
TEST(ClosedShapes, CorpusDrawingsDrawTheirCurves)
{
    int files = 0;
    for (const auto& path : testfiles::corpusFiles()) {
        const std::string name = testfiles::baseName(path);
        if (name.compare(0, 4, "ICN-") != 0)
            continue;
        ++files;
        RecordingDriver driver;
        driver.addOutputEntries();
        driver.emptySlot<Slot_polybezier>();   // as the metafile driver: tessellated
        Front f;
        ASSERT_EQ(f.open(path, driver), 0) << name;
        EXPECT_EQ(f.command(CmdPicturesByNumber, {1, 0}), 0) << name;
        EXPECT_EQ(driver.eventsStartingWith("error"), Log{}) << name;
        std::map<int, int> elements, drawn;
        // The id of the element now being read, or -1 between elements and inside those that
        // aren't counted.
        int open = -1;
        bool drew = false;
        // The log is read as a sequence: "bracket 1 kind 7" begins an element, drawing lines after
        // it belong to that element, and "bracket 2 kind 7" ends it and adds it to the totals.
        // Several lines from one element count as a single drawing.
        for (const auto& line : driver.log) {
            int id = 0;
            // sscanf returns 1 only if the text before the number matched and the number was read,
            // so other bracket lines fall through to the branches below.
            if (std::sscanf(line.c_str(), "bracket 1 kind 7 id %d", &id) == 1) {
                open = kindName(id) ? id : -1;
                drew = false;
            } else if (open > 0 && drawingLine(line)) {
                drew = true;
            } else if (open > 0 && line.compare(0, 16, "bracket 2 kind 7") == 0) {
                ++elements[open];
                if (drew)
                    ++drawn[open];
                open = -1;
            }
        }
        std::string report = name + ":";
        for (const auto& e : elements) {
            // The lookup adds a zero for an element that never drew, which is the number wanted
            // here; the loop runs over the other map and isn't disturbed.
            report += std::string(" ") + kindName(e.first) + " " + std::to_string(drawn[e.first]) + "/" +
                      std::to_string(e.second);
            // Degenerate ellipses and arcs too short for 3 points draw nothing
            // by rule; everything else draws.
            if (e.first != el::ELLIPSE.id && e.first != el::ELLIPTICAL_ARC.id && e.first != el::ELLIPTICAL_ARC_CLOSE.id && e.first != el::CONNECTING_EDGE.id) {
                EXPECT_EQ(drawn[e.first], e.second) << name << " " << kindName(e.first);
            } else if (e.first != el::CONNECTING_EDGE.id) {
                // At least three quarters have to draw, written without a division: 3 of 4 passes
                // with 12 against 12, 2 of 3 fails with 8 against 9.
                EXPECT_GE(drawn[e.first] * 4, e.second * 3) << name << " " << kindName(e.first);
            }
        }
        std::printf("%s\n", report.c_str());
    }
    // Without a corpus the test passes having checked nothing. With one, at least one file name
    // must have matched the prefix.
    if (!testfiles::corpusFiles().empty()) {
        EXPECT_GT(files, 0);
    }
}
}
