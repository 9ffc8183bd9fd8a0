/*
 * Turns raw bytes into a small element tree and drives the companion-file code with it, aborting
 * when a result breaks a rule. The first line of the input lists installed faces, and the later
 * lines give elements whose leading spaces set their depth. The tree is read into the process-wide
 * font map and attribute defaults; those are checked, the tree's font names are mapped, and a
 * generated metafile is run while that state is still loaded. The state is reset before and after,
 * so one input does not affect the next.
 */
#include "companion_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fonts/companion/companion_elements.h"
#include "fonts/companion/font_map.h"
#include "metafile_input.h"

namespace {

// Aborts instead of returning an error, so the fuzzer records the input as a crash; unlike assert,
// it also works in builds with NDEBUG.
void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "companion_fuzz: %s\n", what);
        std::abort();
    }
}

// The tree the input describes, as the DOM would hand it over.
struct Node : CompanionElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Node> children;

    // The first match in document order wins; null means there is no such child.
    std::unique_ptr<CompanionElement> Child(const char* wanted) const override
    {
        for (const Node& c : children)
            if (c.name == wanted)
                return std::make_unique<NodeView>(c);
        return nullptr;
    }
    std::vector<std::unique_ptr<CompanionElement>> Children(const char* wanted) const override
    {
        std::vector<std::unique_ptr<CompanionElement>> out;
        for (const Node& c : children)
            if (c.name == wanted)
                out.push_back(std::make_unique<NodeView>(c));
        return out;
    }
    // With a repeated attribute the first one counts. On a miss *value is left as it was.
    bool Attribute(const char* wanted, std::string* value) const override
    {
        for (const auto& a : attributes)
            if (a.first == wanted) {
                *value = a.second;
                return true;
            }
        return false;
    }

    // A handed-out element refers to its node, as a DOM reference does.
    struct NodeView : CompanionElement {
        // Holds a reference only, so the tree must outlive the view and its child lists must not
        // grow meanwhile.
        explicit NodeView(const Node& n) : node(n) {}
        std::unique_ptr<CompanionElement> Child(const char* w) const override { return node.Child(w); }
        std::vector<std::unique_ptr<CompanionElement>> Children(const char* w) const override
        {
            return node.Children(w);
        }
        bool Attribute(const char* w, std::string* v) const override { return node.Attribute(w, v); }
        const Node& node;
    };
};

// Keeps empty pieces and returns at least one, so callers may read element 0 even for empty text:
// "a,,b" gives "a", "", "b", and "a," gives "a" and "".
std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(at, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// name="value" pairs after the element name; stops at the first that does
// not parse.
void parseAttributes(const std::string& line, size_t at, Node& node)
{
    for (;;) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        // The name is whatever stands before the next =", inner spaces included. For x="1" with x
        // at 2, equals is 3 and close is 6, so the value has 6 - 3 - 2 = 1 character.
        const size_t equals = line.find("=\"", at);
        if (at >= line.size() || equals == std::string::npos)
            return;
        const size_t close = line.find('"', equals + 2);
        if (close == std::string::npos)
            return;
        node.attributes.emplace_back(line.substr(at, equals - at), line.substr(equals + 2, close - equals - 2));
        at = close + 1;
    }
}

// The document element, or false when the input has none.
bool parseTree(const std::vector<std::string>& text, Node& root, int* elements)
{
    std::vector<Node*> open;   // the last element at each depth
    for (size_t i = 1; i < text.size(); ++i) {
        const std::string& line = text[i];
        size_t depth = 0;
        while (depth < line.size() && line[depth] == ' ')
            ++depth;
        if (depth == line.size())
            continue;
        // An element may be at most one level deeper than the last one accepted, and only the
        // first unindented line becomes the root; other lines are dropped without ending the
        // parse.
        if (depth > open.size() || (depth == 0 && !open.empty()))
            continue;
        Node* node = &root;
        if (depth > 0) {
            // Cuts the path back to the ancestors, leaving the parent last. After a, b, c at
            // depths 0, 1, 2, a line at depth 1 leaves only a and becomes b's sibling. Growing the
            // parent's list can move earlier siblings, but their pointers have just been removed.
            open.resize(depth);
            open.back()->children.emplace_back();
            node = &open.back()->children.back();
        }
        const size_t blank = line.find(' ', depth);
        node->name = line.substr(depth, blank == std::string::npos ? std::string::npos : blank - depth);
        if (blank != std::string::npos)
            parseAttributes(line, blank, *node);
        open.push_back(node);
        ++*elements;
    }
    return !open.empty();
}

// Walks parents before children and keeps duplicates, so the first name found becomes the second
// entry of the font list, after Helvetica.
void collectFontNames(const Node& node, std::vector<std::string>& names)
{
    for (const auto& a : node.attributes)
        if (a.first == "cgmFont" || a.first == "useFont")
            names.push_back(a.second);
    for (const Node& c : node.children)
        collectFontNames(c, names);
}

// A clear-text string: double quotes doubled, no line breaks.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out + "\"";
}

// Text uses font index 2, the first name taken from the tree; without one the index lies past the
// list. The line type goes to both the line and the polygon edge, so a companion-defined type is
// used by each.
std::string metafile(const std::vector<std::string>& fonts, int32_t lineType)
{
    std::string fontList;
    for (const std::string& f : fonts)
        fontList += (fontList.empty() ? "" : ", ") + quoted(f);
    const std::string type = std::to_string(lineType);
    return "BEGMF \"companion\";\nMFVERSION 3;\nMFELEMLIST \"VERSION3\";\nFONTLIST " + fontList +
           ";\nBEGPIC \"p\";\nVDCEXT 0 0 1000 1000;\nBEGPICBODY;\nLINEWIDTH 9;\nLINETYPE " + type +
           ";\nLINE (0, 0) (500, 900) (1000, 0);\nTEXTFONTINDEX 2;\nTEXT (100, 100) final \"Ag\";\n"
           "INTSTYLE empty;\nEDGEVIS on;\nEDGEWIDTH 9;\nEDGETYPE " + type +
           ";\nPOLYGON (100, 100) (900, 100) (500, 800);\nENDPIC;\nENDMF;\n";
}

void checkMappedName(const std::string& name)
{
    char buffer[256];
    // Leaves room for the terminator: a 300-character name is cut to 255 and fills the buffer, the
    // tightest case for mapping in place.
    const size_t n = std::min<size_t>(name.size(), 255);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    MapCgmFontName(buffer);
    require(std::memchr(buffer, '\0', sizeof buffer) != nullptr, "a mapped name without its terminator");
}
}  // namespace

CompanionRun runCompanionInput(const uint8_t* data, size_t size, const std::string& scratch)
{
    CompanionRun run;
    const std::vector<std::string> text = split(std::string(reinterpret_cast<const char*>(data), size), '\n');
    resetCompanionFile();
    CompanionFontMap& map = companionFontMap();
    // Faces are stored as normalized keys, the form in which the mapped fonts are looked up below.
    // An empty first line still inserts the key of an empty name, hence the separate test for
    // empty targets.
    for (const std::string& face : split(text[0], ','))
        map.installed.insert(NormalizeFontKey(face));
    Node root;
    if (parseTree(text, root, &run.elements))
        ReadCompanionElements(root);

    for (const auto& entry : map.fonts)
        require(!entry.second.empty() && (IsGenericFontFamily(entry.second) || map.installed.count(entry.second)),
                "a mapped font that is neither generic nor installed");
    const CompanionAttributeDefaults& d = *companionAttributeDefaults();
    require(d.dashCount >= 0 && d.dashCount <= 100, "a dash count beyond 100");
    require(!d.lineTypeDefined || d.dashElements, "a line type without its dash list");
    run.fonts = map.fonts;
    run.defaults = d;
    // The result outlives the reset at the end, so it keeps the dash count but not the list.
    run.defaults.dashElements = nullptr;

    std::vector<std::string> fonts{"Helvetica"};
    collectFontNames(root, fonts);
    for (const std::string& f : fonts)
        checkMappedName(f);
    checkMappedName(std::string(300, 'x'));

    // Falls back to line type 1, solid, when the companion elements define none.
    const std::string cgm = metafile(fonts, d.lineTypeDefined ? d.lineType : 1);
    std::vector<uint8_t> input(ImportLikePrefix, ImportLikePrefix + MetafileInputPrefixSize);
    input.push_back(0);   // no font map
    input.push_back(0);
    input.insert(input.end(), cgm.begin(), cgm.end());
    run.metafileStatus = runMetafileInput(input.data(), input.size(), scratch).status;
    // Must follow the metafile run, which would otherwise not see the loaded map and defaults;
    // run.fonts and run.defaults were copied out earlier.
    resetCompanionFile();
    return run;
}
