// A colour kept as RGB and as hue/saturation/lightness; writing one form
// marks the other stale, reading a form first brings it up to date.
#pragma once

#include "narrow_string.h"

#include <windows.h>

#include <cstdint>

class ColorValue {
public:
    explicit ColorValue(COLORREF color = 0);

    COLORREF GetColorRef();
    int GetRed();
    int GetGreen();
    int GetBlue();
    void SetRed(int value);
    void SetGreen(int value);
    void SetBlue(int value);
    // Degrees; pure red answers 360, not 0.
    float GetHue();
    float GetSaturation();  // 0 to 1
    float GetLightness();   // 0 to 1
    void SetHue(float value);
    void SetSaturation(float value);
    void SetLightness(float value);

    // "#RRGGBB" in upper case.
    CString ToHexText();
    // "#" and three two-digit hexadecimal numbers; otherwise black and false.
    bool ParseHexText(const char* text);
    // The keyword of the colour (the later in the alphabet of two that
    // share it), else ToHexText.
    CString ToNamedText();

private:
    void UpdateRgb();
    void UpdateHsl();

    uint8_t m_red;
    uint8_t m_green;
    uint8_t m_blue;
    uint8_t m_zero = 0;
    float m_hue = 0;
    float m_saturation = 0;
    float m_lightness = 0;
    bool m_rgbValid = true;
    bool m_hslValid = false;
};
