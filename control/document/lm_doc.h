// CLmDoc: the control's document. It keeps the local copy of the loaded
// file, the pictures the import reported (the current one last), the links
// and tip of the structure under the mouse, and serves the document's
// automation object and Save As.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "comm_lm.h"
#include "document.h"
#include "document/link_uri.h"
#include "document/model_document.h"
#include "document/pic.h"
#include "document/rect_f.h"

#include <cstdint>

class CLmDoc : public CDocument, public TempFileManager, public ModelDocument {
    DECLARE_DYNCREATE(CLmDoc)
    DECLARE_DISPATCH_MAP()
    DECLARE_COMMAND_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::LmDoc); }
    CLmDoc() : CLmDoc(nullptr) {}
    explicit CLmDoc(CommLMCtrl* ctrl);
    ~CLmDoc() override;

    // 1 when a hotspot is under the logical point.
    virtual int HitTestHotspot(const PointF& point, float tolerance);
    virtual void FollowLink(CLmLinkUri* link);
    virtual void NavigateLink(const CString& url, const CString& target);
    // 1 when the URL names the control's document (empty: the same one).
    virtual int IsSameDocument(const CString& url);

    bool IsModified() override { return CDocument::IsModified(); }
    void SetModifiedFlag(bool modified = true) override { CDocument::SetModifiedFlag(modified); }
    void DeleteContents() override;
    bool OnNewDocument() override { return CDocument::OnNewDocument() ? 1 : 0; }
    void OnCloseDocument() override { CDocument::OnCloseDocument(); }

    using CDocument::UpdateAllViews;
    void UpdateAllViews() override { CDocument::UpdateAllViews(nullptr, 0, nullptr); }
    RectF GetVdcExtent() const override { return RectF(); }

    CommLMCtrl* GetCtrl() const { return m_ctrl; }
    CLmPic* GetCurrentPicture() const { return m_pictures.GetAt(m_pictures.GetSize() - 1); }
    CLmPicArray& GetPictures() { return m_pictures; }
    RECT GetPictureRect() const { return m_pictureRect; }
    RectF GetPictureBox() const { return m_pictureBox; }
    CString GetLocalCopyPath() const { return m_localCopy; }
    RECT GetInitialView() const { return m_initialView; }
    int IsInitialViewSet() const { return m_initialViewSet; }
    void SetInitialView(const RECT& view, int set)
    {
        m_initialView = view;
        m_initialViewSet = set;
    }
    CString GetDocTitle() const { return m_title; }
    CString GetDescription() const { return m_description; }
    int32_t GetMetafileVersion() const { return m_metafileVersion; }
    CLmLinkUriArray& GetHotLinks() { return m_hotLinks; }
    CString GetHotScreenTip() const { return m_hotScreenTip; }
    IDispatch* GetHotDispatch() const { return m_hotDispatch; }
    int32_t GetRequestedPictureNumber() const { return m_requestedNumber; }
    CString GetRequestedPictureId() const { return m_requestedId; }
    virtual int64_t GetUnitsPerInch() const { return 0; }

    // The picture's metafile behind a placeable header, in a new temporary
    // file; its path, or the empty text when the file could not be written.
    CString ExportPlaceableFile();
    // The 22-byte placeable header for a picture rectangle and units per
    // inch; a scale beyond 16 bits is brought into range with the box.
    static void MakePlaceableHeader(const RECT& picture, int64_t unitsPerInch, unsigned char header[22]);
    // Copies the document's file; 1 on success, failures reported.
    int CopyFileTo(const char* destination);
    // Save As: asks for a path and copies the document's file there.
    void OnFileSaveAs();

protected:
    // Command 32001: opens the document's own path again.
    void OnReimport();
    // The path the Save As dialog chose; false when the user cancelled.
    virtual bool AskSavePath(CString& path);

    CString ScriptGetTitle() { return m_title; }
    void ScriptSetTitle(CString title);
    CString ScriptGetDescription() { return m_description; }
    void ScriptSetDescription(CString description);
    IDispatch* ScriptGetPicture();
    CString ScriptGetWmfName();

    CString m_localCopy;
    RectF m_pictureBox;
    RECT m_pictureRect{0, 0, 0, 0};
    RECT m_initialView{0, 0, 0, 0};
    int32_t m_initialViewSet = 0;
    CommLMCtrl* m_ctrl;
    CString m_title;
    CString m_description;
    CLmPicArray m_pictures;
    IDispatch* m_hotDispatch = nullptr;
    CString m_requestedId;
    int32_t m_requestedNumber = 1;
    CLmLinkUriArray m_hotLinks;
    CString m_hotScreenTip;
    int32_t m_metafileVersion = 0;
    // Counts the imports; wmfname's file is made once per import.
    int32_t m_importGeneration = 0;
    int32_t m_exportedGeneration = -1;
    CString m_exportedFile;
};
