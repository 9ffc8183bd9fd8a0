/*
 * Keeps one private heap copy of a text, replaced through Set and freed by Clear.
 */
#include "wide_text.h"

#include <cwchar>
#include <new>

WideText::WideText(const WideText& other)
{
    Set(other.m_text);
}

WideText& WideText::operator=(const WideText& other)
{
    if (this != &other)
        Set(other.m_text);
    return *this;
}

WideText::~WideText()
{
    Clear();
}

void WideText::Set(const wchar_t* text)
{
    if (!text) {
        Clear();
        return;
    }
    size_t length = std::wcslen(text) + 1;
    // Copied before the old text is freed, so a failed allocation keeps it and text may point into
    // it.
    wchar_t* copy = new wchar_t[length];
    std::wmemcpy(copy, text, length);
    Clear();
    m_text = copy;
    m_length = length;
}

void WideText::Clear()
{
    delete[] m_text;
    m_text = nullptr;
    m_length = 0;
}
