/*
 * Gives scripts a rectangle whose four numbers they read and write directly, and a union that
 * leaves both operands unchanged.
 */
#include "document/webcgm/rect.h"

IMPLEMENT_DYNCREATE(WebCGMRect, CCmdTarget)

BEGIN_DISPATCH_MAP(WebCGMRect)
DISP_PROPERTY("xll", &WebCGMRect::xll)
DISP_PROPERTY("yll", &WebCGMRect::yll)
DISP_PROPERTY("xur", &WebCGMRect::xur)
DISP_PROPERTY("yur", &WebCGMRect::yur)
DISP_FUNCTION("unionRect", &WebCGMRect::ScriptUnionRect)
END_DISPATCH_MAP(WebCGMRect, CCmdTarget)

WebCGMRect::WebCGMRect()
{
    EnableAutomation();
}

WebCGMRect::WebCGMRect(float left, float bottom, float right, float top) : WebCGMRect()
{
    xll = left;
    yll = bottom;
    xur = right;
    yur = top;
}

IDispatch* WebCGMRect::ScriptUnionRect(IDispatch* other)
{
    const WebCGMRect* r = dynamic_cast<WebCGMRect*>(FromIDispatch(other));
    if (!r)
        return nullptr;
    // Takes the smaller lower-left and the larger upper-right values: (0, 0, 4, 3) with (2, -1, 6,
    // 2) gives (0, -1, 6, 3). This relies on ordered corners, which nothing here enforces.
    WebCGMRect* result = new WebCGMRect(r->xll > xll ? xll : r->xll, r->yll > yll ? yll : r->yll,
                                        r->xur < xur ? xur : r->xur, r->yur < yur ? yur : r->yur);
    return result->GetIDispatch(false);
}
