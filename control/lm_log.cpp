/*
 * Gathers messages in one growing string; AddEntry alone counts errors and warnings, and Clear
 * resets text and counts together.
 */
#include "lm_log.h"

#include "control_strings.h"

IMPLEMENT_DYNCREATE(CLmLog, CObject)

void CLmLog::AddEntry(const char* file, const char* context, const char* code, const char* message, int severity)
{
    // Trailing line breaks of the message go, so that the CR LF added at the end is the only one
    // closing the entry.
    CString text(message);
    text.TrimRight();
    CString place;
    if (context && *context)
        place.Format("(%s)", context);
    CString where(file);
    CString kind;
    if (severity == 1 || severity == 2) {
        CString pattern;
        pattern.LoadString(severity == 2 ? IDS_LOG_ERROR : IDS_LOG_WARNING);
        // The pattern holds one %s: the code is inserted as text, never as a format.
        int at = pattern.Find("%s");
        // Mid skips the two characters of "%s": pattern "A%sB" with code "7" gives "A7B". Without
        // a "%s" the code is left out.
        kind = at < 0 ? pattern : pattern.Left(at) + (code ? code : "") + pattern.Mid(at + 2);
        ++(severity == 2 ? m_errors : m_warnings);
    } else {
        where.Empty();
        place.Empty();
    }
    m_text += where + place + kind + text + "\r\n";
}

void CLmLog::AddLine(const char* text)
{
    m_text += text;
    m_text += "\r\n";
}

void CLmLog::AddResourceLine(UINT id)
{
    CString text;
    text.LoadString(id);
    AddLine(text);
}

void CLmLog::Clear()
{
    m_text.Empty();
    m_errors = 0;
    m_warnings = 0;
}
