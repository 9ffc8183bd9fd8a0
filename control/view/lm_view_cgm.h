// CLmViewCgm: the picture window of a CGM document. It plays the document's
// metafile with each structure's visibility, own transform and styles, in
// the view's rotation, keeps the result in an off-screen image that
// repaints by copying (and reaches beyond the window, so a scroll copies),
// draws the structures' highlights on top, applies URI fragments and shows
// the magnify-area lens.
#pragma once

#include "view/lens_view.h"
#include "view/lm_scroll_view.h"
#include "view/mem_dc.h"
#include "view/picture_geometry.h"
#include "view/picture_window_link.h"

#include "document/aps.h"

class CBirdsEye;
class CLmDocCgm;
class CLmFragment;
class CLmPic;

class CLmViewCgm : public CLmScrollView, public LensView, public PictureWindowLink {
    DECLARE_DYNCREATE(CLmViewCgm)
public:
    // What the left mouse button does (the magnify-area mode shows the lens).
    enum ViewMode { kNavigate = 0, kMagnifyArea = 1, kPan = 2 };

    CLmViewCgm();
    ~CLmViewCgm() override;

    CLmDocCgm* GetDocumentCgm() const;

    virtual void UpdateRotation();
    virtual void DrawPicture(CDC* dc);
    virtual void DrawOverlay(CDC* dc);
    virtual void HighlightAll(bool on);
    // The rectangle zoomed to, empty when none.
    virtual RECT ApplyFragment(const CLmFragment* fragment);
    RECT ApplyFragmentBehaviour(CLmApsArray& targets, const CString& behaviour, bool redraw);
    // The whole picture in the window.
    virtual void OnHome();
    // The image must be rendered again; the window is redrawn.
    void InvalidateAll();

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    void OnDraw(CDC* dc) override;

    // Degrees: 0, 90, 180 or 270.
    void SetRotationAngle(int angle) { m_rotationAngle = angle; }
    int GetRotationAngle() const { return m_rotationAngle; }
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    bool IsHighlightAll() const { return m_highlightAll; }
    CMemDC& GetImage() { return m_image; }
    const XFormF& GetPictureMap() const { return m_mapPicture; }
    // The overview fed the visible area on every screen repaint and told
    // when the picture must be rendered again; null for none.
    void SetBirdsEye(CBirdsEye* birdsEye) { m_birdsEye = birdsEye; }
    // The identifiers kept highlighted from the last picture.
    CStringArray& GetKeptHighlights() { return m_keptHighlights; }

    // LensView.
    bool IsMagnifyMode() const override { return m_mode == kMagnifyArea; }
    bool HasDocument() const override;
    bool HasPicture() const override;
    bool IsBackgroundEnabled() const override;
    COLORREF GetPictureBackground() const override;
    const PictureGeometry& GetPictureGeometry() const override { return m_geometry; }
    void RenderMagnified(CDC& dc) override { DrawPicture(&dc); }

    // PictureWindowLink: the highlight-all button held and let go; this
    // window translates no menus.
    void PressHighlightAll() override;
    void ReleaseHighlightAll() override;
    MenuTranslator* GetMenuTranslator() override { return nullptr; }

    // The outline of highlighted regions: solid red, 2 pixels, hollow.
    static constexpr COLORREF kHighlightColor = RGB(255, 0, 0);
    static constexpr int kHighlightWidth = 2;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The frame's shared bar of the pane, unless the window has its own.
    HWND GetScrollBarCtrl(int bar) const override;
    // The frame's toolbar runs its idle command-state update.
    void RefreshToolbar() override;

private:
    CLmPic* CurrentPicture() const;
    // Renders the picture into the image for the window's mapping unless
    // the image still covers the client at the current scroll position.
    void RenderImage(CDC& window, const RECT& client);

    int m_rotationAngle = 0;
    SIZE m_pictureSize = {0, 0};
    PictureGeometry m_geometry;
    XFormF m_mapPicture;
    CMemDC m_image;
    int m_mode = kNavigate;
    bool m_highlightAll = false;
    CStringArray m_keptHighlights;
    // The window mapping and client size the image was rendered for, and
    // how far it reaches beyond the client on each side.
    POINT m_imageOrigin = {0, 0};
    SIZE m_imageExtent = {0, 0};
    SIZE m_imageClient = {0, 0};
    SIZE m_imageMargin = {0, 0};
    CBirdsEye* m_birdsEye = nullptr;
};
