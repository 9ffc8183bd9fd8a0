// CDlgExpand: a dialog whose part below a divider opens and closes with a
// toggle button. Every dialog opens collapsed to the divider's bottom edge;
// controls outside the divider are disabled while collapsed.
#pragma once

#include "dialog.h"
#include "narrow_string.h"

class CDlgExpand : public CDialog {
public:
    CDlgExpand(UINT templateId, HWND parent, int dividerId, int toggleId, const char* collapsedCaption,
               const char* expandedCaption, bool toggleStays);
    ~CDlgExpand() override;

    void Expand(bool expand);
    // True when the dialog is in that state afterwards.
    bool SetExpanded(bool expand);
    void ToggleExpanded() { SetExpanded(!m_expanded); }
    bool IsExpanded() const { return m_expanded != 0; }

protected:
    virtual BOOL CanChangeExpansion(bool) { return TRUE; }
    virtual void OnExpansionChanged(bool) {}
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CString m_collapsedCaption;
    CString m_expandedCaption;
    SIZE* m_fullSize = nullptr;
    int32_t m_expanded = 1;
    int32_t m_toggleStays;
    int m_dividerId;
    int m_toggleId;
};
