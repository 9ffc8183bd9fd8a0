// A page as the container uses it: every element in document order (for
// the page model served to controls), its objects with their parameters
// and its script blocks. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HtmlElement {
    std::string tag;  // upper case, as the page model reports tag names
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string lang;
    const void* node = nullptr;  // in the page's tree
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
    std::shared_ptr<void> tree;  // the parsed document the elements point into
    std::string title;
    std::vector<HtmlElement> elements;
    std::vector<PageObject> objects;
    std::vector<PageScript> scripts;
};

// Parses as browsers do: never fails, malformed markup is recovered.
HtmlPage ParseHtmlPage(const std::string& text);
// The element's markup and text as a browser serialises them, made when
// asked: kept for every element they would grow with the square of the
// nesting depth.
std::string OuterHtml(const HtmlElement& element);
std::string OuterText(const HtmlElement& element);
