// WebCGMRect: an axis-parallel rectangle of plain numbers (lower-left and
// upper-right corners), not tied to any document.
#pragma once

#include "cmd_target.h"

class WebCGMRect : public CCmdTarget {
    DECLARE_DYNCREATE(WebCGMRect)
    DECLARE_DISPATCH_MAP()
public:
    WebCGMRect();
    WebCGMRect(float xll, float yll, float xur, float yur);

    float xll = 0;
    float yll = 0;
    float xur = 0;
    float yur = 0;

protected:
    IDispatch* ScriptUnionRect(IDispatch* other);
};
