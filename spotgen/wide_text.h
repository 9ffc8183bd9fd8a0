// A zero-terminated wide text the holder owns, with its length in
// characters including the terminator (0 and null when it holds nothing).
#pragma once

#include <cstddef>

class WideText {
public:
    WideText() = default;
    WideText(const WideText& other);
    WideText& operator=(const WideText& other);
    ~WideText();

    // A copy of text; null makes the holder empty. Throws std::bad_alloc.
    void Set(const wchar_t* text);
    void Clear();
    const wchar_t* Get() const { return m_text; }
    size_t Length() const { return m_length; }

private:
    wchar_t* m_text = nullptr;
    size_t m_length = 0;
};
