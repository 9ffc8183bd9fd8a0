// The colour keywords the style properties understand, alphabetically.
#pragma once

#include <windows.h>

#include <cstddef>

struct NamedColor {
    COLORREF color;
    const char* name;
};

// 140 entries: the CSS 3 extended keywords with greys spelt "gray" except
// "lightgrey", "cornflower" for cornflowerblue, darkseagreen #8FBC8B.
extern const NamedColor NamedColorTable[];
extern const size_t NamedColorCount;

// The entry whose name equals `name` ignoring ASCII case; null for none.
const NamedColor* FindNamedColor(const char* name);
