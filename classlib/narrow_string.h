// CString: 8-bit text in the thread's ANSI code page. Value semantics over
// std::string; every position is a byte index, -1 meaning "not found".
#pragma once

#include <windows.h>

#include <iosfwd>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text);  // null is the empty text
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : m_text(text) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    void SetAt(int index, char ch) { m_text.at(static_cast<size_t>(index)) = ch; }

    CString& operator=(const char* text);
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    // printf formatting; the text is replaced.
    void Format(const char* format, ...);
    void FormatV(const char* format, va_list args);
    // The string resource of this id from the resource module; false and the
    // empty text when there is none.
    bool LoadString(UINT id);

    int Compare(const char* text) const;
    // Case-insensitive by the multibyte code page's rules (lead bytes and
    // their trail bytes are not case-folded).
    int CompareNoCase(const char* text) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char ch) const;
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // White space, or the given characters, removed from that end.
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    CString& TrimLeft(const char* chars);
    CString& TrimRight(const char* chars);
    // Every occurrence, left to right; the number replaced.
    int Replace(const char* from, const char* to);
    int Replace(char from, char to);
    // Every occurrence of the character removed; the number removed.
    int Remove(char ch);
    CString& MakeUpper();
    CString& MakeLower();

private:
    std::string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator<(const CString& a, const CString& b);
std::ostream& operator<<(std::ostream& out, const CString& text);

// The string resource `id` with "%1" (and "%2") replaced by the arguments.
void AfxFormatString1(CString& out, UINT id, const char* arg1);
void AfxFormatString2(CString& out, UINT id, const char* arg1, const char* arg2);
// The same insertion on a given pattern.
CString FormatInserts(const CString& pattern, const char* arg1, const char* arg2 = nullptr);
