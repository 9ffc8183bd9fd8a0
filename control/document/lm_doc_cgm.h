// CLmDocCgm: the document that binds the import filter and the text-to-
// hotspot library, imports one picture of the local file through ImportGR
// and builds pictures, structures, links and region shapes from the
// filter's callbacks.
#pragma once

#include "document/filter_interface.h"
#include "document/fragment.h"
#include "document/lm_doc.h"

#include <cstdint>
#include <vector>

class CLmDocCgm : public CLmDoc {
    DECLARE_DYNCREATE(CLmDocCgm)
public:
    CLmDocCgm() : CLmDocCgm(nullptr) {}
    explicit CLmDocCgm(CommLMCtrl* ctrl);
    ~CLmDocCgm() override;

    int HitTestHotspot(const PointF& point, float tolerance) override;
    void FollowLink(CLmLinkUri* link) override;

    virtual void ResetPicture();

    // The callback receivers; each answers 1 unless it says otherwise.
    virtual int OnProgress(int32_t percent);
    virtual int OnFilterMessage(int32_t code, const void* text);
    virtual int OnPictureExtent(const float* vdc, const float* extent);
    virtual int OnBackgroundColor(const COLORREF* color);
    virtual int OnBeginPicture(const CixCounted* name);
    virtual int OnMetafileName(const CixCounted* name);
    virtual int OnMetafileDescription(const CixCounted* text);
    virtual int OnMetafileVersion(int32_t version);
    virtual int OnApplicationData(int32_t id, const void* data);
    virtual int OnBeginAps(const CixCounted* id, const CixCounted* type);
    virtual int OnApsAttribute(const CixCounted* id, const CixCounted* name, const CixCounted* data);
    // 1 asks the filter for the body's primitives.
    virtual int OnBeginApsBody(const CixCounted* id);
    virtual int OnApsPrimitive(const CixCounted* id, int32_t count, const CixShape* shapes);
    virtual int OnEndAps(const CixCounted* id);
    // The run's text as the filter gives it: UTF-16, counted in bytes.
    virtual int OnText(const CixCounted* text, const float* box);
    virtual int OnEscape(const int32_t* id, const int32_t* byteCount, const void* data);

    virtual CLmFragment* GetFragment() { return &m_fragment; }
    virtual FARPROC GetFilterProc(HMODULE module, const char* path, const char* name);
    virtual int LoadFilterLibraries();
    virtual void UnloadFilterLibraries();
    virtual void SetupPictureExtent();
    virtual int ImportPicture(const char* path);
    virtual int RegisterFilterCallbacks(int selector, int enable, int reserved);
    virtual int RegisterFilterCallback(int selector, int32_t kind, int enable, int reserved);
    // The import options sheet over the filter's key; nothing without the filter.
    virtual void ShowImportOptions();

    bool OnOpenDocument(const char* path) override;
    void DeleteContents() override;
    void Serialize(CArchive& archive) override;
    RectF GetVdcExtent() const override { return m_vdcExtent; }
    int64_t GetUnitsPerInch() const override { return m_unitsPerInch; }

    // The counted text as text; null or length 0 give the empty text.
    static CString GetCallbackName(const CixCounted* counted);

    // Coordinate conversions, in place; 0 and nothing changed when the
    // divisor is 0.
    int VdcToNormalized(PointF* points, int count) const;
    int VdcSizeToNormalized(PointF* points, int count) const;
    int NormalizedToVdc(PointF* points, int count) const;
    int NormalizedToLogical(PointF* points, int count) const;
    int LogicalToNormalized(PointF* points, int count) const;
    int LogicalSizeToNormalized(PointF* points, int count) const;
    int VdcToLogical(PointF* points, int count) const;
    int LogicalToVdc(PointF* points, int count) const;
    int VdcRectToLogical(RectF* rect) const;

    HENHMETAFILE GetMetafile() const { return m_metafile; }
    int IsMetricSizeMissing() const { return m_metricSizeMissing; }
    float GetMetricScale() const { return m_metricScale; }
    CLmAps* GetHotAps() const { return m_hotAps; }
    bool AreAllHotspotsActive() const { return m_allHotspotsActive != 0; }
    bool AreLibrariesBound() const { return m_filter > reinterpret_cast<HMODULE>(32); }
    int32_t GetEscapePictureNumber() const { return m_escapePictureNumber; }
    CString GetEscapePictureName() const { return m_escapePictureName; }
    // How long an import waits for another one to end before it gives up.
    void SetImportWaitLimit(DWORD milliseconds) { m_importWaitLimit = milliseconds; }

protected:
    void CreateTextHotspot(const CString& id, const CString& screenTip, const CString& link,
                           const CString& behaviour, const float* box, int32_t flags);
    void AddPageLinks(CLmAps* aps);
    // The options block fields of one import; false when the block is too
    // small or a path does not fit its field.
    bool WriteImportOptions();
    // SetICGMReg, GetFilterInfo and the block writes, then ImportGR under
    // the busy count.
    int32_t RunImport(FilterFileSpec& spec, FilterPictInfo& info);
    // Every bound export back to null, before a load and after an unload.
    void ClearFilterEntries();

    int32_t m_allHotspotsActive = 1;
    int32_t m_metricSizeMissing = 0;
    float m_metricScale = 0;
    ImportGRFn m_importGR = nullptr;
    SetICGMRegFn m_setICGMReg = nullptr;
    GetFilterInfoFn m_getFilterInfo = nullptr;
    GetFilterPrefFn m_getFilterPref = nullptr;
    CixRegisterCallbackFn m_registerCallback = nullptr;
    CixDecodeSdrFn m_decodeSdr = nullptr;
    CixDecodeFreeFn m_decodeFree = nullptr;
    LmText2HotspotFn m_text2Hotspot = nullptr;
    HMODULE m_filter = nullptr;
    HMODULE m_spotgen = nullptr;
    int32_t m_textHotspotCounter = 0;
    HGLOBAL m_options = nullptr;
    HENHMETAFILE m_metafile = nullptr;
    int64_t m_unitsPerInch = 4000;
    RectF m_vdcExtent;
    CLmFragment m_fragment;
    int32_t m_escapePictureNumber = -1;
    CString m_escapePictureName;
    CLmAps* m_hotAps = nullptr;
    DWORD m_importWaitLimit = 60000;
    // The points of the primitive being reported, kept from one to the next.
    std::vector<PointF> m_shapePoints;
};
