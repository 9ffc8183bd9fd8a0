/*
 * Draws a CGM picture by playing its enhanced metafile through a rotation, outlines highlighted
 * structures over it, and turns fragments and script requests into highlights and zooms.
 * UpdateRotation derives m_rotation and m_viewSize from the document's picture rectangle and the
 * angle; DrawPicture calls it on each draw, and the overlay and the zooms reuse what it left.
 * Fragments and script highlights meet in ApplyFragmentBehaviour, which sets flags on the
 * structures and zooms to the first target. On the first update that zoom becomes the document's
 * initial view, provided none is set yet.
 */
#include "view/lm_view_cgm.h"

#include "view/view_player.h"

#include "document/highlight_visitor.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/sdr_item.h"
#include "document/webcgm/view_requests.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CLmViewCgm, CLmView)

namespace {

constexpr double kPi = 3.1415926535;
constexpr LPARAM kHintFragment = 1;
// The type a ViewContext item must have before its four values are read as a VDC rectangle.
constexpr int32_t kSdrVdc = 16;

bool Contains(const CString& text, const char* part)
{
    return text.Find(part) >= 0;
}

// Swaps crossed sides and leaves the others alone: {300, 0, 100, 50} becomes {100, 0, 300, 50}.
RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// A ratio of two sizes, 0 for a zero divisor.
float Scale(double size, double divisor)
{
    return divisor != 0 ? static_cast<float>(size / divisor) : 0.0f;
}

// The rectangle in fractions of the VDC extent, in place; false and
// unchanged for a null rectangle or an extent without width or height.
bool VdcRectToNormalized(const CLmDocCgm& doc, RectF& r)
{
    PointF corners[2] = {PointF(r.left, r.top), PointF(r.right, r.bottom)};
    if (r.IsNull() || !doc.VdcToNormalized(corners, 2))
        return false;
    r = RectF(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    return true;
}

// Fractions into logical picture coordinates, in place, with the same
// false cases.
bool NormalizedRectToLogical(const CLmDocCgm& doc, RectF& r)
{
    PointF corners[2] = {PointF(r.left, r.top), PointF(r.right, r.bottom)};
    if (r.IsNull() || !doc.NormalizedToLogical(corners, 2))
        return false;
    r = RectF(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    return true;
}

}  // namespace

CLmViewCgm::CLmViewCgm() = default;

// The window goes while the object is still a CLmViewCgm. Once the base destructor runs, virtual
// calls made by messages of the closing window would no longer reach the overrides here, and this
// class's members would be gone.
CLmViewCgm::~CLmViewCgm()
{
    DestroyWindow();
}

// SetRotationAngle only stores the angle, so m_rotation stays that of the old angle until this
// runs. Without a document the picture counts as an empty rectangle and the size becomes 0 by 0.
void CLmViewCgm::UpdateRotation()
{
    CLmDocCgm* doc = GetDocumentCgm();
    const RECT picture = doc ? doc->GetPictureRect() : RECT{0, 0, 0, 0};
    m_geometry.Set(picture, m_rotationAngle);
    m_viewSize = {picture.right - picture.left, picture.bottom - picture.top};
    const double w = m_geometry.GetRotatedWidth();
    const double h = m_geometry.GetRotatedHeight();
    XFormF t;
    XFormF r;
    switch (m_rotationAngle) {
    case 0:
        m_rotation = XFormF();
        break;
    case 90:
        m_rotation = t.SetTranslation(0, h).Multiply(r.SetRotation(kPi / 2));
        break;
    case 180:
        // Turning about the origin moves the picture out of the positive quadrant, and the
        // translation brings it back. A 400 by 300 picture at the origin covers -400..0 and
        // -300..0 after half a turn; adding (400, 300) returns it to 0..400 and 0..300.
        m_rotation = t.SetTranslation(w, h).Multiply(r.SetRotation(kPi));
        break;
    case 270:
        m_rotation = t.SetTranslation(w, 0).Multiply(r.SetRotation(-kPi / 2));
        break;
    // Any other angle keeps the previous transform, although the geometry above has already taken
    // the new angle.
    default:
        break;
    }
}

void CLmViewCgm::DrawPicture(CDC* dc)
{
    CLmDocCgm* doc = GetDocumentCgm();
    CLmPic* picture = CurrentPicture();
    if (!dc || !doc || !doc->GetMetafile() || !picture)
        return;
    const HENHMETAFILE metafile = doc->GetMetafile();
    ENHMETAHEADER header;
    if (!GetEnhMetaFileHeader(metafile, sizeof header, &header))
        return;
    const int saved = dc->SaveDC();
    const RECTL& b = header.rclBounds;
    // Picks up a changed angle or picture before drawing, and refreshes m_viewSize for
    // DrawOverlay.
    UpdateRotation();
    m_rotation.SetWorldTransform(*dc);
    const RectF v = doc->GetVdcExtent();
    const float sx = Scale(static_cast<double>(b.right) - b.left, v.Width());
    const float sy = Scale(static_cast<double>(b.bottom) - b.top, v.Height());
    const PointF vc = v.Center();
    const long cx = (b.right + b.left) / 2;
    const long cy = (b.bottom + b.top) / 2;
    // Maps VDC to the metafile's bounds, centre on centre. With bounds 0..1000 and VDC 100..300,
    // sx is 5 and the offset 500 - 200 * 5 = -500, so 100 lands on 0 and 300 on 1000.
    m_mapPicture = XFormF(sx, 0, 0, sy, static_cast<float>(cx - vc.x * static_cast<double>(sx)),
                          static_cast<float>(cy - vc.y * static_cast<double>(sy)));
    // The picture lands on the logical picture rectangle, where the view's
    // mapping and the overlay expect it.
    const RECT target = doc->GetPictureRect();
    ViewPlayer player(*picture, m_mapPicture);
    player.Play(*dc, metafile, target);
    dc->RestoreDC(saved);
}

void CLmViewCgm::DrawOverlay(CDC* dc)
{
    CLmDocCgm* doc = GetDocumentCgm();
    CLmPic* picture = CurrentPicture();
    if (!dc || !doc || !picture)
        return;
    CLmHighlightVisitor visitor(*dc, doc);
    const int saved = dc->SaveDC();
    // Two device pixels wide whatever the mapping.
    POINT width[2] = {{0, 0}, {kHighlightWidth, 0}};
    // Measured before the rotation is set: DPtoLP also applies the world transform, and after a
    // quarter turn the horizontal distance would come out as 0. The minimum of 1 below avoids pen
    // width 0, which GDI draws one pixel wide at any scale.
    dc->DPtoLP(width, 2);
    const int logicalWidth = std::max<int>(std::abs(width[1].x - width[0].x), 1);
    const HPEN pen = CreatePen(PS_SOLID, logicalWidth, kHighlightColor);
    dc->SelectObject(pen);
    dc->SelectObject(GetStockObject(NULL_BRUSH));
    SetBkMode(*dc, TRANSPARENT);
    SetROP2(*dc, R2_COPYPEN);
    m_rotation.SetWorldTransform(*dc);
    const RectF v = doc->GetVdcExtent();
    const int w = m_viewSize.cx;
    const int h = m_viewSize.cy;
    const float sx = Scale(w, v.Width());
    const float sy = Scale(h, v.Height());
    const PointF vc = v.Center();
    // Unlike the map in DrawPicture, this one leads from VDC to the logical picture size, the
    // space the outlines are drawn in.
    const XFormF map(sx, 0, 0, sy, static_cast<float>(w / 2 - vc.x * static_cast<double>(sx)),
                     static_cast<float>(h / 2 - vc.y * static_cast<double>(sy)));
    const bool invertible = ViewPlayer::Invertible(map);
    CLmApsArray& all = picture->GetAllAps();
    for (int i = 0; i < all.GetSize(); ++i) {
        CLmAps* aps = all.GetAt(i);
        const XFormF& own = aps->m_transform;
        // A structure's own transform works in VDC. It is used only if it and the map can be
        // inverted, since the inverses are needed to apply it and to undo it; otherwise the
        // outline is drawn unmoved.
        const bool moved = !ViewPlayer::IsIdentity(own) && invertible && ViewPlayer::Invertible(own);
        // Goes from logical to VDC, moves there and comes back: with sx 5, a shift of 10 VDC units
        // becomes 50 logical units.
        if (moved)
            map.Multiply(aps->m_transform).Multiply(map.Inverse()).ApplyToDC(*dc);
        aps->Accept(visitor, m_viewSize, true);
        // Cancels the move, so the next structure starts from the plain rotation again.
        if (moved)
            map.Multiply(aps->m_transform.Inverse()).Multiply(map.Inverse()).ApplyToDC(*dc);
    }
    // Deselects the pen first; GDI does not delete a pen still selected into a context.
    dc->RestoreDC(saved);
    DeleteObject(pen);
}

// The flags are set before the base call, because that one redraws the window.
void CLmViewCgm::HighlightAll(bool on)
{
    CLmDocCgm* doc = GetDocumentCgm();
    if (CLmPic* picture = CurrentPicture()) {
        CLmApsArray& all = picture->GetAllAps();
        for (int i = 0; i < all.GetSize(); ++i)
            if (all.GetAt(i)->IsHotspot(doc->AreAllHotspotsActive()))
                all.GetAt(i)->SetHighlight(on, false);
    }
    CLmView::HighlightAll(on);
}

// An object id takes precedence over a name. Old highlights go even when nothing is found. With
// neither id nor name the view goes home, and the empty target list makes the result a zero
// rectangle.
RECT CLmViewCgm::ApplyFragment(const CLmFragment* fragment)
{
    CLmPic* picture = CurrentPicture();
    if (!picture || !fragment)
        return {0, 0, 0, 0};
    HighlightAll(false);
    CLmApsArray targets;
    if (fragment->GetObjectId())
        picture->GetAllAps().FindById(fragment->GetObjectId(), targets);
    else if (fragment->GetObjectName())
        picture->GetAllAps().FindByAttributeValue("Name", fragment->GetObjectName(), targets);
    else
        OnHome();
    const char* behaviours = fragment->GetBehaviours();
    return ApplyFragmentBehaviour(targets, behaviours ? behaviours : "", true);
}

// Returns the rotated rectangle zoomed to, or zeros when there was no zoom or the view went home.
// An empty behaviour both highlights the targets and zooms to the first.
RECT CLmViewCgm::ApplyFragmentBehaviour(CLmApsArray& targets, const CString& b, bool redraw)
{
    RECT result = {0, 0, 0, 0};
    CLmDocCgm* doc = GetDocumentCgm();
    CLmPic* picture = CurrentPicture();
    if (targets.GetSize() == 0 || !doc || !picture)
        return result;
    // These words are found anywhere in the text, case-sensitively, so they combine:
    // "zoom+newHighlight" clears, highlights and zooms. The CompareNoCase ones below must be the
    // whole text.
    const bool zoom = Contains(b, "zoom");
    const bool move = Contains(b, "move");
    const bool fresh = Contains(b, "newHighlight") || Contains(b, "new");
    const bool add = Contains(b, "addHighlight") || Contains(b, "add");
    const bool clear = Contains(b, "clearHighlight");
    const bool viewContext = b.CompareNoCase("view_context") == 0;
    const bool highlight = b.CompareNoCase("highlight") == 0;
    const bool highlightAll = b.CompareNoCase("highlight_all") == 0;
    const bool empty = b.IsEmpty();
    CLmApsArray& all = picture->GetAllAps();
    // The order matters: kept highlights return first, then clearing, then the targets, so that
    // "new" does not wipe out the targets it is to show. Kept ids absent from this picture are
    // skipped.
    if (add || move)
        for (int i = 0; i < m_keptHighlights.GetSize(); ++i)
            if (CLmAps* aps = picture->FindApsById(m_keptHighlights.GetAt(i)))
                aps->SetHighlight(true, true);
    if (clear || fresh)
        for (int i = 0; i < all.GetSize(); ++i)
            all.GetAt(i)->SetHighlight(false, true);
    if (highlightAll)
        for (int i = 0; i < all.GetSize(); ++i)
            all.GetAt(i)->SetHighlight(true, true);
    if (add || fresh || highlight || viewContext || empty)
        for (int i = 0; i < targets.GetSize(); ++i)
            targets.GetAt(i)->SetHighlight(true, true);
    if (zoom || move || viewContext || empty) {
        CLmAps* first = targets.GetAt(0);
        RectF r;
        first->GetBoundingBox(r);
        CLmApsAttrArray contexts;
        // The bounding box is already in fractions. Only a ViewContext rectangle, given in VDC,
        // must be converted, and if that fails the view goes home.
        bool normalised = true;
        if (first->GetAttributesByName("ViewContext", contexts) > 0) {
            const CLmSdrItemArray* items = contexts.GetAt(0)->GetItems();
            const CLmSdrItem* item = items && items->GetSize() == 1 ? items->GetAt(0) : nullptr;
            if (item && item->GetType() == kSdrVdc && item->GetValues().size() == 4) {
                float* sides[4] = {&r.left, &r.top, &r.right, &r.bottom};
                for (size_t i = 0; i < 4; ++i)
                    if (item->GetValues()[i].tag == kCellReal)
                        *sides[i] = item->GetValues()[i].value.real;
                normalised = VdcRectToNormalized(*doc, r);
            }
        }
        if (normalised && !r.IsNull() && NormalizedRectToLogical(*doc, r)) {
            const RECT truncated = {static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
                                    static_cast<LONG>(r.bottom)};
            const RECT shown = m_rotation.TransformRect(truncated);
            ZoomToRect(shown.left, shown.top, shown.right, shown.bottom);
            result = shown;
        } else {
            OnHome();
        }
    }
    if (redraw && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    return result;
}

void CLmViewCgm::OnInitialUpdate()
{
    CLmDocCgm* doc = GetDocumentCgm();
    if (doc) {
        SetUnitsPerInch(static_cast<int>(doc->GetUnitsPerInch()));
        const RECT picture = doc->GetPictureRect();
        SetZoomFit(picture.right - picture.left, picture.bottom - picture.top);
        RECT r = {0, 0, 0, 0};
        if (doc->GetFragment() && !doc->GetFragment()->GetText().IsEmpty())
            r = ApplyFragment(doc->GetFragment());
        // Rotation or a ViewContext with its corners the other way round can leave the sides
        // crossed.
        r = Normalised(r);
        if (!doc->IsInitialViewSet())
            doc->SetInitialView(r, doc->IsInitialViewSet());
    }
    // Comes after SetInitialView, so that it can show the view just stored.
    OnHome();
    m_bFirstSize = 1;
    CreateBirdsEye();
    CLmView::OnInitialUpdate();
}

void CLmViewCgm::OnUpdate(CView* sender, LPARAM hint, CObject* object)
{
    switch (hint) {
    case kHintFragment:
        ApplyFragment(dynamic_cast<CLmFragment*>(object));
        return;
    case kHintScriptRedraw:
        InvalidateAll();
        if (m_hWnd)
            UpdateWindow(m_hWnd);
        return;
    // Passes false for redraw: the flags change without a repaint here, which kHintScriptRedraw
    // can bring.
    case kHintScriptHighlight:
        if (auto* request = dynamic_cast<ScriptHighlightRequest*>(object))
            ApplyFragmentBehaviour(request->structures, request->behaviour, false);
        return;
    case kHintScriptZoom:
        if (auto* request = dynamic_cast<ScriptZoomRequest*>(object)) {
            // The request's rectangle is in unrotated picture coordinates, so it is turned like a
            // fragment's before zooming.
            const RECT shown = m_rotation.TransformRect(request->rect);
            ZoomToRect(shown.left, shown.top, shown.right, shown.bottom);
        }
        return;
    default:
        break;
    }
    CLmView::OnUpdate(sender, hint, object);
}
