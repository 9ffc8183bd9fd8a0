// The control's persisted parameters and the print hand-over file.
#include "lm_ctrl.h"

#include "lm_ctrl_origin.h"
#include "lm_ctrl_property_cache.h"
#include "document/lm_doc_cgm.h"
#include "url_utils.h"

#include <wininet.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// 0, 2 and 3 have names of their own and every other number reads "middle". AlignmentValue is the
// way back, so 0 to 3 survive a save and a load.
const char* AlignmentName(int32_t value, const char* low, const char* high)
{
    return value == 0 ? low : value == 2 ? high : value == 3 ? "justified" : "middle";
}

// Case is ignored. Text that matches none of the names, such as "middle" or an empty string, gives
// 1.
int32_t AlignmentValue(const CString& text, const char* low, const char* high)
{
    if (text.CompareNoCase(low) == 0)
        return 0;
    if (text.CompareNoCase(high) == 0)
        return 2;
    if (text.CompareNoCase("justified") == 0)
        return 3;
    return 1;
}

// A "%f" scan of the token; 0 when it does not scan or is not finite.
float ScanNumber(const char* token)
{
    float value = 0;
    if (std::sscanf(token, "%f", &value) != 1 || !std::isfinite(value))
        return 0;
    return value;
}

}  // namespace

CString CLmCtrl::PageUrl() const
{
    return AfxGetContainerUrl(GetClientSite());
}

// Serves loading and saving alike. The first load reads src, makes it absolute and takes its
// fragment; a later load leaves both as they are and exchanges only the other parameters.
void CLmCtrl::DoPropExchange(CPropExchange* px)
{
    DWORD version = 0x10000;
    px->ExchangeVersion(version, 0x10000);
    COleControl::DoPropExchange(px);
    if (!m_browser)
        m_browser = GetWebBrowser();
    const bool loading = px->IsLoading();
    const CString page = PageUrl();

    // Has to be read before the state changes to LOADING below, or the first load would look like
    // a repeated one and src would be skipped.
    bool repeated = loading && GetReadyState() != READYSTATE_UNINITIALIZED;
    if (loading)
        InternalSetReadyState(READYSTATE_LOADING);
    if (loading && !repeated) {
        // Neither the page nor the cache gave a src, so there is nothing to resolve and the load
        // counts as complete.
        if (!PropertyCache::ExchangeString(px, page, "src", m_documentUrl)) {
            InternalSetReadyState(READYSTATE_COMPLETE);
        } else {
            // If the combined URL does not fit these 260 characters the call fails and src stays
            // as it was given.
            char combined[260];
            DWORD length = sizeof combined;
            // Escapes stay: the download decodes them, and only once.
            if (InternetCombineUrlA(GetContainerUrl(), m_documentUrl, combined, &length, ICU_NO_ENCODE))
                m_documentUrl = combined;
            CString scheme, directory, file, query, fragment;
            SplitUrl(m_documentUrl, scheme, directory, file, query, fragment);
            m_fragment = fragment;
        }
    } else if (!loading) {
        PropertyCache::ExchangeString(px, page, "src", m_documentUrl);
    }
    if (m_browser && loading)
        AppendPrintLine();

    ExchangePicture(px, loading);
    ExchangeLayout(px);
}

// When saving with a document, the size and the snapshot are refreshed first, so the parameters
// describe the live view. Without a document the numbers go out as they last stood and picPath
// goes out empty.
void CLmCtrl::ExchangePicture(CPropExchange* px, bool loading)
{
    const CString page = PageUrl();
    CString picPath;
    CLmDocCgm* document = GetDocument();
    if (!loading && document) {
        picPath = document->GetLocalCopyPath();
        RECT box = document->GetPictureRect();
        m_picWidth = box.right - box.left;
        m_picHeight = box.bottom - box.top;
        TakeSnapshot();
    }
    PropertyCache::ExchangeString(px, page, "picPath", picPath);
    PropertyCache::ExchangeLong(px, page, "picWidth", m_picWidth);
    PropertyCache::ExchangeLong(px, page, "picHeight", m_picHeight);
    const char* const factors[] = {"vpOrgFactorX", "vpOrgFactorY", "vpExtFactorX", "vpExtFactorY"};
    for (int i = 0; i < 4; ++i)
        PropertyCache::ExchangeFloat(px, page, factors[i], m_vpFactors[i]);
    const char* const visible[] = {"vpLeft", "vpTop", "vpRight", "vpBottom"};
    for (int i = 0; i < 4; ++i)
        PropertyCache::ExchangeFloat(px, page, visible[i], m_visible[i]);
    PropertyCache::ExchangeFloat(px, page, "vpOrgX", m_shownSize[0]);
    PropertyCache::ExchangeFloat(px, page, "vpOrgY", m_shownSize[1]);

    CString path;
    // A metafile already held is kept, so a repeated load does not replace the handle. The page's
    // right to the path is checked before the file is touched, and the trial open shows that it
    // can be read.
    if (loading && !picPath.IsEmpty() && !m_pictureMetafile && PagePicturePath(page, picPath, path)) {
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            m_pictureMetafile = GetEnhMetaFileA(path);
        }
    }
}

// These parameters go straight to the class library, not through PropertyCache, so an omitted one
// is not taken from an earlier control. Each value is first written as text: saving stores that
// text, and a load that omits the parameter parses the current value back.
void CLmCtrl::ExchangeLayout(CPropExchange* px)
{
    const bool loading = px->IsLoading();
    CString bars;
    if (PX_String(px, "bars", bars) && loading && bars.CompareNoCase("no") == 0)
        m_barsHidden = 1;

    // Only "no" clears the flag; any other text sets it. The background and mapping parameters
    // below follow the same pattern with "disable" and "fill".
    CString fixed = m_fixed ? "yes" : "no";
    PX_String(px, "fixed", fixed);
    m_fixed = fixed.CompareNoCase("no") == 0 ? 0 : 1;

    CString background = m_background ? "enable" : "disable";
    PX_String(px, "background", background);
    m_background = background.CompareNoCase("disable") == 0 ? 0 : 1;

    CString viewport;
    // Four numbers separated by spaces, a percentage without its decimals: 12.5 marked as percent
    // is written "12%".
    for (int i = 0; i < 4; ++i) {
        CString number;
        if (m_viewportPercent[i])
            number.Format("%d%%", static_cast<int>(m_viewport[i]));
        else
            number.Format("%f", m_viewport[i]);
        viewport += (i ? " " : "") + number;
    }
    PX_String(px, "viewport", viewport);
    viewport.Trim();
    const char* at = viewport;
    for (int i = 0; i < 4; ++i) {
        while (*at == ' ')
            ++at;
        const char* end = at;
        while (*end && *end != ' ')
            ++end;
        CString token(at, static_cast<int>(end - at));
        // The scan stops at the percent sign, which is looked for separately. "0 0 50% 100%" gives
        // 0, 0, 50, 100 with the last two marked as percent; after a lone "10%" the other three
        // become plain 0.
        m_viewport[i] = token.IsEmpty() ? 0 : ScanNumber(token);
        m_viewportPercent[i] = token.Find('%') >= 0;
        at = end;
    }

    CString mapping = m_mapping == 1 ? "fit" : "fill";
    PX_String(px, "mapping", mapping);
    m_mapping = mapping.CompareNoCase("fill") == 0 ? 0 : 1;

    CString horizontal = AlignmentName(m_horizontalAlignment, "left", "right");
    PX_String(px, "halign", horizontal);
    m_horizontalAlignment = AlignmentValue(horizontal, "left", "right");

    CString vertical = AlignmentName(m_verticalAlignment, "top", "bottom");
    PX_String(px, "valign", vertical);
    m_verticalAlignment = AlignmentValue(vertical, "top", "bottom");
}

void CLmCtrl::AppendPrintLine()
{
    char folder[MAX_PATH] = "";
    DWORD length = GetTempPathA(MAX_PATH, folder);
    // For a buffer that is too small GetTempPath returns the size it needs, so a length of
    // MAX_PATH or more means that the folder was not filled in.
    if (length == 0 || length >= MAX_PATH)
        return;
    CString path = folder;
    if (path.Right(1) != "\\")
        path += "\\";
    path += "LMPRINT.DAT";
    // Append access puts each line at the end of the file, and the sharing flags let others read
    // or write it meanwhile.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    CString line = GetBaseUrl() + "\t" + m_localCopy + "\r\n";
    DWORD written = 0;
    WriteFile(file, static_cast<const char*>(line), static_cast<DWORD>(line.GetLength()), &written, nullptr);
    CloseHandle(file);
}
