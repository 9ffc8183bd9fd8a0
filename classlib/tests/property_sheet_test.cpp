// CPropertySheet and CPropertyPage under the X server, driven from inside
// the modal loop: which pages hear OK, a page that refuses it, Cancel, help,
// the modified state and a control the sheet adds itself.
#include "modal_driver.h"
#include "property_page.h"
#include "property_sheet.h"
#include "property_sheet_ids.h"

#include <gtest/gtest.h>

namespace {

constexpr int kExtraButton = 500;
constexpr char kCaption[] = "Test Sheet";

// Counts the calls the sheet makes on a page. `accept` is the answer OnApply gives, so a test can
// make the page refuse OK.
class CountingPage : public CPropertyPage {
public:
    CountingPage(UINT templateId, bool hasHelp) : CPropertyPage(templateId, hasHelp) {}
    int inits = 0;
    int applies = 0;
    int helps = 0;
    bool accept = true;

protected:
    BOOL OnInitDialog() override
    {
        ++inits;
        return TRUE;
    }
    bool OnApply() override
    {
        ++applies;
        return accept;
    }
    void OnHelp() override { ++helps; }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // A control's notification code is in the high word, so other notifications from the same
        // check box do not mark the page modified.
        if (LOWORD(wParam) != IDC_PAGE_CHECK || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        SetModified();
        return TRUE;
    }
};

class TestSheet : public CPropertySheet {
public:
    // The start index 1 selects `second`, so `first` stays unshown until a test switches to it.
    // The members are already constructed when this body takes their addresses.
    TestSheet() : CPropertySheet(kCaption, nullptr, 1)
    {
        m_flags = PSH_NOAPPLYNOW | PSH_HASHELP;
        AddPage(&first);
        AddPage(&second);
    }
    CountingPage first{IDD_SHEET_PAGE_A, true};
    CountingPage second{IDD_SHEET_PAGE_B, false};
    int sheetInits = 0;
    int extraClicks = 0;

protected:
    void OnInitSheet() override
    {
        ++sheetInits;
        // For a child window the menu argument carries the control identifier. With the sheet as
        // parent, clicks arrive in the sheet's OnCommand, not in a page's.
        CreateWindowExA(0, "BUTTON", "Extra", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 60, 20, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExtraButton)), nullptr, nullptr);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) != kExtraButton)
            return FALSE;
        ++extraClicks;
        return TRUE;
    }
};

void Click(HWND window, int id)
{
    // SendMessage returns after the click has been handled, so a script can check its effect on
    // the next line.
    SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

INT_PTR RunSheet(TestSheet& sheet, ModalScript script)
{
    // The start value differs from both IDOK (1) and IDCANCEL (2), so it cannot pass for either
    // answer.
    INT_PTR result = -2;
    EXPECT_TRUE(DriveModal(kCaption, [&] { result = sheet.DoModal(); }, std::move(script)));
    return result;
}

TEST(CPropertySheet, OkReachesOnlyThePagesThatWereShown)
{
    TestSheet sheet;
    int active = -1;
    INT_PTR result = RunSheet(sheet, [&](HWND window) {
        // Read while the sheet is still open, because the click on OK ends it.
        active = sheet.GetActiveIndex();
        Click(window, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(active, 1) << "opens on the start page";
    EXPECT_EQ(sheet.sheetInits, 1);
    // `first` was never selected, so its dialog was never initialised and it has nothing to apply.
    EXPECT_EQ(sheet.first.inits, 0);
    EXPECT_EQ(sheet.first.applies, 0);
    EXPECT_EQ(sheet.second.applies, 1);
    EXPECT_EQ(sheet.GetSafeHwnd(), nullptr) << "closed";
}

TEST(CPropertySheet, CancelAppliesNothing)
{
    TestSheet sheet;
    INT_PTR result = RunSheet(sheet, [](HWND window) {
        // Selecting index 0 brings up `first` too, so both pages have been shown when Cancel
        // arrives and neither may be applied.
        SendMessageA(window, PSM_SETCURSEL, 0, 0);
        Click(window, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(sheet.first.inits, 1);
    EXPECT_EQ(sheet.first.applies + sheet.second.applies, 0);
}

TEST(CPropertySheet, APageThatRefusesOkKeepsTheSheetOpen)
{
    TestSheet sheet;
    // `second` is the start page and therefore the one that is asked on OK.
    sheet.second.accept = false;
    bool openAfterOk = false;
    INT_PTR result = RunSheet(sheet, [&](HWND window) {
        Click(window, IDOK);
        openAfterOk = IsWindow(window) && IsWindowVisible(window);
        // The refused OK leaves the modal loop running; without this Cancel, DoModal would not
        // return. The apply count of 1 below also shows that Cancel does not ask the page again.
        Click(window, IDCANCEL);
    });
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(sheet.second.applies, 1);
}

TEST(CPropertySheet, HelpModifiedStateAndAddedControls)
{
    TestSheet sheet;
    // Each field starts with the opposite of what is expected, or null, so a step the script did
    // not reach fails its check.
    struct {
        bool helpOnSecond = true, helpOnFirst = false, modifiedBefore = true, modifiedAfter = false;
        CPropertyPage* active = nullptr;
    } seen;
    INT_PTR result = RunSheet(sheet, [&](HWND window) {
        seen.helpOnSecond = IsWindowEnabled(GetDlgItem(window, IDHELP)) != 0;
        // From here on `first`, the page with help, is active, and the Help click below is counted
        // there.
        SendMessageA(window, PSM_SETCURSEL, 0, 0);
        seen.active = sheet.GetActivePage();
        seen.helpOnFirst = IsWindowEnabled(GetDlgItem(window, IDHELP)) != 0;
        Click(window, IDHELP);
        // The check box is a child of the page's dialog, and GetDlgItem searches direct children,
        // so the click needs the page's handle instead of the sheet's.
        HWND page = reinterpret_cast<HWND>(SendMessageA(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        seen.modifiedBefore = sheet.first.IsModified();
        Click(page, IDC_PAGE_CHECK);
        seen.modifiedAfter = sheet.first.IsModified();
        Click(window, kExtraButton);
        Click(window, kExtraButton);
        Click(window, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(seen.helpOnSecond) << "a page without help disables the button";
    EXPECT_TRUE(seen.helpOnFirst);
    EXPECT_EQ(seen.active, &sheet.first);
    EXPECT_EQ(sheet.first.helps, 1);
    EXPECT_FALSE(seen.modifiedBefore);
    EXPECT_TRUE(seen.modifiedAfter);
    EXPECT_EQ(sheet.extraClicks, 2);
}

}  // namespace
