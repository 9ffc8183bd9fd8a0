#include "view/lm_view.h"

#include "document/lm_doc_cgm.h"

void CLmView::OnHome()
{
    CLmDocCgm* doc = GetDocumentCgm();
    if (!doc)
        return;
    const RECT picture = doc->GetPictureRect();
    SetZoomFit(picture.right - picture.left, picture.bottom - picture.top);
}
