/*
 * Implements an 8-bit string class over one std::string member, plus resource loading and
 * placeholder insertion built on it. Positions and lengths arrive as int, so the search and slice
 * methods check or clamp them before converting to size_t. Null text pointers are mostly treated
 * as empty text. The AfxFormatString functions load a pattern with LoadString and pass it through
 * FormatInserts.
 */
#include "narrow_string.h"

#include "resource_module.h"

#include <mbstring.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

CString::CString(const char* text) : m_text(text ? text : "") {}

// Copies exactly length bytes, embedded zeros included; null text or a length not above zero gives
// the empty text.
CString::CString(const char* text, int length) : m_text(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) {}

// Without the guard, a repeat of -1 would convert to a huge size_t and the string constructor
// would throw.
CString::CString(char ch, int repeat) : m_text(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    // Measuring consumes a va_list, so the first pass runs on a copy and args stays fresh for the
    // second.
    va_list probe;
    va_copy(probe, args);
    int length = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (length < 0) {
        m_text.clear();
        return;
    }
    // The measured length leaves out the terminator: "%d" with 42 measures 2, needs 3 bytes, and 2
    // are kept. Formatting into a separate buffer also lets an argument point into this string's
    // own text.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    m_text.assign(buffer.data(), static_cast<size_t>(length));
}

bool CString::LoadString(UINT id)
{
    // A string resource is at most 65535 UTF-16 units; the ANSI form at
    // most two bytes per unit.
    const wchar_t* wide = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself instead of
    // copying. That text need not be zero-terminated, so the returned unit count must go along
    // with it.
    int units = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<wchar_t*>(&wide), 0);
    m_text.clear();
    if (units <= 0 || !wide)
        return false;
    // The first conversion only measures; because units is an explicit count, the byte count
    // includes no terminator.
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    m_text.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_ACP, 0, wide, units, &m_text[0], bytes, nullptr, nullptr);
    return true;
}

// Comparison stops at the first zero byte, unlike the operator== for two CStrings, which compares
// whole lengths.
int CString::Compare(const char* text) const
{
    return std::strcmp(m_text.c_str(), text ? text : "");
}

int CString::CompareNoCase(const char* text) const
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(m_text.c_str()),
                    reinterpret_cast<const unsigned char*>(text ? text : ""));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// A start equal to the length is allowed: in "abc" from 3, an empty text is found at 3 and other
// text gives -1.
int CString::Find(const char* text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(text, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // first is clamped before count because the room left depends on it: "hello" with first 3 and
    // count 10 becomes 3 and 2, giving "lo". An unclamped first past the end would make substr
    // throw.
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

namespace {
const char whiteSpace[] = " \t\r\n\v\f";
}

CString& CString::TrimLeft()
{
    return TrimLeft(whiteSpace);
}

CString& CString::TrimRight()
{
    return TrimRight(whiteSpace);
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft(const char* chars)
{
    // When only listed characters are present the search gives npos and the whole text goes. Null
    // chars acts as an empty set, so nothing is removed.
    size_t first = m_text.find_first_not_of(chars ? chars : "");
    m_text.erase(0, first == std::string::npos ? m_text.size() : first);
    return *this;
}

CString& CString::TrimRight(const char* chars)
{
    size_t last = m_text.find_last_not_of(chars ? chars : "");
    m_text.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Replace(const char* from, const char* to)
{
    // An empty search text would match without advancing and the loop would never end.
    if (!from || !*from)
        return 0;
    const char* with = to ? to : "";
    const size_t fromLength = std::strlen(from);
    // One pass into a new text: replacing in place moves the tail once per match.
    std::string out;
    size_t done = 0;
    int count = 0;
    for (size_t at = m_text.find(from); at != std::string::npos; at = m_text.find(from, done)) {
        out.append(m_text, done, at - done);
        out += with;
        // Searching resumes after the match in the old text, so matches never overlap and inserted
        // text is not searched: "aaa" with "aa" replaced by "b" gives "ba" and a count of 1.
        done = at + fromLength;
        ++count;
    }
    if (count > 0) {
        out.append(m_text, done, std::string::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Replace(char from, char to)
{
    int count = 0;
    for (char& c : m_text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_text.size();
    // std::remove only packs the kept characters to the front; erase then cuts off the leftover
    // tail.
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

CString& CString::MakeUpper()
{
    // Converts in place up to the first zero byte. For an empty text, &m_text[0] is the
    // terminator, so the call is still valid.
    _mbsupr(reinterpret_cast<unsigned char*>(&m_text[0]));
    return *this;
}

CString& CString::MakeLower()
{
    _mbslwr(reinterpret_cast<unsigned char*>(&m_text[0]));
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.str() + b.str());
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b)
{
    return a.str() == b.str();
}

bool operator==(const CString& a, const char* b)
{
    return a.Compare(b) == 0;
}

bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}

bool operator!=(const CString& a, const char* b)
{
    return !(a == b);
}

bool operator<(const CString& a, const CString& b)
{
    return a.str() < b.str();
}

std::ostream& operator<<(std::ostream& out, const CString& text)
{
    return out << text.str();
}

// Copies the pattern byte by byte, swapping in an argument at its marker: "%1 of %2" with "3" and
// "7" gives "3 of 7". A marker whose argument is null stays as it is, and "%10" is "%1" followed
// by "0".
CString FormatInserts(const CString& pattern, const char* arg1, const char* arg2)
{
    // One pass, so an inserted text holding "%2" is not expanded again.
    CString out;
    for (int i = 0; i < pattern.GetLength(); ++i) {
        char c = pattern.GetAt(i);
        // GetAt throws past the end, so a trailing '%' is paired with a zero and copied unchanged.
        char next = i + 1 < pattern.GetLength() ? pattern.GetAt(i + 1) : '\0';
        if (c == '%' && next == '1' && arg1) {
            out += arg1;
            ++i;
        } else if (c == '%' && next == '2' && arg2) {
            out += arg2;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void AfxFormatString1(CString& out, UINT id, const char* arg1)
{
    CString pattern;
    pattern.LoadString(id);
    // The result is complete before out is assigned, so arg1 may point into out's old text. If the
    // resource is not found, the pattern is empty and so is out.
    out = FormatInserts(pattern, arg1);
}

void AfxFormatString2(CString& out, UINT id, const char* arg1, const char* arg2)
{
    CString pattern;
    pattern.LoadString(id);
    out = FormatInserts(pattern, arg1, arg2);
}
