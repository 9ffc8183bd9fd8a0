/*
 * Answers script calls on one picture by passing them to the CLmPic behind it and wrapping the
 * results as nodes and lists. Changes of the view or the highlight travel as request objects
 * through the document to its views. Detach clears the picture pointer, after which lookups come
 * back null or empty and commands do nothing, so each method tests that pointer, or the document
 * reached through it, first.
 */
#include "document/webcgm/picture.h"

#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/webcgm/app_structure.h"
#include "document/webcgm/attr.h"
#include "document/webcgm/metafile.h"
#include "document/webcgm/node_list.h"
#include "document/webcgm/rect.h"
#include "document/webcgm/view_requests.h"

IMPLEMENT_DYNCREATE(WebCGMPicture, WebCGMNode)

BEGIN_DISPATCH_MAP(WebCGMPicture)
DISP_FUNCTION("getAppStructureById", &WebCGMPicture::ScriptGetAppStructureById)
DISP_FUNCTION("getAppStructuresByName", &WebCGMPicture::ScriptGetAppStructuresByName)
DISP_FUNCTION("applyCompanionFile", &WebCGMPicture::ScriptApplyCompanionFile)
DISP_FUNCTION("highlight", &WebCGMPicture::ScriptHighlight)
DISP_FUNCTION("clearHighlight", &WebCGMPicture::ScriptClearHighlight)
DISP_FUNCTION("setStyleProperty", &WebCGMPicture::ScriptSetStyleProperty)
DISP_FUNCTION("getStyleProperty", &WebCGMPicture::ScriptGetStyleProperty)
DISP_FUNCTION("setView", &WebCGMPicture::ScriptSetView)
DISP_FUNCTION("createWebCGMRect", &WebCGMPicture::ScriptCreateWebCGMRect)
END_DISPATCH_MAP(WebCGMPicture, WebCGMNode)

void WebCGMPicture::Detach()
{
    m_picture = nullptr;
    // The member is cleared before the release, so code run by the release cannot find the old
    // pointer here.
    if (WebCGMTextAttr* pictid = m_pictid) {
        m_pictid = nullptr;
        pictid->ExternalRelease();
    }
    WebCGMNode::Detach();
}

CLmDocCgm* WebCGMPicture::Document() const
{
    // Null when the picture is detached or its owner is another kind of object; callers that use
    // the document's own methods must test for it.
    return m_picture ? dynamic_cast<CLmDocCgm*>(m_picture->GetOwner()) : nullptr;
}

WebCGMNodeList* WebCGMPicture::GetChildNodes()
{
    // No structures gives null rather than an empty list, which is how callers learn that there
    // are no children.
    if (!m_picture || m_picture->GetTopLevelAps().GetSize() == 0)
        return nullptr;
    WebCGMNodeList* list = new WebCGMNodeList;
    CLmApsArray& top = m_picture->GetTopLevelAps();
    for (int i = 0; i < top.GetSize(); ++i)
        if (CLmAps* aps = top.GetAt(i))
            list->Append(aps->GetScriptObject());
    return list;
}

WebCGMNodeList* WebCGMPicture::GetAttributes()
{
    if (!m_picture)
        return nullptr;
    // The node is made once and kept, so every list built here holds the same object. Its title is
    // read at that moment. The creation reference belongs to the picture and ends in Detach; the
    // list takes one of its own.
    if (!m_pictid)
        m_pictid = new WebCGMTextAttr("pictid", m_picture->GetTitle(), CString(), "pictid", CString());
    WebCGMNodeList* list = new WebCGMNodeList;
    list->Append(m_pictid);
    return list;
}

IDispatch* WebCGMPicture::ScriptGetAppStructureById(CString id)
{
    CLmAps* aps = m_picture ? m_picture->FindApsById(id) : nullptr;
    return aps ? DispatchOf(aps->GetScriptObject()) : nullptr;
}

IDispatch* WebCGMPicture::ScriptGetAppStructuresByName(CString name)
{
    // Unlike the lookup by id, a name without a match, or a detached picture, gives an empty list
    // and not null, so a script can read its count at once. The creation reference goes to the
    // caller.
    WebCGMNodeList* list = new WebCGMNodeList;
    if (m_picture) {
        CLmApsArray found = m_picture->GetApsByName(name);
        for (int i = 0; i < found.GetSize(); ++i)
            if (CLmAps* aps = found.GetAt(i))
                list->Append(aps->GetScriptObject());
    }
    return list->GetIDispatch(false);
}

void WebCGMPicture::ScriptHighlight(IDispatch* nodes, CString mode)
{
    const WebCGMNodeList* list = dynamic_cast<WebCGMNodeList*>(FromIDispatch(nodes));
    CLmDocCgm* document = Document();
    if (!list || !document)
        return;
    // The request lives on the stack and borrows its structures, so a view must be done with it
    // before UpdateAllViews returns.
    ScriptHighlightRequest request;
    request.behaviour = mode;
    for (int i = 0; i < list->GetCount(); ++i) {
        WebCGMAppStructure* structure = dynamic_cast<WebCGMAppStructure*>(list->GetAt(i));
        // The first entry that is not an application structure ends the walk: of [structure, text,
        // structure] only the first is highlighted. A structure node whose model object is gone is
        // merely skipped.
        if (!structure)
            break;
        if (CLmAps* aps = structure->GetStructure())
            request.structures.Add(aps);
    }
    document->UpdateAllViews(nullptr, kHintScriptHighlight, &request);
    WebCGMMetafile::RedrawDocument(document);
}

void WebCGMPicture::ScriptClearHighlight()
{
    if (!m_picture)
        return;
    CLmApsArray& all = m_picture->GetAllAps();
    for (int i = 0; i < all.GetSize(); ++i)
        if (CLmAps* aps = all.GetAt(i))
            aps->ClearHighlight();
    WebCGMMetafile::RedrawDocument(Document());
}

void WebCGMPicture::ScriptSetStyleProperty(CString name, CString value)
{
    if (!m_picture)
        return;
    m_picture->SetStyleText(name, value);
    WebCGMMetafile::RedrawDocument(Document());
}

CString WebCGMPicture::ScriptGetStyleProperty(CString name)
{
    return m_picture ? m_picture->GetStyleText(name) : CString();
}

void WebCGMPicture::ScriptSetView(IDispatch* rectangle)
{
    const WebCGMRect* r = dynamic_cast<WebCGMRect*>(FromIDispatch(rectangle));
    CLmDocCgm* document = Document();
    if (!r || !document)
        return;
    // The rectangle is in script units, as getObjectExtent gives it: the
    // same conversion back, so an extent handed on lands where it was.
    const float factor = ScriptUnitFactor(document);
    // With a factor of 2, a corner at (20, 10) becomes (10, 5) in drawing units. A factor of 0
    // leaves the numbers as they are, which avoids the division.
    PointF corners[2] = {PointF(r->xll, r->yll), PointF(r->xur, r->yur)};
    if (factor != 0)
        for (PointF& p : corners)
            p = PointF(p.x / factor, p.y / factor);
    // A rectangle of four zeros skips the conversion and reaches the views as exactly 0, 0, 0, 0;
    // converted, it could turn into some other position. If either conversion fails, no view is
    // told.
    if (corners[0].x != 0 || corners[0].y != 0 || corners[1].x != 0 || corners[1].y != 0) {
        if (!document->VdcToNormalized(corners, 2) || !document->NormalizedToLogical(corners, 2))
            return;
    }
    ScriptZoomRequest request;
    // The casts cut towards zero: 10.9 becomes 10 and -10.9 becomes -10.
    request.rect = RECT{static_cast<LONG>(corners[0].x), static_cast<LONG>(corners[0].y),
                        static_cast<LONG>(corners[1].x), static_cast<LONG>(corners[1].y)};
    document->UpdateAllViews(nullptr, kHintScriptZoom, &request);
}

IDispatch* WebCGMPicture::ScriptCreateWebCGMRect()
{
    return (new WebCGMRect)->GetIDispatch(false);
}
