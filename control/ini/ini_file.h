// Ini-file store: a tree of named sections holding tagged values, read from
// and written to the text format below. Texts are 8-bit and compared byte
// for byte. Failures are `Error` values (ini_error.h).
//
// Format (one item per line, LF or CR LF):
//   / ; #          comment            <name>     section start (nested by "/")
//   </...>         end of the section  key=value  key line, split at the first "="
//   [key a=1 b=2]=value               key line with attributes
// Keys read before any section go to the section with the empty name.
#pragma once

#include "ini_error.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

// -1, 0 or 1 comparing ASCII upper-case forms; a prefix orders first.
int IniCompareNoCase(const std::string& a, const std::string& b);

class Tag {
public:
    Tag() = default;
    Tag(const Tag& other);
    Tag(Tag&&) noexcept = default;
    Tag& operator=(const Tag& other);
    Tag& operator=(Tag&&) noexcept = default;

    void SetTag(const std::string& tag);
    void SetValue(const std::string& value);
    // Adds the attribute or replaces its value.
    void SetAttribute(const std::string& name, const std::string& value);
    // The empty text when the attribute does not exist.
    std::string GetAttribute(const std::string& name) const;
    std::string GetValue() const { return m_value; }
    std::string GetTag() const { return m_tag; }
    const std::map<std::string, std::string>& Attributes() const { return m_attributes; }
    void CopyClass(const Tag& other);

private:
    std::string m_tag;
    std::string m_value;
    std::map<std::string, std::string> m_attributes;
};

class Section {
public:
    Section() = default;
    Section(const Section& other);
    Section(Section&&) noexcept = default;
    Section& operator=(const Section& other);
    Section& operator=(Section&&) noexcept = default;

    // Stores the value under the key (the first entry of the key when it
    // exists) and sets the attributes of a bracketed key and the given one.
    void Insert(const std::string& key, const std::string& value, const std::string& attributeName,
                const std::string& attributeValue);
    // False when the key, or the named attribute, does not exist.
    bool GetValue(const std::string& key, const std::string& attributeName, std::string& value) const;
    void Print(std::ostream& out) const;
    void CopyClass(const Section& other);

    std::multimap<std::string, Tag> mmapData;
};

class SectionNode {
public:
    // One section and the level of its subsections (none only for a node
    // copied from one without).
    class Node {
    public:
        Node();
        Node(const Node& other);
        Node(Node&&) noexcept;
        ~Node();
        Node& operator=(const Node& other);
        void CopyClass(const Node& other);

        Section section;
        std::unique_ptr<SectionNode> child;
    };

    SectionNode() = default;
    SectionNode(const SectionNode& other);
    SectionNode& operator=(const SectionNode& other);

    // Sections nest at most this deep: every operation on the tree recurses
    // once per level.
    static constexpr int MaxDepth = 256;

    // The section of this name at this level, created when absent.
    Node& Insert(const std::string& name);
    // Stores into the section at the path, which is returned; a path of
    // more than MaxDepth levels is refused as an insertion, creating nothing.
    Section& SetValue(const std::string& key, const std::string& value, const std::string& path,
                      const std::string& attributeName, const std::string& attributeValue);
    // False when the path, the key or the attribute does not exist.
    bool GetValue(const std::string& key, const std::string& path, const std::string& attributeName,
                  std::string& value) const;
    void PrintAll(std::ostream& out) const;
    // False when a section on the way does not exist.
    bool PrintSection(std::ostream& out, bool recursive, const std::string& path) const;
    void CopyClass(const SectionNode& other);
    void Clear() { m_sections.clear(); }
    // Removes the section at the path with its subsections; false when absent.
    bool Remove(const std::string& path);
    bool IsEmpty() const { return m_sections.empty(); }

private:
    Section& Store(const std::string& key, const std::string& value, const std::string& path,
                   const std::string& attributeName, const std::string& attributeValue);

    std::map<std::string, Node> m_sections;
};

class IniFile {
public:
    // Merges the stream into the tree; a stream that is not good reads nothing.
    void ReadIniFile(std::istream& in);
    std::string GetString(const std::string& key, const std::string& path, const std::string& attributeName = "") const;
    long GetLong(const std::string& key, const std::string& path, const std::string& attributeName = "") const;
    double GetDouble(const std::string& key, const std::string& path, const std::string& attributeName = "") const;
    bool GetBool(const std::string& key, const std::string& path, const std::string& attributeName = "") const;
    // Refuses (an Error) any of the texts holding a CR or LF.
    void SetValue(const std::string& key, const std::string& value, const std::string& path,
                  const std::string& attributeName = "", const std::string& attributeValue = "");
    void PrintSection(std::ostream& out, bool recursive, const std::string& path) const;
    bool RemoveSection(const std::string& path) { return m_root.Remove(path); }
    void Clear() { m_root.Clear(); }

    friend std::ostream& operator<<(std::ostream& out, const IniFile& file);

private:
    // SetValue without an attribute, giving the section stored into.
    Section& Store(const std::string& key, const std::string& value, const std::string& path);

    SectionNode m_root;
};

// Parse with ReadIniFile / write the whole tree.
std::istream& operator>>(std::istream& in, IniFile& file);
std::ostream& operator<<(std::ostream& out, const IniFile& file);
