// The host-page scan over page tables: callouts, texts, links, the object
// filter, the language and the lookups.
#include "host_page.h"
#include "settings_file.h"
#include "settings_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// One element row; a null field is a read that fails.
struct Row {
    const char* tag;
    const char* html;
    const char* text;
    const char* lang;
};

// Serves the rows to the scan in index order. GetItem hands out pointers into m_elements, which is
// filled in the constructor and not changed later, so they hold as long as the page does.
class TablePage : public PageModel {
public:
    TablePage(std::vector<Row> rows, bool hasDocument = true) : m_hasDocument(hasDocument)
    {
        for (const Row& r : rows)
            m_elements.emplace_back(r);
    }
    bool HasDocument() const override { return m_hasDocument; }
    Item GetItem(unsigned index, const PageElement*& element) const override
    {
        if (index >= m_elements.size())
            return Item::End;
        // A row with no tag, markup or text is an item that is not an element; lang does not count
        // here. A row that lacks only its tag is still an element, one whose GetTagName fails. The
        // Figures cases use both kinds.
        if (!m_elements[index].row.tag && !m_elements[index].row.html && !m_elements[index].row.text)
            return Item::NotElement;
        element = &m_elements[index];
        return Item::Element;
    }

private:
    // Copies the row's pointers, not the characters, so the strings must outlive the page;
    // literals do.
    struct Element : PageElement {
        explicit Element(const Row& r) : row(r) {}
        // A null field fails and leaves out untouched, while an empty string is a successful read
        // of empty text.
        static bool Read(const char* field, CString& out)
        {
            if (!field)
                return false;
            out = field;
            return true;
        }
        bool GetTagName(CString& tag) const override { return Read(row.tag, tag); }
        bool GetLang(CString& lang) const override { return Read(row.lang, lang); }
        bool GetOuterHtml(CString& html) const override { return Read(row.html, html); }
        bool GetOuterText(CString& text) const override { return Read(row.text, text); }
        Row row;
    };
    bool m_hasDocument;
    std::vector<Element> m_elements;
};

// Has a directory before the name and a query after it, so the scan must strip both to match the
// object's pict.cgm.
const char kUrl[] = "http://host/dir/pict.cgm?x=1";

// A figure of pict.cgm with two callouts, in the page's own markup.
std::vector<Row> FigurePage()
{
    // Tags come with and without the gm: prefix and in mixed case, and ids with and without
    // quotes. The order is part of the data: callout-text precedes its paragraph, and
    // extended-link precedes the locators it governs.
    return {
        {"HTML", "<html lang=de>", "", "de"},
        {"body", "<body>", "", nullptr},
        {"gm:figure-group", "<gm:figure-group>", "", nullptr},
        {"object", "<object data=\"pict.cgm\">", "", nullptr},
        {"callout", "<callout id=\"valve1\" class=\"part\">", "", nullptr},
        {"callout-text", "<callout-text>", "", nullptr},
        {"P", "<p>Main valve</p>", "Main valve", nullptr},
        {"extended-link", "<extended-link inline=\"true\">", "", nullptr},
        {"locator", "<locator href=\"a.cgm#x\" title=\"T\" behavior=\"zoom\">", "", nullptr},
        {"gm:locator", "<gm:locator href=\"b.htm?a=1&amp;b=2\" title=\"Parts &amp; list\">", "", nullptr},
        {"CALLOUT", "<callout id=pump2>", "", nullptr},
        {"extended-link", "<extended-link inline=\"false\">", "", nullptr},
        {"locator", "<locator title=\"Pump\" href=\"c.cgm\">", "", nullptr},
        {"finish", "<finish>", "", nullptr},
    };
}

class HostPage : public ::testing::Test {
protected:
    // Creates an empty settings file and opens it as the process's settings, where scans store the
    // page language. The process id keeps parallel runs apart; tests within one process reuse the
    // name, and mode "w" empties the file each time. A failed assertion here skips the test body.
    void SetUp() override
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        ini = std::string(dir) + "hostpage-" + std::to_string(GetCurrentProcessId()) + ".ini";
        std::FILE* f = std::fopen(ini.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_TRUE(IniOpen(ini.c_str()));
    }
    void TearDown() override { DeleteFileA(ini.c_str()); }
    // Reads the settings in memory, not the file on disk.
    std::string MenuLanguage() const { return TheIniFileObj().Tree().GetString(kIniKeyMenuLanguage, kIniSectionAddOns); }

    std::string ini;
    // The fixture is built anew for each test, so the list starts empty but is shared by the scans
    // within a test.
    NameValueList list;
};

TEST_F(HostPage, CalloutsTextsAndLinks)
{
    TablePage page(FigurePage());
    // Collect returns false even though it finds callouts; its result is the list, not the return
    // value.
    EXPECT_FALSE(ScanHostPage(list, &page, kUrl, ScanMode::Collect));
    EXPECT_EQ(list.fileName, "pict.cgm");
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[1].name, "valve1") << "quoted id with more attributes";
    EXPECT_EQ(list.entries[2].name, "pump2");
    // The stored id is valve1, so this also shows that lookups ignore case.
    EXPECT_EQ(list.GetText("VALVE1", 6), "Main valve") << "inline links keep the paragraph";
    EXPECT_EQ(list.GetLinkCount("valve1", 6), 2);
    // Href and behavior are kept as one string joined by %: a.cgm#x and zoom give a.cgm#x%zoom.
    EXPECT_EQ(list.GetLinkHref("valve1", 6, 1), "a.cgm#x%zoom");
    EXPECT_EQ(list.GetLinkTitle("valve1", 6, 1), "T");
    EXPECT_EQ(list.GetLinkHref("valve1", 6, 2), "b.htm?a=1&b=2%") << "no behavior: the href ends in %";
    EXPECT_EQ(list.GetLinkTitle("valve1", 6, 2), "Parts & list");
    // Links are numbered from 1, and a number past the count gives an empty string.
    EXPECT_EQ(list.GetLinkHref("valve1", 6, 3), "");
    EXPECT_EQ(list.GetText("pump2", 5), "Pump") << "links not inline: the title is the text";
    EXPECT_EQ(list.GetLinkHref("pump2", 5, 1), "c.cgm%");
    // A Collect scan stores the language too, here from the lang of the HTML row.
    EXPECT_EQ(MenuLanguage(), "de");
}

TEST_F(HostPage, LookupsNeedTheExactLength)
{
    TablePage page(FigurePage());
    ScanHostPage(list, &page, kUrl, ScanMode::Collect);
    // The stored name has six characters: five match only a prefix of it, and seven run past it.
    EXPECT_EQ(list.GetText("valve", 5), "");
    EXPECT_EQ(list.GetText("valve1x", 7), "");
    EXPECT_EQ(list.GetText("valve1x", 6), "Main valve") << "the length, not the terminator, bounds the name";
    EXPECT_EQ(list.GetLinkCount("none", 4), 0);
    EXPECT_EQ(list.GetLinkTitle("none", 4, 1), "");
}

TEST_F(HostPage, Figures)
{
    // The document is pict.cgm in each case. In the first, the object shows other.cgm, so callout
    // a is dropped; the next figure-group starts over and, having no object to rule it out, keeps
    // b. A callout without an id is named by its own markup up to the first closing bracket.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::pair<const char*, const char*>> callouts;  // name, text
    } cases[] = {
        {"object showing another file",
         {{"figure-group", "", "", nullptr},
          {"object", "<object data=\"other.cgm\">", "", nullptr},
          {"callout", "<callout id=a>", "", nullptr},
          {"figure-group", "", "", nullptr},
          {"callout", "<callout id=b>", "", nullptr}},
         {{"b", ""}}},
        {"object with an escaped query",
         {{"figure-group", "", "", nullptr},
          {"object", "<object data=\"show.asp?f=1&amp;pict.cgm\">", "", nullptr},
          {"callout", "<callout id=a>", "", nullptr}},
         {{"a", ""}}},
        {"callout without an id",
         {{"figure-group", "", "", nullptr}, {"callout", "<callout class=x>text</callout>", "", nullptr}},
         {{"<callout class=x", ""}}},
        {"single-quoted id",
         {{"figure-group", "", "", nullptr}, {"callout", "<callout id='c 1'>", "", nullptr}},
         {{"c 1", ""}}},
        {"empty paragraph keeps the text",
         {{"figure-group", "", "", nullptr},
          {"callout", "<callout id=a>", "", nullptr},
          {"callout-text", "", "", nullptr},
          {"p", "<p></p>", "", nullptr},
          {"div", "<div>late</div>", "late", nullptr}},
         {{"a", ""}}},
        {"failed text read waits for the next paragraph",
         {{"figure-group", "", "", nullptr},
          {"callout", "<callout id=a>", "", nullptr},
          {"callout-text", "", "", nullptr},
          {"p", "<p>", nullptr, nullptr},
          {"div", "<div>second</div>", "second", nullptr}},
         {{"a", "second"}}},
        {"locator outside an extended-link",
         {{"figure-group", "", "", nullptr},
          {"callout", "<callout id=a>", "", nullptr},
          {"locator", "<locator href=x.cgm title=X>", "", nullptr}},
         {{"a", ""}}},
        {"callouts before any figure-group",
         {{"callout", "<callout id=a>", "", nullptr}, {"figure-group", "", "", nullptr}},
         {}},
        {"walk ends at an item that is not an element",
         {{"figure-group", "", "", nullptr},
          {"callout", "<callout id=a>", "", nullptr},
          {nullptr, nullptr, nullptr, nullptr},
          {"callout", "<callout id=b>", "", nullptr}},
         {{"a", ""}}},
        {"walk ends after an element whose tag cannot be read",
         {{"figure-group", "", "", nullptr},
          {nullptr, "<callout id=a>", "", nullptr},
          {"callout", "<callout id=b>", "", nullptr}},
         {}},
    };
    for (const Case& c : cases) {
        TablePage page(c.rows);
        NameValueList fresh;
        ScanHostPage(fresh, &page, "file:///C:/d/pict.cgm", ScanMode::Collect);
        ASSERT_EQ(fresh.count, static_cast<int>(c.callouts.size())) << c.name;
        // Entries are numbered from 1 and the expected callouts from 0, so i = 0 checks entry 1.
        // The count is asserted first, which also shows that nothing beyond the expected callouts
        // was collected.
        for (size_t i = 0; i < c.callouts.size(); ++i) {
            EXPECT_EQ(fresh.entries[static_cast<int>(i) + 1].name, c.callouts[i].first) << c.name;
            EXPECT_EQ(fresh.entries[static_cast<int>(i) + 1].text, c.callouts[i].second) << c.name;
        }
    }
}

TEST_F(HostPage, LocatorAttributes)
{
    // A locator yields a link only if it has an href, spelled in lower case: HREF or a title alone
    // adds nothing. Blanks around the equals sign are accepted, an unclosed quote runs to the
    // closing bracket, and an attribute without a name is passed over.
    struct Case {
        const char* html;
        const char* href;
        const char* title;
    } cases[] = {
        {"<locator href=\"a.cgm#x\" title=\"T\" behavior=\"zoom\">", "a.cgm#x%zoom", "T"},
        {"<locator href=a.cgm title=T>", "a.cgm%", "T"},
        {"<<locator href = \"sp ace.cgm\"  title= \"Two words\">>", "sp ace.cgm%", "Two words"},
        {"<locator HREF=\"a.cgm\" title=\"t\">", "", ""},
        {"<locator title=\"only\">", "", ""},
        {"<locator href=\"unterminated>", "unterminated%", ""},
        {"<locator href=\"q.cgm?a=1&amp;b=2\" behavior=\"pictid(p2)\">", "q.cgm?a=1&b=2%pictid(p2)", ""},
        {"<locator =x href=y>", "y%", ""},
    };
    for (const Case& c : cases) {
        NameValueList l;
        // ReadLocatorLink adds to the callout numbered by count, so this plays the part of a
        // callout met earlier in a scan.
        l.count = 1;
        ReadLocatorLink(l, c.html);
        EXPECT_EQ(l.Callout(1).hrefs[1], c.href) << c.html;
        EXPECT_EQ(l.Callout(1).titles[1], c.title) << c.html;
        // An empty expected href means no link, so the count must remain 0 and not merely hold an
        // empty entry.
        EXPECT_EQ(l.Callout(1).linkCount, *c.href ? 1 : 0) << c.html;
    }
}

TEST_F(HostPage, ASecondScanStartsAfresh)
{
    TablePage page(FigurePage());
    ScanHostPage(list, &page, kUrl, ScanMode::Collect);
    // Without a reset the same page would bring the list to four callouts and valve1 to four
    // links.
    ScanHostPage(list, &page, kUrl, ScanMode::Collect);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.GetLinkCount("valve1", 6), 2);

    // The last extended-link of that page cleared the inline flag; the next
    // page's links are inline again.
    TablePage next({{"figure-group", "", "", nullptr},
                    {"callout", "<callout id=n>", "", nullptr},
                    {"callout-text", "", "", nullptr},
                    {"p", "<p>Kept</p>", "Kept", nullptr},
                    {"extended-link", "<extended-link>", "", nullptr},
                    {"locator", "<locator href=x.cgm title=Title>", "", nullptr}});
    // The extended-link here has no inline attribute, which counts as inline, so Title must not
    // replace the paragraph text. Were the flag left over from pump2's inline="false", the text
    // would be Title.
    ScanHostPage(list, &next, "x.cgm", ScanMode::Collect);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.GetText("n", 1), "Kept");
}

TEST_F(HostPage, ModesAndPresence)
{
    TablePage page(FigurePage());
    // The presence modes answer through the return value, unlike Collect and Language, which
    // return false even when they have stored something.
    EXPECT_TRUE(ScanHostPage(list, &page, kUrl, ScanMode::HasFigureGroup));
    EXPECT_TRUE(ScanHostPage(list, &page, kUrl, ScanMode::HasFinish));
    EXPECT_EQ(list.count, 0) << "presence scans collect nothing";
    TablePage bare({{"html", "<html lang=en-US>", "", "en-US"}, {"p", "<p>", "", nullptr}});
    EXPECT_FALSE(ScanHostPage(list, &bare, kUrl, ScanMode::HasFigureGroup));
    EXPECT_FALSE(ScanHostPage(list, &bare, kUrl, ScanMode::HasFinish));
    EXPECT_FALSE(ScanHostPage(list, &bare, kUrl, ScanMode::Language));
    EXPECT_EQ(MenuLanguage(), "en-US");
    TablePage noLang({{"html", "<html>", "", nullptr}});
    ScanHostPage(list, &noLang, kUrl, ScanMode::Language);
    EXPECT_EQ(MenuLanguage(), "en-US") << "a failed lang read writes nothing";

    // The rows do contain a figure-group, so false here comes from the absent document alone; a
    // null page is answered the same way.
    TablePage noDocument(FigurePage(), false);
    EXPECT_FALSE(ScanHostPage(list, &noDocument, kUrl, ScanMode::HasFigureGroup));
    EXPECT_FALSE(ScanHostPage(list, nullptr, kUrl, ScanMode::HasFigureGroup));
}

// Only a language tag is stored: the value names the menu text file, and
// the page is outside input.
TEST_F(HostPage, LanguageIsStoredOnlyWhenItIsALanguageTag)
{
    // Accepted values are parts joined by single hyphens. The first part has two to eight letters,
    // which rules out d, 1de and abcdefghi; later parts have one to eight letters or digits, so
    // de-1996 and en-a-bbb-x-a pass and en-abcdefghi does not. An underscore, blank, path or
    // control character refuses the whole value, with nothing trimmed.
    struct Case {
        const char* lang;
        bool stored;
    } cases[] = {
        {"de", true},
        {"en-US", true},
        {"zh-Hant-TW", true},
        {"sgn-BE-FR", true},
        {"abcdefgh", true},
        {"de-1996", true},
        {"en-a-bbb-x-a", true},
        {"de\nEnableSpotgen=1", false},
        {"de\r", false},
        {"", false},
        {"d", false},
        {"abcdefghi", false},
        {"1de", false},
        {"de_DE", false},
        {"de-", false},
        {"-de", false},
        {"de--AT", false},
        {"en-abcdefghi", false},
        {"..\\..\\evil", false},
        {"de AT", false},
        {"\xe4\xf6", false},
    };
    for (const Case& c : cases) {
        // Starting each case from fr makes a refusal visible: the value is still fr, not one left
        // by the case before.
        IniSetString(kIniKeyMenuLanguage, "fr", kIniSectionAddOns);
        TablePage page({{"html", "<html>", "", c.lang}});
        ScanHostPage(list, &page, kUrl, ScanMode::Language);
        EXPECT_EQ(MenuLanguage(), c.stored ? c.lang : "fr") << c.lang;
        // Reads the file afresh, since a line break let through would show only there: de followed
        // by a new line with EnableSpotgen=1 would come back as a separate key.
        IniFileObj onDisk(ini);
        EXPECT_EQ(onDisk.Tree().GetString(kIniKeyEnableSpotgen, kIniSectionAddOns), "") << c.lang;
    }
}

TEST(PageFileName, FromTheDocumentUrl)
{
    // The name ends with .cgm, matched in lower case only, and starts after the nearest slash,
    // backslash or equals sign before it; show.asp?file=pict.cgm#p thus gives pict.cgm. A URL
    // without .cgm comes back whole, as PICT.CGM shows.
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/dir/pict.cgm?x=1", "pict.cgm"},
        {"C:\\d\\pict.cgm", "pict.cgm"},
        {"show.asp?file=pict.cgm#p", "pict.cgm"},
        {"pict.cgm", "pict.cgm"},
        {".cgm", ".cgm"},
        {"http://h/page.htm", "http://h/page.htm"},
        {"http://h/PICT.CGM", "http://h/PICT.CGM"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageFileName(c.url), c.name) << c.url;
}

}  // namespace
