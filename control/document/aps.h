// CLmAps: one application structure of a picture, with its identifier,
// type, place in the tree, attributes, regions, highlight state, own
// transform and style block; a script-visible automation object.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "document/aps_attr.h"
#include "document/link_uri.h"
#include "document/model_array.h"
#include "document/model_document.h"
#include "document/rect_f.h"
#include "document/style.h"
#include "document/tracker.h"
#include "view/xform_f.h"

class CLmApsArray;
class WebCGMAppStructure;
class CLmVisitor;

class CLmAps : public Styled, public CCmdTarget {
    DECLARE_DYNCREATE(CLmAps)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::LmAps); }
    CLmAps();
    ~CLmAps() override;

    // Highlight flags off; identifier, type, children, attributes and
    // regions gone. The region and view-context texts stay.
    virtual void Reset();
    virtual void NotifyChanged(const CString& value);

    CString GetId() const { return m_id; }
    // The identifier, and the attribute "apsid" holding it.
    void SetId(const CString& id);
    CString GetType() const { return m_type; }
    void SetType(const CString& type) { m_type = type; }
    CLmAps* GetParent() const { return m_parent; }
    void SetParent(CLmAps* parent) { m_parent = parent; }
    CLmApsArray& GetChildren() { return *m_children; }
    CLmApsAttrArray& GetAttributes() { return m_attributes; }
    CArrayOf<CTracker*>& GetRegions() { return m_regions; }
    bool IsHighlighted() const { return m_highlighted || m_keptHighlighted; }

    // Every attribute of that name (any case), in order; the out array
    // does not own them. How many.
    int GetAttributesByName(const CString& name, CLmApsAttrArray& out) const;
    // "region" and "viewcontext" (exactly): their texts; otherwise the
    // single fixed-string text of the first attribute of that name.
    CString GetAttributeValue(const CString& name) const;
    // Rewrites every attribute of that name or adds one; "interactivity"
    // and "visibility" go down to every child, and "visibility" updates the
    // document's views. The attribute changed or created last, null for the
    // names kept as texts.
    CLmApsAttr* SetAttribute(const CString& name, const CString& value);
    void RemoveAttribute(const CString& name);
    CString GetScreenTip() const { return GetAttributeValue("ScreenTip"); }
    void SetScreenTip(const CString& text) { SetAttribute("ScreenTip", text); }
    CString GetName() const { return GetAttributeValue("name"); }

    int GetLinkCount() const;
    // A new link appended to `out` for every "LinkUri" attribute holding one
    // fixed-string item of three values; `out` owns them.
    void GetLinks(CLmLinkUriArray& out) const;
    // The index-th link's description; empty outside the links or for an
    // attribute of another shape.
    CString GetLinkUri(int index) const;
    // The index-th link's title; "Wrong link uri number" outside the links.
    CString GetLinkTitle(int index) const;
    void RemoveLinks();
    // A "LinkUri" attribute with one fixed-string item of three texts;
    // nothing for a "layer".
    void AddLink(const CString& uri, const CString& title, const CString& behaviour);
    // Exactly one link left, that URI with empty title and behaviour (none
    // for a "layer").
    void SetLinkUri(const CString& text);

    // The first "ViewContext" attribute's four VDC values; -1 where absent.
    RectF GetViewContext() const;
    // The kind ("%d") and " %f %f" for each point.
    static CString FormatRegion(int kind, const PointF* points, int count);

    // The highlighted flag (and the kept one with `keep`), also on every
    // "grnode" child, recursively.
    void SetHighlight(bool on, bool keep);
    void ClearHighlight();
    // Both flags on and the first view centred on the structure, the same
    // for every "grnode" child, then the document's views are updated.
    void Highlight();
    // Both flags off, group-node children alike, then the views are updated.
    void HighlightOff();
    // Not for layers, group nodes and "IsoL1"; with allActive every other
    // structure; otherwise one with a tip, link, view context or region, or
    // of another type than grobject/para/subpara, unless interactivity is "off".
    bool IsHotspot(bool allActive) const;

    void SetDocument(ModelDocument* document) { m_document = document; }
    ModelDocument* GetDocument() const { return m_document; }
    // Made on the first call and kept; detached when the structure goes.
    WebCGMAppStructure* GetScriptObject();
    // The structure hit at the normalised point: a child first (the later
    // sibling first), then this one when the point lies inside an odd number
    // of its regions (or of one primitive group). The structure's own
    // transform applies to its regions and its children.
    virtual CLmAps* HitTest(const PointF& point, float tolerance);
    // Regions and children, through the structure's own transform, in
    // normalised picture coordinates; false when the box is empty.
    bool GetBoundingBox(RectF& box) const;
    // Region texts "kind x y x y ..." in VDC (1 rectangle, 2 ellipse,
    // 3 polygon) become the regions and the region text. How many texts.
    int SetRegions(const CStringArray& texts);
    CArrayOf<CArrayOf<CTracker*>*>& GetPrimitiveRegions() { return m_primitiveRegions; }
    void Accept(CLmVisitor& visitor, SIZE size, bool frame);

    XFormF m_transform;

protected:
    // Script members.
    CString ScriptGetId() { return m_id; }
    void ScriptSetId(CString id) { m_id = id; }
    CString ScriptGetType() { return m_type; }
    void ScriptSetType(CString type) { m_type = type; }
    CString ScriptGetScreenTip() { return GetScreenTip(); }
    void ScriptSetScreenTip(CString text) { SetScreenTip(text); }
    CString ScriptGetName() { return GetName(); }
    short ScriptGetLinkCount() { return static_cast<short>(GetLinkCount()); }
    void ScriptHighlight() { Highlight(); }
    void ScriptHighlightOff() { HighlightOff(); }
    float ScriptGetViewContext(CString side);
    float ScriptGetRegion(CString side);
    CString ScriptGetLinkUri(short index) { return GetLinkUri(index); }
    void ScriptSetLinkUri(short, CString text) { SetLinkUri(text); }
    CString ScriptGetLinkTitle(short index) { return GetLinkTitle(index); }

private:
    void DeleteRegions();
    // Zooms the first view in and out at the bounding box's centre.
    void CentreFirstView();
    // The index-th "LinkUri" attribute, null outside the links.
    const CLmApsAttr* LinkAttribute(int index) const;
    // The document's VDC extent, or the unit square without a document.
    RectF Extent() const;
    // The structure's transform as it acts on normalised coordinates.
    XFormF NormalisedTransform() const;

    ModelDocument* m_document = nullptr;

    CString m_id;
    CString m_type;
    CLmAps* m_parent = nullptr;
    CLmApsArray* m_children;
    CLmApsAttrArray m_attributes;
    CArrayOf<CTracker*> m_regions;
    CArrayOf<CArrayOf<CTracker*>*> m_primitiveRegions;
    int32_t m_highlighted = 0;
    int32_t m_keptHighlighted = 0;
    CString m_regionText;
    CString m_viewContextText;
    WebCGMAppStructure* m_scriptObject = nullptr;
};

class CLmApsArray : public ModelArrayOf<CLmAps> {
    DECLARE_DYNCREATE(CLmApsArray)
public:
    // Every structure with that identifier (any case), or all for "*".
    int FindById(const CString& id, CLmApsArray& out) const;
    int FindByType(const CString& type, CLmApsArray& out) const;
    // Structures whose attribute of that name has as its first item a
    // fixed string equal to value (any case); once per matching attribute.
    int FindByAttributeValue(const CString& name, const CString& value, CLmApsArray& out) const;
};
