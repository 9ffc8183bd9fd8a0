/*
 * Carries out script calls on one application structure of a CGM picture. Reads go straight to the
 * CLmAps behind m_aps, and changes are stored there, except that SetAttributeNS writes text
 * attributes kept in the script model. Lengths and positions from scripts pass through
 * ScriptUnitFactor: divided by it on the way in, multiplied on the way out, and left alone when it
 * is 0. Transform and style calls store first and then have the document redrawn. Once Detach has
 * cleared m_aps, calls that need the structure give empty results or do nothing.
 */
#include "document/webcgm/app_structure.h"

#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/webcgm/attr.h"
#include "document/webcgm/matrix.h"
#include "document/webcgm/metafile.h"
#include "document/webcgm/node_list.h"
#include "document/webcgm/picture.h"
#include "document/webcgm/rect.h"

#include <cstdlib>

// The map falls back to WebCGMNode's for names it lacks. getTransform has a hand-written entry
// because CallGetTransform checks the argument count itself.
IMPLEMENT_DYNCREATE(WebCGMAppStructure, WebCGMNode)

BEGIN_DISPATCH_MAP(WebCGMAppStructure)
DISP_PROPERTY_IGNORE_SET("linkuriCount", &WebCGMAppStructure::ScriptGetLinkuriCount)
DISP_PROPERTY_IGNORE_SET("apsId", &WebCGMAppStructure::ScriptGetApsId)
DISP_FUNCTION("getAppStructureAttr", &WebCGMAppStructure::ScriptGetAppStructureAttr)
DISP_FUNCTION("removeAppStructureAttr", &WebCGMAppStructure::ScriptRemoveAppStructureAttr)
DISP_FUNCTION("setAppStructureAttr", &WebCGMAppStructure::ScriptSetAppStructureAttr)
DISP_FUNCTION("translate", &WebCGMAppStructure::ScriptTranslate)
DISP_FUNCTION("rotate", &WebCGMAppStructure::ScriptRotate)
DISP_FUNCTION("scale", &WebCGMAppStructure::ScriptScale)
DISP_FUNCTION("setTransform", &WebCGMAppStructure::ScriptSetTransform)
{"getTransform", DispatchKind::Method, &WebCGMAppStructure::CallGetTransform, nullptr, true},
DISP_FUNCTION("toNodeList", &WebCGMAppStructure::ScriptToNodeList)
DISP_FUNCTION("setStyleProperty", &WebCGMAppStructure::ScriptSetStyleProperty)
DISP_FUNCTION("getStyleProperty", &WebCGMAppStructure::ScriptGetStyleProperty)
DISP_FUNCTION("getObjectExtent", &WebCGMAppStructure::ScriptGetObjectExtent)
END_DISPATCH_MAP(WebCGMAppStructure, WebCGMNode)

float ScriptUnitFactor(const CLmDocCgm* document)
{
    // 0 means "do not convert", so callers must test for it before they divide or multiply.
    if (!document || document->IsMetricSizeMissing())
        return 0;
    return document->GetMetricScale();
}

// Takes the first character as the quote and cuts out the texts between pairs of it; whatever
// stands between two pairs is dropped. The other quote kind is plain text, so "it's" in double
// quotes gives it's. An empty value gives one empty text, not an empty array.
CStringArray WebCGMAppStructure::SplitQuoted(const CString& value)
{
    CStringArray texts;
    if (value.IsEmpty() || (value.GetAt(0) != '\'' && value.GetAt(0) != '"')) {
        texts.Add(value);
        return texts;
    }
    const char quote = value.GetAt(0);
    CString rest = value;
    while (!rest.IsEmpty()) {
        const int open = rest.Find(quote);
        if (open < 0)
            break;
        rest = rest.Mid(open + 1);
        const int close = rest.Find(quote);
        // A last text with no closing quote runs to the end of the value: 'a' 'b gives a and b.
        texts.Add(close < 0 ? rest : rest.Left(close));
        rest = close < 0 ? CString() : rest.Mid(close + 1);
    }
    return texts;
}

void WebCGMAppStructure::Detach()
{
    // The structure is not owned here, so it is let go and not deleted.
    m_aps = nullptr;
    WebCGMNode::Detach();
}

CLmDocCgm* WebCGMAppStructure::Document() const
{
    // The cast also gives null for a document that is not a CGM one; lengths then stay
    // unconverted.
    return m_aps ? dynamic_cast<CLmDocCgm*>(m_aps->GetDocument()) : nullptr;
}

CString WebCGMAppStructure::GetNodeName()
{
    return m_aps ? m_aps->GetType() : CString();
}

WebCGMNodeList* WebCGMAppStructure::GetChildNodes()
{
    // No children is answered with null, not with an empty list.
    if (!m_aps || m_aps->GetChildren().GetSize() == 0)
        return nullptr;
    // The list is built anew on each call, in the order of the children, so one that a script
    // already holds does not follow later changes.
    WebCGMNodeList* list = new WebCGMNodeList;
    CLmApsArray& children = m_aps->GetChildren();
    for (int i = 0; i < children.GetSize(); ++i)
        if (CLmAps* child = children.GetAt(i))
            list->Append(child->GetScriptObject());
    return list;
}

WebCGMNodeList* WebCGMAppStructure::GetAttributes()
{
    // As with the children, a structure without attributes gives null.
    if (!m_aps || m_aps->GetAttributes().GetSize() == 0)
        return nullptr;
    WebCGMNodeList* list = new WebCGMNodeList;
    CLmApsAttrArray& attributes = m_aps->GetAttributes();
    for (int i = 0; i < attributes.GetSize(); ++i)
        if (CLmApsAttr* attribute = attributes.GetAt(i))
            list->Append(attribute->GetScriptObject());
    return list;
}

WebCGMNode* WebCGMAppStructure::GetOwnerPicture()
{
    CLmDocCgm* document = Document();
    // This is the picture the document shows now; the structure itself is not asked which picture
    // it belongs to.
    CLmPic* picture = document ? document->GetCurrentPicture() : nullptr;
    return picture ? picture->GetScriptObject() : nullptr;
}

WebCGMNode* WebCGMAppStructure::GetParentNode()
{
    CLmAps* parent = m_aps ? m_aps->GetParent() : nullptr;
    return parent ? parent->GetScriptObject() : nullptr;
}

void WebCGMAppStructure::SetAttributeNS(const CString& namespaceUri, const CString& qualifiedName,
                                        const CString& value)
{
    if (!m_aps)
        return;
    // The last colon splits the name: a:b:c gives prefix a:b and local name c. A colon in first
    // place does not split, so :x keeps its whole name as local name and has no prefix.
    const int colon = qualifiedName.ReverseFind(':');
    const CString prefix = colon > 0 ? qualifiedName.Left(colon) : CString();
    const CString localName = colon > 0 ? qualifiedName.Mid(colon + 1) : qualifiedName;
    WebCGMNodeList* list = AttributeList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        WebCGMTextAttr* attribute = dynamic_cast<WebCGMTextAttr*>(list->GetAt(i));
        // Only the full qualified name decides a match. An attribute found this way gets the new
        // value but keeps the namespace it was made with.
        if (attribute && attribute->GetName() == qualifiedName) {
            attribute->SetValue(value);
            return;
        }
    }
    AppendTextAttribute(qualifiedName, value, namespaceUri, localName, prefix);
}

long WebCGMAppStructure::ScriptGetLinkuriCount()
{
    return m_aps ? m_aps->GetLinkCount() : 0;
}

CString WebCGMAppStructure::ScriptGetApsId()
{
    return m_aps ? m_aps->GetId() : CString();
}

CString WebCGMAppStructure::ScriptGetAppStructureAttr(CString name)
{
    if (!m_aps)
        return CString();
    // A link has several texts, so it is not read as a plain attribute; only the first link's URI
    // is returned.
    if (name == "linkuri")
        return m_aps->GetLinkUri(0);
    return m_aps->GetAttributeValue(name);
}

void WebCGMAppStructure::ScriptRemoveAppStructureAttr(CString name)
{
    if (m_aps)
        m_aps->RemoveAttribute(name);
}

void WebCGMAppStructure::ScriptSetAppStructureAttr(CString name, CString value)
{
    if (!m_aps)
        return;
    if (name == "linkuri") {
        const CStringArray texts = SplitQuoted(value);
        m_aps->RemoveLinks();
        // Each link takes three texts in a row, and one or two left over are ignored: seven texts
        // make two links. As the old links are already gone, fewer than three texts leave the
        // structure with none.
        for (int i = 0; i + 2 < texts.GetSize(); i += 3)
            m_aps->AddLink(texts[i], texts[i + 1], texts[i + 2]);
    } else if (name == "region") {
        // Each quoted text is one entry of the list; a value without a leading quote is passed on
        // as a single entry.
        m_aps->SetRegions(SplitQuoted(value));
    } else {
        m_aps->SetAttribute(name, value);
    }
}

float WebCGMAppStructure::ToVdc(const CString& text) const
{
    // atof reads the leading number and gives 0 when there is none. With a factor of 0.5, "10"
    // becomes 20 VDC units.
    const float value = static_cast<float>(std::atof(text));
    const float factor = ScriptUnitFactor(Document());
    return factor != 0 ? value / factor : value;
}

void WebCGMAppStructure::ApplyOwnTransform(const XFormF& n, const CString& mode)
{
    if (!m_aps)
        return;
    // Combining puts n on the right, so a point goes through n first and then through the
    // transform already there. With a scaling by 2 in place, a translation by 5 takes x = 1 to 12.
    // The mode is compared without regard to case.
    if (mode.CompareNoCase("combine") == 0)
        m_aps->m_transform = m_aps->m_transform.Multiply(n);
    else if (mode.CompareNoCase("replace") == 0)
        m_aps->m_transform = n;
    WebCGMMetafile::RedrawDocument(Document());
}

void WebCGMAppStructure::ScriptTranslate(CString tx, CString ty, CString mode)
{
    XFormF n;
    n.SetTranslation(ToVdc(tx), ToVdc(ty));
    ApplyOwnTransform(n, mode);
}

void WebCGMAppStructure::ScriptRotate(CString angle, CString cx, CString cy, CString mode)
{
    XFormF to, back;
    to.SetTranslation(ToVdc(cx), ToVdc(cy));
    back.SetTranslation(-ToVdc(cx), -ToVdc(cy));
    // Moves the centre to the origin, turns, and moves it back, so the centre stays where it is.
    // The right-most factor acts first; swapping to and back would turn about another point.
    ApplyOwnTransform(to.Multiply(WebCGMRotation(std::atof(angle))).Multiply(back), mode);
}

void WebCGMAppStructure::ScriptScale(CString sx, CString sy, CString cx, CString cy, CString mode)
{
    XFormF to, back;
    to.SetTranslation(ToVdc(cx), ToVdc(cy));
    back.SetTranslation(-ToVdc(cx), -ToVdc(cy));
    // sx and sy are plain ratios and are not converted; only the centre is a position. Scaling by
    // 2 about cx = 10 takes x = 15 to 5, 10 and then 20, while x = 10 stays.
    const XFormF scaling(static_cast<float>(std::atof(sx)), 0, 0, static_cast<float>(std::atof(sy)), 0, 0);
    ApplyOwnTransform(to.Multiply(scaling).Multiply(back), mode);
}

void WebCGMAppStructure::ScriptSetTransform(IDispatch* matrix, CString mode)
{
    const WebCGMMatrix* m = dynamic_cast<WebCGMMatrix*>(FromIDispatch(matrix));
    // An object that is not a WebCGMMatrix ends the call here, with no change and no redraw.
    if (!m || !m_aps)
        return;
    // Works on a copy, so the script's own matrix keeps its units. Only the two offsets are
    // lengths; the other four values are ratios and need no conversion.
    XFormF copy = m->Values();
    const float factor = ScriptUnitFactor(Document());
    if (factor != 0) {
        copy.eDx /= factor;
        copy.eDy /= factor;
    }
    // Here the new matrix goes on the left and acts after the existing transform, the reverse of
    // ApplyOwnTransform. With a scaling by 2 in place, a translation by 5 takes x = 1 to 7, not
    // 12.
    if (mode.CompareNoCase("combine") == 0)
        m_aps->m_transform = copy.Multiply(m_aps->m_transform);
    else if (mode.CompareNoCase("replace") == 0)
        m_aps->m_transform = copy;
    WebCGMMetafile::RedrawDocument(Document());
}

HRESULT WebCGMAppStructure::CallGetTransform(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (params->cArgs > 1)
        return DISP_E_BADPARAMCOUNT;
    return dispatch_call::Deliver(static_cast<WebCGMAppStructure*>(target)->ScriptGetTransform(), result);
}

IDispatch* WebCGMAppStructure::ScriptGetTransform()
{
    // Without a structure the script still gets a matrix, made from a default XFormF. The offsets
    // are scaled back, undoing the division in ScriptSetTransform.
    XFormF values = m_aps ? m_aps->m_transform : XFormF();
    const float factor = ScriptUnitFactor(Document());
    if (factor != 0) {
        values.eDx *= factor;
        values.eDy *= factor;
    }
    return WebCGMMatrix::Make(values);
}

IDispatch* WebCGMAppStructure::ScriptToNodeList()
{
    WebCGMNodeList* list = new WebCGMNodeList;
    list->Append(this);
    // No reference is added, so the caller takes over the one the new list was created with.
    return list->GetIDispatch(false);
}

void WebCGMAppStructure::ScriptSetStyleProperty(CString name, CString value)
{
    if (!m_aps)
        return;
    // Stored before the redraw, so that the redraw can already use the new style.
    m_aps->SetStyleText(name, value);
    WebCGMMetafile::RedrawDocument(Document());
}

CString WebCGMAppStructure::ScriptGetStyleProperty(CString name)
{
    return m_aps ? m_aps->GetStyleText(name) : CString();
}

IDispatch* WebCGMAppStructure::ScriptGetObjectExtent()
{
    CLmDocCgm* document = Document();
    RectF box;
    if (!m_aps || !document || !m_aps->GetBoundingBox(box))
        return nullptr;
    // A box of four zeros counts as no extent and gives null.
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0)
        return nullptr;
    PointF corners[2] = {PointF(box.left, box.top), PointF(box.right, box.bottom)};
    // Converts both corners in place; the unit factor may be applied only afterwards, since it
    // relates to VDC values.
    if (!document->NormalizedToVdc(corners, 2))
        return nullptr;
    const float factor = ScriptUnitFactor(document);
    if (factor != 0)
        for (PointF& p : corners)
            p = PointF(p.x * factor, p.y * factor);
    // The two y values change places: corners (10, 90) and (40, 20) are passed as 10, 20, 40, 90.
    return (new WebCGMRect(corners[0].x, corners[1].y, corners[1].x, corners[0].y))->GetIDispatch(false);
}
