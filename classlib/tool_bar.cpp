/*
 * Wraps the common toolbar control: buttons and images are loaded from resources, and the control
 * itself holds the button data, which the accessors fetch by index. Styles pass through one packed
 * form that StyleOf produces and SetButtonInfo takes apart. On the idle update message, WindowProc
 * picks a target and OnUpdateCmdUI offers it each command button through a CToolCmdUI, which
 * writes changed states back. The window must exist before buttons are loaded, and the image list
 * belongs to the object, not to the control.
 */
#include "tool_bar.h"

#include "cmd_ui.h"
#include "frame_wnd.h"
#include "resource_module.h"

#include <vector>

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {
#define RT_TOOLBAR_RESOURCE MAKEINTRESOURCEA(241)
// The colour of the images' background, drawn as the button face.
const COLORREF kImageMask = RGB(192, 192, 192);
// Button size over the image, as the control draws its frame and padding.
const int kButtonPadX = 7;
const int kButtonPadY = 6;

UINT StyleOf(const TBBUTTON& button)
{
    // The enabled bit (4) is flipped, so a plain enabled button gives 0. A disabled one has state
    // 0, which becomes 4 in the high word: 0x00040000, TBBS_DISABLED.
    return static_cast<UINT>(MAKELONG(button.fsStyle, button.fsState ^ TBSTATE_ENABLED));
}

// One button as the update handlers see it: enabled or not, a check or
// radio mark shown as the checked state. Only changes reach the control,
// so an update that changes nothing repaints nothing.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(bool on) override { Change(TBSTATE_ENABLED, on); }
    void SetCheck(int check) override
    {
        // Both bits are written each time, so the marks exclude each other: 2 clears the checked
        // bit and sets the indeterminate one, and 0 clears both.
        Change(TBSTATE_CHECKED, check == 1);
        Change(TBSTATE_INDETERMINATE, check == 2);
    }
    void SetRadio(bool on) override { SetCheck(on ? 1 : 0); }
    // A button shows no text.
    void SetText(const char*) override {}

private:
    // Reads the current state by index, alters one bit and writes it back if it differs. Disabling
    // a button that is enabled, checked and pressed (0x07) leaves 0x01, the check alone. Without a
    // window or a readable button nothing is written.
    void Change(BYTE bit, bool on)
    {
        const HWND bar = m_pOther ? m_pOther->GetSafeHwnd() : nullptr;
        TBBUTTONINFOA info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        if (!bar || SendMessageA(bar, TB_GETBUTTONINFOA, m_nIndex, reinterpret_cast<LPARAM>(&info)) < 0)
            return;
        BYTE state = on ? (info.fsState | bit) : (info.fsState & ~bit);
        // A disabled button does not stay pressed.
        if (bit == TBSTATE_ENABLED && !on)
            state &= ~TBSTATE_PRESSED;
        if (state == info.fsState)
            return;
        info.fsState = state;
        SendMessageA(bar, TB_SETBUTTONINFOA, m_nIndex, reinterpret_cast<LPARAM>(&info));
    }
};
}  // namespace

CToolBar::~CToolBar()
{
    // The window goes first because the control still uses the image list, which it does not free
    // itself.
    DestroyWindow();
    if (m_images)
        ImageList_Destroy(m_images);
}

bool CToolBar::CreateEx(HWND parent, DWORD controlStyle, DWORD style, UINT id)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    SetBarStyle(style);
    // The frame places the bar: the control must neither size nor move itself.
    DWORD windowStyle = (style & ~CBRS_ALL) | controlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                        CCS_NORESIZE;
    RECT none = {0, 0, 0, 0};
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, "", windowStyle, none, parent, id))
        return false;
    // The control needs the structure size before any button is added, since it uses it to tell
    // which layout the caller has.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return true;
}

// The resources are checked and the new image list is built before the old buttons are touched, so
// a failure in those steps leaves the bar as it was.
bool CToolBar::LoadToolBar(UINT id)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_TOOLBAR_RESOURCE);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* words = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    DWORD bytes = found ? SizeofResource(module, found) : 0;
    // The header takes four words. This check also keeps the subtraction of 4 below from wrapping
    // around: a 14-byte resource holds 7 words and so has room for 3 items.
    if (!words || bytes < 4 * sizeof(WORD))
        return false;
    WORD version = words[0], width = words[1], height = words[2], count = words[3];
    // The header's count must fit in the resource: 4 + count words.
    if (version != 1 || width == 0 || height == 0 || bytes / sizeof(WORD) - 4 < count)
        return false;

    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
    if (!bitmap)
        return false;
    HIMAGELIST images = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 0, 8);
    bool added = images && ImageList_AddMasked(images, bitmap, kImageMask) >= 0;
    // The image list has its own copy of the pixels, so the bitmap can go whether or not adding it
    // succeeded.
    DeleteObject(bitmap);
    if (!added) {
        if (images)
            ImageList_Destroy(images);
        return false;
    }

    // Deleting the first button moves the others down, so index 0 is right until none are left.
    while (SendMessage(TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessage(TB_DELETEBUTTON, 0, 0);
    // The control gets the new list before the old one is destroyed and so never refers to a dead
    // one.
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (m_images)
        ImageList_Destroy(m_images);
    m_images = images;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(width, height));
    // An image of 16 by 15 gives a button of 23 by 21.
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(width + kButtonPadX, height + kButtonPadY));

    std::vector<TBBUTTON> buttons(count);
    int image = 0;
    for (WORD i = 0; i < count; ++i) {
        TBBUTTON& button = buttons[i];
        button = {};
        button.idCommand = words[4 + i];
        if (button.idCommand == 0) {
            button.fsStyle = TBSTYLE_SEP;
        } else {
            button.fsStyle = TBSTYLE_BUTTON;
            button.fsState = TBSTATE_ENABLED;
            // Separators use up no image: the commands 100, 0, 101 get image 0, none and image 1.
            button.iBitmap = image++;
        }
    }
    // An item count of 0 is accepted and leaves an empty bar.
    if (count && !SendMessage(TB_ADDBUTTONSA, count, reinterpret_cast<LPARAM>(buttons.data())))
        return false;
    if (GetDockSite())
        GetDockSite()->RecalcLayout();
    return true;
}

int CToolBar::GetCount() const
{
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
}

bool CToolBar::GetButton(int index, TBBUTTON& button) const
{
    // Cleared first, so a caller that ignores the result sees zeros for an index out of range, not
    // stale memory.
    button = {};
    return index >= 0 && index < GetCount() &&
           SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
}

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON button;
    if (!GetButton(index, button) || (button.fsStyle & TBSTYLE_SEP))
        return 0;
    return static_cast<UINT>(button.idCommand);
}

int CToolBar::CommandToIndex(UINT id) const
{
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        // A separator's command field is no command, so it must not match a search for the same
        // number.
        if (GetButton(i, button) && static_cast<UINT>(button.idCommand) == id && !(button.fsStyle & TBSTYLE_SEP))
            return i;
    }
    return -1;
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    TBBUTTON button;
    // Out of range, the zeroed button yields command 0, image 0 and the style TBBS_DISABLED,
    // because the enabled bit is missing.
    GetButton(index, button);
    id = static_cast<UINT>(button.idCommand);
    style = StyleOf(button);
    image = button.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    TBBUTTON button;
    // The existing button is fetched first so that the fields not set here survive the delete and
    // insert.
    if (!GetButton(index, button))
        return;
    button.idCommand = static_cast<int>(id);
    button.fsStyle = static_cast<BYTE>(LOWORD(style));
    // Reverses StyleOf: a high word of 0 becomes enabled, and TBBS_DISABLED becomes a state
    // without the enabled bit.
    button.fsState = static_cast<BYTE>(HIWORD(style) ^ TBSTATE_ENABLED);
    button.iBitmap = image;
    // Delete and insert: the control keeps no other way to change a command.
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
    SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
}

UINT CToolBar::GetButtonStyle(int index) const
{
    TBBUTTON button;
    GetButton(index, button);
    return StyleOf(button);
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    TBBUTTON button;
    if (!GetButton(index, button))
        return;
    SetButtonInfo(index, static_cast<UINT>(button.idCommand), style, button.iBitmap);
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target)
{
    if (!target || !m_hWnd)
        return;
    CToolCmdUI ui;
    // Change sends its messages to this window, using the index set for each button in the loop.
    ui.m_pOther = this;
    const int count = GetCount();
    ui.m_nIndexMax = static_cast<UINT>(count);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        // Separators and cleared buttons (command -1) have no command.
        if (!GetButton(i, button) || (button.fsStyle & TBSTYLE_SEP) || button.idCommand <= 0 ||
            button.idCommand >= 0xFFFF)
            continue;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nID = static_cast<UINT>(button.idCommand);
        ui.DoUpdate(target);
    }
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_IDLEUPDATECMDUI)
        return CControlBar::WindowProc(message, wParam, lParam);
    // A docked bar uses its frame; otherwise the parent window's object serves. If there is
    // neither, OnUpdateCmdUI returns at once on the null target.
    CCmdTarget* target = GetDockSite();
    if (!target)
        target = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    OnUpdateCmdUI(target);
    return 0;
}

int CToolBar::HitTestButton(POINT point) const
{
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        RECT rect;
        if (!GetButton(i, button) || (button.fsStyle & TBSTYLE_SEP) || (button.fsState & TBSTATE_HIDDEN))
            continue;
        if (SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect)) &&
            PtInRect(&rect, point))
            return i;
    }
    return -1;
}

void CToolBar::Orient(bool horizontal)
{
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        if (!GetButton(i, button))
            continue;
        // The wrap bit ends a row after its button, so setting it on all buttons makes one column
        // and clearing it restores a single row.
        BYTE wanted = horizontal ? (button.fsState & ~TBSTATE_WRAP) : (button.fsState | TBSTATE_WRAP);
        if (wanted == button.fsState)
            continue;
        // By index: cleared buttons share the command -1.
        TBBUTTONINFOA info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        info.fsState = wanted;
        SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
    }
}

SIZE CToolBar::CalcFixedLayout(bool horizontal) const
{
    // The control packs the width in the low word and the height in the high one. Only the extent
    // across the bar is reported: for buttons of 23 by 21, {0, 21} when horizontal and {23, 0}
    // when vertical.
    DWORD size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE, 0, 0));
    SIZE extent = {0, 0};
    if (horizontal)
        extent.cy = HIWORD(size);
    else
        extent.cx = LOWORD(size);
    return extent;
}
