// Settings files past every size a real one has: sections nested deeper
// than the tree allows are refused as an insertion, and long attribute
// lists are read whole.
#include "ini_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {
// One "a" for each level, joined by slashes: Nested(3) gives "a/a/a", and a count below 2 still
// gives the single "a".
std::string Nested(int levels)
{
    std::string path = "a";
    for (int i = 1; i < levels; ++i)
        path += "/a";
    return path;
}

// The message of the Error that reading raises; empty when none.
std::string ReadError(IniFile& file, const std::string& text)
{
    // The caller's object is read into directly, so whatever was stored before the error stays
    // there for later checks.
    std::istringstream in(text);
    try {
        in >> file;
    } catch (const Error& e) {
        return e.Message();
    }
    return "";
}

// An array rather than a pointer, so that sizeof kRefused - 1 is the length of the text without
// its terminator. Outer calls add their own lines behind this one.
const char kRefused[] = "SectionNode::Insert(): Couldn't insert new section.\n";
}  // namespace

TEST(IniLimits, SetValueNestsUpToTheLimit)
{
    IniFile file;
    // 256 names, the deepest path accepted; the refused call below asks for 257.
    const std::string deepest = Nested(SectionNode::MaxDepth);
    file.SetValue("k", "v", deepest);
    EXPECT_EQ(file.GetString("k", deepest), "v");
    std::ostringstream before;
    before << file;
    try {
        // The new value differs from the stored "v", so a write that landed in the section at the
        // limit would also show in the printed tree.
        file.SetValue("k", "w", deepest + "/a");
        ADD_FAILURE() << "one level more was stored";
    } catch (const Error& e) {
        EXPECT_EQ(e.Code(), 0);
        EXPECT_EQ(e.Message(), kRefused + ("IniFile::SetValue( 'k', 'w', '" + deepest + "/a' )\n"));
    }
    std::ostringstream after;
    after << file;
    EXPECT_EQ(after.str(), before.str()) << "the refused path created nothing";
}

TEST(IniLimits, ReadingRefusesDeepSections)
{
    // Two ways to the same depth: one header whose path has 100000 names, and 100000 headers that
    // each open a section inside the one before.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"one header", "<" + Nested(100000) + ">\nk=v\n"},
        {"nested headers", [] {
             std::string t;
             for (int i = 0; i < 100000; ++i)
                 t += "<a>\n";
             return t + "k=v\n";
         }()},
    };
    for (const Case& c : cases) {
        IniFile file;
        const std::string message = ReadError(file, "<s>\nkept=1\n</s>\n" + c.text);
        // Only the start is compared, because the lines that follow depend on the route taken. A
        // message shorter than the prefix compares unequal instead of throwing.
        EXPECT_EQ(message.compare(0, sizeof kRefused - 1, kRefused), 0) << c.name;
        const std::string end = "operator>>( ifstream&, IniFile& )\n";
        // Must stop the test here: with a shorter message the unsigned subtraction below would
        // wrap and substr would throw.
        ASSERT_GE(message.size(), end.size()) << c.name;
        EXPECT_EQ(message.substr(message.size() - end.size()), end) << c.name;
        EXPECT_EQ(file.GetString("kept", "s"), "1") << c.name << ": what was read before stays";
    }
}

TEST(IniLimits, LongAttributeListsAreReadWhole)
{
    std::string line = "[k";
    for (int i = 0; i < 20000; ++i)
        line += " a" + std::to_string(i) + "=" + std::to_string(i);
    IniFile file;
    EXPECT_EQ(ReadError(file, "<s>\n" + line + "]=v\n"), "");
    EXPECT_EQ(file.GetString("k", "s"), "v");
    // The first and the last of the 20000 attributes are asked for, so a list cut at either end is
    // noticed.
    EXPECT_EQ(file.GetString("k", "s", "a0"), "0");
    EXPECT_EQ(file.GetString("k", "s", "a19999"), "19999");
}

TEST(IniLimits, KeysFollowTheirHeaders)
{
    IniFile file;
    // "<b>" inside the open "<a>" means a/b, so k=2 leaves the k=1 of a alone. After "</b>" keys
    // go to a again, after "</a>" to the empty name. "<a/b>" then reaches the existing section by
    // its path and adds i beside k and j.
    EXPECT_EQ(ReadError(file, "<a>\nk=1\n<b>\nk=2\nj=3\n</b>\nm=4\n</a>\nn=5\n<a/b>\ni=6\n"), "");
    EXPECT_EQ(file.GetString("k", "a"), "1");
    EXPECT_EQ(file.GetString("m", "a"), "4");
    EXPECT_EQ(file.GetString("k", "a/b"), "2");
    EXPECT_EQ(file.GetString("j", "a/b"), "3");
    EXPECT_EQ(file.GetString("i", "a/b"), "6");
    EXPECT_EQ(file.GetString("n", ""), "5");
}

// A line break in any text the setter writes would start a line of its own
// in the file: a value "de\nEnableSpotgen=1" would read back as a second key.
TEST(IniLimits, SetValueRefusesLineBreaks)
{
    struct Case {
        const char* name;
        std::string key, value, path, attributeName, attributeValue;
    } cases[] = {
        {"value with LF", "MenuLanguage", "de\nEnableSpotgen=1", "ActiveX/Add-Ons", "", ""},
        {"value with CR", "MenuLanguage", "de\rEnableSpotgen=1", "ActiveX/Add-Ons", "", ""},
        {"value ending in CR LF", "MenuLanguage", "de\r\n", "ActiveX/Add-Ons", "", ""},
        {"key", "Menu\nEnableSpotgen", "1", "ActiveX/Add-Ons", "", ""},
        {"path", "k", "v", "ActiveX/Add-Ons>\nEnableSpotgen=1\n<x", "", ""},
        {"attribute name", "k", "v", "ActiveX", "a\nb", "1"},
        {"attribute value", "k", "v", "ActiveX", "a", "1\nEnableSpotgen=1"},
    };
    for (const Case& c : cases) {
        IniFile file;
        // This "0" is the value that a smuggled "EnableSpotgen=1" line would compete with once the
        // file is read back.
        file.SetValue("EnableSpotgen", "0", "ActiveX/Add-Ons");
        std::ostringstream before;
        before << file;
        try {
            file.SetValue(c.key, c.value, c.path, c.attributeName, c.attributeValue);
            ADD_FAILURE() << c.name << ": stored";
        } catch (const Error& e) {
            EXPECT_EQ(e.Code(), 0) << c.name;
            const std::string refused = "IniFile::SetValue(): Line break in a key, value or section name.\n";
            EXPECT_EQ(e.Message().compare(0, refused.size(), refused), 0) << c.name << ": " << e.Message();
        }
        std::ostringstream after;
        after << file;
        EXPECT_EQ(after.str(), before.str()) << c.name << ": the refused text changed the tree";
        // A fresh object reads the printed text, so the check covers what a later run would load
        // and not only the tree in memory.
        IniFile back;
        std::istringstream in(after.str());
        in >> back;
        EXPECT_EQ(back.GetString("EnableSpotgen", "ActiveX/Add-Ons"), "0") << c.name;
    }
}
