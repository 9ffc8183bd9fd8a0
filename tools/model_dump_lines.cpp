/*
 * Flattens a loaded CGM document into tab-separated text lines, one record per line, with the
 * record kind in the first field. ModelLines walks document, pictures, structures and attributes
 * in array order, so an attr line directly follows its structure's aps line or another attr of it.
 * Attribute values go through ItemText, which formats each cell by its type tag. Structures
 * recognised as text hotspots take a shorter path that writes their tip and first link instead.
 */
#include "model_dump_lines.h"

#include <cstdio>

namespace {
std::string Number(double value)
{
    char text[32];
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06 and reals differing only
    // beyond that give the same text.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string CellText(const SdrValueCell& cell)
{
    switch (cell.tag) {
    case kCellReal: return Number(cell.value.real);
    case kCellInt32: return std::to_string(cell.value.int32);
    case kCellUInt32: return std::to_string(cell.value.uint32);
    case kCellInt16: return std::to_string(cell.value.int16);
    case kCellUInt16: return std::to_string(cell.value.uint16);
    case kCellInt8: return std::to_string(cell.value.int8);
    case kCellUInt8: return std::to_string(cell.value.uint8);
    // The length is passed explicitly, so the text is not cut at an embedded zero byte.
    case kCellText: return std::string(cell.Text(), static_cast<size_t>(cell.textLength));
    default: return "?";
    }
}

bool IsTextHotspot(CLmPic& picture, CLmAps& aps)
{
    // The prefix alone is not enough: a structure that the picture's lookup returns for its own id
    // is dumped as an ordinary aps.
    return aps.GetId().Left(8) == "Spotgen_" && picture.FindApsById(aps.GetId()) != &aps;
}

std::string FirstLink(const CLmAps& aps, int part)
{
    CLmLinkUriArray links;
    aps.GetLinks(links);
    CLmLinkUri* link = links.GetAt(0);
    // Without a first link both fields come out empty, but the text line keeps its tabs.
    if (!link)
        return std::string();
    return (part == 0 ? link->GetUri() : link->GetBehaviour()).str();
}
}  // namespace

std::string ItemText(const CLmSdrItem& item)
{
    // The count is the item's own, not the number of cells printed: type 9, count 2 and integer
    // cells 1 and 2 give "[9x2: 1 2]".
    std::string text = "[" + std::to_string(item.GetType()) + "x" + std::to_string(item.GetCount()) + ":";
    for (const SdrValueCell& cell : item.GetValues())
        text += " " + CellText(cell);
    return text + "]";
}

std::vector<std::string> ModelLines(CLmDocCgm& document)
{
    std::vector<std::string> lines;
    const RECT r = document.GetPictureRect();
    lines.push_back("doc\t" + document.GetDocTitle().str() + "\t" + document.GetDescription().str() + "\t" +
                    std::to_string(document.GetMetafileVersion()) + "\t" + std::to_string(r.left) + " " +
                    std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom) + "\t" +
                    std::to_string(document.GetUnitsPerInch()));
    CLmPicArray& pictures = document.GetPictures();
    for (int p = 0; p < pictures.GetSize(); ++p) {
        CLmPic& picture = *pictures.GetAt(p);
        CLmApsArray& all = picture.GetAllAps();
        // Positions start at 1, and the structure count includes those later written as text
        // lines.
        lines.push_back("pic\t" + std::to_string(p + 1) + "\t" + picture.GetTitle().str() + "\t" +
                        std::to_string(all.GetSize()));
        for (int i = 0; i < all.GetSize(); ++i) {
            CLmAps& aps = *all.GetAt(i);
            if (IsTextHotspot(picture, aps)) {
                lines.push_back("text\t" + aps.GetId().str() + "\t" + aps.GetScreenTip().str() + "\t" +
                                FirstLink(aps, 0) + "\t" + FirstLink(aps, 1));
                // Skips the attribute loop, so a text hotspot has no attr lines.
                continue;
            }
            CLmApsAttrArray& attributes = aps.GetAttributes();
            lines.push_back("aps\t" + aps.GetId().str() + "\t" + aps.GetType().str() + "\t" +
                            (aps.GetParent() ? aps.GetParent()->GetId().str() : std::string("-")) + "\t" +
                            std::to_string(attributes.GetSize()) + "\t" +
                            std::to_string(aps.GetRegions().GetSize()) + "\t" +
                            std::to_string(aps.GetPrimitiveRegions().GetSize()) + "\t" + aps.GetName().str());
            for (int a = 0; a < attributes.GetSize(); ++a) {
                CLmApsAttr& attribute = *attributes.GetAt(a);
                std::string items;
                CLmSdrItemArray& list = *attribute.GetItems();
                for (int k = 0; k < list.GetSize(); ++k)
                    items += (k ? " " : "") + ItemText(*list.GetAt(k));
                lines.push_back("attr\t" + aps.GetId().str() + "\t" + attribute.GetName().str() + "\t" + items);
            }
        }
    }
    return lines;
}
