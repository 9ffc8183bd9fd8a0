/*
 * Reads, writes and applies the 16 style properties. Styled finds a property by name, using its
 * position in StylePropertyNames to pick the member, and leaves the text to the Parse and ToString
 * of that property's kind. ApplyColor and ApplyNumber do not look at the inherit flag, so a caller
 * has to test IsInherit first.
 */
#include "style.h"

#include "named_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The order must match the array in Styled::Member, because FindStyle uses the position of a name
// as the member's index.
const char* const StylePropertyNames[16] = {
    "background-color", "text-size",    "fill-color",     "intensity",      "stroke-color",    "stroke-weight",
    "text-color",       "text-font",    "raster-intensity", "stroke-type",  "stroke-offset",   "interior-style",
    "hatch-index",      "pattern-index", "edge-visibility", "fill-offset"};

namespace {

CString Trimmed(const CString& text)
{
    CString t(text);
    return t.Trim();
}

CString Percent(int32_t percent)
{
    CString text;
    text.Format("%ld%%", static_cast<long>(percent));
    return text;
}

int32_t LeadingInteger(const CString& text)
{
    // Reading stops at the first character that is no digit, so "50%" gives 50; text without a
    // leading number gives 0.
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

// The leading real number truncated toward zero, kept in 32 bits.
int32_t LeadingRealPercent(const CString& text)
{
    // "33.9%" gives 33. The clamp comes before the cast because converting a double beyond the
    // range of int32_t is undefined.
    double value = std::trunc(std::strtod(text, nullptr));
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

CString ColorStyle::ToString() const
{
    if (!m_absolute)
        return Percent(m_percent);
    CString text;
    text.Format("#%02X%02X%02X", GetRValue(m_color), GetGValue(m_color), GetBValue(m_color));
    return text;
}

void ColorStyle::Parse(const CString& value)
{
    CString text = Trimmed(value);
    if (text.IsEmpty())
        return;
    if (text.GetAt(0) == '#') {
        // A "#" text shorter than "#RRGGBB" leaves the previous value in place.
        if (text.GetLength() < 7)
            return;
        // The text names red, green, blue; a COLORREF holds them the other way round.
        unsigned long rgb = std::strtoul(static_cast<const char*>(text) + 1, nullptr, 16) & 0xFFFFFF;
        m_absolute = true;
        // "#FF8000" gives red 255, green 128 and blue 0, stored as 0x000080FF.
        m_color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        return;
    }
    if (const NamedColor* named = FindNamedColor(text)) {
        m_absolute = true;
        m_color = named->color;
        return;
    }
    m_absolute = false;
    m_percent = LeadingInteger(text);
}

COLORREF ColorStyle::ApplyColor(COLORREF color) const
{
    if (m_absolute)
        return m_color;
    // Percentages above 100 do not brighten; the colour comes back unchanged.
    if (m_percent >= 100)
        return color;
    // A negative percentage darkens to black rather than wrapping the channels.
    int p = std::max<int32_t>(m_percent, 0);
    // Integer division rounds down: at 50 percent a channel of 201 becomes 100.
    return RGB(GetRValue(color) * p / 100, GetGValue(color) * p / 100, GetBValue(color) * p / 100);
}

CString NVDCStyle::ToString() const
{
    if (!m_absolute)
        return Percent(m_percent);
    CString text;
    // The format alone would round 12.7 to "13"; truncating first gives "12".
    text.Format("%.0f", std::trunc(m_value));
    return text;
}

void NVDCStyle::Parse(const CString& value)
{
    CString text = Trimmed(value);
    if (text.IsEmpty())
        return;
    // The last character decides: "50%" scales the file's size, "50" replaces it.
    if (text.GetAt(text.GetLength() - 1) == '%') {
        m_absolute = false;
        m_percent = LeadingRealPercent(text);
    } else {
        m_absolute = true;
        m_value = std::strtod(text, nullptr);
    }
}

double NVDCStyle::ApplyNumber(double x) const
{
    if (m_absolute)
        return m_value;
    // At 150 percent a size of 4 becomes 6.
    return m_percent == 100 ? x : m_percent * x / 100;
}

CString PercentStyle::ToString() const
{
    return Percent(m_percent);
}

void PercentStyle::Parse(const CString& value)
{
    CString text = Trimmed(value);
    // Text without a final percent sign is ignored and the old percentage stays.
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) == '%')
        m_percent = LeadingRealPercent(text);
}

CString IndexStyle::ToString() const
{
    CString text;
    text.Format("%ld", static_cast<long>(m_index));
    return text;
}

void IndexStyle::Parse(const CString& value)
{
    CString text = Trimmed(value);
    if (!text.IsEmpty())
        m_index = LeadingInteger(text);
}

CString NVDCPointStyle::ToString() const
{
    CString text;
    text.Format("%lf %lf", m_x, m_y);
    return text;
}

void NVDCPointStyle::Parse(const CString& text)
{
    double x = 0, y = 0;
    // Both numbers must be read before either member changes, so "3" alone keeps the old point.
    // They are separated by white space, as ToString writes them.
    if (std::sscanf(text, "%lf %lf", &x, &y) == 2) {
        m_x = x;
        m_y = y;
    }
}

Style* Styled::Member(int index)
{
    Style* members[16] = {&m_backgroundColor, &m_textSize,       &m_fillColor,     &m_intensity,
                          &m_strokeColor,     &m_strokeWeight,   &m_textColor,     &m_textFont,
                          &m_rasterIntensity, &m_strokeType,     &m_strokeOffset,  &m_interiorStyle,
                          &m_hatchIndex,      &m_patternIndex,   &m_edgeVisibility, &m_fillOffset};
    // The index is not checked and must be 0 to 15, which the loop in FindStyle guarantees.
    return members[index];
}

Style* Styled::FindStyle(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < 16; ++i)
        if (std::strcmp(StylePropertyNames[i], name) == 0)
            return Member(i);
    return nullptr;
}

const Style* Styled::FindStyle(const char* name) const
{
    // Casting const away lets both overloads share one search; the search changes nothing, and the
    // result is const again for the caller.
    return const_cast<Styled*>(this)->FindStyle(name);
}

CString Styled::GetStyleText(const char* name) const
{
    const Style* style = FindStyle(name);
    if (!style)
        return CString();
    return style->IsInherit() ? CString("inherit") : style->ToString();
}

void Styled::SetStyleText(const char* name, const CString& value)
{
    Style* style = FindStyle(name);
    if (!style)
        return;
    style->SetInherit(value == "inherit");
    if (!style->IsInherit())
        style->Parse(value);
}
