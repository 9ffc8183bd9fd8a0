/*
 * Keeps the structures of one picture as a tree and answers lookups and script calls on them.
 * BeginAps and EndAps work like a stack whose top is m_openAps, with each structure's parent as
 * the way back. The tree owns the structures, while the flat list and the id and name maps only
 * borrow them, so Reset has to clear them together. Changes go to the owning document, if there is
 * one.
 */
#include "pic.h"

#include "document/webcgm/picture.h"

#include <cstdio>

IMPLEMENT_DYNCREATE(CLmPic, CCmdTarget)
IMPLEMENT_DYNCREATE(CLmPicArray, CObject)

BEGIN_DISPATCH_MAP(CLmPic)
DISP_PROPERTY_EX("title", &CLmPic::GetTitle, &CLmPic::SetTitle)
DISP_PROPERTY_EX("bgColor", &CLmPic::ScriptGetBgColor, &CLmPic::ScriptSetBgColor)
DISP_PROPERTY_IGNORE_SET("apscount", &CLmPic::ScriptGetApsCount)
DISP_PROPERTY_EX("pictid", &CLmPic::GetTitle, &CLmPic::SetTitle)
DISP_FUNCTION("highlight", &CLmPic::ScriptHighlight)
DISP_PROPERTY_IGNORE_SET("aps", &CLmPic::ScriptGetAps)
DISP_PROPERTY_IGNORE_SET("vdcextent", &CLmPic::ScriptGetVdcExtent)
END_DISPATCH_MAP_DEFAULT(CLmPic, CCmdTarget, "title")

CLmPic::CLmPic(ModelDocument* owner) : m_owner(owner)
{
    EnableAutomation();
    Reset();
}

CLmPic::~CLmPic()
{
    Reset();
    if (m_scriptObject) {
        // A script may still hold this object after the picture is gone, so it is detached from
        // the picture before the picture's own reference is released.
        m_scriptObject->Detach();
        m_scriptObject->ExternalRelease();
    }
}

WebCGMPicture* CLmPic::GetScriptObject()
{
    if (!m_scriptObject)
        m_scriptObject = new WebCGMPicture(this);
    return m_scriptObject;
}

void CLmPic::SetModifiedFlag(bool modified)
{
    if (m_owner)
        m_owner->SetModifiedFlag(modified);
}

void CLmPic::UpdateAllViews()
{
    if (m_owner)
        m_owner->UpdateAllViews();
}

void CLmPic::Reset()
{
    m_title.Empty();
    m_background = GetSysColor(COLOR_WINDOW);
    // Latest first: a structure is emptied before the parent that owns it
    // lets it go, so none is touched after its last reference went.
    for (int i = m_allAps.GetSize() - 1; i >= 0; --i)
        if (CLmAps* aps = m_allAps.GetAt(i))
            aps->Reset();
    // The borrowed pointers go first, so that no list or map still names a structure when the
    // top-level array releases the tree.
    m_allAps.RemoveAll();
    m_idMap.clear();
    m_nameMap.clear();
    m_openAps = nullptr;
    m_topLevelAps.RemoveAndDeleteAll();
}

void CLmPic::BeginAps(CLmAps* aps)
{
    aps->SetParent(m_openAps);
    if (m_openAps)
        m_openAps->GetChildren().Add(aps);
    else
        m_topLevelAps.Add(aps);
    m_allAps.Add(aps);
    m_openAps = aps;
    m_idMap[aps->GetId()] = aps;
}

void CLmPic::EndAps()
{
    if (!m_openAps)
        return;
    // The name is read only now because attributes arrive after BeginAps. A structure that is
    // still open is therefore not found by name, though it is already found by id.
    m_nameMap[m_openAps->GetAttributeValue("name")].Add(m_openAps);
    m_openAps = m_openAps->GetParent();
}

CLmAps* CLmPic::FindApsById(const CString& id) const
{
    auto found = m_idMap.find(id);
    return found == m_idMap.end() ? nullptr : found->second;
}

CLmApsArray CLmPic::GetApsByName(const CString& name) const
{
    auto found = m_nameMap.find(name);
    return found == m_nameMap.end() ? CLmApsArray() : found->second;
}

void CLmPic::HighlightByName(const CString& name)
{
    CLmApsArray found = GetApsByName(name);
    for (int i = 0; i < found.GetSize(); ++i)
        if (CLmAps* aps = found.GetAt(i))
            aps->Highlight();
}

CString CLmPic::ScriptGetBgColor()
{
    CString text;
    text.Format("#%02X%02X%02X", GetRValue(m_background), GetGValue(m_background), GetBValue(m_background));
    return text;
}

// Reads the form that ScriptGetBgColor writes: "#FF8000" gives red 255, green 128, blue 0. Text
// that does not yield all three parts, such as "red" or "#12", sets black rather than keeping the
// old colour.
void CLmPic::ScriptSetBgColor(CString text)
{
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(text, "#%2x%2x%2x", &r, &g, &b) == 3)
        m_background = RGB(r, g, b);
    else
        m_background = RGB(0, 0, 0);
    SetModifiedFlag(true);
    UpdateAllViews();
}

IDispatch* CLmPic::ScriptGetAps(long index)
{
    CLmAps* aps = m_allAps.GetAt(index);
    // The true argument adds a reference, which the receiver of the pointer has to release.
    return aps ? aps->GetIDispatch(true) : nullptr;
}

// The side is matched ignoring case. An unknown side or a missing owner gives -1, which a caller
// cannot tell from a real coordinate of -1.
float CLmPic::ScriptGetVdcExtent(CString side)
{
    if (!m_owner)
        return -1;
    RectF extent = m_owner->GetVdcExtent();
    if (side.CompareNoCase("left") == 0)
        return extent.left;
    if (side.CompareNoCase("top") == 0)
        return extent.top;
    if (side.CompareNoCase("right") == 0)
        return extent.right;
    if (side.CompareNoCase("bottom") == 0)
        return extent.bottom;
    return -1;
}
