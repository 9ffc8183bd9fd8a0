/*
 * Hands what scripts ask of `window` on to the owner, turning the argument of alert into UTF-8
 * text first. Each member tests the owner, because Detach may have cleared it while a script still
 * holds the object.
 */
#include "page_window.h"

#include "host_text.h"

IMPLEMENT_DYNAMIC(PageWindow, CCmdTarget)

BEGIN_DISPATCH_MAP(PageWindow)
DISP_FUNCTION("alert", &PageWindow::Alert)
DISP_FUNCTION("close", &PageWindow::Close)
DISP_PROPERTY_READONLY("document", &PageWindow::GetDocument)
END_DISPATCH_MAP(PageWindow, CCmdTarget)

void PageWindow::Alert(VARIANT text)
{
    // Booleans as scripts write them, not as variant text ("-1").
    if (text.vt == VT_BOOL) {
        if (m_owner)
            m_owner->Alert(text.boolVal ? "true" : "false");
        return;
    }
    VARIANT shown;
    VariantInit(&shown);
    std::string line = SUCCEEDED(VariantChangeType(&shown, &text, 0, VT_BSTR)) ? Utf8FromBstr(shown.bstrVal)
                                                                               : std::string("[object]");
    // Frees the converted text, which `line` has already copied.
    VariantClear(&shown);
    if (m_owner)
        m_owner->Alert(line);
}

void PageWindow::Close()
{
    if (m_owner)
        m_owner->CloseWindow();
}

IDispatch* PageWindow::GetDocument()
{
    return m_owner ? m_owner->Document() : nullptr;
}
