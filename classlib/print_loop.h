// The print loop: a job from the print dialog (or the printer held) through
// StartDoc, one StartPage/EndPage per page and EndDoc, with a status dialog
// whose Cancel ends the job. The window the job belongs to is disabled while
// it runs.
#pragma once

#include "dc.h"
#include "narrow_string.h"
#include "print_info.h"

#include <windows.h>

// What a printable view offers the loop.
class CPrintTarget {
public:
    virtual ~CPrintTarget() = default;
    // Sets the page count and calls DoPreparePrinting; false: no job.
    virtual bool OnPreparePrinting(CPrintInfo* info) = 0;
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // Before each page, and again between StartPage and OnPrint. Without a
    // page count the job ends after the first page.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
    // Prints the page info->m_nCurPage.
    virtual void OnPrint(CDC* dc, CPrintInfo* info) = 0;
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // The window disabled during the job and owning its messages.
    virtual HWND GetPrintOwner() const = 0;
    // The job's name in the spooler.
    virtual CString GetPrintDocumentName() const = 0;
};

enum class PrintResult {
    Printed,
    NotPrepared,     // the view or the user declined
    FailedToStart,   // no printer context, or StartDoc failed
    Failed,          // a page or the end of the document failed
    Cancelled,       // Cancel in the status dialog
    Ended,           // the target ended the job before its first page
};

// Runs one job. The failures show "Could not start print job." or
// "Command failed." (owned by the target's window); a cancelled or ended job
// shows nothing. Every path after StartDoc ends with EndDoc or AbortDoc.
PrintResult RunPrintJob(CPrintTarget& target, CPrintInfo& info);

// The status dialog of the job running on this thread; null when none runs.
HWND PrintStatusDialog();

// The job name as the spooler takes it: at most 31 characters.
CString PrintJobName(const CString& name);
