/*
 * Implements a node in a tree of picture structures: its id, type, attributes, links, hit regions
 * and highlight state, plus searches over arrays of such nodes. Most attributes are objects in
 * m_attributes, while the region and viewcontext texts have strings of their own. SetRegions turns
 * region text into shapes in normalised coordinates, which HitTest and GetBoundingBox combine with
 * the children's, applying each node's transform on the way. Highlighting uses that box to bring
 * the first view to the node. The Script methods offer the same data to automation, so back links
 * are cut before an object is let go.
 */
#include "aps.h"

#include "document/visitor.h"
#include "document/webcgm/app_structure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

IMPLEMENT_DYNCREATE(CLmAps, CCmdTarget)
IMPLEMENT_DYNCREATE(CLmApsArray, CObject)

BEGIN_DISPATCH_MAP(CLmAps)
DISP_PROPERTY_EX("id", &CLmAps::ScriptGetId, &CLmAps::ScriptSetId)
DISP_PROPERTY_EX("type", &CLmAps::ScriptGetType, &CLmAps::ScriptSetType)
DISP_PROPERTY_EX("screentip", &CLmAps::ScriptGetScreenTip, &CLmAps::ScriptSetScreenTip)
DISP_PROPERTY_IGNORE_SET("name", &CLmAps::ScriptGetName)
DISP_PROPERTY_IGNORE_SET("linkurinum", &CLmAps::ScriptGetLinkCount)
DISP_FUNCTION("highlight", &CLmAps::ScriptHighlight)
DISP_FUNCTION("highlightoff", &CLmAps::ScriptHighlightOff)
DISP_PROPERTY_IGNORE_SET("viewcontext", &CLmAps::ScriptGetViewContext)
DISP_PROPERTY_IGNORE_SET("region", &CLmAps::ScriptGetRegion)
DISP_PROPERTY_EX("linkuri", &CLmAps::ScriptGetLinkUri, &CLmAps::ScriptSetLinkUri)
DISP_PROPERTY_IGNORE_SET("linktitle", &CLmAps::ScriptGetLinkTitle)
END_DISPATCH_MAP(CLmAps, CCmdTarget)

namespace {

// Accepts null, so callers can pass array slots without checking them first.
bool IsLink(const CLmApsAttr* attribute)
{
    return attribute && attribute->GetName().CompareNoCase("LinkUri") == 0;
}

// The link's three texts when the attribute holds one fixed-string item of
// exactly three values; a value that is not text stays empty.
bool LinkParts(const CLmApsAttr* attribute, CString& uri, CString& title, CString& behaviour)
{
    // The attribute must not be null; callers test it with IsLink or LinkAttribute first. When
    // false is returned the three strings are left untouched.
    CLmSdrItemArray* items = attribute->GetItems();
    const CLmSdrItem* item = items->GetSize() == 1 ? items->GetAt(0) : nullptr;
    if (!item || item->GetType() != kSdrFixedString || item->GetValues().size() != 3)
        return false;
    CString* parts[3] = {&uri, &title, &behaviour};
    for (size_t i = 0; i < 3; ++i) {
        const SdrValueCell& cell = item->GetValues()[i];
        // GetLinks passes the same strings for each link, so without this a value that is not text
        // would show the previous link's text.
        parts[i]->Empty();
        if (cell.tag == kCellText)
            *parts[i] = CString(cell.Text(), cell.textLength);
    }
    return true;
}

}  // namespace

// The child array has to exist before Reset runs, because Reset walks it without a check.
CLmAps::CLmAps() : m_children(new CLmApsArray)
{
    EnableAutomation();
    Reset();
}

CLmAps::~CLmAps()
{
    Reset();
    // A script may hold the script object longer than the node lives, so its link to the node is
    // cut before the node gives up its reference. The child array goes last because Reset still
    // needs it.
    if (m_scriptObject) {
        m_scriptObject->Detach();
        m_scriptObject->ExternalRelease();
    }
    delete m_children;
}

// Created on first request and then kept, so repeated calls give the same object for the node.
WebCGMAppStructure* CLmAps::GetScriptObject()
{
    if (!m_scriptObject)
        m_scriptObject = new WebCGMAppStructure(this);
    return m_scriptObject;
}

// The arrays hold plain pointers that the node owns, so each shape is deleted before its array is
// emptied. The primitive regions have one more level: each group is itself an allocated array.
void CLmAps::DeleteRegions()
{
    for (int i = 0; i < m_regions.GetSize(); ++i)
        delete m_regions[i];
    m_regions.RemoveAll();
    for (int i = 0; i < m_primitiveRegions.GetSize(); ++i) {
        CArrayOf<CTracker*>* group = m_primitiveRegions[i];
        for (int j = 0; j < group->GetSize(); ++j)
            delete (*group)[j];
        delete group;
    }
    m_primitiveRegions.RemoveAll();
}

void CLmAps::Reset()
{
    m_highlighted = 0;
    m_keptHighlighted = 0;
    m_id.Empty();
    m_type.Empty();
    // Children and attributes that a script still holds lose their links here.
    for (int i = 0; i < m_children->GetSize(); ++i)
        if (CLmAps* child = m_children->GetAt(i))
            child->SetParent(nullptr);
    m_children->RemoveAndDeleteAll();
    for (int i = 0; i < m_attributes.GetSize(); ++i)
        if (CLmApsAttr* attribute = m_attributes.GetAt(i))
            attribute->SetOwner(nullptr);
    m_attributes.RemoveAndDeleteAll();
    DeleteRegions();
}

void CLmAps::NotifyChanged(const CString&) {}

// The id is held twice, in m_id and in the "apsid" attribute. Setting the attribute directly would
// leave m_id, which the searches and IsHotspot use, at its old value.
void CLmAps::SetId(const CString& id)
{
    m_id = id;
    SetAttribute("apsid", id);
}

int CLmAps::GetAttributesByName(const CString& name, CLmApsAttrArray& out) const
{
    out.RemoveAll();
    for (int i = 0; i < m_attributes.GetSize(); ++i)
        if (CLmApsAttr* attribute = m_attributes.GetAt(i))
            if (attribute->GetName().CompareNoCase(name) == 0)
                out.Add(attribute);
    return out.GetSize();
}

// With several attributes of one name only the first counts. An absent attribute and one without a
// single text both give an empty string, so callers can't tell them apart.
CString CLmAps::GetAttributeValue(const CString& name) const
{
    if (name == "region")
        return m_regionText;
    if (name == "viewcontext")
        return m_viewContextText;
    CLmApsAttrArray found;
    CString text;
    if (GetAttributesByName(name, found) > 0 && found.GetAt(0)->GetSingleText(text))
        return text;
    return CString();
}

// Returns null for layername, which is ignored, and for region and viewcontext, which have no
// attribute object. Otherwise each attribute of that name gets the value and the last one is
// returned: with two "ScreenTip" attributes both change and the second comes back. If there is
// none, one is created.
CLmApsAttr* CLmAps::SetAttribute(const CString& name, const CString& value)
{
    if (name == "layername")
        return nullptr;
    if (name == "region") {
        // This keeps the text only; the shapes used for hit testing are built by SetRegions.
        m_regionText = value;
        return nullptr;
    }
    if (name == "viewcontext") {
        m_viewContextText = value;
        return nullptr;
    }
    CLmApsAttr* last = nullptr;
    for (int i = 0; i < m_attributes.GetSize(); ++i) {
        CLmApsAttr* attribute = m_attributes.GetAt(i);
        if (attribute && attribute->GetName().CompareNoCase(name) == 0) {
            attribute->SetNameValue(name, value);
            last = attribute;
        }
    }
    if (!last) {
        last = new CLmApsAttr;
        last->SetNameValue(name, value);
        last->SetOwner(this);
        m_attributes.Add(last);
    }
    // These two settings hold for the whole subtree: the call on each child passes them on to its
    // own children, overwriting what was set there.
    if (name == "interactivity" || name == "visibility")
        for (int i = 0; i < m_children->GetSize(); ++i)
            if (CLmAps* child = m_children->GetAt(i))
                child->SetAttribute(name, value);
    if (name == "visibility" && m_document)
        m_document->UpdateAllViews();
    return last;
}

void CLmAps::RemoveAttribute(const CString& name)
{
    if (name == "region") {
        m_regionText.Empty();
        return;
    }
    if (name == "viewcontext") {
        m_viewContextText.Empty();
        return;
    }
    // Taken out of the array; the attribute object goes with its last reference.
    for (int i = m_attributes.GetSize() - 1; i >= 0; --i) {
        // Walking backwards keeps the indexes still to be visited valid when an entry is removed.
        // The owner is cleared first because a script may still hold the attribute.
        CLmApsAttr* attribute = m_attributes.GetAt(i);
        if (attribute && attribute->GetName().CompareNoCase(name) == 0) {
            attribute->SetOwner(nullptr);
            m_attributes.RemoveAndDelete(attribute);
        }
    }
    if (name == "interactivity" || name == "visibility")
        for (int i = 0; i < m_children->GetSize(); ++i)
            if (CLmAps* child = m_children->GetAt(i))
                child->RemoveAttribute(name);
}

int CLmAps::GetLinkCount() const
{
    int count = 0;
    for (int i = 0; i < m_attributes.GetSize(); ++i)
        count += IsLink(m_attributes.GetAt(i)) ? 1 : 0;
    return count;
}

// The index counts link attributes only, from zero, since it is lowered only when IsLink holds.
// For ScreenTip, LinkUri, LinkUri and index 1, the first link lowers it to 0 and the second is
// returned. Links with unreadable contents count too, in step with GetLinkCount.
const CLmApsAttr* CLmAps::LinkAttribute(int index) const
{
    if (index < 0)
        return nullptr;
    for (int i = 0; i < m_attributes.GetSize(); ++i)
        if (IsLink(m_attributes.GetAt(i)) && index-- == 0)
            return m_attributes.GetAt(i);
    return nullptr;
}

// Adds to the array without emptying it first. Links that LinkParts can't read are left out, so
// positions here can differ from the indexes taken by GetLinkUri and GetLinkTitle.
void CLmAps::GetLinks(CLmLinkUriArray& out) const
{
    CString uri, title, behaviour;
    for (int i = 0; i < m_attributes.GetSize(); ++i)
        if (IsLink(m_attributes.GetAt(i)) && LinkParts(m_attributes.GetAt(i), uri, title, behaviour))
            out.Add(new CLmLinkUri(uri, title, behaviour));
}

CString CLmAps::GetLinkUri(int index) const
{
    const CLmApsAttr* attribute = LinkAttribute(index);
    CString uri, title, behaviour;
    if (!attribute || !LinkParts(attribute, uri, title, behaviour))
        return CString();
    return CLmLinkUri(uri, title, behaviour).Describe();
}

// A wrong index gives a fixed message, while an existing link with unreadable contents gives an
// empty string.
CString CLmAps::GetLinkTitle(int index) const
{
    const CLmApsAttr* attribute = LinkAttribute(index);
    if (!attribute)
        return "Wrong link uri number";
    CString uri, title, behaviour;
    if (!LinkParts(attribute, uri, title, behaviour))
        return CString();
    return CLmLinkUri(uri, title, behaviour).GetTitle();
}

// Replaces all links with one, whose three parts are read back from a CLmLinkUri built from the
// text. On a layer the old links go and AddLink adds none.
void CLmAps::SetLinkUri(const CString& text)
{
    CLmLinkUri link(text, CString(), CString());
    CString uri = link.GetUri(), title = link.GetTitle(), behaviour = link.GetBehaviour();
    RemoveLinks();
    AddLink(uri, title, behaviour);
}

void CLmAps::Accept(CLmVisitor& visitor, SIZE size, bool frame)
{
    visitor.Visit(this, size, frame);
}

void CLmAps::RemoveLinks()
{
    // Backwards for the same reason as in RemoveAttribute: removal shifts the later entries.
    for (int i = m_attributes.GetSize() - 1; i >= 0; --i) {
        CLmApsAttr* attribute = m_attributes.GetAt(i);
        if (IsLink(attribute)) {
            attribute->SetOwner(nullptr);
            m_attributes.RemoveAndDelete(attribute);
        }
    }
}

void CLmAps::AddLink(const CString& uri, const CString& title, const CString& behaviour)
{
    if (m_type == "layer")
        return;
    CLmApsAttr* attribute = new CLmApsAttr;
    attribute->SetName("LinkUri");
    attribute->SetOwner(this);
    // One fixed-string item with the values in the order uri, title, behaviour is exactly what
    // LinkParts accepts; a change to either must be made in both.
    CLmSdrItem* item = new CLmSdrItem;
    item->SetTexts(kSdrFixedString, {uri, title, behaviour}, -1);
    item->SetOwner(attribute);
    attribute->GetItems()->Add(item);
    m_attributes.Add(attribute);
}

// A side of -1 means it is not known. All four stay at -1 unless the first ViewContext attribute
// has one item of type kVdc with four values; a value that is not a real number leaves just its
// own side at -1.
RectF CLmAps::GetViewContext() const
{
    RectF box(-1, -1, -1, -1);
    CLmApsAttrArray found;
    if (GetAttributesByName("ViewContext", found) == 0)
        return box;
    CLmSdrItemArray* items = found.GetAt(0)->GetItems();
    const CLmSdrItem* item = items->GetSize() == 1 ? items->GetAt(0) : nullptr;
    const int kVdc = 16;
    if (!item || item->GetType() != kVdc || item->GetValues().size() != 4)
        return box;
    float* sides[4] = {&box.left, &box.top, &box.right, &box.bottom};
    for (int i = 0; i < 4; ++i)
        if (item->GetValues()[static_cast<size_t>(i)].tag == kCellReal)
            *sides[i] = item->GetValues()[static_cast<size_t>(i)].value.real;
    return box;
}

// Writes the kind and then the coordinate pairs, in the form SetRegions reads. Kind 1 with (0, 0)
// and (10, 5) gives "1 0.000000 0.000000 10.000000 5.000000"; null points give the kind alone.
CString CLmAps::FormatRegion(int kind, const PointF* points, int count)
{
    CString text;
    text.Format("%d", kind);
    for (int i = 0; points && i < count; ++i) {
        CString point;
        point.Format(" %f %f", points[i].x, points[i].y);
        text += point;
    }
    return text;
}

// Without keep, only the current flag changes and m_keptHighlighted holds its earlier state. The
// change passes down through "grnode" children only, and redrawing is left to the caller.
void CLmAps::SetHighlight(bool on, bool keep)
{
    m_highlighted = on ? 1 : 0;
    if (keep)
        m_keptHighlighted = on ? 1 : 0;
    for (int i = 0; i < m_children->GetSize(); ++i)
        if (CLmAps* child = m_children->GetAt(i))
            if (child->GetType() == "grnode")
                child->SetHighlight(on, keep);
}

void CLmAps::Highlight()
{
    m_highlighted = 1;
    m_keptHighlighted = 1;
    CentreFirstView();
    for (int i = 0; i < m_children->GetSize(); ++i)
        if (CLmAps* child = m_children->GetAt(i))
            if (child->GetType() == "grnode")
                child->Highlight();
    if (m_document)
        m_document->UpdateAllViews();
}

void CLmAps::CentreFirstView()
{
    int rotation = 0;
    RECT picture{};
    RectF box;
    // Without a document, a bounding box or a first view there is nowhere to move, and the view
    // stays as it is.
    if (!m_document || !GetBoundingBox(box) || !m_document->GetFirstView(rotation, picture))
        return;
    float left = static_cast<float>(picture.left), top = static_cast<float>(picture.top);
    float width = static_cast<float>(picture.right - picture.left);
    float height = static_cast<float>(picture.bottom - picture.top);
    // The box is in fractions of the picture: with the picture from 100 to 500 and a box from 0.25
    // to 0.75, the centre is 100 + 0.5 * 400 = 300.
    float x = left + (box.left + box.right) / 2 * width;
    float y = top + (box.top + box.bottom) / 2 * height;
    float x0 = left, y0 = top, x1 = left + width, y1 = top + height;
    float cx = x, cy = y;
    // The centre is worked out for the unrotated picture and then turned with the view. For a
    // picture from (0, 0) to (400, 300), the point (100, 50) becomes (50, 300) at 90 degrees,
    // (300, 250) at 180 and (250, 100) at 270.
    if (rotation == 90) {
        cx = y;
        cy = x1 - x;
    } else if (rotation == 180) {
        cx = x1 - (x - x0);
        cy = y1 - (y - y0);
    } else if (rotation == 270) {
        cx = y1 - y;
        cy = x;
    }
    // In and out again: the zoom stays, the view comes to the structure.
    m_document->ZoomFirstViewAt(static_cast<int>(cx), static_cast<int>(cy), true);
    m_document->ZoomFirstViewAt(static_cast<int>(cx), static_cast<int>(cy), false);
}

void CLmAps::HighlightOff()
{
    SetHighlight(false, true);
    if (m_document)
        m_document->UpdateAllViews();
}

// Clears the same flags as HighlightOff but does not redraw, so the caller must update the views.
void CLmAps::ClearHighlight()
{
    m_highlighted = 0;
    m_keptHighlighted = 0;
    for (int i = 0; i < m_children->GetSize(); ++i)
        if (CLmAps* child = m_children->GetAt(i))
            if (child->GetType() == "grnode")
                child->ClearHighlight();
}

// Layers, "grnode" nodes and the id "IsoL1" are excluded whatever the flag says. With allActive
// every other node counts, even one whose interactivity is "off".
bool CLmAps::IsHotspot(bool allActive) const
{
    if (m_type == "layer" || m_type == "grnode" || m_id == "IsoL1")
        return false;
    if (allActive)
        return true;
    int marked = 0;
    for (int i = 0; i < m_attributes.GetSize(); ++i)
        if (const CLmApsAttr* attribute = m_attributes.GetAt(i))
            for (const char* name : {"ScreenTip", "LinkUri", "ViewContext", "region"})
                if (attribute->GetName().CompareNoCase(name) == 0)
                    ++marked;
    // These three types need at least one of the marking attributes: a "para" without any is no
    // hotspot, while one with a ScreenTip is, unless interactivity is "off". Other types need no
    // mark.
    if (marked == 0 && (m_type == "grobject" || m_type == "para" || m_type == "subpara"))
        return false;
    return GetAttributeValue("interactivity") != "off";
}

// An extent without width or height is replaced by the unit square, so callers can divide by both.
// Normalised and VDC coordinates are then the same.
RectF CLmAps::Extent() const
{
    RectF extent = m_document ? m_document->GetVdcExtent() : RectF(0, 0, 1, 1);
    if (extent.Width() == 0 || extent.Height() == 0)
        extent.Set(0, 0, 1, 1);
    return extent;
}

XFormF CLmAps::NormalisedTransform() const
{
    // The transform acts in VDC: leave normalised coordinates for VDC,
    // apply it, and come back, so rotations stay rotations whatever the
    // extent's proportions and origin.
    RectF e = Extent();
    // Scales by the extent and shifts by its origin: with a width of 200 and a left edge of 10,
    // 0.5 becomes 110.
    XFormF toVdc(e.Width(), 0, 0, e.Height(), e.left, e.top);
    return toVdc.Inverse().Multiply(m_transform).Multiply(toVdc);
}

// The point arrives in the parent's coordinates and is taken through the inverse transform, so the
// node's shapes and children see it in local ones. Children are asked from last to first and
// before the node's own shapes, so a hit deeper in the tree wins over its parent.
CLmAps* CLmAps::HitTest(const PointF& point, float tolerance)
{
    XFormF inverse = NormalisedTransform().Inverse();
    float x = static_cast<float>(double(inverse.eM11) * point.x + double(inverse.eM21) * point.y + inverse.eDx);
    float y = static_cast<float>(double(inverse.eM12) * point.x + double(inverse.eM22) * point.y + inverse.eDy);
    PointF local(x, y);
    for (int i = m_children->GetSize() - 1; i >= 0; --i)
        if (CLmAps* child = m_children->GetAt(i))
            if (CLmAps* hit = child->HitTest(local, tolerance))
                return hit;
    // Each region containing the point flips the result, so a region inside another acts as a
    // hole. A node with regions of its own never falls back to the primitive ones.
    if (m_regions.GetSize() > 0) {
        bool inside = false;
        for (int i = 0; i < m_regions.GetSize(); ++i)
            if (m_regions[i]->HitTest(x, y, tolerance) == kHitInside)
                inside = !inside;
        return inside ? this : nullptr;
    }
    // The flipping restarts for each group: two shapes in one group cancel where they overlap, but
    // two overlapping groups still give a hit.
    for (int g = 0; g < m_primitiveRegions.GetSize(); ++g) {
        const CArrayOf<CTracker*>& group = *m_primitiveRegions[g];
        bool inside = false;
        for (int i = 0; i < group.GetSize(); ++i)
            if (group[i]->HitTest(x, y, tolerance) == kHitInside)
                inside = !inside;
        if (inside)
            return this;
    }
    return nullptr;
}

namespace {

// The union of the shapes' boxes, the first box as the start.
bool UnionOfShapes(const CArrayOf<CTracker*>& shapes, RectF& box)
{
    for (int i = 0; i < shapes.GetSize(); ++i) {
        RectF shape = shapes[i]->GetBoundingBox();
        // The corners may come in any order, and a union needs them sorted. With no shapes the box
        // is not touched and the result is false.
        shape.Normalize();
        if (i == 0)
            box = shape;
        else
            box.Union(RectF(box), shape);
    }
    return shapes.GetSize() > 0;
}

}  // namespace

// Gives the box in the parent's coordinates. Own shapes and child boxes are joined in local
// coordinates, each child having already applied its own transform, and this node's transform
// comes last. False means the box is empty.
bool CLmAps::GetBoundingBox(RectF& box) const
{
    box.Clear();
    // Own regions take the place of the primitive ones, the same preference as in HitTest.
    if (!UnionOfShapes(m_regions, box)) {
        bool first = true;
        for (int g = 0; g < m_primitiveRegions.GetSize(); ++g) {
            RectF group;
            if (!UnionOfShapes(*m_primitiveRegions[g], group))
                continue;
            if (first)
                box = group;
            else
                box.Union(RectF(box), group);
            first = false;
        }
    }
    for (int i = 0; i < m_children->GetSize(); ++i) {
        RectF child;
        if (CLmAps* c = m_children->GetAt(i))
            if (c->GetBoundingBox(child)) {
                // An empty box is replaced instead of joined, so its cleared values do not stretch
                // the result.
                if (box.IsEmpty())
                    box = child;
                else
                    box.Union(RectF(box), child);
            }
    }
    // All four corners: a rotated box is bounded by all of them.
    XFormF t = NormalisedTransform();
    PointF corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = static_cast<float>(double(t.eM11) * corners[i].x + double(t.eM21) * corners[i].y + t.eDx);
        ys[i] = static_cast<float>(double(t.eM12) * corners[i].x + double(t.eM22) * corners[i].y + t.eDy);
    }
    // For example, a box from (0, 0) to (2, 1) under x' = -y, y' = x has corners (0, 0), (0, 2),
    // (-1, 2) and (-1, 0), which gives a box from (-1, 0) to (0, 2).
    box.Set(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4));
    return !box.IsEmpty();
}

// Replaces all earlier regions. Each text is a kind followed by coordinate pairs in VDC;
// m_regionText is rebuilt from the parsed numbers in VDC, while the shapes are stored normalised.
// The result is the number of texts, not of shapes made.
int CLmAps::SetRegions(const CStringArray& texts)
{
    DeleteRegions();
    m_regionText.Empty();
    RectF e = Extent();
    for (int t = 0; t < texts.GetSize(); ++t) {
        std::vector<CString> tokens;
        CString text = texts[t];
        CString token;
        // The loop runs one step past the end and reads a space there, so the last token is stored
        // like the others. Repeated separators give no empty tokens.
        for (int i = 0; i <= text.GetLength(); ++i) {
            char c = i < text.GetLength() ? text.GetAt(i) : ' ';
            if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
                if (!token.IsEmpty())
                    tokens.push_back(token);
                token.Empty();
            } else {
                token += c;
            }
        }
        int kind = tokens.empty() ? 0 : static_cast<int>(std::strtol(tokens[0], nullptr, 10));
        std::vector<PointF> vdc;
        // Numbers are taken in pairs and an odd one at the end is dropped: "1 0 0 10 5" gives (0,
        // 0) and (10, 5), but "1 0 0 10" only (0, 0).
        for (size_t i = 1; i + 1 < tokens.size(); i += 2)
            vdc.emplace_back(static_cast<float>(std::strtod(tokens[i], nullptr)),
                             static_cast<float>(std::strtod(tokens[i + 1], nullptr)));
        if (!m_regionText.IsEmpty())
            m_regionText += " ";
        m_regionText += FormatRegion(kind, vdc.data(), static_cast<int>(vdc.size()));
        std::vector<PointF> points;
        for (size_t i = 0; i < vdc.size(); ++i) {
            // Radii are scaled without subtracting the origin. With an extent of 200 by 100
            // starting at (50, 0), "2 150 50 20 10" gives the centre (0.5, 0.5) and the radii
            // (0.1, 0.1). With any other number of points, all are treated as positions.
            if (kind == 2 && vdc.size() == 2 && i == 1)  // radii: lengths, not a position
                points.emplace_back(std::fabs(vdc[i].x / e.Width()), std::fabs(vdc[i].y / e.Height()));
            else
                points.emplace_back((vdc[i].x - e.left) / e.Width(), (vdc[i].y - e.top) / e.Height());
        }
        int count = static_cast<int>(points.size());
        // A rectangle with fewer than two points, or an unknown kind, adds its text to
        // m_regionText but makes no shape.
        if (kind == 1 && count >= 2)
            m_regions.Add(new CTrackerRect(2, points.data()));
        else if (kind == 2)
            m_regions.Add(new CTrackerEllipse(count, points.data()));
        else if (kind == 3)
            m_regions.Add(new CTrackerPolygon(count, points.data()));
    }
    return texts.GetSize();
}

float CLmAps::ScriptGetRegion(CString side)
{
    RectF box;
    // No unit square is used here, unlike in Extent: without a document or a usable extent the
    // answer is 0, as it is for an unknown side.
    RectF e = m_document ? m_document->GetVdcExtent() : RectF(0, 0, 0, 0);
    if (!GetBoundingBox(box) || box.IsNull() || e.Width() == 0 || e.Height() == 0)
        return 0;
    // Turns the normalised box back into VDC: with a left edge of 50 and a width of 200, 0.25
    // becomes 100.
    float left = e.left + box.left * e.Width(), right = e.left + box.right * e.Width();
    float top = e.top + box.top * e.Height(), bottom = e.top + box.bottom * e.Height();
    if (side.CompareNoCase("left") == 0)
        return left;
    if (side.CompareNoCase("top") == 0)
        return top;
    if (side.CompareNoCase("right") == 0)
        return right;
    if (side.CompareNoCase("bottom") == 0)
        return bottom;
    return 0;
}

// An unknown side gives -1, the same value as a side that is not set.
float CLmAps::ScriptGetViewContext(CString side)
{
    RectF box = GetViewContext();
    if (side.CompareNoCase("left") == 0)
        return box.left;
    if (side.CompareNoCase("top") == 0)
        return box.top;
    if (side.CompareNoCase("right") == 0)
        return box.right;
    if (side.CompareNoCase("bottom") == 0)
        return box.bottom;
    return -1;
}

// The id "*" matches each node. Only the entries of this array are looked at, not their children.
int CLmApsArray::FindById(const CString& id, CLmApsArray& out) const
{
    out.RemoveAll();
    for (int i = 0; i < GetSize(); ++i)
        if (CLmAps* aps = GetAt(i))
            if (id == "*" || aps->GetId().CompareNoCase(id) == 0)
                out.Add(aps);
    return out.GetSize();
}

int CLmApsArray::FindByType(const CString& type, CLmApsArray& out) const
{
    out.RemoveAll();
    for (int i = 0; i < GetSize(); ++i)
        if (CLmAps* aps = GetAt(i))
            if (aps->GetType().CompareNoCase(type) == 0)
                out.Add(aps);
    return out.GetSize();
}

int CLmApsArray::FindByAttributeValue(const CString& name, const CString& value, CLmApsArray& out) const
{
    out.RemoveAll();
    for (int i = 0; i < GetSize(); ++i) {
        CLmAps* aps = GetAt(i);
        if (!aps)
            continue;
        CLmApsAttrArray attributes;
        aps->GetAttributesByName(name, attributes);
        for (int a = 0; a < attributes.GetSize(); ++a) {
            CLmSdrItemArray* items = attributes.GetAt(a)->GetItems();
            const CLmSdrItem* first = items->GetAt(0);
            // Only the first value of the first item is compared, ignoring case; for links made by
            // AddLink that is the uri. The type and tag are checked before the text is read. A
            // node is added once for each attribute that matches.
            if (first && !first->GetValues().empty() && first->GetType() == kSdrFixedString &&
                first->GetValues()[0].tag == kCellText &&
                CString(first->GetValues()[0].Text(), first->GetValues()[0].textLength).CompareNoCase(value) == 0)
                out.Add(aps);
        }
    }
    return out.GetSize();
}
