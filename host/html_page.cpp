/*
 * Turns HTML text into an HtmlPage with libxml2 and serialises single elements back to markup or
 * text. ParseHtmlPage chooses the encoding, builds the tree and sends a Walker over it, which
 * records elements and picks out the title, objects and scripts on the way. The elements keep
 * plain pointers into the tree, so OuterHtml and OuterText work only while some copy of the page
 * still holds it.
 */
#include "html_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Text(const xmlChar* text)
{
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The name must be given in lower case, as only the page's side is lowered. The first match wins,
// and a missing attribute looks the same as an empty one.
std::string Attribute(const std::vector<std::pair<std::string, std::string>>& attributes, const char* name)
{
    for (const auto& attribute : attributes)
        if (Lower(attribute.first) == name)
            return attribute.second;
    return std::string();
}

// Tells a present but empty attribute from a missing one, which Attribute cannot.
bool HasAttribute(const std::vector<std::pair<std::string, std::string>>& attributes, const char* name)
{
    return std::any_of(attributes.begin(), attributes.end(),
                       [name](const auto& attribute) { return Lower(attribute.first) == name; });
}

// Works in one pass over the source, so the ampersands it writes are not escaped again. In an
// attribute a<"b" becomes a&lt;&quot;b&quot;, while in text the quotes stay.
std::string Escape(const std::string& text, bool attribute)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"' && attribute)
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string Name(const xmlNode* node)
{
    std::string name = Text(node->name);
    if (node->ns && node->ns->prefix)
        name = Text(node->ns->prefix) + ":" + name;
    return name;
}

bool IsRawText(const std::string& tag)
{
    return tag == "script" || tag == "style";
}

bool IsVoid(const std::string& tag)
{
    static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    return std::find_if(std::begin(kVoid), std::end(kVoid), [&tag](const char* v) { return tag == v; }) !=
           std::end(kVoid);
}

// Serialised as a browser's outerHTML gives it: quoted, escaped values.
void Serialize(const xmlNode* node, std::string& html, std::string& text)
{
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        std::string content = Text(node->content);
        // Script and style content holds no entities in HTML, so escaping it would change the
        // code: a<b must not become a&lt;b.
        bool raw = node->parent && IsRawText(Lower(Text(node->parent->name)));
        html += raw ? content : Escape(content, false);
        text += content;
        return;
    }
    if (node->type != XML_ELEMENT_NODE)
        return;
    std::string tag = Name(node);
    html += "<" + tag;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
        html += " " + Text(attribute->name) + "=\"" + Escape(Text(value), true) + "\"";
        xmlFree(value);
    }
    html += ">";
    // Void elements such as br have no content and no end tag.
    if (IsVoid(Lower(tag)))
        return;
    for (const xmlNode* child = node->children; child; child = child->next)
        Serialize(child, html, text);
    html += "</" + tag + ">";
}

class Walker {
public:
    explicit Walker(HtmlPage& page) : m_page(page) {}

    // Visits a node before its children and those before its next sibling, which gives document
    // order. Text and comment nodes are passed over.
    void Walk(const xmlNode* node)
    {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            Visit(node);
            Walk(node->children);
        }
    }

private:
    void Visit(const xmlNode* node)
    {
        HtmlElement element;
        std::string tag = Name(node);
        element.tag = Upper(tag);
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
            element.attributes.emplace_back(Text(attribute->name), Text(value));
            xmlFree(value);
        }
        element.lang = Attribute(element.attributes, "lang");
        // Must be set before the title and script branches below, since OuterText reads the
        // element through its node.
        element.node = node;
        int line = static_cast<int>(xmlGetLineNo(node));
        tag = Lower(tag);
        // The first title with any text wins, so a later one, for example inside an embedded
        // drawing, does not replace it.
        if (tag == "title" && m_page.title.empty())
            m_page.title = OuterText(element);
        else if (tag == "object")
            AddObject(node, element, line);
        else if (tag == "script")
            AddScript(element, line);
        m_page.elements.push_back(std::move(element));
    }

    void AddObject(const xmlNode* node, const HtmlElement& element, int line)
    {
        PageObject object;
        object.id = Attribute(element.attributes, "id");
        if (object.id.empty())
            object.id = Attribute(element.attributes, "name");
        std::string classId = Attribute(element.attributes, "classid");
        // The prefix is matched in any case, so "CLSID:1234" gives "1234". Any other form of
        // classid leaves the object's classId empty.
        if (Lower(classId.substr(0, 6)) == "clsid:")
            object.classId = classId.substr(6);
        object.width = Attribute(element.attributes, "width");
        object.height = Attribute(element.attributes, "height");
        object.line = line;
        // Only the object's own parameters, not those of objects nested in it.
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || Lower(Text(child->name)) != "param")
                continue;
            xmlChar* name = xmlGetProp(child, reinterpret_cast<const xmlChar*>("name"));
            xmlChar* value = xmlGetProp(child, reinterpret_cast<const xmlChar*>("value"));
            // A param without a name is dropped, one without a value is kept with an empty value.
            if (name)
                object.params.emplace_back(Text(name), Text(value));
            xmlFree(name);
            xmlFree(value);
        }
        m_page.objects.push_back(std::move(object));
    }

    void AddScript(const HtmlElement& element, int line)
    {
        PageScript script;
        // Uses the plain text and not the markup, so the code comes without its script tags and
        // unescaped.
        script.code = OuterText(element);
        script.language = Attribute(element.attributes, "type");
        // The type attribute takes precedence over language, and both may be missing.
        if (script.language.empty())
            script.language = Attribute(element.attributes, "language");
        script.forId = Attribute(element.attributes, "for");
        script.event = Attribute(element.attributes, "event");
        script.external = HasAttribute(element.attributes, "src");
        script.line = line;
        m_page.scripts.push_back(std::move(script));
    }

    HtmlPage& m_page;
};

// Checks lead bytes and the number of continuation bytes after them. A Latin-1 0xE9 followed by a
// space fails: 0xE9 >> 4 is 14, which calls for two continuation bytes, and 0x20 >> 6 is 0 instead
// of 2. Pure ASCII and empty text pass.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        // An extra of 4 marks a byte that cannot start a character. The second test catches a
        // sequence cut off by the end of the text, before the loop below would read past it.
        if (extra == 4 || (extra > 0 && i + extra >= text.size()))
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += extra + 1;
    }
    return true;
}

// The parser splits "gm:callout" into a prefix it then drops, as no
// namespace is declared in HTML; pages name such elements in full.
void StartElementKeepingPrefix(void* context, const xmlChar* name, const xmlChar** attributes)
{
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    // The library's own handler has to run first, as it creates the element and makes it the
    // parser's current node, which is then renamed.
    xmlSAX2StartElement(context, name, attributes);
    if (parser->node && name && xmlStrchr(name, ':') && !xmlStrEqual(parser->node->name, name))
        xmlNodeSetName(parser->node, name);
}

}  // namespace

HtmlPage ParseHtmlPage(const std::string& text)
{
    HtmlPage page;
    // The built parser knows UTF-8 and Latin-1 only; a page's own charset
    // declaration must not make it give up.
    const char* encoding = IsUtf8(text) ? "UTF-8" : "ISO-8859-1";
    // The parser takes the length as an int, so the size is capped at the largest one.
    int size = static_cast<int>(std::min<size_t>(text.size(), 0x7fffffff));
    htmlParserCtxtPtr parser = htmlNewParserCtxt();
    if (!parser)
        return page;
    parser->sax->startElement = StartElementKeepingPrefix;
    htmlDocPtr document =
        htmlCtxtReadMemory(parser, text.data(), size, nullptr, encoding,
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                               HTML_PARSE_IGNORE_ENC);
    // The document is separate from the parser context and outlives it.
    htmlFreeParserCtxt(parser);
    if (!document)
        return page;
    // The deleter frees the whole tree with the last copy of the page. A copied HtmlElement does
    // not keep the tree alive by itself.
    page.tree = std::shared_ptr<void>(document, [](void* tree) { xmlFreeDoc(static_cast<xmlDocPtr>(tree)); });
    // A document without a root element gives null, and the walk then adds nothing.
    Walker(page).Walk(xmlDocGetRootElement(document));
    return page;
}

std::string OuterHtml(const HtmlElement& element)
{
    std::string html;
    std::string text;
    if (element.node)
        Serialize(static_cast<const xmlNode*>(element.node), html, text);
    return html;
}

// Joins the text nodes below the element in document order, unescaped. An element without a node
// gives an empty string.
std::string OuterText(const HtmlElement& element)
{
    std::string html;
    std::string text;
    if (element.node)
        Serialize(static_cast<const xmlNode*>(element.node), html, text);
    return text;
}
