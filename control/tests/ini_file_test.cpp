// The ini store: parsing and printing tables, lookups, copies and the
// message chains of memory exhaustion.
#include "alloc_failure.h"
#include "ini_file.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// Most checks below compare this text, so the printed layout, including its blank lines, is part
// of what they fix.
std::string Print(const IniFile& file)
{
    std::ostringstream out;
    out << file;
    return out.str();
}

// Reads the whole text into a new file object, so nothing from an earlier parse is merged in.
IniFile Parse(const std::string& text)
{
    IniFile file;
    std::istringstream in(text);
    in >> file;
    return file;
}

// This is the printer's own layout: a blank line before a section, its keys in byte order, then
// its subsections. Parsing and printing it must therefore give it back unchanged.
const char kExample[] =
    "\n<ActiveX>\nVersion=3.2.0.2\n\n<Add-Ons>\nEnableSpotgen=0\nUseHtmlCompFile=1\n</Add-Ons>\n</ActiveX>\n";

TEST(IniFile, ParseAndPrint)
{
    // A line without "=" becomes a key whose value is its own text. Keys outside a section go to
    // one with an empty name, printed as "<>". A section comes into being only when a key is
    // stored in it. "<a/b>" opens two levels and "</b>" closes one, so the later "m=2" lands in a.
    // An end tag that matches nothing is ignored.
    struct Case {
        const char* name;
        const char* input;
        const char* printed;
    } cases[] = {
        {"example", kExample, kExample},
        {"CR LF lines", "<ActiveX>\r\nVersion=3.2.0.2\r\n<Add-Ons>\r\nUseHtmlCompFile=1\r\nEnableSpotgen=0\r\n</Add-Ons>\r\n",
         kExample},
        {"comments and blanks only", "; a\n# b\n/ c\n\n\r\n", ""},
        {"value holding =", "<s>\nurl=page.htm?a=1&b=c=d\n</s>\n", "\n<s>\nurl=page.htm?a=1&b=c=d\n</s>\n"},
        {"no =", "<s>\nabc\n</s>", "\n<s>\nabc=abc\n</s>\n"},
        {"blanks kept", "<s>\n k = v \n</s>\n", "\n<s>\n k = v \n</s>\n"},
        {"empty key and value", "<s>\n=\n</s>\n", "\n<s>\n=\n</s>\n"},
        {"keys before a section", "a=1\nb=2", "\n<>\na=1\nb=2\n</>\n"},
        {"empty section name read again", "\n<>\na=1\n</>\n", "\n<>\na=1\n</>\n"},
        {"header with its end creates nothing", "<x>\n</x>\n<y>\n<z>\n</z>\n</y>\n", ""},
        {"nested header", "<a/b>\nk=1\n</b>\nm=2\n", "\n<a>\nm=2\n\n<b>\nk=1\n</b>\n</a>\n"},
        {"bracketed attributes", "<s>\n[k b=2 a=1]=v\n</s>\n", "\n<s>\n[k a=1 b=2]=v\n</s>\n"},
        {"attribute value holding =", "<s>\n[k a=x=y]=v=w\n</s>\n", "\n<s>\n[k a=x=y]=v=w\n</s>\n"},
        {"byte-wise key order", "<s>\nb=1\na=2\nB=3\n</s>\n", "\n<s>\nB=3\na=2\nb=1\n</s>\n"},
        {"stored twice keeps the last value", "<s>\nk=1\nk=2\n</s>\n", "\n<s>\nk=2\n</s>\n"},
        {"section order", "<b>\nx=1\n</b>\n<a>\ny=2\n</a>\n", "\n<a>\ny=2\n</a>\n\n<b>\nx=1\n</b>\n"},
        {"end without start", "</x>\n<s>\nk=v\n</s>\n</s>\nt=u\n", "\n<>\nt=u\n</>\n\n<s>\nk=v\n</s>\n"},
        {"one-character header", "<\nk=v\n", "\n<>\nk=v\n</>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Print(Parse(c.input)), c.printed) << c.name;
}

TEST(IniFile, Lookups)
{
    // The bracketed line stores a key named "k" with two attributes. The value is looked up by "k"
    // alone, and the brackets are not part of the name.
    IniFile file = Parse(
        "<s>\n[k a=1 b=2]=v\nn=12abc\nneg= -7\nd=2.5x\ny=yes\no=OKAY\none=1\nurl=a.htm?x=1\nabc\n</s>\n"
        "<s/t>\ndeep=1\n</t>\n");
    struct Case {
        const char* key;
        const char* path;
        const char* attribute;
        const char* value;
    } strings[] = {
        {"k", "s", "", "v"},       {"k", "s", "b", "2"},   {"k", "s", "c", ""},       {"url", "s", "", "a.htm?x=1"},
        {"abc", "s", "", "abc"},   {"x", "s", "", ""},     {"k", "none", "", ""},     {"deep", "s/t", "", "1"},
        {"deep", "s/t/u", "", ""}, {"deep", "t", "", ""},  {"[k a=1 b=2]", "s", "", ""},
    };
    // Paths are followed from the top: "s/t" finds "deep", while "t" alone does not. Whatever is
    // missing, be it key, section or attribute, gives an empty string, so absent and empty look
    // the same to the caller.
    for (const Case& c : strings)
        EXPECT_EQ(file.GetString(c.key, c.path, c.attribute), c.value) << c.key << " in " << c.path;
    // Numbers are taken from the start of the text: "12abc" is 12 and " -7" is -7 with its blank
    // skipped. Text without a leading number, like a missing key, gives 0.
    EXPECT_EQ(file.GetLong("n", "s"), 12);
    EXPECT_EQ(file.GetLong("neg", "s"), -7);
    EXPECT_EQ(file.GetLong("missing", "s"), 0);
    EXPECT_EQ(file.GetLong("k", "s", "b"), 2);
    EXPECT_DOUBLE_EQ(file.GetDouble("d", "s"), 2.5);
    EXPECT_DOUBLE_EQ(file.GetDouble("k", "s"), 0);
    // Truth goes by words, compared without regard to case: "yes" and "OKAY" count, the number "1"
    // does not.
    EXPECT_TRUE(file.GetBool("y", "s"));
    EXPECT_TRUE(file.GetBool("o", "s"));
    EXPECT_FALSE(file.GetBool("one", "s"));
    EXPECT_FALSE(file.GetBool("missing", "s"));
}

TEST(IniFile, SetValueKeepsAttributes)
{
    IniFile file;
    file.SetValue("[k a=1 b=2]", "v", "s");
    // Storing under the plain name replaces the value of the existing key and leaves its
    // attributes alone.
    file.SetValue("k", "w", "s");
    EXPECT_EQ(file.GetString("k", "s"), "w");
    EXPECT_EQ(file.GetString("k", "s", "a"), "1");
    // The form with an attribute sets both: the value becomes "x" and a becomes "9", while b keeps
    // "2".
    file.SetValue("k", "x", "s", "a", "9");
    EXPECT_EQ(file.GetString("k", "s", "a"), "9");
    EXPECT_EQ(file.GetString("k", "s", "b"), "2");
    // A word without "=" before the first pair is skipped.
    file.SetValue("[m x a=1]", "v", "s");
    EXPECT_EQ(file.GetString("m", "s", "a"), "1");
    EXPECT_EQ(Print(file), "\n<s>\n[k a=9 b=2]=x\n[m a=1]=v\n</s>\n");
    // A lone bracket is stored under the empty key rather than refused. It comes after the print
    // above, so the expected text there does not hold it.
    file.SetValue("[", "v", "s");
    EXPECT_EQ(file.GetString("", "s"), "v");
}

TEST(IniFile, MergesAndIgnoresBadStreams)
{
    IniFile file = Parse("<s>\na=1\nb=2\n</s>\n");
    std::istringstream more("<s>\nb=3\n</s>\n<t>\nc=4\n</t>\n");
    // Reading into a filled object merges: b is overwritten, a stays, and section t is added.
    more >> file;
    EXPECT_EQ(Print(file), "\n<s>\na=1\nb=3\n</s>\n\n<t>\nc=4\n</t>\n");
    std::istringstream failed("<s>\na=9\n</s>\n");
    // A stream that has already failed must leave the object as it is, so a stays "1" and does not
    // become "9".
    failed.setstate(std::ios_base::failbit);
    failed >> file;
    EXPECT_EQ(file.GetString("a", "s"), "1");
}

TEST(IniFile, RoundTripByteForByte)
{
    IniFile file;
    file.SetValue("Version", "3.2.0.2", "ActiveX");
    file.SetValue("UriFragment", "pictid(p2)?a=1", "ActiveX/Add-Ons");
    file.SetValue("[k a=1 b=2]", "v w", "ActiveX/Add-Ons/Deep");
    // An empty value at the empty path is the hardest case for the round trip: it prints as "top="
    // inside "<>" and must be read back into the same unnamed section.
    file.SetValue("top", "", "");
    std::string first = Print(file);
    IniFile again = Parse(first);
    EXPECT_EQ(Print(again), first);
    EXPECT_EQ(again.GetString("UriFragment", "ActiveX/Add-Ons"), "pictid(p2)?a=1");
}

TEST(IniFile, CopiesAreDeep)
{
    IniFile file = Parse(kExample);
    IniFile copy(file);
    // The change goes to a nested section of the copy. If the two objects shared nodes below the
    // top level, the original would now show "1" as well.
    copy.SetValue("EnableSpotgen", "1", "ActiveX/Add-Ons");
    EXPECT_EQ(file.GetString("EnableSpotgen", "ActiveX/Add-Ons"), "0");
    file = copy;
    EXPECT_EQ(file.GetString("EnableSpotgen", "ActiveX/Add-Ons"), "1");
    // An assignment that cleared its target before copying would lose the content here, since
    // source and target are the same object.
    file = file;
    EXPECT_EQ(Print(file), Print(copy));
}

TEST(IniFile, PrintSectionAndRemove)
{
    IniFile file = Parse(kExample);
    // Without recursion only the named section's own keys are printed. With it, subsections
    // follow, and a nested path is printed inside its parent. An unknown top-level name prints
    // nothing without recursion but the whole file with it. The header of the section asked for
    // runs straight into its first key, with no line break.
    struct Case {
        bool recursive;
        const char* path;
        const char* printed;
    } cases[] = {
        {false, "ActiveX", "<ActiveX>Version=3.2.0.2\n</ActiveX>\n\n"},
        {true, "ActiveX",
         "<ActiveX>Version=3.2.0.2\n\n<Add-Ons>\nEnableSpotgen=0\nUseHtmlCompFile=1\n</Add-Ons>\n</ActiveX>\n\n"},
        {false, "ActiveX/Add-Ons", "<Add-Ons>EnableSpotgen=0\nUseHtmlCompFile=1\n</Add-Ons>\n\n"},
        {true, "ActiveX/Add-Ons",
         "\n<ActiveX>\nVersion=3.2.0.2\n<Add-Ons>EnableSpotgen=0\nUseHtmlCompFile=1\n</Add-Ons>\n\n</ActiveX>\n"},
        {false, "Other", ""},
        {true, "Other", kExample},
        {true, "ActiveX/None", "\n<ActiveX>\nVersion=3.2.0.2\n\n<Add-Ons>\nEnableSpotgen=0\nUseHtmlCompFile=1\n</Add-Ons>\n"},
        {true, "None/Add-Ons", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        file.PrintSection(out, c.recursive, c.path);
        EXPECT_EQ(out.str(), c.printed) << c.path << " " << c.recursive;
    }
    // A path whose last part does not exist returns false. The print after the successful removal
    // shows that the parent and its own key remain.
    EXPECT_FALSE(file.RemoveSection("ActiveX/None"));
    EXPECT_TRUE(file.RemoveSection("ActiveX/Add-Ons"));
    EXPECT_EQ(Print(file), "\n<ActiveX>\nVersion=3.2.0.2\n</ActiveX>\n");
    file.Clear();
    EXPECT_EQ(Print(file), "");
}

TEST(IniCompareNoCase, Orders)
{
    // Results are exactly -1, 0 or 1. Letters compare as capitals: '[' is 0x5B and 'a' counts as
    // 'A', 0x41, so "[" is the greater one. Folding to small letters would turn that result round.
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"Yes", "yes", 0}, {"okay", "OKAY", 0}, {"a", "B", -1}, {"b", "A", 1},
        {"ab", "abc", -1}, {"abc", "AB", 1},    {"", "", 0},    {"[", "a", 1},  // '[' sorts after 'Z'
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniCompareNoCase(c.a, c.b), c.result) << c.a << " " << c.b;
}

// Runs `operation(n)` with n = 1, 2, ... until a run fails no allocation;
// the operation arms alloc_failure::FailAt(n) right before the call under
// test. Every failure must arrive as an Error. The distinct messages.
template <typename Operation>
std::set<std::string> FailEachAllocation(Operation operation)
{
    std::set<std::string> messages;
    // The bound ends the loop for an operation that fails however late the failing allocation
    // comes.
    for (int n = 1; n < 10000; ++n) {
        try {
            operation(n);
        } catch (const Error& e) {
            // Disarmed first, because the assertion and the set of messages allocate memory
            // themselves.
            alloc_failure::Disarm();
            EXPECT_EQ(e.Code(), 0);
            messages.insert(e.Message());
            continue;
        } catch (...) {
            alloc_failure::Disarm();
            ADD_FAILURE() << "allocation " << n << " escaped as another exception";
            continue;
        }
        // Disarm() tells whether the armed failure was reached. False means that the operation
        // needed fewer than n allocations, so every one of them has had its turn.
        if (!alloc_failure::Disarm())
            return messages;
    }
    ADD_FAILURE() << "the operation never completed";
    return messages;
}

// The length is compared first, because the subtraction is unsigned and would wrap round for a
// text shorter than the ending.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Long enough that no text fits in the string's own small buffer.
const std::string kKey = "a-key-longer-than-a-small-string";
const std::string kValue = "a-value-longer-than-a-small-string";
// Two levels, so that storing a key has to create two nodes and walk the path twice.
const std::string kPath = "a-section-longer-than-small/a-subsection-longer-than-small";

TEST(IniFileMemory, SetValueChains)
{
    std::set<std::string> messages = FailEachAllocation([](int n) {
        // A new object for each run keeps the order of allocations the same, and it exists before
        // arming, so only SetValue itself is made to fail.
        IniFile file;
        alloc_failure::FailAt(n);
        file.SetValue(kKey, kValue, kPath);
    });
    // A chain reads from the inside out: the method that ran out of memory comes first, and its
    // callers add one line each.
    std::string context = "IniFile::SetValue( '" + kKey + "', '" + kValue + "', '" + kPath + "' )\n";
    // SectionNode::SetValue shows up twice because it works one path part at a time: once with the
    // whole path and once with only the subsection left. The sets are compared for equality, so a
    // new message in the store must be added here.
    std::set<std::string> expected = {
        "SectionNode::SetValue( '" + kKey + "', '" + kValue + "', '" + kPath + "' ): Insufficient memory.\n" + context,
        "SectionNode::SetValue( '" + kKey + "', '" + kValue +
            "', 'a-subsection-longer-than-small' ): Insufficient memory.\n" + context,
        "SectionNode::Insert(): Not enough memory for creating new SectionNode object.\n" + context,
        "Section::Insert( '" + kKey + "', '" + kValue + "' ): Insufficient memory.\n" + context,
        "Tag::SetTag( '" + kKey + "' ): Insufficient memory.\n" + context,
        "Tag::SetValue( '" + kValue + "' ): Insufficient memory.\n" + context,
    };
    EXPECT_EQ(messages, expected);
}

TEST(IniFileMemory, AttributeChains)
{
    // Unlike in the test before, one object serves all runs, so the key already exists and a run
    // finds whatever earlier failed runs have stored.
    IniFile file;
    file.SetValue(kKey, kValue, "s");
    const std::string value = "v", path = "s", name = "an-attribute-name-longer-than-small",
                      attribute = "an-attribute-value-longer-than-small";
    std::set<std::string> messages = FailEachAllocation([&](int n) {
        alloc_failure::FailAt(n);
        file.SetValue(kKey, value, path, name, attribute);
    });
    std::string context = "IniFile::SetValue( '" + kKey + "', 'v', 's' )\n";
    // The outer line names key, value and path but not the attribute, so it reads the same as for
    // a call without one.
    EXPECT_TRUE(messages.count("Tag::SetAttribute( 'an-attribute-name-longer-than-small', "
                               "'an-attribute-value-longer-than-small' ): Not enough memory.\n" +
                               context));
    EXPECT_TRUE(messages.count("Section::Insert( '" + kKey + "', 'v' ): Insufficient memory.\n" + context));
    // What was stored before the failure stays.
    EXPECT_EQ(file.GetString(kKey, "s"), "v");
    EXPECT_EQ(file.GetString(kKey, "s", "an-attribute-name-longer-than-small"),
              "an-attribute-value-longer-than-small");
}

TEST(IniFileMemory, ReadChainsEndAtTheStreamOperator)
{
    std::string text = "<" + kPath + ">\n" + kKey + "=" + kValue + "\n";
    std::set<std::string> messages = FailEachAllocation([&](int n) {
        // Object and stream are both built before arming, so the failures fall in the stream
        // operator alone.
        IniFile file;
        std::istringstream in(text);
        alloc_failure::FailAt(n);
        in >> file;
    });
    // With no messages the loop below would check nothing and the test would pass.
    ASSERT_FALSE(messages.empty());
    for (const std::string& m : messages)
        EXPECT_TRUE(EndsWith(m, "operator>>( ifstream&, IniFile& )\n")) << m;
    // A failure in the reading itself gives the general message, while one in storing a key
    // carries the chain of SetValue in the middle.
    EXPECT_TRUE(messages.count("IniFile::ReadIniFile(): Error while reading ini file.\n"
                               "operator>>( ifstream&, IniFile& )\n"));
    EXPECT_TRUE(messages.count("Tag::SetTag( '" + kKey + "' ): Insufficient memory.\nIniFile::SetValue( '" + kKey +
                               "', '" + kValue + "', '" + kPath + "' )\noperator>>( ifstream&, IniFile& )\n"));
}

// The second key of a section goes straight into it: its chains name it
// as SetValue does.
TEST(IniFileMemory, ReadChainsOfALaterKey)
{
    // A name other than the first key's, so the messages looked for can only come from the second
    // line of the section.
    const std::string later = "a-later-key-longer-than-a-small-string";
    std::string text = "<" + kPath + ">\n" + kKey + "=1\n" + later + "=" + kValue + "\n";
    std::set<std::string> messages = FailEachAllocation([&](int n) {
        IniFile file;
        std::istringstream in(text);
        alloc_failure::FailAt(n);
        in >> file;
    });
    const std::string context =
        "IniFile::SetValue( '" + later + "', '" + kValue + "', '" + kPath + "' )\noperator>>( ifstream&, IniFile& )\n";
    EXPECT_TRUE(messages.count("Tag::SetTag( '" + later + "' ): Insufficient memory.\n" + context));
    EXPECT_TRUE(messages.count("Tag::SetValue( '" + kValue + "' ): Insufficient memory.\n" + context));
}

TEST(IniFileMemory, CopyChains)
{
    IniFile file;
    // The attribute makes the copied tag more than a name and a value, so copying its attributes
    // can fail too.
    file.SetValue("[" + kKey + " attribute-name-longer-than-small=1]", kValue, kPath);
    std::set<std::string> messages = FailEachAllocation([&](int n) {
        alloc_failure::FailAt(n);
        IniFile copy(file);
    });
    ASSERT_GE(messages.size(), 4u);
    for (const std::string& m : messages)
        EXPECT_TRUE(EndsWith(m, "SectionNode( SectionNode& )\n")) << m;
    // The tag sits two levels down: one node and level line per level.
    EXPECT_TRUE(messages.count(
        "Tag::CopyClass( const Tag& ): Couldn't create a copy of the current Tag class instance (not enough memory).\n"
        "Tag::Tag( const Tag& )\n"
        "Section::operator=( Section& )\n"
        "SectionNode::Node::Node( SectionNode::Node& )\n"
        "SectionNode( SectionNode& )\n"
        "SectionNode::Node::Node( SectionNode::Node& )\n"
        "SectionNode( SectionNode& )\n"));
    // Here the topmost node could not be copied, so its two lines appear once rather than once per
    // level.
    EXPECT_TRUE(messages.count("SectionNode::Node::CopyClass(): Couldn't allocate memory for the class copying.\n"
                               "SectionNode::Node::Node( SectionNode::Node& )\n"
                               "SectionNode( SectionNode& )\n"));
}

TEST(IniFileMemory, LookupChains)
{
    IniFile file;
    file.SetValue(kKey, kValue, "s");
    std::set<std::string> messages = FailEachAllocation([&](int n) {
        // The path is built before arming, so its own construction cannot be the allocation that
        // fails.
        const std::string path = "s";
        alloc_failure::FailAt(n);
        file.GetLong(kKey, path);
    });
    // GetLong gets its text through GetString, so both names appear, and the chain is the same
    // whichever allocation failed.
    std::set<std::string> expected = {"IniFile::GetString( '" + kKey + "', 's' )\nIniFile::GetLong( '" + kKey +
                                      "', 's' )\n"};
    EXPECT_EQ(messages, expected);
}

}  // namespace
