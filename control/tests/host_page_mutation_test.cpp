// Host pages of our own, mutated with a fixed seed (bit flips, byte runs,
// cut, repeated and spliced tags, words of the companion markup, markup
// made long, reads that fail), through the host-page scan in every mode and
// the list's lookups:
// each variant ends within a time bound, throws nothing, and leaves a list
// whose callouts and links are numbered as the lookups walk them.
#include "host_page.h"
#include "settings_file.h"
#include "settings_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run_watchdog.h"
#include "test_files.h"

namespace {

constexpr int VariantsPerPage = 100;
constexpr DWORD ScanTimeLimitMs = 20000;

bool startsNoCase(const std::string& text, size_t at, const std::string& word)
{
    if (at + word.size() > text.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Where each tag of the markup starts and ends (past its '>', or the end).
struct Tag {
    size_t start, end;
};
std::vector<Tag> tagsOf(const std::string& html)
{
    std::vector<Tag> tags;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const size_t close = html.find('>', at);
        tags.push_back({at, close == std::string::npos ? html.size() : close + 1});
    }
    return tags;
}

// The page as a browser's element collection shows it: every start tag,
// comment and declaration in document order, its tag name upper-cased,
// its outer markup up to its end tag (the start tag alone when it has
// none), the text of that markup and its lang attribute.
class MarkupPage : public PageModel {
public:
    // failing: the element whose `failingRead` (0 tag, 1 markup, 2 text, 3
    // lang) read fails; -1 none.
    MarkupPage(const std::string& html, int failing, int failingRead)
    {
        for (const Tag& t : tagsOf(html)) {
            Element e;
            if (startsNoCase(html, t.start, "<!")) {
                e.tag = "!";
                e.html = html.substr(t.start, t.end - t.start);
            } else if (startsNoCase(html, t.start, "</")) {
                continue;
            } else {
                size_t n = t.start + 1;
                while (n < t.end && !std::isspace(static_cast<unsigned char>(html[n])) && html[n] != '>' &&
                       html[n] != '/')
                    ++n;
                const std::string name = html.substr(t.start + 1, n - t.start - 1);
                if (name.empty())
                    continue;
                for (char c : name)
                    e.tag += char(std::toupper(static_cast<unsigned char>(c)));
                size_t end = t.end;
                for (size_t at = html.find("</", t.end); at != std::string::npos; at = html.find("</", at + 2))
                    if (startsNoCase(html, at + 2, name)) {
                        const size_t close = html.find('>', at);
                        end = close == std::string::npos ? html.size() : close + 1;
                        break;
                    }
                e.html = html.substr(t.start, end - t.start);
                e.hasLang = langOf(html.substr(t.start, t.end - t.start), e.lang);
            }
            e.text = textOf(e.html);
            e.failingRead = int(m_elements.size()) == failing ? failingRead : -1;
            m_elements.push_back(e);
        }
    }
    bool HasDocument() const override { return true; }
    Item GetItem(unsigned index, const PageElement*& element) const override
    {
        if (index >= m_elements.size())
            return Item::End;
        element = &m_elements[index];
        return Item::Element;
    }
    size_t Count() const { return m_elements.size(); }

private:
    struct Element : PageElement {
        std::string tag, html, text, lang;
        bool hasLang = false;
        int failingRead = -1;
        bool Read(int which, const std::string& field, CString& out) const
        {
            if (which == failingRead)
                return false;
            out = field.c_str();
            return true;
        }
        bool GetTagName(CString& out) const override { return Read(0, tag, out); }
        bool GetOuterHtml(CString& out) const override { return Read(1, html, out); }
        bool GetOuterText(CString& out) const override { return Read(2, text, out); }
        bool GetLang(CString& out) const override { return hasLang && Read(3, lang, out); }
    };

    static std::string textOf(const std::string& html)
    {
        std::string text;
        bool inTag = false;
        for (char c : html) {
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag)
                text += c;
        }
        for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
            text.erase(at + 1, 4);
        return text;
    }

    static bool langOf(const std::string& startTag, std::string& lang)
    {
        for (size_t at = 1; at + 5 <= startTag.size(); ++at) {
            if (!std::isspace(static_cast<unsigned char>(startTag[at - 1])) || !startsNoCase(startTag, at, "lang="))
                continue;
            size_t from = at + 5, to;
            if (from < startTag.size() && (startTag[from] == '"' || startTag[from] == '\'')) {
                to = startTag.find(startTag[from], from + 1);
                ++from;
            } else {
                to = startTag.find_first_of(" \t\r\n>", from);
            }
            lang = startTag.substr(from, to == std::string::npos ? std::string::npos : to - from);
            return true;
        }
        return false;
    }

    std::vector<Element> m_elements;
};

struct Mutator {
    std::mt19937 random;
    explicit Mutator(uint32_t seed) : random(seed) {}

    size_t below(size_t n) { return n ? size_t(random()) % n : 0; }

    std::string variant(const std::string& page, const std::string& other, int kind)
    {
        static const char* const words[] = {
            "<gm:figure-group>", "<callout id=", "<callout-text>", "<p>", "<div>", "<extended-link inline=\"",
            "true", "<locator href=\"", "\" title=\"", " behavior=", "<object data=\"pump.cgm", "<finish>", "&amp;",
            "id=", "\"", "=", ">", "<", "</", "<html lang=", ".cgm", "<!--"};
        std::string s = page;
        const std::vector<Tag> tags = tagsOf(page);
        auto tagText = [](const std::string& from, const Tag& t) { return from.substr(t.start, t.end - t.start); };
        switch (kind % 9) {
        case 0:   // bit flips
            for (size_t n = 1 + below(8); n > 0; --n)
                s[below(s.size())] ^= char(1u << below(8));
            break;
        case 1: {   // a run of one byte value
            static const char values[] = {'\0', '\xFF', '<', '>', '"', '=', ' '};
            const size_t at = below(s.size());
            const char value = below(8) == 7 ? char(random()) : values[below(sizeof values)];
            s.replace(at, std::min(s.size() - at, 1 + below(64)), std::string(1 + below(64), value));
            break;
        }
        case 2:   // a tag cut out
            if (!tags.empty()) {
                const Tag t = tags[below(tags.size())];
                s.erase(t.start, t.end - t.start);
            }
            break;
        case 3:   // a tag repeated, up to thousands of times
            if (!tags.empty()) {
                const Tag t = tags[below(tags.size())];
                std::string repeated;
                for (size_t n = size_t(1) << below(12); n > 0; --n)
                    repeated += tagText(page, t);
                s.insert(t.start, repeated);
            }
            break;
        case 4: {   // a tag of another page spliced in
            const std::vector<Tag> otherTags = tagsOf(other);
            if (!tags.empty() && !otherTags.empty())
                s.insert(tags[below(tags.size())].start, tagText(other, otherTags[below(otherTags.size())]));
            break;
        }
        case 5:   // cut at a tag boundary, then one byte flipped
            if (tags.size() > 1)
                s.resize(tags[1 + below(tags.size() - 1)].start);
            if (!s.empty())
                s[below(s.size())] ^= char(random());
            break;
        case 6:   // words of the companion markup inserted
            for (size_t n = 1 + below(6); n > 0; --n)
                s.insert(below(s.size() + 1), words[below(sizeof words / sizeof *words)]);
            break;
        case 7: {   // the markup of a locator, object or callout made long
            std::vector<Tag> companions;
            for (const Tag& t : tags)
                for (const char* name : {"locator", "object", "callout"})
                    if (page.find(name, t.start) < t.end)
                        companions.push_back(t);
            if (companions.empty())
                break;
            const Tag t = companions[below(companions.size())];
            const char* piece = below(2) ? " a=1" : "&amp;";
            std::string run;
            for (size_t n = size_t(1) << (12 + below(7)); n > 0; --n)
                run += piece;
            s.insert(t.end > t.start + 1 ? t.end - 1 : t.end, run);
            break;
        }
        default:   // a quote or a closing bracket removed
            for (size_t n = 1 + below(3); n > 0; --n) {
                const size_t at = s.find_first_of(below(2) ? "\"" : ">", below(s.size()));
                if (at != std::string::npos)
                    s.erase(at, 1);
            }
            break;
        }
        return s;
    }
};


// Callouts 1 to count exist; each one's links are numbered 1 to its count
// in both maps, and every href carries its behavior after a "%".
void checkList(const NameValueList& list, const std::string& what)
{
    ASSERT_GE(list.count, 0) << what;
    for (int i = 1; i <= list.count; ++i) {
        auto found = list.entries.find(i);
        ASSERT_NE(found, list.entries.end()) << what << ": callout " << i;
        const PageCallout& c = found->second;
        ASSERT_EQ(c.hrefs.size(), size_t(c.linkCount)) << what << ": callout " << i;
        ASSERT_EQ(c.titles.size(), size_t(c.linkCount)) << what << ": callout " << i;
        for (int k = 1; k <= c.linkCount; ++k) {
            ASSERT_EQ(c.hrefs.count(k), 1u) << what << ": callout " << i << " link " << k;
            EXPECT_GE(c.hrefs.at(k).Find('%'), 0) << what << ": callout " << i << " link " << k;
        }
        const CString& name = c.name;
        (void)list.GetText(name, name.GetLength());
        const int links = list.GetLinkCount(name, name.GetLength());
        EXPECT_GE(links, 0) << what;
        for (int k = 0; k <= links + 1; ++k) {
            (void)list.GetLinkHref(name, name.GetLength(), k);
            (void)list.GetLinkTitle(name, name.GetLength(), k);
        }
    }
}

class HostPageMutation : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        ini = std::string(dir) + "hostpage-mutation-" + std::to_string(GetCurrentProcessId()) + ".ini";
        std::FILE* f = std::fopen(ini.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_TRUE(IniOpen(ini.c_str()));
    }
    void TearDown() override { DeleteFileA(ini.c_str()); }
    std::string ini;
};

TEST_F(HostPageMutation, EveryVariantEndsWithANumberedList)
{
    std::vector<std::string> pages;
    for (const std::string& path : testfiles::filesIn(CGM_FIXTURE_DIR "/pages", {".htm"})) {
        const std::vector<uint8_t> bytes = testfiles::readAll(path);
        pages.emplace_back(bytes.begin(), bytes.end());
    }
    ASSERT_EQ(pages.size(), 3u);
    RunWatchdog watchdog(ScanTimeLimitMs);
    Mutator mutate(20261219);
    int scanned = 0, withCallouts = 0, withFinish = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (int v = 0; v < VariantsPerPage; ++v) {
            const std::string html = mutate.variant(pages[p], pages[(p + 1) % pages.size()], v);
            const int failing = v % 5 == 4 ? int(mutate.below(40)) : -1;
            const int failingRead = int(mutate.below(4));
            const MarkupPage page(html, failing, failingRead);
            const std::string what = "page " + std::to_string(p) + " variant " + std::to_string(v);
            watchdog.begin("scan of " + what);
            NameValueList list;
            bool figure = false, finish = false;
            try {
                figure = ScanHostPage(list, &page, "http://host/drawings/pump.cgm?page=2", ScanMode::HasFigureGroup);
                finish = ScanHostPage(list, &page, "pump.cgm", ScanMode::HasFinish);
                EXPECT_FALSE(ScanHostPage(list, &page, "pump.cgm", ScanMode::Language)) << what;
                EXPECT_FALSE(ScanHostPage(list, &page, "drawings\\pump.cgm", ScanMode::Collect)) << what;
                checkList(list, what);
                // A second page walk starts afresh and finds the same.
                const int count = list.count;
                ScanHostPage(list, &page, "drawings\\pump.cgm", ScanMode::Collect);
                EXPECT_EQ(list.count, count) << what;
                checkList(list, what + ", again");
            } catch (const std::exception& e) {
                ADD_FAILURE() << what << ": " << e.what();
            }
            watchdog.end();
            // The walks end at the same element: no figure-group, no callout.
            if (!figure)
                EXPECT_EQ(list.count, 0) << what;
            ++scanned;
            withCallouts += list.count > 0;
            withFinish += finish;
        }
    }
    EXPECT_EQ(scanned, 3 * VariantsPerPage);
    // The mutations leave most pages readable: the scan has work to do.
    EXPECT_GT(withCallouts, VariantsPerPage);
    EXPECT_GT(withFinish, VariantsPerPage);
    // The languages the pages gave went into the settings file, which still reads.
    EXPECT_TRUE(IniOpen(ini.c_str()));
}

// The page model itself: what the browser would show of the unmutated pages.
TEST_F(HostPageMutation, UnmutatedPagesGiveTheirCallouts)
{
    struct Case {
        const char* page;
        const char* url;
        int callouts;
        const char* firstName;
        const char* firstText;
        int firstLinks;
    } cases[] = {
        {"pump-figure.htm", "http://host/drawings/pump.cgm?page=2", 2, "valve1", "Main valve, see section 4", 2},
        {"two-figures.htm", "pump.cgm", 2, "b 2", "", 1},   // inline links: the title is no text
        {"plain-page.htm", "pump.cgm", 0, "", "", 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = testfiles::readAll(std::string(CGM_FIXTURE_DIR "/pages/") + c.page);
        const MarkupPage page(std::string(bytes.begin(), bytes.end()), -1, 0);
        NameValueList list;
        ScanHostPage(list, &page, c.url, ScanMode::Collect);
        ASSERT_EQ(list.count, c.callouts) << c.page;
        if (c.callouts == 0)
            continue;
        EXPECT_EQ(list.entries[1].name, c.firstName) << c.page;
        EXPECT_EQ(list.entries[1].text, c.firstText) << c.page;
        EXPECT_EQ(list.entries[1].linkCount, c.firstLinks) << c.page;
    }
}

}  // namespace
