// CLmPic: one picture of the metafile with its title, background colour,
// style block and the tree of application structures the import reported;
// a script-visible automation object (its default member is the title).
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "document/aps.h"
#include "document/model_document.h"
#include "document/style.h"

#include <map>

class WebCGMPicture;

class CLmPic : public Styled, public CCmdTarget {
    DECLARE_DYNCREATE(CLmPic)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::LmPic); }
    CLmPic() : CLmPic(nullptr) {}
    explicit CLmPic(ModelDocument* owner);
    ~CLmPic() override;

    virtual void SetModifiedFlag(bool modified);
    virtual void UpdateAllViews();
    // Empty title, the window colour as background, no structures. A
    // structure a script still holds is left empty (no identifier, type,
    // attributes or children) and detached from the tree.
    virtual void Reset();

    CString GetTitle() const { return m_title; }
    void SetTitle(const CString& title) { m_title = title; }
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    // The stored colour through the "background-color" style, inherit or not.
    COLORREF GetBackgroundColor() const { return m_backgroundColor.ApplyColor(m_background); }

    // Building, in the order of the import: a structure begins inside the
    // open one (or at the top), then ends.
    void BeginAps(CLmAps* aps);
    void EndAps();
    CLmAps* GetOpenAps() const { return m_openAps; }

    // The structure that began last with this identifier (case-sensitive).
    CLmAps* FindApsById(const CString& id) const;
    // The structures filed under that "name" attribute; the caller owns the
    // array, not the structures.
    CLmApsArray GetApsByName(const CString& name) const;
    CLmApsArray& GetAllAps() { return m_allAps; }
    CLmApsArray& GetTopLevelAps() { return m_topLevelAps; }
    void HighlightByName(const CString& name);
    ModelDocument* GetOwner() const { return m_owner; }
    // Made on the first call and kept; detached when the picture goes.
    WebCGMPicture* GetScriptObject();

protected:
    CString ScriptGetBgColor();
    void ScriptSetBgColor(CString text);
    long ScriptGetApsCount() { return m_allAps.GetSize(); }
    void ScriptHighlight(CString name) { HighlightByName(name); }
    IDispatch* ScriptGetAps(long index);
    float ScriptGetVdcExtent(CString side);

private:
    std::map<CString, CLmAps*> m_idMap;
    std::map<CString, CLmApsArray> m_nameMap;
    ModelDocument* m_owner;
    CString m_title;
    COLORREF m_background = 0;
    CLmAps* m_openAps = nullptr;
    CLmApsArray m_topLevelAps;
    CLmApsArray m_allAps;
    WebCGMPicture* m_scriptObject = nullptr;
};

// The document's pictures; the document deletes them.
class CLmPicArray : public ModelArrayOf<CLmPic> {
    DECLARE_DYNCREATE(CLmPicArray)
};
