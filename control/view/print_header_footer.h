// Header and footer lines of a printed page. The document-wide placeholders
// are replaced once per job, the page number and the column breaks on each
// page; a value put in at the first stage is never read as a placeholder at
// the second.
#pragma once

#include "narrow_string.h"

#include <windows.h>

// Values of the job-wide placeholders.
struct HeaderFooterValues {
    CString title;  // &f
    CString url;    // &u
    CString date;   // &d, &D
    CString time;   // &t, &T
    CString pages;  // &P
};

// The job-wide stage: "&f", "&u", "&d"/"&D", "&t"/"&T" and "&P" take their
// values; "&&", "&p", "&b" and any other "&" pair stay for the page stage,
// and every "&" of a value is doubled so that it prints as itself.
CString ExpandJobPlaceholders(const CString& text, const HeaderFooterValues& values);

// One line of a page, split at its first two column breaks.
struct HeaderFooterLine {
    CString left;
    CString centre;
    CString right;
};

// The page stage: "&&" prints "&", "&p" the page number, "&b" ends a column;
// a text without "&b" is all left column.
HeaderFooterLine ExpandPageLine(const CString& text, int page);

// Draws the header at the top and the footer one text line above the bottom
// of the printable area, each in its three columns over the page rectangle
// (device units). The context's state is restored.
void PrintHeaderFooter(HDC dc, HFONT font, const RECT& page, const CString& header, const CString& footer,
                       int pageNumber);

// The 10-point print font of the header and footer for this printer.
HFONT CreateHeaderFooterFont(HDC printer);

// The job-wide values: the title and URL as given, the current local date
// and time in the user's default format, and the count of pages from
// `firstPage` to `lastPage`.
HeaderFooterValues MakeHeaderFooterValues(const CString& title, const CString& url, int firstPage, int lastPage);
