/*
 * Obtains the printer, page range and device context for a print job or preview, with or without
 * showing the system's print dialog. DoPreparePrinting drives it: it fits the range to the
 * document's pages, then runs the dialog or takes the printer held or the default one, and leaves
 * the context in m_pd.hDC. CPrintInfo owns the dialog object, which owns the context and the
 * global memory blocks, so a borrowed context must not be used after the print info is gone.
 */
#include "print_info.h"

#include "print_ids.h"

CPrintDialog::CPrintDialog(DWORD flags)
{
    // Zeroed handles mark what is not held; the destructor and the other methods test them before
    // freeing.
    ZeroMemory(&m_pd, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = flags;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
    m_pd.nFromPage = 1;
    m_pd.nToPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog()
{
    if (m_pd.hDC)
        DeleteDC(m_pd.hDC);
    if (m_pd.hDevMode)
        GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames)
        GlobalFree(m_pd.hDevNames);
}

INT_PTR CPrintDialog::DoModal()
{
    // The dialog returns a context of its own.
    if (m_pd.hDC) {
        DeleteDC(m_pd.hDC);
        m_pd.hDC = nullptr;
    }
    // PrintDlgA returns zero for an error as well as for a cancel, so both come back as IDCANCEL.
    return PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}

bool CPrintDialog::GetDefaults()
{
    // PD_RETURNDEFAULT requires both memory handles to be null, hence the freeing below. The flags
    // are put back afterwards, or a later DoModal would return the defaults without showing a
    // dialog.
    const DWORD flags = m_pd.Flags;
    if (m_pd.hDevMode) {
        GlobalFree(m_pd.hDevMode);
        m_pd.hDevMode = nullptr;
    }
    if (m_pd.hDevNames) {
        GlobalFree(m_pd.hDevNames);
        m_pd.hDevNames = nullptr;
    }
    if (m_pd.hDC) {
        DeleteDC(m_pd.hDC);
        m_pd.hDC = nullptr;
    }
    m_pd.Flags = flags | PD_RETURNDEFAULT;
    m_pd.Flags &= ~PD_RETURNDC;
    const bool found = PrintDlgA(&m_pd) != 0;
    m_pd.Flags = flags;
    // A context that cannot be created does not change the result; the caller has to check
    // m_pd.hDC.
    if (found && (flags & PD_RETURNDC))
        CreatePrinterDC();
    return found;
}

CString CPrintDialog::DevNamesText(WORD DEVNAMES::*offset) const
{
    if (!m_pd.hDevNames)
        return CString();
    const SIZE_T size = GlobalSize(m_pd.hDevNames);
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(m_pd.hDevNames));
    if (!names)
        return CString();
    CString text;
    const SIZE_T start = names->*offset;
    // The block is outside input: read no further than it reaches.
    if (size >= sizeof(DEVNAMES) && start < size) {
        const char* base = reinterpret_cast<const char*>(names);
        SIZE_T end = start;
        // Stops at the block's end if the name has no terminator.
        while (end < size && base[end])
            ++end;
        text = CString(base + start, static_cast<int>(end - start));
    }
    GlobalUnlock(m_pd.hDevNames);
    return text;
}

CString CPrintDialog::GetDriverName() const
{
    return DevNamesText(&DEVNAMES::wDriverOffset);
}

CString CPrintDialog::GetDeviceName() const
{
    return DevNamesText(&DEVNAMES::wDeviceOffset);
}

CString CPrintDialog::GetPortName() const
{
    return DevNamesText(&DEVNAMES::wOutputOffset);
}

HDC CPrintDialog::CreatePrinterDC()
{
    if (m_pd.hDC) {
        DeleteDC(m_pd.hDC);
        m_pd.hDC = nullptr;
    }
    if (!m_pd.hDevNames)
        return nullptr;
    const CString driver = GetDriverName();
    const CString device = GetDeviceName();
    const CString port = GetPortName();
    // With no device mode held, CreateDCA gets null and uses the driver's default settings.
    const DEVMODEA* mode = m_pd.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(m_pd.hDevMode)) : nullptr;
    m_pd.hDC = CreateDCA(driver, device, port, mode);
    if (mode)
        GlobalUnlock(m_pd.hDevMode);
    return m_pd.hDC;
}

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION)),
                           m_spooler(&m_defaultSpooler)
{
    m_strPageDesc.LoadString(AFX_IDS_PREVIEWPAGEDESC);
}

CPrintInfo::~CPrintInfo()
{
    delete m_pPD;
}

bool DoPreparePrinting(CPrintInfo* info, HWND owner)
{
    PRINTDLGA& pd = info->m_pPD->m_pd;
    pd.hwndOwner = owner;
    pd.Flags |= PD_RETURNDC;
    // The dialog refuses a range outside the pages the view has.
    if (pd.nMaxPage < pd.nMinPage)
        pd.nMaxPage = pd.nMinPage;
    if (pd.nFromPage < pd.nMinPage || pd.nFromPage > pd.nMaxPage)
        pd.nFromPage = pd.nMinPage;
    // For a document of pages 1 to 5, the constructor's end page 0xFFFF is out of range and
    // becomes 5.
    if (pd.nToPage < pd.nMinPage || pd.nToPage > pd.nMaxPage)
        pd.nToPage = pd.nMaxPage;
    if (info->m_bPreview || info->m_bDirect) {
        // No printer context here is the job's failure to start, not a refusal.
        if (pd.hDevNames || info->m_pPD->GetDefaults()) {
            // GetDefaults normally creates the context itself because PD_RETURNDC is set; this
            // covers a printer that was already held.
            if (!pd.hDC)
                info->m_pPD->CreatePrinterDC();
        }
    } else if (info->m_pPD->DoModal() != IDOK) {
        return false;
    }
    // Without a chosen page range the fields are set to the whole document, so callers can read
    // them without testing the flag.
    if (!info->m_pPD->PrintRange()) {
        pd.nFromPage = pd.nMinPage;
        pd.nToPage = pd.nMaxPage;
    }
    return true;
}
