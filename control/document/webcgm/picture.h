// WebCGMPicture: the script face of one picture: structure lookups,
// companion files, highlights, styles and the view.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "document/webcgm/node.h"

class CLmDocCgm;
class CLmPic;

class WebCGMPicture : public WebCGMNode {
    DECLARE_DYNCREATE(WebCGMPicture)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMPicture); }
    WebCGMPicture() = default;
    explicit WebCGMPicture(CLmPic* picture) : m_picture(picture) {}

    CString GetNodeName() override { return m_picture ? CString("#picture") : CString(); }
    short GetNodeType() override { return kNodePicture; }
    WebCGMNodeList* GetChildNodes() override;
    WebCGMNodeList* GetAttributes() override;
    WebCGMNode* GetOwnerPicture() override { return m_picture ? this : nullptr; }
    void Detach() override;

    CLmPic* GetPicture() const { return m_picture; }
    // The XML companion file's content onto this picture and its
    // structures; false when the file could not be used at all.
    bool ApplyCompanionFile(const CString& path);

protected:
    IDispatch* ScriptGetAppStructureById(CString id);
    IDispatch* ScriptGetAppStructuresByName(CString name);
    bool ScriptApplyCompanionFile(CString path) { return ApplyCompanionFile(path); }
    void ScriptHighlight(IDispatch* nodes, CString mode);
    void ScriptClearHighlight();
    void ScriptSetStyleProperty(CString name, CString value);
    CString ScriptGetStyleProperty(CString name);
    void ScriptSetView(IDispatch* rectangle);
    IDispatch* ScriptCreateWebCGMRect();

private:
    CLmDocCgm* Document() const;

    CLmPic* m_picture = nullptr;
    WebCGMTextAttr* m_pictid = nullptr;
};
