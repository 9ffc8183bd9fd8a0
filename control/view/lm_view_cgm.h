// CLmViewCgm: the picture window of a CGM document. It plays the document's
// metafile with each structure's visibility, own transform and styles, in
// the view's rotation, draws the structures' highlights on top and applies
// URI fragments.
#pragma once

#include "view/lm_view.h"

#include "document/aps.h"

class CLmFragment;

class CLmViewCgm : public CLmView {
    DECLARE_DYNCREATE(CLmViewCgm)
public:
    CLmViewCgm();
    ~CLmViewCgm() override;

    void UpdateRotation() override;
    void DrawPicture(CDC* dc) override;
    void DrawOverlay(CDC* dc) override;
    void HighlightAll(bool on) override;
    // The rectangle zoomed to, empty when none.
    virtual RECT ApplyFragment(const CLmFragment* fragment);
    RECT ApplyFragmentBehaviour(CLmApsArray& targets, const CString& behaviour, bool redraw);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;

    const XFormF& GetPictureMap() const { return m_mapPicture; }
    // The identifiers kept highlighted from the last picture.
    CStringArray& GetKeptHighlights() { return m_keptHighlights; }

private:
    XFormF m_mapPicture;
    CStringArray m_keptHighlights;
};
