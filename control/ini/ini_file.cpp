/*
 * Reads settings text into a tree of nested sections, answers lookups on it, changes it and writes
 * it back as text. IniFile owns the root SectionNode; a path such as "a/b" is resolved one name
 * per level, each Node holding the keys of its own Section and a child SectionNode for what is
 * nested below. A Section maps keys to Tags, and a Tag holds a value with its attributes. Running
 * out of memory is turned into an Error near where it happens, and the callers on the way up add
 * their context and rethrow.
 */
#include "ini_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <istream>
#include <new>
#include <ostream>

namespace {

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Splits a section path at its first "/": the name, and whether a rest follows.
bool SplitPath(const std::string& path, std::string& name, std::string& rest)
{
    // "a/b/c" gives "a" and "b/c" with true; "b" gives "b" and an empty rest with false. An empty
    // path is a valid name too, that of the section for keys ahead of any header.
    size_t slash = path.find('/');
    if (slash == std::string::npos) {
        name = path;
        rest.clear();
        return false;
    }
    name = path.substr(0, slash);
    rest = path.substr(slash + 1);
    return true;
}

// The separator of a key line: the first "=", except that a bracketed key
// ("[k a=1]=v") ends at its "]=". Splitting at the first "=" keeps values
// that hold "=" (URLs with queries) as they were written.
size_t KeyLineSeparator(const std::string& line)
{
    // In "[k a=1]=v" the first "=" is at 4, inside the brackets, while "]=" is found at 6, so the
    // result is 7.
    if (!line.empty() && line[0] == '[') {
        size_t close = line.find("]=");
        if (close != std::string::npos)
            return close + 1;
    }
    return line.find('=');
}

// A CR or LF written into the file would start a line of its own there.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The context line shared by SetValue, Store and the direct insert in ReadIniFile, so a failure
// reads the same whichever way the key took.
std::string SetValueContext(const std::string& key, const std::string& value, const std::string& path)
{
    return "IniFile::SetValue( " + Quoted(key) + ", " + Quoted(value) + ", " + Quoted(path) + " )\n";
}

}  // namespace

// Orders like strcmp without regard to case; where one text begins the other, the shorter comes
// first, so "Ok" against "okay" gives -1. The casts matter because toupper is undefined for
// negative char values.
int IniCompareNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::toupper(static_cast<unsigned char>(a[i]));
        int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// --- Tag

Tag::Tag(const Tag& other)
{
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("Tag::Tag( const Tag& )\n");
        throw;
    }
}

Tag& Tag::operator=(const Tag& other)
{
    if (this == &other)
        return *this;
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("Tag::operator=( const Tag& _clTag )\n");
        throw;
    }
    return *this;
}

void Tag::SetTag(const std::string& tag)
{
    try {
        m_tag = tag;
    } catch (const std::bad_alloc&) {
        throw Error(0, "Tag::SetTag( " + Quoted(tag) + " ): Insufficient memory.\n");
    }
}

void Tag::SetValue(const std::string& value)
{
    try {
        m_value = value;
    } catch (const std::bad_alloc&) {
        throw Error(0, "Tag::SetValue( " + Quoted(value) + " ): " + "Insufficient memory.\n");
    }
}

void Tag::SetAttribute(const std::string& name, const std::string& value)
{
    try {
        m_attributes[name] = value;
    } catch (const std::bad_alloc&) {
        throw Error(0, "Tag::SetAttribute( " + Quoted(name) + ", " + Quoted(value) + " ): Not enough memory.\n");
    }
}

// A missing attribute and an empty one both give an empty string.
std::string Tag::GetAttribute(const std::string& name) const
{
    auto found = m_attributes.find(name);
    return found == m_attributes.end() ? std::string() : found->second;
}

// Copies everything into locals first and only then swaps, which cannot fail. If memory runs out,
// this Tag keeps its old contents.
void Tag::CopyClass(const Tag& other)
{
    try {
        std::string tag = other.m_tag;
        std::string value = other.m_value;
        std::map<std::string, std::string> attributes = other.m_attributes;
        m_tag.swap(tag);
        m_value.swap(value);
        m_attributes.swap(attributes);
    } catch (const std::bad_alloc&) {
        throw Error(0, std::string("Tag::CopyClass( const Tag& ): Couldn't create a ") +
                           "copy of the current Tag class instance " + "(not enough memory).\n");
    }
}

// --- Section

Section::Section(const Section& other)
{
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("Section( Section& )\n");
        throw;
    }
}

Section& Section::operator=(const Section& other)
{
    if (this == &other)
        return *this;
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("Section::operator=( Section& )\n");
        throw;
    }
    return *this;
}

// Sets a key, creating it if needed. The key may carry its attributes in brackets: "[k a=1 b=2]"
// is stored under "k" with the attributes "a=1 b=2", which then replace the pair passed in as
// arguments.
void Section::Insert(const std::string& key, const std::string& value, const std::string& attributeName,
                     const std::string& attributeValue)
{
    auto memoryError = [&] {
        return Error(0, "Section::Insert( " + Quoted(key) + ", " + Quoted(value) + " ): Insufficient memory.\n");
    };
    std::string name;
    std::string attributes;
    Tag* tag = nullptr;
    try {
        name = key;
        if (!attributeName.empty())
            attributes = attributeName + "=" + attributeValue;
        if (name.find('[') != std::string::npos) {
            name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
            size_t blank = name.find(' ');
            if (blank != std::string::npos) {
                attributes = name.substr(blank + 1);
                name.erase(blank);
            }
        }
        // An existing entry is reused, so although the container is a multimap, inserting a key
        // twice leaves one entry with the later value. The second read of a file relies on this.
        auto found = mmapData.find(name);
        if (found != mmapData.end())
            tag = &found->second;
    } catch (const std::bad_alloc&) {
        throw memoryError();
    }
    // Attributes that the key already has stay in place; the loop below only adds to them or
    // overwrites those of the same name.
    if (tag) {
        tag->SetValue(value);
    } else {
        // The Tag is filled before it enters the map, so a failure here leaves no entry without a
        // value.
        Tag fresh;
        fresh.SetTag(name);
        fresh.SetValue(value);
        try {
            tag = &mmapData.emplace(name, std::move(fresh))->second;
        } catch (const std::bad_alloc&) {
            throw memoryError();
        }
    }
    // "name=value" pairs separated by blanks; a word before the first "="
    // that has none of its own is skipped. Walked by position: a long list
    // is not moved once per pair.
    for (size_t at = 0; at < attributes.size();) {
        // For "x a=1" the "=" is at 3 and the first blank at 1, so "x" is skipped and the walk
        // goes on at 2. There the pair runs to the end and gives "a" with "1". An attribute's
        // value ends at the next blank but may itself hold "=".
        size_t equals = attributes.find('=', at);
        if (equals == std::string::npos)
            break;
        size_t blank = attributes.find(' ', at);
        if (blank == std::string::npos) {
            blank = attributes.size();
        } else if (blank < equals) {
            at = blank + 1;
            continue;
        }
        std::string attribute;
        std::string attributeText;
        try {
            attribute = attributes.substr(at, equals - at);
            attributeText = attributes.substr(equals + 1, blank - equals - 1);
        } catch (const std::bad_alloc&) {
            throw memoryError();
        }
        tag->SetAttribute(attribute, attributeText);
        at = blank + 1;
    }
}

// An empty attribute name asks for the value of the key itself. When the key or attribute is
// missing, the caller's value is left as it was.
bool Section::GetValue(const std::string& key, const std::string& attributeName, std::string& value) const
{
    auto found = mmapData.find(key);
    if (found == mmapData.end())
        return false;
    if (attributeName.empty()) {
        value = found->second.GetValue();
        return true;
    }
    const auto& attributes = found->second.Attributes();
    auto attribute = attributes.find(attributeName);
    if (attribute == attributes.end())
        return false;
    value = attribute->second;
    return true;
}

// Writes keys in sorted order, not in the order they were read. A key with attributes takes the
// bracketed form, "[k a=1]=v", which KeyLineSeparator and Insert take apart again.
void Section::Print(std::ostream& out) const
{
    for (const auto& entry : mmapData) {
        const Tag& tag = entry.second;
        if (tag.Attributes().empty()) {
            out << entry.first << "=" << tag.GetValue() << "\n";
            continue;
        }
        out << "[" << entry.first;
        for (const auto& attribute : tag.Attributes())
            out << " " << attribute.first << "=" << attribute.second;
        out << "]=" << tag.GetValue() << "\n";
    }
}

// Like Tag::CopyClass, builds the copy before swapping it in, so a failure leaves this section
// unchanged.
void Section::CopyClass(const Section& other)
{
    try {
        std::multimap<std::string, Tag> copy = other.mmapData;
        mmapData.swap(copy);
    } catch (const std::bad_alloc&) {
        throw Error(0, std::string("Section::CopyClass(): Couldn't create a copy of ") +
                           "the mmapData map (insufficient memory).\n");
    }
}

// --- SectionNode::Node

SectionNode::Node::Node() = default;
// Has to be declared because the copy operations suppress the implicit move. Without it the
// std::move calls below would silently copy whole subtrees.
SectionNode::Node::Node(Node&&) noexcept = default;
SectionNode::Node::~Node() = default;

SectionNode::Node::Node(const Node& other)
{
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("SectionNode::Node::Node( SectionNode::Node& )\n");
        throw;
    }
}

SectionNode::Node& SectionNode::Node::operator=(const Node& other)
{
    if (this == &other)
        return *this;
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("SectionNode::Node::operator=( SectionNode::Node& )\n");
        throw;
    }
    return *this;
}

// Copies the section and everything below it. The old child is destroyed first, so other must not
// lie inside this node's own subtree, and a failure leaves the node without its former child.
void SectionNode::Node::CopyClass(const Node& other)
{
    child.reset();
    section = other.section;
    if (!other.child)
        return;
    try {
        // The recursion of the deep copy: this constructor runs SectionNode::CopyClass, which
        // copies each Node in turn.
        child.reset(new SectionNode(*other.child));
    } catch (const std::bad_alloc&) {
        throw Error(0, std::string("SectionNode::Node::CopyClass(): Couldn't allocate ") +
                           "memory for the class copying.\n");
    }
}

// --- SectionNode

SectionNode::SectionNode(const SectionNode& other)
{
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("SectionNode( SectionNode& )\n");
        throw;
    }
}

SectionNode& SectionNode::operator=(const SectionNode& other)
{
    if (this == &other)
        return *this;
    try {
        CopyClass(other);
    } catch (Error& e) {
        e.Append("SectionNode::operator=( SectionNode& )\n");
        throw;
    }
    return *this;
}

// Clears first and then fills entry by entry, so unlike the copies of Tag and Section, a failure
// leaves only the entries copied so far. Here too, other must not be a part of this tree.
void SectionNode::CopyClass(const SectionNode& other)
{
    m_sections.clear();
    for (const auto& entry : other.m_sections) {
        try {
            Node copy(entry.second);
            m_sections.emplace(entry.first, std::move(copy));
        } catch (const std::bad_alloc&) {
            throw Error(0, std::string("SectionNode::CopyClass( SectionNode& ): ") + "Insufficient memory.\n");
        }
    }
}

// Finds the node or creates it with an empty section and an empty child. An existing node comes
// back with its contents untouched.
SectionNode::Node& SectionNode::Insert(const std::string& name)
{
    auto found = m_sections.find(name);
    if (found != m_sections.end())
        return found->second;
    try {
        Node node;
        node.child.reset(new SectionNode);
        return m_sections.emplace(name, std::move(node)).first->second;
    } catch (const std::bad_alloc&) {
        throw Error(0, std::string("SectionNode::Insert(): Not enough memory for creating") +
                           " new SectionNode object.\n");
    }
}

// Checks the depth once for the whole path, and Store then recurses without checking again. Since
// a path with MaxDepth slashes or more is refused, the tree has at most MaxDepth levels, which
// also bounds the recursion when it is printed or copied. Returns the section that took the key,
// so that a reader can go on inserting there.
Section& SectionNode::SetValue(const std::string& key, const std::string& value, const std::string& path,
                               const std::string& attributeName, const std::string& attributeValue)
{
    // Refused before anything is created.
    if (std::count(path.begin(), path.end(), '/') >= MaxDepth)
        throw Error(0, "SectionNode::Insert(): Couldn't insert new section.\n");
    return Store(key, value, path, attributeName, attributeValue);
}

// Takes one name off the path per level and creates what is missing. For "a/b" this level makes
// "a" and passes "b" to its child, where no rest follows and the key goes into that node's
// section.
Section& SectionNode::Store(const std::string& key, const std::string& value, const std::string& path,
                            const std::string& attributeName, const std::string& attributeValue)
{
    auto memoryError = [&] {
        return Error(0, "SectionNode::SetValue( " + Quoted(key) + ", " + Quoted(value) + ", " + Quoted(path) +
                            " ): " + "Insufficient memory.\n");
    };
    std::string name;
    std::string rest;
    bool more = false;
    try {
        more = SplitPath(path, name, rest);
    } catch (const std::bad_alloc&) {
        throw memoryError();
    }
    Node& node = Insert(name);
    if (!more) {
        node.section.Insert(key, value, attributeName, attributeValue);
        return node.section;
    }
    // Insert gives new nodes a child, but a Node may exist without one, as CopyClass allows for.
    if (!node.child) {
        try {
            node.child.reset(new SectionNode);
        } catch (const std::bad_alloc&) {
            throw memoryError();
        }
    }
    return node.child->Store(key, value, rest, attributeName, attributeValue);
}

// Walks down the path like Store but creates nothing; a missing name or child at any level gives
// false.
bool SectionNode::GetValue(const std::string& key, const std::string& path, const std::string& attributeName,
                           std::string& value) const
{
    std::string name;
    std::string rest;
    bool more = SplitPath(path, name, rest);
    auto found = m_sections.find(name);
    if (found == m_sections.end())
        return false;
    if (!more)
        return found->second.section.GetValue(key, attributeName, value);
    return found->second.child && found->second.child->GetValue(key, rest, attributeName, value);
}

void SectionNode::PrintAll(std::ostream& out) const
{
    // Keys come before nested sections, and the closing header takes the reader back one level.
    // The section with the empty name is written as "<>" and "</>", which reads back as the empty
    // path. The blank line ahead of a header is skipped on reading.
    for (const auto& entry : m_sections) {
        out << "\n<" << entry.first << ">\n";
        entry.second.section.Print(out);
        if (entry.second.child)
            entry.second.child->PrintAll(out);
        out << "</" << entry.first << ">\n";
    }
}

bool SectionNode::PrintSection(std::ostream& out, bool recursive, const std::string& path) const
{
    std::string name;
    std::string rest;
    bool more = SplitPath(path, name, rest);
    auto found = m_sections.find(name);
    if (more) {
        if (found == m_sections.end() || !found->second.child)
            return false;
        // A recursive print also shows the sections passed on the way down, each with its own
        // keys, so the target appears nested as in the file. Otherwise only the target is written.
        if (recursive) {
            out << "\n<" << name << ">\n";
            found->second.section.Print(out);
        }
        if (!found->second.child->PrintSection(out, recursive, rest))
            return false;
        if (recursive)
            out << "</" << name << ">\n";
        return true;
    }
    if (found == m_sections.end()) {
        if (recursive)
            PrintAll(out);
        return !recursive;
    }
    out << "<" << name << ">";
    found->second.section.Print(out);
    if (recursive && found->second.child)
        found->second.child->PrintAll(out);
    out << "</" << name << ">\n\n";
    return true;
}

// Removes the last section of the path with everything nested in it. The sections above it stay,
// even if nothing is left in them.
bool SectionNode::Remove(const std::string& path)
{
    std::string name;
    std::string rest;
    bool more = SplitPath(path, name, rest);
    auto found = m_sections.find(name);
    if (found == m_sections.end())
        return false;
    if (!more) {
        m_sections.erase(found);
        return true;
    }
    return found->second.child && found->second.child->Remove(rest);
}

// --- IniFile

void IniFile::ReadIniFile(std::istream& in)
{
    // A stream that is already at its end or has failed leaves the tree as it is. This also keeps
    // the next line from throwing at once, which it would do with badbit set.
    if (!in.good())
        return;
    // Makes a real read error throw out of getline. The end of the file only sets other bits and
    // ends the loop normally. The setting stays on the caller's stream.
    in.exceptions(std::ios_base::badbit);
    std::string path;
    std::string line;
    // Where the keys of the current path go, once the first one made it:
    // a long path is not resolved again for every key.
    Section* current = nullptr;
    for (;;) {
        try {
            if (!std::getline(in, line))
                break;
            // Strips the carriage return of a CRLF line, which would otherwise end up in the value
            // or upset the header handling.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
        } catch (const std::exception&) {
            // Read errors and memory exhaustion while reading a line alike.
            throw Error(0, "IniFile::ReadIniFile(): Error while reading ini file.\n");
        }
        if (line.empty())
            continue;
        // These lines are comments and are dropped, so they are missing when the tree is written
        // again. A closing header starts with "<" and is not caught here.
        char first = line[0];
        if (first == '/' || first == ';' || first == '#')
            continue;
        std::string key;
        std::string value;
        try {
            if (first == '<' && line.size() > 1 && line[1] == '/') {
                // Closes the innermost section whatever name the header gives. With no section
                // open the path stays empty.
                size_t slash = path.rfind('/');
                path.erase(slash == std::string::npos ? 0 : slash);
                current = nullptr;
                continue;
            }
            if (first == '<') {
                if (!path.empty())
                    path += '/';
                // Within "a", the line "<b>" makes the path "a/b". Only the path changes: a
                // section comes into being with its first key, so a header without any keys below
                // it leaves no trace in the tree.
                path.append(line, 1, line.size() >= 2 ? line.size() - 2 : 0);
                current = nullptr;
                continue;
            }
            size_t separator = KeyLineSeparator(line);
            // A line without a separator becomes both key and value, so "flag" is written back as
            // "flag=flag".
            key = separator == std::string::npos ? line : line.substr(0, separator);
            value = separator == std::string::npos ? line : line.substr(separator + 1);
        } catch (const std::bad_alloc&) {
            throw Error(0, "IniFile::ReadIniFile(): Error while reading ini file.\n");
        }
        if (!current) {
            // The first key after a header goes down from the root, which creates the sections and
            // checks the depth. Each header has to reset current, or the following keys would land
            // in the previous section. Existing content is not cleared, so reading adds to the
            // tree.
            current = &Store(key, value, path);
            continue;
        }
        try {
            // Attributes are passed empty because a bracketed key still carries its own, which
            // Insert extracts.
            current->Insert(key, value, "", "");
        } catch (Error& e) {
            e.Append(SetValueContext(key, value, path));
            throw;
        }
    }
}

// A missing section, key or attribute gives an empty string, which cannot be told apart from a
// stored empty value.
std::string IniFile::GetString(const std::string& key, const std::string& path, const std::string& attributeName) const
{
    std::string value;
    try {
        m_root.GetValue(key, path, attributeName, value);
    } catch (const std::bad_alloc&) {
        throw Error(0, "IniFile::GetString( " + Quoted(key) + ", " + Quoted(path) + " )\n");
    }
    return value;
}

// Takes the number at the start of the text: "12px" gives 12, while a missing value or plain words
// give 0. A number beyond the range of long is held at its end.
long IniFile::GetLong(const std::string& key, const std::string& path, const std::string& attributeName) const
{
    try {
        return std::strtol(GetString(key, path, attributeName).c_str(), nullptr, 10);
    } catch (Error& e) {
        e.Append("IniFile::GetLong( " + Quoted(key) + ", " + Quoted(path) + " )\n");
        throw;
    }
}

// Follows GetLong in its defaults: "1.5x" gives 1.5 and a missing value gives 0. The decimal point
// strtod expects depends on the C locale.
double IniFile::GetDouble(const std::string& key, const std::string& path, const std::string& attributeName) const
{
    try {
        return std::strtod(GetString(key, path, attributeName).c_str(), nullptr);
    } catch (Error& e) {
        e.Append("IniFile::GetDouble( " + Quoted(key) + ", " + Quoted(path) + " )\n");
        throw;
    }
}

bool IniFile::GetBool(const std::string& key, const std::string& path, const std::string& attributeName) const
{
    try {
        std::string text = GetString(key, path, attributeName);
        // Only these four words count as true, in any case. Everything else is false, including
        // "1", "On" and a missing value.
        for (const char* yes : {"Yes", "True", "Ok", "Okay"})
            if (IniCompareNoCase(text, yes) == 0)
                return true;
        return false;
    } catch (Error& e) {
        e.Append("IniFile::GetBool( " + Quoted(key) + ", " + Quoted(path) + " )\n");
        throw;
    }
}

// Checks all five texts before the tree is touched, so a refused call changes nothing. The Error
// is thrown inside the try and so gets the context line as well.
void IniFile::SetValue(const std::string& key, const std::string& value, const std::string& path,
                       const std::string& attributeName, const std::string& attributeValue)
{
    try {
        for (const std::string* text : {&key, &value, &path, &attributeName, &attributeValue})
            if (HasLineBreak(*text))
                throw Error(0, "IniFile::SetValue(): Line break in a key, value or section name.\n");
        m_root.SetValue(key, value, path, attributeName, attributeValue);
    } catch (Error& e) {
        e.Append(SetValueContext(key, value, path));
        throw;
    }
}

// The way in for ReadIniFile: it passes no separate attributes and hands back the section, so that
// further keys can go there directly.
Section& IniFile::Store(const std::string& key, const std::string& value, const std::string& path)
{
    try {
        return m_root.SetValue(key, value, path, "", "");
    } catch (Error& e) {
        e.Append(SetValueContext(key, value, path));
        throw;
    }
}

void IniFile::PrintSection(std::ostream& out, bool recursive, const std::string& path) const
{
    m_root.PrintSection(out, recursive, path);
}

// Adds the file's keys to what the object already holds. After an Error, the keys read before it
// remain in the tree.
std::istream& operator>>(std::istream& in, IniFile& file)
{
    try {
        file.ReadIniFile(in);
    } catch (Error& e) {
        e.Append("operator>>( ifstream&, IniFile& )\n");
        throw;
    }
    return in;
}

// Writes the complete tree in the form that ReadIniFile accepts.
std::ostream& operator<<(std::ostream& out, const IniFile& file)
{
    file.m_root.PrintAll(out);
    return out;
}
