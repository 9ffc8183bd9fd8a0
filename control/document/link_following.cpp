// Hit testing the picture's hotspots and following their links.
#include "document/lm_doc_cgm.h"

#include "document/link_policy.h"
#include "url_utils.h"

#include <wininet.h>

int CLmDoc::IsSameDocument(const CString& url)
{
    if (url.IsEmpty())
        return 1;
    CString base = m_ctrl ? m_ctrl->GetBaseUrl() : CString();
    CString combined = url;
    char buffer[260];
    DWORD size = sizeof buffer;
    // A relative URL is resolved against the base; when combining fails, for instance because the
    // result exceeds the buffer, the URL is compared as given.
    if (InternetCombineUrlA(base, url, buffer, &size, ICU_NO_ENCODE | ICU_DECODE))
        combined = buffer;
    // Both sides get forward slashes, so a path written with backslashes can still match.
    combined.Replace('\\', '/');
    base.Replace('\\', '/');
    return combined.CompareNoCase(base) == 0 ? 1 : 0;
}

int CLmDocCgm::HitTestHotspot(const PointF& point, float tolerance)
{
    PointF at = point;
    LogicalToNormalized(&at, 1);
    // The tolerance is converted as a horizontal extent, so that it is in the same normalized
    // units as the point.
    PointF size(tolerance, 0);
    LogicalSizeToNormalized(&size, 1);
    CLmPic* picture = GetCurrentPicture();
    if (!picture)
        return 0;
    m_hotLinks.RemoveAndDeleteAll();
    m_hotScreenTip.Empty();
    if (m_hotAps)
        m_hotAps->SetHighlight(false, false);
    CLmApsArray& top = picture->GetTopLevelAps();
    // Walking from last to first lets the later structure win where two overlap.
    for (int i = top.GetSize() - 1; i >= 0; --i) {
        CLmAps* structure = top.GetAt(i);
        // From the structure hit, the search climbs through its parents, so a hit on a plain part
        // inside a hotspot finds that hotspot.
        for (CLmAps* aps = structure ? structure->HitTest(at, size.x) : nullptr; aps; aps = aps->GetParent()) {
            if (!aps->IsHotspot(m_allHotspotsActive != 0))
                continue;
            aps->SetHighlight(true, false);
            m_hotScreenTip = aps->GetScreenTip();
            aps->GetLinks(m_hotLinks);
            m_hotAps = aps;
            m_hotDispatch = aps->GetIDispatch(false);
            return 1;
        }
    }
    m_hotAps = nullptr;
    m_hotDispatch = nullptr;
    return 0;
}

void CLmDocCgm::FollowLink(CLmLinkUri* link)
{
    if (!link || !m_ctrl)
        return;
    const CString documentUrl = link->GetDocumentUrl();
    const CString uri = link->GetUri();
    // The scheme is checked before the control's fragment or the document's own is changed, so a
    // refused link leaves both as they were.
    if (!IsFollowableLink(uri, m_ctrl->GetDocumentUrl()))
        return;
    CString target = m_ctrl->IsHostPageEnabled() ? m_ctrl->GetLinkTarget() : link->GetBehaviour();
    m_ctrl->SetFragment(link->GetFragment());
    m_fragment.Parse(link->GetFragment());
    CString mime;
    FindMimeTypeFromUrl(documentUrl, mime);
    const bool drawing = mime.CompareNoCase("application/lumeno") == 0 || mime.CompareNoCase("image/cgm") == 0 ||
                         mime.CompareNoCase("image/x-cgm") == 0 ||
                         mime.CompareNoCase("image/cgm;Version=4;ProfileId=WebCGM") == 0;
    // A target that is not a drawing goes to the host; an empty document URL means this document
    // and stays here.
    if (!documentUrl.IsEmpty() && !drawing) {
        if (target.CompareNoCase("_replace") == 0)
            target = "_self";
        NavigateLink(uri, target);
        return;
    }
    const char* pictureArgument = m_fragment.GetPictureArgument();
    if (!IsSameDocument(documentUrl)) {
        NavigateLink(uri, pictureArgument ? pictureArgument : "");
        return;
    }
    // Within the same document, a picture argument other than "_replace" names a target frame, so
    // the link is navigated instead of handled in place.
    if (pictureArgument && CString(pictureArgument).CompareNoCase("_replace") != 0) {
        NavigateLink(uri, pictureArgument);
        return;
    }
    const int seqNo = m_fragment.GetPictureSeqNo();
    const char* pictureId = m_fragment.GetPictureId();
    CLmPic* current = GetCurrentPicture();
    // With picture 1 requested, "pictseqno(3)" stores 3, clears the identifier and reopens the
    // document's own path, while "pictseqno(1)" goes on to the view update below.
    if (seqNo > 0 && seqNo != m_requestedNumber) {
        m_requestedNumber = seqNo;
        m_requestedId.Empty();
        CString path = GetPathName();
        OnOpenDocument(path);
    } else if (pictureId && (!current || current->GetTitle().CompareNoCase(pictureId) != 0)) {
        // Number and identifier exclude each other in a request: zero here leaves the identifier
        // to choose the picture.
        m_requestedNumber = 0;
        m_requestedId = pictureId;
        CString path = GetPathName();
        OnOpenDocument(path);
    } else {
        // The wanted picture is already current, so the views just receive the parsed fragment as
        // their hint.
        CDocument::UpdateAllViews(nullptr, 1, &m_fragment);
    }
}
