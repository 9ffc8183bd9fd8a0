/*
 * Reads the web page around the control and gathers the callouts, texts and links that belong to
 * the drawing shown. ScanHostPage walks the page's elements in order and, when collecting, feeds
 * each to CollectPageMarkup, a state machine whose state lives in the NameValueList between
 * elements. Callouts are numbered from 1, and texts and links go to the one numbered by the
 * current count. Afterwards the list's getters look callouts up by name. Other scan modes only
 * look for a tag or read the page language.
 */
#include "host_page.h"

#include "settings_file.h"
#include "settings_keys.h"

#include <mbstring.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool IsTag(const CString& tag, const char* name)
{
    // Every companion element is also accepted with the prefix "gm:".
    return tag.CompareNoCase(name) == 0 || tag.CompareNoCase(CString("gm:") + name) == 0;
}

// What CString's TrimLeft() removes.
constexpr char kWhiteSpace[] = " \t\r\n\v\f";

bool IsBlank(char c)
{
    // The cast matters: isspace is undefined for negative values, which bytes above 127 are where
    // char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The identifier after "id=": a quoted value up to its closing quote, else
// the text up to a blank or '>'. Without "id=", the markup up to its first
// '>'.
CString CalloutName(const CString& html)
{
    // For <callout id="c1"> the rest after "id=" starts with the quote, the closing one is found
    // at 3, and Mid(1, 2) gives c1. A missing closing quote takes everything after the opening
    // one.
    int id = html.Find("id=");
    if (id < 0) {
        int close = html.Find('>');
        return close < 0 ? html : html.Left(close);
    }
    CString rest = html.Mid(id + 3);
    if (!rest.IsEmpty() && (rest.GetAt(0) == '"' || rest.GetAt(0) == '\'')) {
        int end = rest.Find(rest.GetAt(0), 1);
        return end < 0 ? rest.Mid(1) : rest.Mid(1, end - 1);
    }
    int end = 0;
    while (end < rest.GetLength() && rest.GetAt(end) != '>' && !IsBlank(rest.GetAt(end)))
        ++end;
    return rest.Left(end);
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The shape of a language tag: a primary subtag of 2 to 8 letters, then
// subtags of 1 to 8 letters or digits, all joined by single hyphens. The
// value names the menu text file, so nothing else is taken from a page.
bool IsLanguageTag(const std::string& text)
{
    // "de-AT" passes with parts of 2 and 2 characters. "d" fails as too short for a primary
    // subtag, and "de-" fails because the part after the hyphen is empty.
    size_t start = 0;
    for (bool primary = true;; primary = false) {
        size_t end = start;
        while (end < text.size() && text[end] != '-') {
            char c = text[end];
            if (!IsAsciiLetter(c) && (primary || !IsAsciiDigit(c)))
                return false;
            ++end;
        }
        size_t length = end - start;
        if (length < (primary ? 2u : 1u) || length > 8)
            return false;
        if (end == text.size())
            return true;
        start = end + 1;
    }
}

void ReadPageLanguage(const PageElement& element, const CString& tag)
{
    CString lang;
    // Only the html element counts, and a missing or malformed language leaves the stored setting
    // untouched.
    if (tag.CompareNoCase("html") == 0 && element.GetLang(lang) && IsLanguageTag(lang.str()))
        IniSetString(kIniKeyMenuLanguage, lang, kIniSectionAddOns);
}

}  // namespace

void PageCallout::AddLink(const CString& href, const CString& title)
{
    CString h(href);
    CString t(title);
    h.Replace("&amp;", "&");
    t.Replace("&amp;", "&");
    // Raised before use, so links are numbered from 1 to linkCount, and both maps share the
    // number.
    ++linkCount;
    hrefs[linkCount] = h;
    titles[linkCount] = t;
}

const PageCallout* NameValueList::Find(const char* name, int length) const
{
    if (!name || length < 0)
        return nullptr;
    for (int i = 1; i <= count; ++i) {
        auto found = entries.find(i);
        // The length is in bytes and must match exactly, so a name that is only the beginning of
        // another does not match. The comparison ignores case, and of several callouts with one
        // name the lowest number wins.
        if (found == entries.end() || found->second.name.GetLength() != length)
            continue;
        if (_mbsnbicmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(found->second.name)),
                       reinterpret_cast<const unsigned char*>(name), static_cast<size_t>(length)) == 0)
            return &found->second;
    }
    return nullptr;
}

CString NameValueList::GetText(const char* name, int length) const
{
    const PageCallout* callout = Find(name, length);
    return callout ? callout->text : CString();
}

int NameValueList::GetLinkCount(const char* name, int length) const
{
    const PageCallout* callout = Find(name, length);
    return callout ? callout->linkCount : 0;
}

CString NameValueList::GetLinkHref(const char* name, int length, int link) const
{
    const PageCallout* callout = Find(name, length);
    if (!callout)
        return CString();
    auto found = callout->hrefs.find(link);
    return found == callout->hrefs.end() ? CString() : found->second;
}

CString NameValueList::GetLinkTitle(const char* name, int length, int link) const
{
    const PageCallout* callout = Find(name, length);
    if (!callout)
        return CString();
    auto found = callout->titles.find(link);
    return found == callout->titles.end() ? CString() : found->second;
}

void NameValueList::Reset()
{
    // The file name is not cleared: ScanHostPage sets it before it calls this, and the collection
    // still needs it.
    entries.clear();
    count = 0;
    state = kOutside;
    inlineLinks = true;
}

CString PageFileName(const CString& url)
{
    CString name = url;
    // "docs/plan.cgm#a" gives "plan.cgm": the walk back from the extension stops at the slash,
    // then the text after the extension is cut. '=' also stops it, for a file named in a query.
    // Without ".cgm" the whole text is returned.
    int cgm = url.Find(".cgm");
    for (int i = cgm - 1; i >= 0; --i) {
        char c = url.GetAt(i);
        if (c == '=' || c == '/' || c == '\\') {
            name = url.Mid(i + 1);
            break;
        }
    }
    int end = name.Find(".cgm");
    if (end >= 0)
        name = name.Left(end + 4);
    return name;
}

void ReadLocatorLink(NameValueList& list, const CString& outerHtml)
{
    CString trimmed = outerHtml;
    trimmed.TrimLeft("<");
    trimmed.TrimRight(">");
    // Walked by position: the markup of a locator may be long, and copying
    // the rest for every "=" would cost its length each time.
    const std::string& text = trimmed.str();
    CString href;
    CString title;
    CString behavior;
    for (size_t rest = 0, equals = text.find('='); equals != std::string::npos; equals = text.find('=', rest)) {
        CString name(text.substr(rest, equals - rest));
        name.TrimRight();
        // The text before "=" can hold the element name or the quote that closed the last value;
        // the word after the last blank is the attribute name.
        int blank = name.ReverseFind(' ');
        if (blank >= 0)
            name = name.Mid(blank + 1);
        rest = equals + 1;
        size_t start = std::min(text.find_first_not_of(kWhiteSpace, rest), text.size());
        size_t end;
        if (start < text.size() && text[start] == '"') {
            ++start;
            end = std::min(text.find('"', start), text.size());
        } else {
            end = std::min(text.find(' ', start), text.size());
        }
        const CString value(text.substr(start, end - start));
        if (name == "href")
            href = value;
        else if (name == "title")
            title = value;
        else if (name == "behavior")
            behavior = value;
        // Moves past the value, so an "=" inside it is not taken for another attribute. In
        // href="a?b=c" title="T" the value starts at 6 and is 5 long; the search goes on at 11,
        // the closing quote, and next finds the "=" of title.
        rest = std::min(rest + (end - start) + 1, text.size());
    }
    // Address and behaviour are stored as one string joined by "%", which stays at the end when no
    // behaviour is given. A locator without an address adds no link.
    if (!href.IsEmpty())
        list.Callout(list.count).AddLink(href + "%" + behavior, title);
    // When links are not inline, the locator's title replaces the callout's text, so the last
    // titled locator wins.
    if (!list.inlineLinks && !title.IsEmpty())
        list.Callout(list.count).text = title;
}

void CollectPageMarkup(NameValueList& list, const PageElement& element, const CString& tag)
{
    ReadPageLanguage(element, tag);
    CString html;
    switch (list.state) {
    case NameValueList::kOutside:
        // Outside a figure group only its opening tag matters; callouts elsewhere on the page are
        // ignored.
        if (IsTag(tag, "figure-group"))
            list.state = NameValueList::kFigureGroup;
        break;
    case NameValueList::kFigureGroup:
    case NameValueList::kCallout:
    case NameValueList::kExtendedLink:
        if (IsTag(tag, "callout")) {
            list.state = NameValueList::kCallout;
            if (element.GetOuterHtml(html)) {
                // The count goes up first, so this callout becomes the target of the texts and
                // links that follow.
                ++list.count;
                list.Callout(list.count).name = CalloutName(html);
            }
        }
        if (IsTag(tag, "callout-text")) {
            list.state = NameValueList::kCalloutText;
        } else if (IsTag(tag, "extended-link")) {
            list.state = NameValueList::kExtendedLink;
            if (element.GetOuterHtml(html)) {
                int at = html.Find("inline");
                // Skips the six letters and the "=" after them. Without the word, the earlier
                // setting stays.
                if (at >= 0)
                    list.inlineLinks = html.Mid(at + 7).Find("true") >= 0;
            }
        } else if (IsTag(tag, "locator") && list.state == NameValueList::kExtendedLink) {
            if (element.GetOuterHtml(html))
                ReadLocatorLink(list, html);
        } else if (IsTag(tag, "object")) {
            if (element.GetOuterHtml(html)) {
                html.Replace("&amp;", "&");
                // An object that does not name this drawing's file marks the group as another
                // drawing's, so collecting stops until the next figure group. Entities are decoded
                // first, as the file name is compared in plain form. Callouts gathered before stay
                // in the list.
                if (html.Find(list.fileName) < 0)
                    list.state = NameValueList::kOutside;
            }
        }
        break;
    case NameValueList::kCalloutText:
        if (tag.CompareNoCase("p") == 0 || tag.CompareNoCase("div") == 0) {
            CString text;
            if (element.GetOuterText(text)) {
                // An empty paragraph keeps the text already there but still ends the wait. If the
                // text cannot be read, the state stays and the next p or div is tried.
                if (!text.IsEmpty())
                    list.Callout(list.count).text = text;
                list.state = NameValueList::kCallout;
            }
        }
        break;
    default:
        break;
    }
}

bool ScanHostPage(NameValueList& list, const PageModel* page, const CString& documentUrl, ScanMode mode)
{
    if (!page)
        return false;
    // Set ahead of the walk because CollectPageMarkup compares object elements with it.
    list.fileName = PageFileName(documentUrl);
    if (!page->HasDocument())
        return false;
    if (mode == ScanMode::Collect)
        list.Reset();
    for (unsigned index = 0;; ++index) {
        const PageElement* element = nullptr;
        PageModel::Item item = page->GetItem(index, element);
        // The end of the page and an unreadable item both end here. Collect and Language therefore
        // return false even when they did their work; true means only that a searched tag was
        // found.
        if (item != PageModel::Item::Element || !element)
            return false;
        CString tag;
        bool tagRead = element->GetTagName(tag);
        switch (mode) {
        case ScanMode::Collect: CollectPageMarkup(list, *element, tag); break;
        case ScanMode::Language: ReadPageLanguage(*element, tag); break;
        case ScanMode::HasFigureGroup:
            if (IsTag(tag, "figure-group"))
                return true;
            break;
        case ScanMode::HasFinish:
            if (IsTag(tag, "finish"))
                return true;
            break;
        }
        // Tested after the switch, so an element with an unreadable tag is still handled once
        // before the scan stops.
        if (!tagRead)
            return false;
    }
}
