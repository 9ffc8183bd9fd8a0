// A page as the container uses it: every element in document order (for
// the page model served to controls), its objects with their parameters
// and its script blocks. Texts are UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct HtmlElement {
    std::string tag;  // upper case, as the page model reports tag names
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string lang;
    std::string outerHtml;
    std::string outerText;
};

struct PageObject {
    std::string id;
    std::string classId;  // the "clsid:" prefix removed
    std::string width;
    std::string height;
    std::vector<std::pair<std::string, std::string>> params;
    int line = 0;
};

struct PageScript {
    std::string code;
    std::string language;  // the type or language attribute, as written
    std::string forId;     // with `event`: a handler of that object's event
    std::string event;     // "Name" or "Name(a, b)"
    bool external = false;  // a src attribute
    int line = 0;           // where the code starts, from 1
};

struct HtmlPage {
    std::string title;
    std::vector<HtmlElement> elements;
    std::vector<PageObject> objects;
    std::vector<PageScript> scripts;
};

// Parses as browsers do: never fails, malformed markup is recovered.
HtmlPage ParseHtmlPage(const std::string& text);
