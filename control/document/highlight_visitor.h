// CLmHighlightVisitor: draws a highlighted structure's highlight: the frame
// of its view context (when the import option "HighlightViewcontext" is on
// and the view asks for it) in a blue dashed pen, then its region outlines
// (or those of its primitives) with the pen and brush the view selected.
#pragma once

#include "document/visitor.h"

#include "narrow_string.h"

class CLmDocCgm;

class CLmHighlightVisitor : public CLmVisitor {
public:
    CLmHighlightVisitor(HDC dc, const CLmDocCgm* document) : CLmVisitor(dc), m_document(document) {}

    void Visit(CLmAps* aps, SIZE size, bool frame) override;

    // "true", "yes" or "on" in any case.
    static bool IsOptionOn(const CString& value);
    // The colour of the view-context frame.
    static constexpr COLORREF kFrameColor = 0xFF0000;

private:
    void DrawViewContext(CLmAps* aps, SIZE size);

    const CLmDocCgm* m_document;
};
