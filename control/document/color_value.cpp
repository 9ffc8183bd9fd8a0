/*
 * Holds a colour in two forms, red/green/blue bytes and hue/saturation/lightness, and converts
 * between them only on demand. A getter first refreshes the form it reads; a component setter
 * refreshes its own form, changes one part and marks the other form stale. Because the refresh
 * comes before the change, the two forms are not stale together.
 */
#include "color_value.h"

#include "named_colors.h"

#include <algorithm>
#include <cstdio>

namespace {

uint8_t Channel(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// One channel of HSL to RGB for the angle h.
int HslChannel(double m1, double m2, double h)
{
    // UpdateRgb passes the hue plus or minus 120, so a single turn is enough for hues from 0 to
    // 360.
    if (h > 360)
        h -= 360;
    if (h < 0)
        h += 360;
    double v = m1;
    if (h < 60)
        v = m1 + (m2 - m1) * h / 60;
    else if (h < 180)
        v = m2;
    else if (h < 240)
        v = m1 + (m2 - m1) * (240 - h) / 60;
    return static_cast<int>(v * 255);
}

}  // namespace

ColorValue::ColorValue(COLORREF color)
    : m_red(GetRValue(color)), m_green(GetGValue(color)), m_blue(GetBValue(color))
{
}

void ColorValue::UpdateHsl()
{
    if (m_hslValid)
        return;
    int r = m_red, g = m_green, b = m_blue;
    int max = std::max({r, g, b});
    int min = std::min({r, g, b});
    m_lightness = static_cast<float>((max + min) / 510.0);
    if (max == min) {
        m_hue = 0;
        m_saturation = 0;
    } else {
        double d = max - min;
        m_saturation = static_cast<float>(m_lightness <= 0.5f ? d / (max + min) : d / (510 - (max + min)));
        double hue = 0;
        // The 6 keeps this sector positive: (255, 0, 128) gives 60 * (6 - 128/255), about 330,
        // while (255, 128, 0) gives about 390, which wraps to 30 below. When two channels tie for
        // the maximum, the later test overwrites with the same angle: yellow gets 420, then 60.
        if (max == r)
            hue = 60 * (6 + (g - b) / d);
        if (max == g)
            hue = 60 * (2 + (b - r) / d);
        if (max == b)
            hue = 60 * (4 + (r - g) / d);
        if (hue > 360)
            hue -= 360;
        m_hue = static_cast<float>(hue);
    }
    m_hslValid = true;
}

void ColorValue::UpdateRgb()
{
    if (m_rgbValid)
        return;
    double l = m_lightness, s = m_saturation;
    if (s == 0) {
        m_red = m_green = m_blue = Channel(static_cast<int>(l * 255));
    } else {
        // m2 is the largest channel and m1 the smallest, as fractions. Pure red has l 0.5 and s 1,
        // so m2 is 1 and m1 is 0; the angles 120, 0 and 240 then give 255, 0 and 0.
        double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        double m1 = 2 * l - m2;
        m_red = Channel(HslChannel(m1, m2, m_hue + 120.0));
        m_green = Channel(HslChannel(m1, m2, m_hue));
        m_blue = Channel(HslChannel(m1, m2, m_hue - 120.0));
    }
    m_rgbValid = true;
}

COLORREF ColorValue::GetColorRef()
{
    UpdateRgb();
    return RGB(m_red, m_green, m_blue);
}

int ColorValue::GetRed()
{
    UpdateRgb();
    return m_red;
}

int ColorValue::GetGreen()
{
    UpdateRgb();
    return m_green;
}

int ColorValue::GetBlue()
{
    UpdateRgb();
    return m_blue;
}

void ColorValue::SetRed(int value)
{
    // After an HSL change the other two channels would otherwise keep their old bytes.
    UpdateRgb();
    m_red = Channel(value);
    m_hslValid = false;
}

void ColorValue::SetGreen(int value)
{
    UpdateRgb();
    m_green = Channel(value);
    m_hslValid = false;
}

void ColorValue::SetBlue(int value)
{
    UpdateRgb();
    m_blue = Channel(value);
    m_hslValid = false;
}

float ColorValue::GetHue()
{
    UpdateHsl();
    return m_hue;
}

float ColorValue::GetSaturation()
{
    UpdateHsl();
    return m_saturation;
}

float ColorValue::GetLightness()
{
    UpdateHsl();
    return m_lightness;
}

void ColorValue::SetHue(float value)
{
    UpdateHsl();
    m_hue = value;
    m_rgbValid = false;
}

void ColorValue::SetSaturation(float value)
{
    UpdateHsl();
    // UpdateHsl gives a grey the hue 0, so raising its saturation tints it red.
    m_saturation = value;
    m_rgbValid = false;
}

void ColorValue::SetLightness(float value)
{
    UpdateHsl();
    m_lightness = value;
    m_rgbValid = false;
}

CString ColorValue::ToHexText()
{
    UpdateRgb();
    CString text;
    text.Format("#%02X%02X%02X", m_red, m_green, m_blue);
    return text;
}

bool ColorValue::ParseHexText(const char* text)
{
    unsigned r = 0, g = 0, b = 0;
    bool ok = text && std::sscanf(text, "#%2x%2x%2x", &r, &g, &b) == 3;
    m_red = ok ? Channel(static_cast<int>(r)) : 0;
    m_green = ok ? Channel(static_cast<int>(g)) : 0;
    m_blue = ok ? Channel(static_cast<int>(b)) : 0;
    // A failed parse also counts as a new colour, black, so the old HSL values go stale either
    // way.
    m_rgbValid = true;
    m_hslValid = false;
    return ok;
}

CString ColorValue::ToNamedText()
{
    COLORREF color = GetColorRef();
    for (size_t i = NamedColorCount; i-- > 0;)
        if (NamedColorTable[i].color == color)
            return NamedColorTable[i].name;
    return ToHexText();
}
