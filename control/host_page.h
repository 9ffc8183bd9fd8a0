// Companion elements of the host page: each callout of a figure-group
// becomes a PageCallout of the NameValueList, with its text and links; the
// page's language, when it is a language tag, goes into the setting
// "MenuLanguage".
//
//   <figure-group> <object data="x.cgm"/>
//     <callout id="aps1"> <callout-text><p>text</p></callout-text>
//       <extended-link inline="true"> <locator href=... title=... behavior=.../>
//   ... <finish/>           (every name also with the prefix "gm:")
#pragma once

#include "narrow_string.h"
#include "page_model.h"

#include <map>

class PageCallout {
public:
    // Every "&amp;" of both becomes "&"; stored under the next link number.
    void AddLink(const CString& href, const CString& title);

    CString name;
    CString text;
    int linkCount = 0;
    std::map<int, CString> hrefs;   // link number (from 1) -> target "%" behavior
    std::map<int, CString> titles;  // same numbering
};

class NameValueList {
public:
    enum State { kOutside = 0, kFigureGroup = 1, kCallout = 4, kCalloutText = 16, kExtendedLink = 64 };

    // Lookups by a callout name of exactly `length` bytes, compared without
    // case by the multibyte code page; the first match from callout 1 on.
    CString GetText(const char* name, int length) const;
    int GetLinkCount(const char* name, int length) const;
    CString GetLinkHref(const char* name, int length, int link) const;
    CString GetLinkTitle(const char* name, int length, int link) const;

    // The callout with this number, created empty when first addressed.
    PageCallout& Callout(int number) { return entries[number]; }
    // Forgets every callout and the walk state, for a new page scan.
    void Reset();

    CString fileName;
    int state = kOutside;
    int count = 0;
    std::map<int, PageCallout> entries;
    // Set by extended-link elements, read by their locators: a link's
    // title becomes the callout's text only when links are not inline.
    bool inlineLinks = true;

private:
    const PageCallout* Find(const char* name, int length) const;
};

enum class ScanMode { Collect = 0, HasFigureGroup = 1, HasFinish = 2, Language = 3 };

// Walks every element of the page. Collect fills the list (after resetting
// it) and takes the language; Language only takes the language; the other
// two answer whether such an element exists. False without a page, and
// always for Collect and Language.
bool ScanHostPage(NameValueList& list, const PageModel* page, const CString& documentUrl, ScanMode mode);
// The state machine of one element with tag name `tag`.
void CollectPageMarkup(NameValueList& list, const PageElement& element, const CString& tag);
// A locator's href, title and behavior into the current callout.
void ReadLocatorLink(NameValueList& list, const CString& outerHtml);
// The file part of a document URL as the page's object elements name it.
CString PageFileName(const CString& documentUrl);
