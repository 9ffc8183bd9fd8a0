// The `window` object of a page's scripts (its members are globals too):
// alert, close and the document.
#pragma once

#include "cmd_target.h"

#include <string>

class WindowOwner {
public:
    virtual ~WindowOwner() = default;
    virtual void Alert(const std::string& utf8) = 0;
    virtual void CloseWindow() = 0;
    // With a new reference, or null.
    virtual IDispatch* Document() = 0;
};

class PageWindow : public CCmdTarget {
    DECLARE_DYNAMIC(PageWindow)
    DECLARE_DISPATCH_MAP()
public:
    explicit PageWindow(WindowOwner* owner) : m_owner(owner) { EnableAutomation(); }
    // The page is gone; scripts still holding the window reach nothing.
    void Detach() { m_owner = nullptr; }

private:
    void Alert(VARIANT text);
    void Close();
    IDispatch* GetDocument();

    WindowOwner* m_owner;
};
