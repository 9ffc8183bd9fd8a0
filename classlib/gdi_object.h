// GDI objects owned by one C++ object each: the handle is deleted with it
// unless it was detached. Not copyable.
#pragma once

#include <windows.h>

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Takes ownership; false when this object already holds one.
    bool Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    // Deletes the held object; false when there is none or the system refuses
    // (an object still selected into a context).
    bool DeleteObject();

    HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    // A bitmap of the context's format; false for a size not above zero.
    bool CreateCompatibleBitmap(HDC dc, int width, int height);
};

class CPalette : public CGdiObject {
public:
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    bool CreatePalette(const LOGPALETTE* palette);
    // Number of entries; 0 without a palette.
    int GetEntryCount() const;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { m_hObject = CreateSolidBrush(color); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { m_hObject = CreatePen(style, width, color); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};
