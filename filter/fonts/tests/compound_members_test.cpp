// Two members of one compound font file open at once: each handle reads,
// ends and closes its own member only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/files/compound_file.h"
#include "font_test_support.h"

using namespace fonttest;

namespace {

TEST(CompoundMembers, EachHandleKeepsItsOwnPosition)
{
    kqr_cfExit();
    writeFile("two_members.fnt",
              compoundBytes({{"first.fnt", {'a', 'b', 'c', 'd', 'e', 'f'}}, {"second.fnt", {'0', '1', '2', '3', '4'}}}));
    ASSERT_EQ(kqr_cfInit("two_members.fnt", nullptr), 0);
    const int32_t first = cfopen("first.fnt");
    const int32_t second = cfopen("second.fnt");
    ASSERT_EQ(first, 0xFF00);
    ASSERT_EQ(second, 0xFF01);
    enum Op { Read, Close };
    struct Step {
        Op op;
        int32_t handle;
        int32_t n;
        std::string bytes;           // what the read gives
        int firstEnd, secondEnd;     // end flags afterwards
    } steps[] = {
        {Read, second, 2, "01", 0, 0},
        {Read, first, 2, "ab", 0, 0},
        {Read, second, 10, "234", 0, 1},
        {Read, second, 10, "", 0, 1},
        {Read, first, 2, "cd", 0, 1},
        {Close, second, 0, "", 0, 0},
        {Read, first, 1, "e", 0, 0},
        {Read, first, 10, "f", 1, 0},
    };
    int index = 0;
    for (const Step& s : steps) {
        if (s.op == Read) {
            char b[16] = {};
            const int32_t got = cfread(s.handle, b, s.n);
            EXPECT_EQ(std::string(b, size_t(got > 0 ? got : 0)), s.bytes) << "step " << index;
        } else {
            EXPECT_EQ(cfclose(s.handle), 0) << "step " << index;
        }
        EXPECT_EQ(cfAtEnd(first), s.firstEnd) << "step " << index;
        EXPECT_EQ(cfAtEnd(second), s.secondEnd) << "step " << index;
        ++index;
    }
    // The closed member opens again at its first byte.
    ASSERT_EQ(cfopen("SECOND.FNT"), second);
    char b[8] = {};
    EXPECT_EQ(cfread(second, b, 8), 5);
    EXPECT_EQ(std::string(b, 5), "01234");
    kqr_cfExit();
}

}  // namespace
