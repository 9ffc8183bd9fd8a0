// The 16 style properties of pictures and structures. Each is "inherit"
// (it does not act) or a value of one of six kinds, read and written as
// text by scripts and applied by the playback.
#pragma once

#include "narrow_string.h"

#include <windows.h>

#include <cstdint>

class Style {
public:
    virtual ~Style() = default;
    virtual CString ToString() const = 0;
    virtual void Parse(const CString& text) = 0;
    virtual COLORREF ApplyColor(COLORREF) const { return 0; }
    virtual double ApplyNumber(double) const { return 0; }
    virtual CString GetString() const { return CString(); }

    bool IsInherit() const { return m_inherit != 0; }
    void SetInherit(bool inherit) { m_inherit = inherit ? 1 : 0; }

private:
    int32_t m_inherit = 1;
};

// A colour ("#RRGGBB" or a colour keyword) or a percentage of the file's.
class ColorStyle : public Style {
public:
    CString ToString() const override;
    void Parse(const CString& text) override;
    COLORREF ApplyColor(COLORREF color) const override;

    bool m_absolute = false;
    int32_t m_percent = 100;
    COLORREF m_color = 0;
};

// A size in VDC units or a percentage of the file's.
class NVDCStyle : public Style {
public:
    CString ToString() const override;
    void Parse(const CString& text) override;
    double ApplyNumber(double x) const override;

    bool m_absolute = false;
    int32_t m_percent = 100;
    double m_value = 0;
};

class PercentStyle : public Style {
public:
    CString ToString() const override;
    void Parse(const CString& text) override;

    int32_t m_percent = 100;
};

class StringStyle : public Style {
public:
    explicit StringStyle(const char* text = "") : m_text(text) {}
    CString ToString() const override { return m_text; }
    void Parse(const CString& text) override { m_text = text; }
    CString GetString() const override { return m_text; }

    CString m_text;
};

class IndexStyle : public Style {
public:
    CString ToString() const override;
    void Parse(const CString& text) override;

    int32_t m_index = 0;
};

class NVDCPointStyle : public Style {
public:
    CString ToString() const override;
    void Parse(const CString& text) override;

    double m_x = 0;
    double m_y = 0;
};

// The property names in block order.
extern const char* const StylePropertyNames[16];

// The block of 16 properties, every one "inherit" at first.
class Styled {
public:
    // The property of that exact (case-sensitive) name; null for others.
    Style* FindStyle(const char* name);
    const Style* FindStyle(const char* name) const;
    // Empty for an unknown name, "inherit", or the value's text.
    CString GetStyleText(const char* name) const;
    // "inherit" keeps the value underneath; any other text clears the
    // inherit flag, even when it does not parse.
    void SetStyleText(const char* name, const CString& value);

    ColorStyle m_backgroundColor;
    NVDCStyle m_textSize;
    ColorStyle m_fillColor;
    PercentStyle m_intensity;
    ColorStyle m_strokeColor;
    NVDCStyle m_strokeWeight;
    ColorStyle m_textColor;
    StringStyle m_textFont{"metafile"};
    PercentStyle m_rasterIntensity;
    IndexStyle m_strokeType;
    PercentStyle m_strokeOffset;
    IndexStyle m_interiorStyle;
    IndexStyle m_hatchIndex;
    IndexStyle m_patternIndex;
    StringStyle m_edgeVisibility{"on"};
    NVDCPointStyle m_fillOffset;

private:
    Style* Member(int index);
};
