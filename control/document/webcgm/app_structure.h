// WebCGMAppStructure: the script face of one application structure:
// attributes and links, transforms, styles and extent.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "collections.h"
#include "document/webcgm/node.h"
#include "view/xform_f.h"

class CLmAps;
class CLmDocCgm;

class WebCGMAppStructure : public WebCGMNode {
    DECLARE_DYNCREATE(WebCGMAppStructure)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMAppStructure); }
    WebCGMAppStructure() = default;
    explicit WebCGMAppStructure(CLmAps* aps) : m_aps(aps) {}

    CString GetNodeName() override;
    short GetNodeType() override { return kNodeAppStructure; }
    WebCGMNodeList* GetChildNodes() override;
    WebCGMNodeList* GetAttributes() override;
    WebCGMNode* GetOwnerPicture() override;
    WebCGMNode* GetParentNode() override;
    void SetAttributeNS(const CString& namespaceUri, const CString& qualifiedName, const CString& value) override;
    void Detach() override;

    CLmAps* GetStructure() const { return m_aps; }

    // 'a' 'b c' 'd' → a, b c, d; a value not starting with a quote is one text.
    static CStringArray SplitQuoted(const CString& value);

protected:
    long ScriptGetLinkuriCount();
    CString ScriptGetApsId();
    CString ScriptGetAppStructureAttr(CString name);
    void ScriptRemoveAppStructureAttr(CString name);
    void ScriptSetAppStructureAttr(CString name, CString value);
    void ScriptTranslate(CString tx, CString ty, CString mode);
    void ScriptRotate(CString angle, CString cx, CString cy, CString mode);
    void ScriptScale(CString sx, CString sy, CString cx, CString cy, CString mode);
    void ScriptSetTransform(IDispatch* matrix, CString mode);
    IDispatch* ScriptGetTransform();
    // getTransform with its one text argument or none: the text is not used.
    static HRESULT CallGetTransform(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT* argumentError);
    IDispatch* ScriptToNodeList();
    void ScriptSetStyleProperty(CString name, CString value);
    CString ScriptGetStyleProperty(CString name);
    IDispatch* ScriptGetObjectExtent();

private:
    CLmDocCgm* Document() const;
    // X := X o n ("combine") or n ("replace"); other modes keep X. Then a redraw.
    void ApplyOwnTransform(const XFormF& n, const CString& mode);
    // A script length or position in VDC units.
    float ToVdc(const CString& text) const;

    CLmAps* m_aps = nullptr;
};

// The metric factor when script coordinates are converted (the picture has
// a metric scale), else 0.
float ScriptUnitFactor(const CLmDocCgm* document);
