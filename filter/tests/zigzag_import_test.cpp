// Line type 14 through ImportGR: the zig-zags' heights are pseudo-random,
// and one file imported twice still gives the same records.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "import_host.h"
#include "test_files.h"

using namespace importhost;

TEST(ZigZagImport, OneFileImportedTwiceGivesTheSameRecords)
{
    ASSERT_NE(filter().importGR, nullptr) << "cannot load " << dllPath();
    BinaryCgm m;
    m.beginMetafile("zigzag").beginPicture("p").beginPictureBody();
    m.element(el::LINE_TYPE, BinaryCgm::words({14}));
    m.polyline({0, 0, 30000, 0, 30000, 30000, 0, 30000, 0, 1000, 29000, 29000});
    m.endPicture().endMetafile();
    const std::string path = windowsPath(testfiles::writeTemp("zigzag.cgm", m.data));
    std::vector<Record> imports[2];
    for (auto& list : imports) {
        Import im;
        importFile(path, &im);
        ASSERT_EQ(im.result, 0);
        ASSERT_NE(im.metafile, nullptr);
        list = records(im.metafile);
        DeleteEnhMetaFile(im.metafile);
    }
    // The dashes are drawn as polylines of four points, the zig-zags
    // (after the bounds, the point count).
    size_t zigZags = 0;
    for (const Record& r : imports[0])
        if ((r.type == EMR_POLYLINE16 || r.type == EMR_POLYLINE) && r.data.size() >= 20) {
            DWORD points = 0;
            std::memcpy(&points, r.data.data() + 16, sizeof points);
            zigZags += points == 4;
        }
    EXPECT_GE(zigZags, 5u);
    ASSERT_EQ(imports[0].size(), imports[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < imports[0].size(); ++i)
        differing += imports[0][i].type != imports[1][i].type || imports[0][i].data != imports[1][i].data;
    EXPECT_EQ(differing, 0u);
}
