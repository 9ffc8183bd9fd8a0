/*
 * Carries the settings of a companion element tree over into shared state. readFontMap hands the
 * default font and the substitution lists to the font map, and readDefaults writes cap, join,
 * continuation, mitre and dash values into the block from companionAttributeDefaults. Apart from
 * lineEdgeTypeDef, which resets the line type and the dash count, an absent element or attribute
 * leaves its value as it was.
 */
#include "fonts/companion/companion_elements.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "fonts/companion/font_map.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/cgm_values.h"

namespace {

constexpr int MaxDashElements = 100;
// dashElements points at this one array, so the block does not own its dashes and a later read
// overwrites them.
int32_t g_dashes[MaxDashElements];

// Saturating at the 32-bit limits, as the Windows C library's atoi and
// strtol read integers; the same in both trees.
int32_t toInt32(long v)
{
    // Where long has 32 bits, as on Windows, strtol has already saturated and neither test holds;
    // with 64 bits the clamping happens here, so 3000000000 gives 2147483647 on both.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t leadingInt(const std::string& text) { return toInt32(std::strtol(text.c_str(), nullptr, 10)); }

// Tolerates a null element, so callers can pass the result of Child unchecked; text without a
// leading number gives 0.
void intAttribute(const CompanionElement* element, const char* name, int32_t* out)
{
    std::string text;
    if (element && element->Attribute(name, &text))
        *out = leadingInt(text);
}

void readFontMap(const CompanionElement& root)
{
    const std::unique_ptr<CompanionElement> map = root.Child("fontMap");
    if (!map)
        return;
    std::string value;
    const std::unique_ptr<CompanionElement> defaultFont = map->Child("defaultFont");
    if (defaultFont && defaultFont->Attribute("useFont", &value))
        companionFontMap().defaultFont = value;
    for (const auto& item : map->Children("mapList")) {
        std::string cgmFont, substitutes;
        if (item->Attribute("cgmFont", &cgmFont) && item->Attribute("substitutionList", &substitutes))
            MapListEntry(cgmFont, substitutes);
    }
}

// The integers of the text one after the other, until a non-number or the
// limit.
void readDashes(const std::string& text, CompanionAttributeDefaults& d)
{
    const char* p = text.c_str();
    while (d.dashCount < MaxDashElements) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // strtol leaves end at p when it finds no number, which also covers the end of the text:
        // "10 5,3" gives 10 and 5 and stops at the comma.
        if (end == p)
            break;
        g_dashes[d.dashCount++] = toInt32(v);
        p = end;
    }
}

void readDefaults(const CompanionElement& root)
{
    const std::unique_ptr<CompanionElement> defaults = root.Child("defaultAttributes");
    if (!defaults)
        return;
    CompanionAttributeDefaults& d = *companionAttributeDefaults();
    struct Pair {
        const char* element;
        const char* attribute;
        int32_t* field;
    } pairs[] = {
        {"lineCap", "lineCapInd", &d.lineCap},         {"lineCap", "lineDashInd", &d.lineDashCap},
        {"lineJoin", "lineJoinInd", &d.lineJoin},      {"lineTypeCont", "lineContMode", &d.lineTypeContinuation},
        {"edgeCap", "edgeCapInd", &d.edgeCap},         {"edgeCap", "edgeDashInd", &d.edgeDashCap},
        {"edgeJoin", "edgeJoinInd", &d.edgeJoin},      {"edgeTypeCont", "edgeContMode", &d.edgeTypeContinuation},
    };
    // The temporary that owns the child lives until the call ends, so the raw pointer from get()
    // is valid inside intAttribute.
    for (const Pair& p : pairs)
        intAttribute(defaults->Child(p.element).get(), p.attribute, p.field);
    std::string text;
    const std::unique_ptr<CompanionElement> mitre = defaults->Child("mitreLimit");
    if (mitre && mitre->Attribute("limitVal", &text))
        d.mitreLimit = float(std::atof(text.c_str()));
    const std::unique_ptr<CompanionElement> def = defaults->Child("lineEdgeTypeDef");
    if (!def)
        return;
    d.lineTypeDefined = 1;
    d.lineType = 1;
    // readDashes appends at dashCount, so it has to start from 0 for a new definition to replace
    // the old dashes; without dashLength it stays 0.
    d.dashCount = 0;
    d.dashElements = g_dashes;
    intAttribute(def.get(), "lineIndex", &d.lineType);
    if (def->Attribute("repeatLength", &text)) {
        // Reset as a whole first, so nothing of an earlier value remains beside the integer.
        d.repeatLength = VdcValue{};
        d.repeatLength.kind = VdcInteger;
        d.repeatLength.i = leadingInt(text);
    }
    if (def->Attribute("dashLength", &text))
        readDashes(text, d);
}

}  // namespace

void ReadCompanionElements(const CompanionElement& root)
{
    readFontMap(root);
    readDefaults(root);
}
