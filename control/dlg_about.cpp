/*
 * Fits a dialog around a picture and writes the product description and version onto that picture.
 * The constructor loads the bitmap and measures it, and OnInitDialog then reads the strings and
 * uses the measured size to lay out the window and its OK button. OnPaint writes the texts into
 * the bitmap on the first successful paint, so later paints only copy it to the window. The
 * strings must therefore be complete before that first paint, because a later change to them would
 * not be shown.
 */
#include "dlg_about.h"

#include "dc.h"

#include <cstring>
#include <vector>

namespace {
// The limit counts characters without the terminator, which is appended after the cut.
constexpr size_t kSpecialBuildLength = 259;
constexpr int kButtonGap = 8;
constexpr int kExtraHeight = 16;
}  // namespace

CDlgAbout::CDlgAbout(HWND parent) : CDialog(kDialogAbout, parent)
{
    // If the picture can't be loaded, m_pictureSize stays 0 by 0 and the layout has room for
    // little more than the caption and the button.
    if (m_picture.LoadDibResource(kAboutPicture)) {
        BITMAP info = {};
        GetObjectA(m_picture.GetSafeHandle(), sizeof info, &info);
        m_pictureSize = {info.bmWidth, info.bmHeight};
    }
}

CString CDlgAbout::GetVersionLine() const
{
    CString line;
    // Format takes variable arguments, so the strings are cast to plain character pointers instead
    // of being passed as objects.
    line.Format("Version %s (%s)", static_cast<const char*>(m_shortVersion), static_cast<const char*>(m_fullVersion));
    return line;
}

CString CDlgAbout::GetVersionModulePath() const
{
    // An address inside this code finds the module it was linked into, which for a DLL is not the
    // host program. The reference count is left unchanged, so there is no handle to free
    // afterwards.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&kAboutPicture), &module);
    // The buffer is zeroed and one byte longer than the size passed on, so the path is terminated
    // even when it is cut.
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return CString(path);
}

void CDlgAbout::ReadVersionResource()
{
    CString path = GetVersionModulePath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    // Without a version resource the strings stay empty, and the version line then reads "Version
    // ()".
    if (size == 0)
        return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return;
    void* data = GlobalLock(block);
    if (data && GetFileVersionInfoA(path, handle, size, data)) {
        // The query results point into the locked block, so everything needed is copied into the
        // members before the block is unlocked and freed.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueA(data, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
            length >= sizeof(VS_FIXEDFILEINFO)) {
            m_shortVersion.Format("%d.%d", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS));
            m_fullVersion.Format("%d.%d.%d.%d", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                                 HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
        }
        // Only the first language and code page pair is used. The pair 0x0409, 0x04B0 gives
        // "\StringFileInfo\040904b0\SpecialBuild", 37 characters, well within the 64 of the
        // buffer.
        WORD* translation = nullptr;
        if (VerQueryValueA(data, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
            translation && length >= 2 * sizeof(WORD)) {
            char query[64];
            wsprintfA(query, "\\StringFileInfo\\%04x%04x\\SpecialBuild", translation[0], translation[1]);
            char* text = nullptr;
            if (VerQueryValueA(data, query, reinterpret_cast<void**>(&text), &length) && text && length > 0) {
                // The search for the end is bounded by the reported length, so a value without a
                // terminator is not read past its end.
                size_t n = strnlen(text, length);
                std::vector<char> cut(text, text + (n < kSpecialBuildLength ? n : kSpecialBuildLength));
                cut.push_back('\0');
                m_specialBuild = cut.data();
            }
        }
    }
    GlobalUnlock(block);
    GlobalFree(block);
}

BOOL CDlgAbout::OnInitDialog()
{
    ReadVersionResource();
    m_description.LoadString(kAboutDescription);
    CDialog::OnInitDialog();
    CenterWindow();

    HWND ok = GetDlgItem(IDOK);
    RECT button = {};
    GetWindowRect(ok, &button);
    int buttonWidth = button.right - button.left;
    int buttonHeight = button.bottom - button.top;
    // The window is sized from the picture outwards: a picture 400 wide with a frame metric of 3
    // gives 400 + 6 + 1 = 407. The height also takes in the caption, the button and kExtraHeight.
    m_windowSize.cx = m_pictureSize.cx + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 1;
    m_windowSize.cy = m_pictureSize.cy + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 1 + GetSystemMetrics(SM_CYCAPTION) +
                      buttonHeight + kExtraHeight;
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_windowSize.cx, m_windowSize.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ok, nullptr, (m_windowSize.cx - buttonWidth) / 2, m_pictureSize.cy + kButtonGap, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CDlgAbout::OnPaint()
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even when nothing can be drawn; otherwise the window would stay
    // invalid and keep asking to be painted.
    HDC window = BeginPaint(m_hWnd, &paint);
    CString version = GetVersionLine();
    CDC memory;
    if (window && m_picture.GetSafeHandle() && memory.CreateCompatibleDC(window)) {
        // A picture with a palette needs it selected in both contexts for its colours to match.
        // Both old palettes are put back before the contexts go.
        HPALETTE palette = m_picture.GetPalette();
        HPALETTE windowPalette = palette ? SelectPalette(window, palette, FALSE) : nullptr;
        if (palette)
            RealizePalette(window);
        HPALETTE memoryPalette = palette ? memory.SelectPalette(palette, false) : nullptr;
        if (palette)
            memory.RealizePalette();
        HGDIOBJ previous = memory.SelectObject(m_picture.GetSafeHandle());

        // Once only: smoothed text drawn again over itself would thicken at every repaint.
        if (!m_textsWritten) {
            int mode = SetBkMode(memory, TRANSPARENT);
            COLORREF colour = SetTextColor(memory, RGB(0, 0, 0));
            TextOutA(memory, kAboutDescriptionAt.x, kAboutDescriptionAt.y, m_description,
                     m_description.GetLength());
            TextOutA(memory, kAboutVersionAt.x, kAboutVersionAt.y, version, version.GetLength());
            // The special build text is drawn, in red, only when it contains "Beta"; any other
            // text is reachable through GetSpecialBuild alone.
            if (m_specialBuild.Find("Beta") >= 0) {
                SetTextColor(memory, RGB(255, 0, 0));
                TextOutA(memory, kAboutSpecialBuildAt.x, kAboutSpecialBuildAt.y, m_specialBuild,
                         m_specialBuild.GetLength());
            }
            SetBkMode(memory, mode);
            SetTextColor(memory, colour);
            m_textsWritten = true;
        }
        BitBlt(window, 0, 0, m_pictureSize.cx, m_pictureSize.cy, memory, 0, 0, SRCCOPY);
        // The bitmap must leave this context, since a bitmap can't be selected into two at once
        // and the next paint creates a new one.
        memory.SelectObject(previous);
        if (memoryPalette)
            memory.SelectPalette(memoryPalette, false);
        if (windowPalette)
            SelectPalette(window, windowPalette, FALSE);
    }
    EndPaint(m_hWnd, &paint);
    return TRUE;
}
