/*
 * Expands header and footer templates in two stages and prints them in three columns.
 * ExpandJobPlaceholders fills in the values that hold for the whole job and leaves other "&" pairs
 * alone; ExpandPageLine, called through DrawLine for each page, resolves those pairs and splits
 * the columns. The stages depend on one escape rule: "&" in a value is doubled by the first and
 * made single again by the second.
 */
#include "view/print_header_footer.h"

namespace {

// A value's "&" doubled, so that the page stage prints it as it is.
void AppendLiteral(CString& out, const CString& value)
{
    for (int i = 0; i < value.GetLength(); ++i) {
        out += value.GetAt(i);
        if (value.GetAt(i) == '&')
            out += '&';
    }
}

// Null means the code is not a job-wide one, and the caller then keeps the pair for the page
// stage.
const CString* JobValue(char code, const HeaderFooterValues& values)
{
    switch (code) {
    case 'f':
        return &values.title;
    case 'u':
        return &values.url;
    case 'd':
    case 'D':
        return &values.date;
    case 't':
    case 'T':
        return &values.time;
    case 'P':
        return &values.pages;
    default:
        return nullptr;
    }
}

int PointsToPixels(HDC dc, int points)
{
    // The integer division rounds down: 10 points at 600 dpi give 6000 / 72 = 83 pixels.
    return GetDeviceCaps(dc, LOGPIXELSY) * points / 72;
}

void DrawLine(HDC dc, const RECT& page, int y, const CString& text, int pageNumber)
{
    const HeaderFooterLine line = ExpandPageLine(text, pageNumber);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutA(dc, page.left, y, line.left, line.left.GetLength());
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    TextOutA(dc, (page.left + page.right) / 2, y, line.centre, line.centre.GetLength());
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    TextOutA(dc, page.right, y, line.right, line.right.GetLength());
}

}  // namespace

CString ExpandJobPlaceholders(const CString& text, const HeaderFooterValues& values)
{
    CString out;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char ch = text.GetAt(i);
        // An "&" at the very end has no code after it and is kept as text.
        if (ch != '&' || i + 1 == length) {
            out += ch;
            continue;
        }
        const char code = text.GetAt(i + 1);
        ++i;
        if (const CString* value = JobValue(code, values)) {
            AppendLiteral(out, *value);
        } else {
            // Copying both characters and skipping past them keeps "&&f" intact, so the page
            // prints "&f" and not the title.
            out += '&';
            out += code;
        }
    }
    return out;
}

// For page 3, "&bPage &p&b&&" gives an empty left column, "Page 3" in the centre and "&" on the
// right. A third "&b" finds no further column and is printed as text.
HeaderFooterLine ExpandPageLine(const CString& text, int page)
{
    HeaderFooterLine line;
    CString* columns[] = {&line.left, &line.centre, &line.right};
    int column = 0;
    CString number;
    number.Format("%i", page);
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char ch = text.GetAt(i);
        if (ch != '&' || i + 1 == length) {
            *columns[column] += ch;
            continue;
        }
        const char code = text.GetAt(++i);
        if (code == '&') {
            *columns[column] += '&';
        } else if (code == 'p') {
            *columns[column] += number;
        } else if (code == 'b' && column < 2) {
            ++column;
        } else {
            *columns[column] += '&';
            *columns[column] += code;
        }
    }
    return line;
}

void PrintHeaderFooter(HDC dc, HFONT font, const RECT& page, const CString& header, const CString& footer,
                       int pageNumber)
{
    const int saved = SaveDC(dc);
    // With MM_TEXT and both origins at zero, logical coordinates equal device pixels, which the
    // page rectangle and the footer position rely on.
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    if (font)
        SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    DrawLine(dc, page, 0, header, pageNumber);
    DrawLine(dc, page, GetDeviceCaps(dc, VERTRES) - PointsToPixels(dc, 10), footer, pageNumber);
    // This also selects the previous font again, so the caller's font is no longer held by the
    // context.
    RestoreDC(dc, saved);
}

HFONT CreateHeaderFooterFont(HDC printer)
{
    LOGFONTA font = {};
    // A negative height asks for the character height, without the internal leading that a
    // positive cell height includes.
    font.lfHeight = -PointsToPixels(printer, 10);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_CHARACTER_PRECIS;
    font.lfClipPrecision = CLIP_CHARACTER_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    lstrcpynA(font.lfFaceName, "Courier New", LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

HeaderFooterValues MakeHeaderFooterValues(const CString& title, const CString& url, int firstPage, int lastPage)
{
    HeaderFooterValues values;
    values.title = title;
    values.url = url;
    char text[128];
    if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text) > 0)
        values.date = text;
    if (GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text) > 0)
        values.time = text;
    // Both ends count: pages 2 to 5 give "4".
    values.pages.Format("%i", lastPage - firstPage + 1);
    return values;
}
