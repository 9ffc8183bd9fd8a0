// CDC: a device context handle with the drawing and mapping calls the
// viewer uses. A context made by CreateCompatibleDC is deleted with the
// object; an attached one only when DeleteDC is called.
#pragma once

#include <windows.h>

// Copying is disabled because two objects would delete the same handle. The drawing calls pass
// m_hDC on unchecked, so they need a context to be present.
class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // A memory context compatible with `dc`, or with the screen for null.
    bool CreateCompatibleDC(HDC dc);
    bool Attach(HDC dc);
    HDC Detach();
    bool DeleteDC();

    // Returns the saved level, or 0 on failure. RestoreDC takes that level, or a negative number
    // relative to the current state: -1 undoes the latest save.
    int SaveDC() { return ::SaveDC(m_hDC); }
    bool RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved) != 0; }
    // Returns the object selected before. Select it back before deleting the new one, since GDI
    // objects should not be deleted while selected.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    HWND GetWindow() const { return WindowFromDC(m_hDC); }

    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    POINT GetViewportOrg() const;
    SIZE GetViewportExt() const;
    POINT GetWindowOrg() const;
    SIZE GetWindowExt() const;
    void SetViewportOrg(POINT origin) { SetViewportOrgEx(m_hDC, origin.x, origin.y, nullptr); }
    // Extents take effect only in the isotropic and anisotropic mapping modes, so SetMapMode comes
    // first.
    void SetViewportExt(SIZE extent) { SetViewportExtEx(m_hDC, extent.cx, extent.cy, nullptr); }
    void SetWindowOrg(POINT origin) { SetWindowOrgEx(m_hDC, origin.x, origin.y, nullptr); }
    void SetWindowExt(SIZE extent) { SetWindowExtEx(m_hDC, extent.cx, extent.cy, nullptr); }
    // Converts the points in place, using the mapping set at the time of the call.
    bool DPtoLP(POINT* points, int count) const { return ::DPtoLP(m_hDC, points, count) != 0; }
    bool LPtoDP(POINT* points, int count) const { return ::LPtoDP(m_hDC, points, count) != 0; }

    bool Rectangle(const RECT& r) { return ::Rectangle(m_hDC, r.left, r.top, r.right, r.bottom) != 0; }
    bool FrameRect(const RECT& r, HBRUSH brush) { return ::FrameRect(m_hDC, &r, brush) != 0; }
    bool BitBlt(int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source, sx, sy, rop) != 0;
    }
    // Both clip calls return the kind of region that results, or ERROR (0) on failure.
    int ExcludeClipRect(const RECT& r) { return ::ExcludeClipRect(m_hDC, r.left, r.top, r.right, r.bottom); }
    int IntersectClipRect(const RECT& r) { return ::IntersectClipRect(m_hDC, r.left, r.top, r.right, r.bottom); }
    HPALETTE SelectPalette(HPALETTE palette, bool background)
    {
        return ::SelectPalette(m_hDC, palette, background);
    }
    // Follows SelectPalette, which by itself does not map the colours.
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }

    HDC m_hDC = nullptr;

private:
    // True only for a context made by CreateCompatibleDC.
    bool m_owned = false;
};
