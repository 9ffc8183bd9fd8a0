// The print dialog and the state of one print job or preview: the printer,
// the page range, the page being printed and its drawing rectangle.
#pragma once

#include "narrow_string.h"

#include <windows.h>

// The system's print dialog over PRINTDLG. The printer context, device mode
// and device names it holds are freed with it.
class CPrintDialog {
public:
    explicit CPrintDialog(DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION);
    ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // Runs the dialog; IDOK or IDCANCEL.
    INT_PTR DoModal();
    // The default printer's device mode and names without the dialog (and
    // its context with PD_RETURNDC); false when there is no printer.
    bool GetDefaults();
    // A context from the device mode and names held; null when they are
    // missing or the printer cannot be opened. The dialog keeps it.
    HDC CreatePrinterDC();

    CString GetDriverName() const;
    CString GetDeviceName() const;
    CString GetPortName() const;
    bool PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    bool PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    bool PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }

    PRINTDLGA m_pd;

private:
    CString DevNamesText(WORD DEVNAMES::*offset) const;
};

// The spooler calls of a job, replaceable so that a failing device can be
// stood in for.
class CPrintSpooler {
public:
    virtual ~CPrintSpooler() = default;
    virtual int StartDoc(HDC dc, const DOCINFOA* info) { return ::StartDocA(dc, info); }
    virtual int StartPage(HDC dc) { return ::StartPage(dc); }
    virtual int EndPage(HDC dc) { return ::EndPage(dc); }
    virtual int EndDoc(HDC dc) { return ::EndDoc(dc); }
    virtual int AbortDoc(HDC dc) { return ::AbortDoc(dc); }
};

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = static_cast<WORD>(page); }
    void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(page); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
    UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

    CPrintDialog* m_pPD;
    bool m_bDirect = false;            // no print dialog: the printer held or the default one
    bool m_bPreview = false;
    bool m_bContinuePrinting = true;   // the view clears it to end the job before a page
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CString m_strPageDesc;             // "Page %u\nPages %u-%u\n"
    RECT m_rectDraw = {0, 0, 0, 0};    // the page's drawing area, logical units
    CString m_strOutputFile;           // print to this file rather than the port
    CPrintSpooler* m_spooler;          // the job's spooler calls

private:
    CPrintSpooler m_defaultSpooler;
};

// The print dialog of the job, or in preview and direct printing the printer
// it holds (the default printer when it holds none), with its context in
// m_pd.hDC; false when the user cancelled the dialog. The context is null
// when the printer could not be opened.
bool DoPreparePrinting(CPrintInfo* info, HWND owner);
