// The host page as the scan sees it: its elements in document order with
// their tag name, language, outer markup and outer text. The control's host
// implements it over the browser's document object model; every read may
// fail, as the browser's reads can.
#pragma once

#include "narrow_string.h"

class PageElement {
public:
    virtual ~PageElement() = default;
    // False when the read fails or yields no string.
    virtual bool GetTagName(CString& tag) const = 0;
    virtual bool GetLang(CString& lang) const = 0;
    virtual bool GetOuterHtml(CString& html) const = 0;
    virtual bool GetOuterText(CString& text) const = 0;
};

class PageModel {
public:
    enum class Item {
        End,         // no item at the index, or the read failed
        NotElement,  // an item that is not an element
        Element
    };
    virtual ~PageModel() = default;
    // False when the browser has no document.
    virtual bool HasDocument() const = 0;
    // The item at index; `element` is set for Item::Element and stays valid
    // until the next call.
    virtual Item GetItem(unsigned index, const PageElement*& element) const = 0;
};
