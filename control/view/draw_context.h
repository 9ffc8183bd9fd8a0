// CDrawContext: the pen, brush and modes one outline is drawn with. Select
// makes the pen (its width given in device pixels) and the brush for the
// context and remembers what it replaced; Restore puts that back and deletes
// what Select made. The two are always used in pairs around one drawing.
#pragma once

#include "gdi_object.h"
#include "object.h"

#include <windows.h>

class CDC;

class CDrawContext : public CObject {
    DECLARE_DYNCREATE(CDrawContext)
public:
    CDrawContext();
    ~CDrawContext() override;

    void SetBrushStyle(UINT style) { logBrush.lbStyle = style; }
    void SetPenStyle(UINT style) { logPen.lopnStyle = style; }
    // Device pixels; 0 is one pixel whatever the mapping.
    void SetPenWidth(int width) { logPen.lopnWidth.x = width; }
    void SetPenColor(COLORREF color) { logPen.lopnColor = color; }
    const LOGPEN& GetLogPen() const { return logPen; }
    const LOGBRUSH& GetLogBrush() const { return logBrush; }

    virtual void Select(CDC* dc);
    virtual void Restore(CDC* dc);

private:
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF savedBkColor = 0;
    LOGBRUSH logBrush = {BS_NULL, RGB(255, 255, 255), 0};
    LOGPEN logPen = {PS_SOLID, {0, 0}, 0};
    HGDIOBJ savedBrush = nullptr;
    CBrush brush;
    HGDIOBJ savedPen = nullptr;
    CPen pen;
    int bkMode = TRANSPARENT;
    int savedBkMode = 0;
    int rop2 = R2_COPYPEN;
    int savedRop2 = 0;
};
