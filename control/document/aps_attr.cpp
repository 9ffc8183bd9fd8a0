/*
 * Keeps one attribute's name and value beside a list of decoded items that it owns and that point
 * back to it. SetNameValue rebuilds all of this through Reset, and GetSingleText reads a text back
 * only from that one-item shape. Change notices go up to the owning structure when one is set.
 */
#include "aps_attr.h"

#include "document/aps.h"
#include "document/webcgm/attr.h"

IMPLEMENT_DYNCREATE(CLmApsAttr, CCmdTarget)
IMPLEMENT_DYNCREATE(CLmApsAttrArray, CObject)

CLmApsAttr::CLmApsAttr() : m_items(new CLmSdrItemArray)
{
    EnableAutomation();
    Reset();
}

CLmApsAttr::~CLmApsAttr()
{
    // Reset needs the item array, so it runs before the array is deleted.
    Reset();
    delete m_items;
    if (m_scriptObject) {
        m_scriptObject->Detach();
        m_scriptObject->ExternalRelease();
    }
}

WebCGMAttr* CLmApsAttr::GetScriptObject()
{
    if (!m_scriptObject)
        m_scriptObject = new WebCGMAttr(this);
    return m_scriptObject;
}

void CLmApsAttr::Reset()
{
    m_name.Empty();
    m_value.Empty();
    // An item that a script still holds must not point back at us.
    for (int i = 0; i < m_items->GetSize(); ++i)
        if (CLmSdrItem* item = m_items->GetAt(i))
            item->SetOwner(nullptr);
    m_items->RemoveAndDeleteAll();
}

void CLmApsAttr::NotifyChanged(const CString& value)
{
    if (m_owner)
        m_owner->NotifyChanged(value);
}

void CLmApsAttr::SetNameValue(const CString& name, const CString& value)
{
    // Without the reset, the items of the former value would stay beside the new one.
    Reset();
    SetName(name);
    SetValue(value);
    CLmSdrItem* item = new CLmSdrItem;
    item->SetTexts(kSdrFixedString, {value}, 1);
    item->SetOwner(this);
    m_items->Add(item);
}

bool CLmApsAttr::GetSingleText(CString& text) const
{
    if (m_items->GetSize() != 1)
        return false;
    const CLmSdrItem* item = m_items->GetAt(0);
    if (!item || item->GetType() != kSdrFixedString || item->GetValues().size() != 1 ||
        item->GetValues()[0].tag != kCellText)
        return false;
    text = CString(item->GetValues()[0].Text(), item->GetValues()[0].textLength);
    return true;
}
