#include "aps.h"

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
END_DISPATCH_MAP(CLmAps, CCmdTarget)

namespace {

bool IsLink(const CLmApsAttr* attribute)
{
    return attribute && attribute->GetName().CompareNoCase("LinkUri") == 0;
}

}  // namespace

CLmAps::CLmAps() : m_children(new CLmApsArray)
{
    EnableAutomation();
    Reset();
}

CLmAps::~CLmAps()
{
    Reset();
    delete m_children;
}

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

CLmApsAttr* CLmAps::SetAttribute(const CString& name, const CString& value)
{
    if (name == "layername")
        return nullptr;
    if (name == "region") {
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
    if (name == "interactivity" || name == "visibility")
        for (int i = 0; i < m_children->GetSize(); ++i)
            if (CLmAps* child = m_children->GetAt(i))
                child->SetAttribute(name, value);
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

void CLmAps::RemoveLinks()
{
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
    CLmSdrItem* item = new CLmSdrItem;
    item->SetTexts(kSdrFixedString, {uri, title, behaviour}, -1);
    item->SetOwner(attribute);
    attribute->GetItems()->Add(item);
    m_attributes.Add(attribute);
}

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

void CLmAps::SetHighlight(bool on, bool keep)
{
    m_highlighted = on ? 1 : 0;
    m_keptHighlighted = on && keep ? 1 : 0;
}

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
            if (first && !first->GetValues().empty() && first->GetType() == kSdrFixedString &&
                first->GetValues()[0].tag == kCellText &&
                CString(first->GetValues()[0].Text(), first->GetValues()[0].textLength).CompareNoCase(value) == 0)
                out.Add(aps);
        }
    }
    return out.GetSize();
}
