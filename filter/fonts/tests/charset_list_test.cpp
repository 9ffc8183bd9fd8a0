/*
 * Checks how a recorded CHARACTER SET LIST decides whether csetNarrow16 turns 16-bit text into
 * 8-bit text. The list and the mode outlive a call, so the tests share them: csetListReset sets
 * the mode and empties the list, csetListRecord fills it, and csetNarrow16 then works on a buffer
 * in place. Ending each test with csetListReset(0) keeps a mode of 1 from reaching the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/charset_list.h"

namespace {
struct Designation {
    const char* text;
    intptr_t type;
};
using List = std::vector<Designation>;

void record(int32_t code, const List& list)
{
    std::vector<intptr_t> items;
    for (const Designation& d : list) {
        items.push_back(reinterpret_cast<intptr_t>(d.text));
        items.push_back(d.type);
    }
    // Starting at 1 shows that success writes 0 and does not merely leave the status alone.
    int32_t status = 1;
    csetListRecord(nullptr, code, items.data(), int32_t(items.size()), &status);
    ASSERT_EQ(status, 0);
}

struct Case {
    const char* label;
    std::vector<List> lists;   // recorded in order as CHARACTER SET LIST
    List otherElement;         // then handed over under another element code
    int32_t mode;
    int32_t index;
    std::string text;
    std::string expected;
};

// The length 6 is given because the text holds NUL bytes; the constructor without a length would
// stop at the first one and give an empty string.
const std::string abc16("\0A\0B\0C", 6);
const List oneComplete = {{"%/L", 4}};

const Case cases[] = {
    {"complete code ending in L, mode 1", {oneComplete}, {}, 1, 1, abc16, "ABC"},
    {"mode 0 keeps the bytes", {oneComplete}, {}, 0, 1, abc16, abc16},
    {"index 0", {oneComplete}, {}, 1, 0, abc16, abc16},
    {"index above the count", {oneComplete}, {}, 1, 2, abc16, abc16},
    {"odd length loses its last byte", {oneComplete}, {}, 1, 1, std::string("\0A\0B\0", 5), "AB"},
    {"only the low 16 bits give the type", {{{"%/L", 0x10004}}}, {}, 1, 1, abc16, "ABC"},
    {"not a complete code", {{{"%/L", 0}}}, {}, 1, 1, abc16, abc16},
    {"designation not ending in L", {{{"%/l", 4}}}, {}, 1, 1, abc16, abc16},
    {"second entry of the list", {{{"B", 0}, {"%/L", 4}}}, {}, 1, 2, abc16, "ABC"},
    {"a new list replaces the old entirely", {{{"%/L", 4}, {"%/L", 4}}, {{"B", 0}}}, {}, 1, 2, abc16, abc16},
    {"a new list replaces the old entry", {oneComplete, {{"B", 0}}}, {}, 1, 1, abc16, abc16},
    {"other element codes are not recorded", {oneComplete}, {{"B", 0}}, 1, 1, abc16, "ABC"},
};

TEST(CharsetList, NarrowCases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        csetListReset(c.mode);
        for (const List& list : c.lists)
            record(CsetCharacterSetListCode, list);
        if (!c.otherElement.empty())
            record(CsetCharacterSetListCode + 1, c.otherElement);
        std::string text = c.text;
        int32_t length = int32_t(text.size());
        // For abc16 the length goes in as 6 and comes back as 3 when the text is narrowed. The
        // string object keeps its size, hence the substr below.
        csetNarrow16(&text[0], &length, c.index);
        EXPECT_EQ(text.substr(0, size_t(length)), c.expected);
    }
    csetListReset(0);
}

TEST(CharsetList, OddItemCountDropsTheLastDesignation)
{
    csetListReset(1);
    const char* designation = "%/L";
    // One and a half designations: the second has an address but no type. Index 2 therefore names
    // no entry, and the length stays 6.
    intptr_t items[] = {reinterpret_cast<intptr_t>(designation), 0, reinterpret_cast<intptr_t>(designation)};
    int32_t status = 1;
    csetListRecord(nullptr, CsetCharacterSetListCode, items, 3, &status);
    ASSERT_EQ(status, 0);
    std::string text = abc16;
    int32_t length = 6;
    csetNarrow16(&text[0], &length, 2);
    EXPECT_EQ(length, 6);
    csetListReset(0);
}

TEST(CharsetList, ResetEmptiesTheList)
{
    csetListReset(1);
    record(CsetCharacterSetListCode, oneComplete);
    csetListReset(1);
    std::string text = abc16;
    int32_t length = 6;
    csetNarrow16(&text[0], &length, 1);
    EXPECT_EQ(length, 6);
    csetListReset(0);
}
}
