// What the document object of the script model asks of the control that
// owns it. The control implements it; tests give a stand-in.
#pragma once

#include "narrow_string.h"

class CLmDocCgm;

class WebCGMSite {
public:
    virtual ~WebCGMSite() = default;
    // The loaded document; null while there is none.
    virtual CLmDocCgm* GetWebCGMDocument() = 0;
    virtual CString GetSourceUrl() = 0;
    // As writing the control's src: loads another file or fragment.
    virtual void SetSrc(const CString& src) = 0;
    // The control's preventDefaultBehavior property.
    virtual bool IsDefaultPrevented() = 0;
    virtual void SetDefaultPrevented(bool prevented) = 0;
};
