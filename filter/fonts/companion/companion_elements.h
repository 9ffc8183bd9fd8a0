// What the elements of the companion attribute file do: the font map and
// the line and edge attribute defaults. The Windows reader walks the XML
// through the system's DOM and hands the elements over as CompanionElement.
#pragma once
#include <memory>
#include <string>
#include <vector>

// One element of the file; names are case-sensitive.
class CompanionElement {
public:
    virtual ~CompanionElement() = default;
    // The first child element of that name, or null.
    virtual std::unique_ptr<CompanionElement> Child(const char* name) const = 0;
    // Every child element of that name, in document order.
    virtual std::vector<std::unique_ptr<CompanionElement>> Children(const char* name) const = 0;
    // The attribute's text; false when the element lacks it.
    virtual bool Attribute(const char* name, std::string* value) const = 0;
};

// The fontMap and defaultAttributes children of the document element into
// the font map (against its installed fonts, filled before) and the
// companion attribute defaults.
void ReadCompanionElements(const CompanionElement& root);
