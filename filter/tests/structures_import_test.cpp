// Application structures through ImportGR: the structure comments the
// viewer reads back, exact to the byte and in tree order.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "import_pictures.h"

using namespace importhost;

namespace {

// Writes just the opening element, with its parameters in the order id, type, inheritance. The
// caller adds the body and end elements itself, so nesting follows from the order of its calls.
void beginAps(BinaryCgm& m, const std::string& id, const std::string& type, int inheritance)
{
    BinaryCgm::Bytes p;
    BinaryCgm::str(p, id);
    BinaryCgm::str(p, type);
    BinaryCgm::i16(p, inheritance);
    m.element(el::BEGIN_APPLICATION_STRUCTURE, p);
}

// The comments stay in record order, which is what lets the callers check nesting. The BegAps
// prefix also takes in the BegApsBody comments. An import without a metafile gives an empty list.
std::vector<std::string> structureComments(const std::string& path)
{
    Import im;
    importFile(path, &im);
    EXPECT_EQ(im.result, 0);
    std::vector<std::string> out;
    if (!im.metafile)
        return out;
    for (const std::string& c : comments(records(im.metafile)))
        if (c.rfind("BegAps", 0) == 0 || c.rfind("EndAps", 0) == 0)
            out.push_back(c);
    return out;
}

}  // namespace

TEST(Structures, CommentsFollowTheTreeExactly)
{
    REQUIRE_IMPORT();
    const std::string path = picture("aps-nested", [](BinaryCgm& m) {
        beginAps(m, "L1", "layer", 0);
        m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
        m.polyline({100, 100, 900, 900});
        // G2 opens inside L1's body, so the first of the two end elements below closes G2 and the
        // second closes L1.
        beginAps(m, "G2", "grobject", 1);
        m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
        m.polyline({100, 900, 900, 100});
        m.element(el::END_APPLICATION_STRUCTURE);
        m.element(el::END_APPLICATION_STRUCTURE);
        // The explicit length 3 keeps the zero byte and the B; built from the literal alone, the
        // string would stop at A.
        beginAps(m, std::string("A\0B", 3), "grobject", 0);
        m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
        m.element(el::END_APPLICATION_STRUCTURE);
    });
    const std::vector<std::string> expected = {
        "BegAps_L1", "BegApsBody_L1", "BegAps_G2", "BegApsBody_G2", "EndAps_G2", "EndAps_L1",
        // The id part ends at the id's first zero byte.
        "BegAps_A", "BegApsBody_A", "EndAps_A",
    };
    const std::vector<std::string> got = structureComments(path);
    EXPECT_EQ(got, expected);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].size(), 9u);   // no terminating zero byte
}

TEST(Structures, WebCgmCorpusFileBracketsEveryStructure)
{
    REQUIRE_IMPORT();
    const std::string path = windowsPath(std::string(CGM_CORPUS_DIR) + "/col_disassembly.cgm");
    const std::vector<std::string> got = structureComments(path);
    ASSERT_FALSE(got.empty());
    // Every EndAps_ names the innermost open structure.
    std::vector<std::string> open;
    for (const std::string& c : got) {
        // The stack holds the ids of open structures: BegAps_ pushes one, BegApsBody_ must name
        // the top one, and EndAps_ must name it and pops it. 11 and 7 are the prefix lengths.
        if (c.rfind("BegApsBody_", 0) == 0) {
            ASSERT_FALSE(open.empty()) << c;
            EXPECT_EQ(c.substr(11), open.back());
        } else if (c.rfind("BegAps_", 0) == 0) {
            open.push_back(c.substr(7));
        } else {
            ASSERT_FALSE(open.empty()) << c;
            EXPECT_EQ(c.substr(7), open.back());
            open.pop_back();
        }
    }
    EXPECT_TRUE(open.empty());
}
