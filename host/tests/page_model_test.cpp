// Pages as the container reads them: objects with their own parameters,
// script blocks with their lines and events, and the document model that
// controls read (tag names, lang, outer markup and text).
#include "html_page.h"
#include "page_dom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Feeds short literal pages to ParseHtmlPage and checks the lists it fills: objects, scripts,
// elements and the title. Markup and text are not read from the elements but made on request by
// OuterHtml and OuterText. The last test wraps a parsed page in a PageDocument and reads the same
// elements back through the COM interfaces. Position in page.elements is what ties these views
// together, so Tags joins the tag names in list order into one string that a single comparison can
// check.
std::string Tags(const HtmlPage& page)
{
    std::string tags;
    for (const HtmlElement& element : page.elements)
        tags += (tags.empty() ? "" : " ") + element.tag;
    return tags;
}

TEST(PageModel, ObjectsKeepOnlyTheirOwnParameters)
{
    // The nested object sits between p1 and p2, so p2 shows that the outer object collects
    // parameters again once the inner one has closed. Objects are listed in the order of their
    // start tags.
    HtmlPage page = ParseHtmlPage(
        "<object id=a classid=\"CLSID:1234\" width=10 height=20%><param name=p1 value=v1>"
        "<object name=b><param name=inner value=2></object><param name=p2></object>");
    ASSERT_EQ(2u, page.objects.size());
    const PageObject& outer = page.objects[0];
    EXPECT_EQ("a", outer.id);
    // The CLSID: prefix is cut off, while sizes stay text as written, so a percentage survives.
    EXPECT_EQ("1234", outer.classId);
    EXPECT_EQ("10", outer.width);
    EXPECT_EQ("20%", outer.height);
    ASSERT_EQ(2u, outer.params.size());
    EXPECT_EQ("p1", outer.params[0].first);
    EXPECT_EQ("v1", outer.params[0].second);
    EXPECT_EQ("p2", outer.params[1].first);
    // A param without a value attribute still counts and gets an empty string.
    EXPECT_EQ("", outer.params[1].second);
    // The name attribute stands in for a missing id.
    EXPECT_EQ("b", page.objects[1].id);
    ASSERT_EQ(1u, page.objects[1].params.size());
}

TEST(PageModel, ScriptBlocksWithLinesAndEvents)
{
    HtmlPage page = ParseHtmlPage("<html>\n<body>\n<script for=\"x\" event=\"Changed(a, b)\">\nf();</script>\n"
                                  "<script type=text/vbscript>MsgBox 1</script><script src=\"s.js\"></script>"
                                  "<script>if (a < b && c) {}</script>");
    ASSERT_EQ(4u, page.scripts.size());
    // Lines count from 1 and refer to the script tag: two newlines come before it, hence 3.
    EXPECT_EQ(3, page.scripts[0].line);
    EXPECT_EQ("x", page.scripts[0].forId);
    EXPECT_EQ("Changed(a, b)", page.scripts[0].event);
    // The code starts right after the tag's closing bracket, so the first newline belongs to it.
    EXPECT_EQ("\nf();", page.scripts[0].code);
    EXPECT_EQ("text/vbscript", page.scripts[1].language);
    EXPECT_TRUE(page.scripts[2].external);
    // Script text is raw: no entity or markup handling inside.
    EXPECT_EQ("if (a < b && c) {}", page.scripts[3].code);
}

TEST(PageModel, ElementsInDocumentOrder)
{
    // HTML and BODY are supplied when the markup lacks them, but HEAD and TBODY are not, and empty
    // input yields no elements. In the last row the stray end tag of a paragraph makes an empty P,
    // while that of a div makes nothing.
    const struct {
        const char* html;
        const char* tags;
    } cases[] = {
        {"<p>x", "HTML BODY P"},
        {"<html lang=de><head><title>T</title></head><body><p>a</p></body></html>", "HTML HEAD TITLE BODY P"},
        {"<figure-group><gm:callout id=c1><callout-text><p>t</p></callout-text></gm:callout></figure-group>",
         "HTML BODY FIGURE-GROUP GM:CALLOUT CALLOUT-TEXT P"},
        {"<table><tr><td>unclosed<td>cells</table>", "HTML BODY TABLE TR TD TD"},
        {"", ""},
        {"<<<>>></p></div>&&&", "HTML BODY P"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tags, Tags(ParseHtmlPage(c.html))) << c.html;
}

TEST(PageModel, MarkupAndTextAsABrowserSerialisesThem)
{
    HtmlPage page = ParseHtmlPage(
        "<html lang=\"en\"><head><title>A &amp; B</title></head><body>"
        "<gm:callout id=c1 class='q\"x'><p>caf\xc3\xa9 &lt;1&gt;</p></gm:callout></body></html>");
    EXPECT_EQ("A & B", page.title);
    // In order: HTML, HEAD, TITLE, BODY, GM:CALLOUT, P. Index 4 is therefore the callout and 5 its
    // paragraph.
    ASSERT_EQ(6u, page.elements.size());
    EXPECT_EQ("en", page.elements[0].lang);
    // The value is the element's own attribute; "en" on the root is not inherited.
    EXPECT_EQ("", page.elements[4].lang);
    // Attributes come back in double quotes, so the quote inside the class value has to become an
    // entity.
    EXPECT_EQ("<gm:callout id=\"c1\" class=\"q&quot;x\"><p>caf\xc3\xa9 &lt;1&gt;</p></gm:callout>",
              OuterHtml(page.elements[4]));
    EXPECT_EQ("caf\xc3\xa9 <1>", OuterText(page.elements[5]));
}

// Markup is made per request: a deeply nested page of a few MB must not
// hold a copy of itself for every level.
TEST(PageModel, DeepPagesStaySmall)
{
    // One copy of the 8 MB text for each of the 250 levels would take about 2 GB.
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "<div>";
    text += std::string(8 * 1024 * 1024, 'x');
    HtmlPage page = ParseHtmlPage(text);
    // The implied HTML and BODY come on top of the 250, so this is a lower bound.
    ASSERT_GE(page.elements.size(), 250u);
    EXPECT_EQ(8u * 1024 * 1024, OuterText(page.elements.back()).size());
}

TEST(PageModel, LatinOnePagesBecomeUtf8)
{
    // The byte E9 is one character in windows-1252 and becomes the two bytes C3 A9.
    HtmlPage page = ParseHtmlPage("<meta charset=windows-1252><title>caf\xe9</title>");
    EXPECT_EQ("caf\xc3\xa9", page.title);
}

TEST(PageModel, DocumentServesElementsByIndex)
{
    auto page = std::make_shared<HtmlPage>(ParseHtmlPage("<html lang=fr><p>one</p></html>"));
    auto* document = new PageDocument(page, L"http://127.0.0.1/p.htm", nullptr);
    IHTMLDocument2* html = nullptr;
    ASSERT_EQ(S_OK, document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)));
    BSTR url = nullptr;
    ASSERT_EQ(S_OK, html->get_URL(&url));
    EXPECT_STREQ(L"http://127.0.0.1/p.htm", url);
    SysFreeString(url);
    IHTMLElementCollection* all = nullptr;
    ASSERT_EQ(S_OK, html->get_all(&all));
    LONG length = 0;
    ASSERT_EQ(S_OK, all->get_length(&length));
    EXPECT_EQ(3, length);
    // Index 3 is the first past the end, and 0xFFFFFFFF would be -1 if read as signed. Both must
    // succeed with a null item instead of failing.
    const struct {
        ULONG index;
        const wchar_t* tag;  // null: no element
        const wchar_t* lang;
        const wchar_t* text;
    } cases[] = {
        {0, L"HTML", L"fr", L"one"}, {1, L"BODY", L"", L"one"}, {2, L"P", L"", L"one"}, {3, nullptr, nullptr, nullptr},
        {0xFFFFFFFF, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        VARIANT index;
        VARIANT none;
        VariantInit(&none);
        index.vt = VT_UI4;
        index.ulVal = c.index;
        IDispatch* item = nullptr;
        ASSERT_EQ(S_OK, all->item(index, none, &item)) << c.index;
        if (!c.tag) {
            EXPECT_EQ(nullptr, item) << c.index;
            continue;
        }
        ASSERT_NE(nullptr, item) << c.index;
        IHTMLElement* element = nullptr;
        ASSERT_EQ(S_OK, item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)));
        BSTR tag = nullptr;
        BSTR lang = nullptr;
        BSTR text = nullptr;
        ASSERT_EQ(S_OK, element->get_tagName(&tag));
        ASSERT_EQ(S_OK, element->get_lang(&lang));
        ASSERT_EQ(S_OK, element->get_outerText(&text));
        EXPECT_STREQ(c.tag, tag);
        EXPECT_STREQ(c.lang, lang);
        EXPECT_STREQ(c.text, text);
        SysFreeString(tag);
        SysFreeString(lang);
        SysFreeString(text);
        element->Release();
        item->Release();
    }
    all->Release();
    html->Release();
    document->Release();
}

}  // namespace
