// CLmVisitor: what a structure hands itself to when the view draws the
// highlights on top of the picture; the drawing visitor derives from it.
#pragma once

#include "object.h"

#include <windows.h>

class CLmAps;

class CLmVisitor : public CObject {
public:
    CLmVisitor() = default;
    explicit CLmVisitor(HDC dc) : m_dc(dc) {}

    virtual void SetDC(HDC dc) { m_dc = dc; }
    virtual HDC GetDC() const { return m_dc; }
    // `size`: the picture in device units; `frame`: draw the view-context frame too.
    virtual void Visit(CLmAps* aps, SIZE size, bool frame) = 0;

private:
    HDC m_dc = nullptr;
};
