// ImportOptDlg: the import options sheet. Eight pages over the current
// options, the user's defaults and the built-in defaults, with three buttons
// beside the pages that act on the page shown.
#pragma once

#include "dialog.h"
#include "import_opt_page.h"
#include "property_sheet.h"

inline constexpr int kResetToDefault = 2345;
inline constexpr int kSaveAsDefault = 2346;
inline constexpr int kOriginalDefaults = 2347;
inline constexpr int kImportOptPageCount = 8;
inline constexpr int kHotspotsPageIndex = 7;

class ImportOptDlg : public CPropertySheet {
public:
    explicit ImportOptDlg(HWND parent);

    ImportOptions m_current{};
    ImportOptions m_userDefault{};
    ImportOptions m_builtIn{};

    BasicOptPage m_basic;
    ResourcesOptPage m_resources;
    PictureOptPage m_picture;
    TextOptPage m_text;
    PrimitivesOptPage m_primitives;
    CGMOptPage m_cgm;
    DialogsOptPage m_dialogs;
    HotspotsOptPage m_hotspots;

protected:
    void OnInitSheet() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    ImportOptPage* ActiveOptPage() const;
    CFont m_buttonFont;
};

// Runs the sheet over the registry's options; what OK accepted is written
// to the current options. IDOK or IDCANCEL as the sheet was closed.
INT_PTR RunImportOptionsDialog(HWND parent = nullptr);
