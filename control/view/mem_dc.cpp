/*
 * Keeps an off-screen picture in a memory DC and copies it to a window, with an optional
 * magnifying lens on top. Create makes a bitmap of the client area's size and takes over the
 * reference's mapping, so that drawing can use the same logical coordinates. BlitTo puts both DCs
 * into pixels and lets DrawMagnified copy. The lens has its own DC and bitmap holding the whole
 * client view enlarged; DrawMagnified renders it again only while m_lensDirty is set, so moving
 * the lens just copies another part.
 */
#include "view/mem_dc.h"

#include "view/lens_view.h"

#include <algorithm>

namespace {

// The lens image is rendered this much larger than the client area.
constexpr double kLensScale = 1.5;
// The lens covers this part of each client side, up to the largest size.
constexpr double kLensPart = 0.4;
constexpr int kLensMaxWidth = 238;
constexpr int kLensMaxHeight = 171;

void ToDeviceUnits(CDC& dc)
{
    dc.SetMapMode(MM_TEXT);
    dc.SetWindowOrg({0, 0});
    dc.SetViewportOrg({0, 0});
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

}  // namespace

CMemDC::CMemDC()
{
    CreateCompatibleDC(nullptr);
    m_lensDC.CreateCompatibleDC(nullptr);
}

CMemDC::~CMemDC()
{
    ReleaseImage();
    ReleaseLens();
}

// GDI does not delete a bitmap that is selected into a DC, so the original one goes back in first;
// ReleaseLens does the same.
void CMemDC::ReleaseImage()
{
    if (m_previousBitmap) {
        SelectObject(m_previousBitmap);
        m_previousBitmap = nullptr;
    }
    m_image.DeleteObject();
}

void CMemDC::ReleaseLens()
{
    if (m_previousLensBitmap) {
        m_lensDC.SelectObject(m_previousLensBitmap);
        m_previousLensBitmap = nullptr;
    }
    m_lensBitmap.DeleteObject();
    m_lensSize = {0, 0};
}

// On failure the old image is already gone and the size is zero. The reference is not owned and
// has to outlive any BlitTo that falls back on it.
bool CMemDC::Create(CDC* reference, const RECT& client)
{
    m_dirty = 0;
    ReleaseImage();
    m_imageSize = {0, 0};
    m_reference = reference;
    if (!reference || !reference->GetSafeHdc() || !m_hDC)
        return false;
    const POINT viewportOrg = reference->GetViewportOrg();
    const SIZE viewportExt = reference->GetViewportExt();
    const POINT windowOrg = reference->GetWindowOrg();
    const SIZE windowExt = reference->GetWindowExt();

    const SIZE size = {Width(client), Height(client)};
    // The bitmap follows the reference, not this DC: a fresh memory DC holds a monochrome bitmap,
    // and one compatible with it would be monochrome too.
    if (!m_image.CreateCompatibleBitmap(*reference, size.cx, size.cy))
        return false;
    m_imageSize = size;
    m_previousBitmap = SelectObject(m_image);

    ToDeviceUnits(*this);
    Rectangle({0, 0, size.cx, size.cy});

    // The mode comes first, since GDI ignores extents in MM_TEXT.
    SetMapMode(MM_ANISOTROPIC);
    SetWindowExt(windowExt);
    SetViewportExt(viewportExt);
    SetWindowOrg(windowOrg);
    SetViewportOrg(viewportOrg);
    return true;
}

void CMemDC::BlitTo(CDC* target, int x, int y)
{
    CDC* dc = target ? target : m_reference;
    if (!dc || !dc->GetSafeHdc() || !m_hDC)
        return;
    const int savedTarget = dc->SaveDC();
    const int savedImage = SaveDC();
    // Read before ToDeviceUnits resets them; RenderLens needs the target's real mapping to find
    // what the window shows.
    m_targetViewportOrg = dc->GetViewportOrg();
    m_targetViewportExt = dc->GetViewportExt();
    ToDeviceUnits(*dc);
    ToDeviceUnits(*this);
    DrawMagnified(dc, x, y);
    RestoreDC(savedImage);
    dc->RestoreDC(savedTarget);
}

void CMemDC::SetMagnifier(bool on, int x, int y, LensView* view)
{
    m_lensOn = on;
    m_lensCentre = {x, y};
    if (view)
        m_view = view;
}

// A 500 by 300 client gives a 200 by 120 lens; centred on (250, 150), it starts at (150, 90). A
// 1000 by 800 client hits both limits. The rectangle may reach past the client's edges.
RECT CMemDC::LensRect(const RECT& client, POINT centre)
{
    const int width = std::min(static_cast<int>(kLensPart * Width(client)), kLensMaxWidth);
    const int height = std::min(static_cast<int>(kLensPart * Height(client)), kLensMaxHeight);
    const int left = centre.x - width / 2;
    const int top = centre.y - height / 2;
    return {left, top, left + width, top + height};
}

// Picks the source corner so that the point under the lens's centre stays there. A 200 by 120 lens
// at (150, 90) reads from 225 + 50 = 275 and 135 + 30 = 165; the middle of that part, (375, 225),
// is 1.5 times the centre (250, 150).
POINT CMemDC::LensSource(const RECT& lens)
{
    return {static_cast<int>(kLensScale * lens.left + (Width(lens) / 2) * 0.5),
            static_cast<int>(kLensScale * lens.top + (Height(lens) / 2) * 0.5)};
}

void CMemDC::RenderLens(CDC& target, const RECT& client, COLORREF background, COLORREF outline)
{
    ReleaseLens();
    const int width = static_cast<int>(kLensScale * Width(client));
    const int height = static_cast<int>(kLensScale * Height(client));
    if (!m_lensBitmap.CreateCompatibleBitmap(target, width, height))
        return;
    m_previousLensBitmap = m_lensDC.SelectObject(m_lensBitmap);
    m_lensSize = {width, height};

    const int saved = m_lensDC.SaveDC();
    ToDeviceUnits(m_lensDC);
    CBrush brush(background);
    CPen pen(PS_SOLID, 0, outline);
    HGDIOBJ oldBrush = m_lensDC.SelectObject(brush.GetSafeHandle());
    HGDIOBJ oldPen = m_lensDC.SelectObject(pen.GetSafeHandle());
    m_lensDC.Rectangle({0, 0, width, height});
    m_lensDC.SelectObject(oldPen);
    m_lensDC.SelectObject(oldBrush);

    if (m_view->HasPicture()) {
        const PictureGeometry& geometry = m_view->GetPictureGeometry();
        const SIZE shown = geometry.GetRotatedSize();
        // A zero extent has no mapping (and an odd angle has no size): the
        // lens then shows the background alone.
        if (shown.cx != 0 && shown.cy != 0 && m_targetViewportExt.cx != 0 && m_targetViewportExt.cy != 0) {
            // First the window's own mapping is rebuilt to learn which logical area the client
            // shows; then that area is stretched over the lens bitmap. If 500 pixels show 1000
            // units, the bitmap's 750 pixels show the same 1000, which is 1.5 times larger.
            m_lensDC.SetMapMode(MM_ANISOTROPIC);
            m_lensDC.SetWindowExt(shown);
            m_lensDC.SetViewportExt(m_targetViewportExt);
            m_lensDC.SetWindowOrg(geometry.GetRotatedOrigin());
            m_lensDC.SetViewportOrg(m_targetViewportOrg);
            POINT corners[2] = {{0, 0}, {Width(client), Height(client)}};
            m_lensDC.DPtoLP(corners, 2);
            const SIZE span = {corners[1].x - corners[0].x, corners[1].y - corners[0].y};
            if (span.cx != 0 && span.cy != 0) {
                m_lensDC.SetViewportOrg({0, 0});
                m_lensDC.SetViewportExt(m_lensSize);
                m_lensDC.SetWindowOrg(corners[0]);
                m_lensDC.SetWindowExt(span);
                m_view->RenderMagnified(m_lensDC);
            }
        }
    }
    m_lensDC.RestoreDC(saved);
    m_lensDirty = 0;
}

void CMemDC::DrawMagnified(CDC* target, int x, int y)
{
    CDC* dc = target ? target : m_reference;
    if (!dc || !dc->GetSafeHdc() || !m_hDC)
        return;
    // After this test a lens that is still on has a view, which the code below and RenderLens rely
    // on.
    if (m_lensOn && (!m_view || !m_view->IsMagnifyMode()))
        m_lensOn = 0;
    RECT client = {0, 0, 0, 0};
    const HWND window = dc->GetWindow();
    const bool hasClient = window && GetClientRect(window, &client);
    const bool lens = m_lensOn && m_view->HasDocument() && hasClient;

    if (!lens) {
        dc->BitBlt(x, y, m_imageSize.cx, m_imageSize.cy, m_hDC, 0, 0, SRCCOPY);
    } else {
        COLORREF background = RGB(255, 255, 255);
        if (m_view->IsBackgroundEnabled() && m_view->HasPicture())
            background = m_view->GetPictureBackground() & 0xFFFFFF;
        const COLORREF outline = ~background & 0xFFFFFF;
        if (m_lensDirty)
            RenderLens(*dc, client, background, outline);
        const RECT lensRect = LensRect(client, m_lensCentre);

        // The lens area is left out of the plain copy, so it is not painted twice and does not
        // flicker.
        int saved = dc->SaveDC();
        dc->ExcludeClipRect(lensRect);
        dc->BitBlt(x, y, m_imageSize.cx, m_imageSize.cy, m_hDC, 0, 0, SRCCOPY);
        dc->RestoreDC(saved);

        saved = dc->SaveDC();
        dc->IntersectClipRect(lensRect);
        const POINT source = LensSource(lensRect);
        dc->BitBlt(lensRect.left, lensRect.top, Width(lensRect), Height(lensRect), m_lensDC, source.x, source.y,
                   SRCCOPY);
        dc->RestoreDC(saved);
        CBrush frame(outline);
        dc->FrameRect(lensRect, frame);
    }

    if (!hasClient)
        return;
    // The window parts the image leaves bare, with the target's pen and brush.
    const RECT image = {x, y, x + m_imageSize.cx, y + m_imageSize.cy};
    RECT covered;
    if (!IntersectRect(&covered, &image, &client) || EqualRect(&covered, &client))
        return;
    // For an image covering (20, 10) to (420, 210) of a 500 by 300 client, the strips are 80
    // pixels wide on the right, 90 high below, 20 wide on the left and 10 high above. They do not
    // overlap.
    const RECT strips[] = {
        {covered.right, client.top, client.right, client.bottom},
        {client.left, covered.bottom, covered.right, client.bottom},
        {client.left, client.top, covered.left, covered.bottom},
        {covered.left, client.top, covered.right, covered.top},
    };
    for (const RECT& strip : strips)
        if (!IsRectEmpty(&strip))
            dc->Rectangle(strip);
}
