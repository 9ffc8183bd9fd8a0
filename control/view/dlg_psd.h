// The page-setup dialog of the picture window: the system's margins, paper
// and printer, with the alignment, header and footer and scale boxes of its
// template, and a sample page showing the alignment.
#pragma once

#include "print_page_setup.h"

#include "narrow_string.h"

#include <windows.h>

class CLmDlgPsd : public CPageSetupDialog {
public:
    explicit CLmDlgPsd(HWND parent);

    int hAlignIndex = 0;
    int vAlignIndex = 0;
    CString header;
    CString footer;
    int scaleChoice = 1;  // 0 fit to pages, 1 at the scale
    int scalePercent = 100;
    int pagesWide = 1;
    int pagesTall = 1;

    // The picture's square on the sample page's text area `area`.
    virtual void DrawPagePreview(HDC dc, const RECT& area);
    // Where DrawPagePreview puts the square.
    RECT PreviewSquare(const RECT& area) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnDrawPage(HDC dc, UINT part, const RECT& rect) override;
};

// What the page setup shows and changes: the application's margins
// (thousandths of an inch), header, footer and printer, and the view's print
// layout and alignment.
struct PageSetupValues {
    RECT margins = {0, 0, 0, 0};
    CString header;
    CString footer;
    HGLOBAL devMode = nullptr;   // owned by the caller; replaced on OK
    HGLOBAL devNames = nullptr;  // owned by the caller; replaced on OK
    bool fitPages = true;
    float printScale = 1.0f;
    int pagesAcross = 1;
    int pagesDown = 1;
    int hAlign = 0;
    int vAlign = 0;
};

// Runs the dialog over `parent` on the values; on OK they take the dialog's
// (a returned printer handle replaces the old one, which is freed) and the
// result is true; on Cancel nothing changes.
bool RunPageSetup(HWND parent, PageSetupValues& values);
