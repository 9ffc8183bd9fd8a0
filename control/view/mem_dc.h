// CMemDC: the picture window's off-screen image. A memory context that
// mirrors the mapping of the window's context and owns the image bitmap;
// copying it to the window fills the parts the image does not cover and, in
// the magnify-area mode, shows a lens with the picture 1.5 times larger,
// rendered once per lens-dirty flag into a second memory context.
#pragma once

#include "dc.h"
#include "gdi_object.h"

#include <windows.h>

class LensView;

class CMemDC : public CDC {
public:
    // Both memory contexts compatible with the screen.
    CMemDC();
    ~CMemDC() override;

    // A new image of the rectangle's size for the reference context: white
    // inside a one-pixel outline of the current pen, with the reference's
    // viewport and window copied so logical drawing lands where it would in
    // the window. Clears the dirty flag. False when no bitmap can be made
    // for the size; the image is then empty.
    bool Create(CDC* reference, const RECT& client);
    // Copies the image (and the lens) to (x, y) in device units of the
    // target, or of the reference context for null; nothing without either.
    // Both contexts' states are kept.
    void BlitTo(CDC* target, int x, int y);
    // The copying step of BlitTo; the target is already in device units.
    void DrawMagnified(CDC* target, int x, int y);
    // Lens state; a null view keeps the stored one.
    void SetMagnifier(bool on, int x, int y, LensView* view);

    // The lens of a client rectangle centred on a point: 0.4 of each side,
    // at most 238 x 171.
    static RECT LensRect(const RECT& client, POINT centre);
    // Where the lens image is read for a lens rectangle: the picture point
    // under the centre lands at the lens centre.
    static POINT LensSource(const RECT& lens);

    bool IsDirty() const { return m_dirty != 0; }
    void SetDirty() { m_dirty = 1; }
    bool IsLensOn() const { return m_lensOn != 0; }
    void SetLensDirty() { m_lensDirty = 1; }
    SIZE GetImageSize() const { return m_imageSize; }
    SIZE GetLensSize() const { return m_lensSize; }

private:
    void ReleaseImage();
    void ReleaseLens();
    void RenderLens(CDC& target, const RECT& client, COLORREF background, COLORREF outline);

    CBitmap m_image;
    HGDIOBJ m_previousBitmap = nullptr;
    SIZE m_imageSize = {0, 0};
    int m_dirty = 1;
    CDC* m_reference = nullptr;
    int m_lensOn = 0;
    POINT m_lensCentre = {0, 0};
    LensView* m_view = nullptr;
    CDC m_lensDC;
    int m_lensDirty = 1;
    CBitmap m_lensBitmap;
    SIZE m_lensSize = {0, 0};
    HGDIOBJ m_previousLensBitmap = nullptr;
    POINT m_targetViewportOrg = {0, 0};
    SIZE m_targetViewportExt = {1, 1};
};
