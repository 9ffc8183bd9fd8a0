// Segments recorded as they are read and replayed at COPY SEGMENT: copies
// with translations, the inheritance filter, the segment transformation,
// copies inside segments, and segments that copy themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "interpreter/elements/segment_elements.h"
#include "front_driver.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/interpreter_context.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
struct Walk {
    std::vector<std::string> polylines;   // "x,y x,y [attributes]"
    std::vector<std::string> log;
    std::vector<int> errors;
    int status = 0;
    int32_t clipInheritance = 0;
};

Walk walkFile(const std::string& path, RecordingDriver& driver)
{
    driver.addOutputEntries();
    Walk w;
    Front f;
    w.status = f.open(path, driver);
    if (w.status == 0)
        w.status = f.command(CmdPicturesByNumber, {1, 0});
    w.clipInheritance = f.handle->currentAttributes.clipInheritance;
    for (const auto& call : driver.log) {
        w.log.push_back(call);
        if (call.rfind("polyline ", 0) == 0)
            w.polylines.push_back(call.substr(call.find(": ") + 2));
    }
    w.errors = driver.errors;
    return w;
}

// Pictures of 100 x 100 VDC (device 0..1) in clear text.
Walk walkText(const std::vector<std::string>& bodies)
{
    std::string text = "BEGMF 'segments'; MFVERSION 3;\n";
    for (const auto& body : bodies)
        text += "BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY;\n" + body + "\nENDPIC;\n";
    text += "ENDMF;\n";
    RecordingDriver driver;
    return walkFile(testfiles::writeTemp("segments.cgm", text), driver);
}

Walk walkText(const std::string& body) { return walkText(std::vector<std::string>{body}); }

const char* const Segment1 = "BEGSEG 1; LINE (0,0) (10,0); ENDSEG;\n";
}

TEST(Segments, CopiesDrawTheSegmentWhereTheirMatricesSay)
{
    Walk w = walkText(std::string(Segment1) + "COPYSEG 1 1 0 0 1 20 0 no; COPYSEG 1 1 0 0 1 0 30 no;"
                                              "COPYSEG 1 0 1 -1 0 50 50 no; COPYSEG 1 2 0 0 2 0 0 no;");
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.polylines, (std::vector<std::string>{
                               "0,0 0.1,0 [t1 c1 w1.024]",
                               "0.2,0 0.3,0 [t1 c1 w1.024]",
                               "0,0.3 0.1,0.3 [t1 c1 w1.024]",
                               "0.5,0.5 0.5,0.6 [t1 c1 w1.024]",
                               "0,0 0.2,0 [t1 c1 w1.024]",
                           }));
    EXPECT_EQ(w.errors, std::vector<int>{});
}

// The line colour of a copy: the segment's, unless the filter names it
// (alone or in a group) with STATE LIST.
TEST(Segments, InheritanceFilterChoosesBetweenSegmentAndState)
{
    struct Case {
        const char* filter;
        const char* colour;
    } cases[] = {
        {"", "c1"},   // every flag starts at SEGMENT
        {"INHFILTER linecolr stlist;", "c2"},
        {"INHFILTER lineattr stlist;", "c2"},
        {"INHFILTER allinh stlist;", "c2"},
        {"INHFILTER linetype linewidth stlist;", "c1"},
        {"INHFILTER markerattr stlist;", "c1"},
        {"INHFILTER allinh stlist; INHFILTER linecolr seg;", "c1"},
        {"INHFILTER allinh stlist; INHFILTER lineattr seg;", "c1"},
    };
    for (const Case& c : cases) {
        Walk w = walkText(std::string("LINECOLR 1;") + Segment1 + "LINECOLR 2;" + c.filter + "COPYSEG 1 1 0 0 1 0 50 no;");
        ASSERT_EQ(w.polylines.size(), 2u) << c.filter;
        EXPECT_EQ(w.polylines[1], std::string("0,0.5 0.1,0.5 [t1 ") + c.colour + " w1.024]") << c.filter;
    }
}

// Copy matrix first, then the segment transformation (only when the copy
// applies it), then the mapping.
TEST(Segments, SegmentTransformationAppliesAfterTheCopyMatrix)
{
    const std::string segment = "BEGSEG 2; SEGTRAN 2 2 0 0 2 0 0; LINE (0,0) (10,0); ENDSEG;\n";
    Walk yes = walkText(segment + "COPYSEG 2 1 0 0 1 10 0 yes;");
    Walk no = walkText(segment + "COPYSEG 2 1 0 0 1 10 0 no;");
    ASSERT_EQ(yes.polylines.size(), 2u);
    ASSERT_EQ(no.polylines.size(), 2u);
    EXPECT_EQ(yes.polylines[1], "0.2,0 0.4,0 [t1 c1 w1.024]");
    EXPECT_EQ(no.polylines[1], "0.1,0 0.2,0 [t1 c1 w1.024]");
}

TEST(Segments, SegmentCopiedInsideASegment)
{
    Walk w = walkText(std::string(Segment1) +
                      "BEGSEG 3; COPYSEG 1 1 0 0 1 0 50 no; ENDSEG;\n"
                      "COPYSEG 3 1 0 0 1 20 0 no;");
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.polylines, (std::vector<std::string>{
                               "0,0 0.1,0 [t1 c1 w1.024]",
                               "0,0.5 0.1,0.5 [t1 c1 w1.024]",
                               "0.2,0.5 0.3,0.5 [t1 c1 w1.024]",
                           }));
}

// A segment that copies itself, or two that copy each other, are replayed
// to a bounded depth and then refused; the file goes on.
TEST(Segments, SelfCopiesAreRefusedAtABoundedDepth)
{
    for (const char* body : {"BEGSEG 4; LINE (0,0) (10,0); COPYSEG 4 1 0 0 1 0 1 no; ENDSEG; COPYSEG 4 1 0 0 1 0 1 no;",
                             "BEGSEG 5; LINE (0,0) (10,0); COPYSEG 6 1 0 0 1 0 1 no; ENDSEG;"
                             "BEGSEG 6; COPYSEG 5 1 0 0 1 0 1 no; ENDSEG; COPYSEG 5 1 0 0 1 0 1 no;"}) {
        Walk w = walkText(std::string(body) + " LINE (0,90) (10,90);");
        ASSERT_EQ(w.status, 0) << body;
        ASSERT_GT(w.polylines.size(), 10u) << body;
        EXPECT_LT(w.polylines.size(), 60u) << body;
        EXPECT_EQ(w.polylines.back(), "0,0.9 0.1,0.9 [t1 c1 w1.024]") << body;
        bool refused = false;
        for (int e : w.errors)
            refused = refused || e == -51;
        EXPECT_TRUE(refused) << body;
    }
}

// Two self-copies per replay would ask for 2^17 replays within the depth
// bound: the picture stops at its replay limit, draws what follows, and the
// next picture has a limit of its own.
TEST(Segments, NestedCopiesStopAtThePictureReplayLimit)
{
    const std::string doubling = "BEGSEG 4; LINE (0,0) (10,0); COPYSEG 4 1 0 0 1 0 1 no; COPYSEG 4 1 0 0 1 0 1 no; ENDSEG;"
                                 "COPYSEG 4 1 0 0 1 0 1 no; LINE (0,90) (10,90);";
    Walk w = walkText({doubling, doubling});
    ASSERT_EQ(w.status, 0);
    size_t ends = 0;
    for (const auto& p : w.polylines)
        ends += p == "0,0.9 0.1,0.9 [t1 c1 w1.024]" ? 1 : 0;
    EXPECT_EQ(ends, 2u);
    // Each picture: the segment drawn as it is recorded, its replays, the last line.
    EXPECT_EQ(w.polylines.size(), size_t(2 * (MaxSegmentReplaysPerPicture + 2)));
}

// Segment identifiers belong to their picture: a later picture's segment of
// the same identifier is recorded anew.
TEST(Segments, EachPictureRecordsItsOwnSegments)
{
    Walk w = walkText({std::string(Segment1) + "COPYSEG 1 1 0 0 1 0 50 no;",
                       "BEGSEG 1; LINE (0,0) (0,10); ENDSEG; COPYSEG 1 1 0 0 1 50 0 no;"});
    EXPECT_EQ(w.polylines, (std::vector<std::string>{
                               "0,0 0.1,0 [t1 c1 w1.024]",
                               "0,0.5 0.1,0.5 [t1 c1 w1.024]",
                               "0,0 0,0.1 [t1 c1 w1.024]",
                               "0.5,0 0.5,0.1 [t1 c1 w1.024]",
                           }));
}

TEST(Segments, CopyOfAnUnknownSegmentDrawsNothing)
{
    Walk w = walkText("COPYSEG 9 1 0 0 1 0 50 no; BEGSEG 0; LINE (0,0) (10,0); ENDSEG; COPYSEG 0 1 0 0 1 0 50 no;");
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.polylines, std::vector<std::string>{"0,0 0.1,0 [t1 c1 w1.024]"});
    EXPECT_EQ(w.errors, std::vector<int>{});
}

// The binary encoding records the same way; designators outside 0..86 are
// passed over without touching what follows the flags.
TEST(Segments, BinarySegmentsAndDesignatorsOutOfRange)
{
    BinaryCgm m;
    BinaryCgm::Bytes extent = BinaryCgm::words({0, 0, 100, 100});
    m.beginMetafile("segments").version(3);
    m.beginPicture("p").element(el::VDC_EXTENT, extent).beginPictureBody();
    m.element(el::BEGIN_SEGMENT, BinaryCgm::words({1}));             // BEGIN SEGMENT 1
    m.polyline({0, 0, 10, 0});
    m.element(el::END_SEGMENT);
    m.element(el::INHERITANCE_FILTER, BinaryCgm::words({87, 200, -1, 1}));   // INHERITANCE FILTER ..., SEGMENT
    BinaryCgm::Bytes copy = BinaryCgm::words({1});
    for (int v : {1, 0, 0, 0, 0, 0, 1, 0})   // 16.16 fixed-point reals 1, 0, 0, 1
        BinaryCgm::i16(copy, v);
    copy = copy + BinaryCgm::words({20, 0, 0});
    m.element(el::COPY_SEGMENT, copy);                              // COPY SEGMENT 1, translation 20, 0
    m.endPicture().endMetafile();
    RecordingDriver driver;
    Walk w = walkFile(testfiles::writeTemp("segments.cgm", m.data), driver);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.polylines, (std::vector<std::string>{"0,0 0.1,0 [t1 c1 w1.024]", "0.2,0 0.3,0 [t1 c1 w1.024]"}));
    EXPECT_EQ(w.clipInheritance, 0);
}

// A recording that cannot grow is dropped whole at END SEGMENT (-68): the
// copy draws nothing rather than a cut-off segment.
TEST(Segments, RecordingThatRunsOutOfMemoryFailsTheSegment)
{
    std::string body = "BEGSEG 7;";
    for (int i = 0; i < 1500; ++i)
        body += " LINE (0," + std::to_string(i) + ") (10," + std::to_string(i) + ");";
    body += " ENDSEG; COPYSEG 7 1 0 0 1 50 0 no; LINE (0,90) (10,90);";
    const std::string text = "BEGMF 'segments'; MFVERSION 3; BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY;\n" + body +
                             "\nENDPIC; ENDMF;\n";
    RecordingDriver driver;
    driver.addOutputEntries();
    // As the metafile driver answers it: -68 ends the element only.
    setDriverEntry<Slot_reportError>(driver.table, [](void*, int code) { return code == -68 ? 1 : 4; });
    Front f;
    ASSERT_EQ(f.open(testfiles::writeTemp("segments.cgm", text), driver), 0);
    kqrFailAbove(20000);
    const int status = f.command(CmdPicturesByNumber, {1, 0});
    kqrFailAbove(0);
    EXPECT_EQ(status, 0);
    size_t polylines = 0;
    for (const auto& call : driver.log)
        polylines += call.rfind("polyline ", 0) == 0;
    EXPECT_EQ(polylines, 1501u);
    EXPECT_NE(std::find(driver.errors.begin(), driver.errors.end(), -68), driver.errors.end());
}

namespace {
std::vector<std::string> segmentCalls;

int keptBegin(void*, int place, int32_t id)
{
    segmentCalls.push_back("begin " + std::to_string(place) + " " + std::to_string(id));
    return 0;
}
int keptEnd(void*)
{
    segmentCalls.push_back("end");
    return 0;
}
std::string matrixText(const float* m)
{
    std::string s;
    for (int i = 0; i < 6; ++i)
        s += (i ? " " : "") + testing::PrintToString(m[i]);
    return s;
}
int keptCopy(void*, int32_t id, const float* m, int apply)
{
    segmentCalls.push_back("copy " + std::to_string(id) + " " + matrixText(m) + " " + std::to_string(apply));
    return 0;
}
int keptFilter(void*, const int32_t* designators, int count, int setting)
{
    std::string s = "filter";
    for (int i = 0; i < count; ++i)
        s += " " + std::to_string(designators[i]);
    segmentCalls.push_back(s + " -> " + std::to_string(setting));
    return 0;
}
int keptClip(void*, int value)
{
    segmentCalls.push_back("clip " + std::to_string(value));
    return 0;
}
int keptTransformation(void*, int32_t id, const float* m)
{
    segmentCalls.push_back("transformation " + std::to_string(id) + " " + matrixText(m));
    return 0;
}
int keptHighlighting(void*, int32_t value)
{
    segmentCalls.push_back("highlighting " + std::to_string(value));
    return 0;
}
int keptPriority(void*, int32_t value)
{
    segmentCalls.push_back("priority " + std::to_string(value));
    return 0;
}
}

// A driver with the segment entries keeps segments itself: the elements
// reach slots 24, 25 and 71 to 77 and nothing is replayed.
TEST(Segments, DriverThatKeepsSegmentsGetsTheElements)
{
    RecordingDriver driver;
    setDriverEntry<Slot_beginSegment>(driver.table, keptBegin);
    setDriverEntry<Slot_endSegment>(driver.table, keptEnd);
    setDriverEntry<Slot_copySegment>(driver.table, keptCopy);
    setDriverEntry<Slot_inheritanceFilter>(driver.table, keptFilter);
    setDriverEntry<Slot_clipInheritance>(driver.table, keptClip);
    setDriverEntry<Slot_segmentTransformation>(driver.table, keptTransformation);
    setDriverEntry<Slot_segmentHighlighting>(driver.table, keptHighlighting);
    setDriverEntry<Slot_segmentDisplayPriority>(driver.table, keptPriority);
    setDriverEntry<Slot_segmentPickPriority>(driver.table, keptPriority);
    segmentCalls.clear();
    const std::string text = "BEGMF 'segments'; MFVERSION 3; BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY;\n"
                             "BEGSEG 1; SEGTRAN 1 2 0 0 2 50 0; SEGHIGHL 1 highl; SEGDISPPRI 1 3; SEGPICKPRI 1 4;"
                             "LINE (0,0) (10,0); ENDSEG; INHFILTER lineattr linecolr seg; CLIPINH intersection;"
                             "COPYSEG 1 1 0 0 1 50 0 yes;\nENDPIC; ENDMF;\n";
    Walk w = walkFile(testfiles::writeTemp("segments.cgm", text), driver);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(segmentCalls, (std::vector<std::string>{
                                "begin 2 1",
                                "transformation 1 2 0 0 2 0.5 0",
                                "highlighting 1",
                                "priority 3",
                                "priority 4",
                                "end",
                                "filter 35 3 -> 1",
                                "clip 1",
                                "copy 1 1 0 0 1 0.5 0 1",
                            }));
    EXPECT_EQ(w.polylines.size(), 1u);
}

// A segment defined in the metafile descriptor is drawn by copies in every
// picture, and not where it is defined.
TEST(Segments, DescriptorSegmentsServeEveryPicture)
{
    const std::string text = "BEGMF 'segments'; MFVERSION 3; BEGSEG 8; LINE (0,0) (10,0); ENDSEG;\n"
                             "BEGPIC 'p'; VDCEXT 0 0 100 100; BEGPICBODY; COPYSEG 8 1 0 0 1 0 50 no; ENDPIC;\n"
                             "BEGPIC 'q'; VDCEXT 0 0 100 100; BEGPICBODY; COPYSEG 8 1 0 0 1 50 0 no; ENDPIC;\n"
                             "ENDMF;\n";
    RecordingDriver driver;
    Walk w = walkFile(testfiles::writeTemp("segments.cgm", text), driver);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.polylines, (std::vector<std::string>{"0,0.5 0.1,0.5 [t1 c1 w1.024]", "0.5,0 0.6,0 [t1 c1 w1.024]"}));
}
