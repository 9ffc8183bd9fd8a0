// Texts of the picture made hotspots through the text-to-hotspot library,
// and the escape that names the picture for them.
#include "document/lm_doc_cgm.h"

#include "document/region_shapes.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {
constexpr int32_t kPictureEscape = -4000;
constexpr int kSdrInteger = 6;

std::wstring Wide(const CString& text)
{
    // An empty text returns early because the conversion reports a length of zero as an error. The
    // explicit length keeps a terminator out of the result.
    if (text.IsEmpty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), &wide[0], n);
    return wide;
}

CString Narrow(const wchar_t* text)
{
    // Null and empty both give an empty string. Characters the ANSI code page lacks are replaced
    // in the conversion.
    if (!text || !*text)
        return CString();
    const int length = static_cast<int>(std::wcslen(text));
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &narrow[0], n, nullptr, nullptr);
    return CString(narrow);
}

// The filter's run: UTF-16 code units, little-endian, counted in bytes.
std::wstring Utf16(const CixCounted* text)
{
    std::wstring wide;
    if (!text->text || text->length <= 0)
        return wide;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text->text);
    // Units are put together byte by byte, so the run needs no alignment: 41 00 42 00 gives "AB".
    // An odd byte at the end is dropped, and a zero unit ends the text early.
    for (int32_t i = 0; i + 1 < text->length; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        wide.push_back(unit);
    }
    return wide;
}

CLmApsAttr* NewAttribute(CLmAps* owner, const CString& name)
{
    auto* attribute = new CLmApsAttr;
    attribute->SetName(name);
    attribute->SetOwner(owner);
    owner->GetAttributes().Add(attribute);
    return attribute;
}

void AddItem(CLmApsAttr* attribute, CLmSdrItem* item)
{
    item->SetOwner(attribute);
    attribute->GetItems()->Add(item);
}
}  // namespace

// Asks the library whether a text names a target and, if so, makes a hotspot from it. It returns 1
// on every path, with or without a hotspot.
int CLmDocCgm::OnText(const CixCounted* text, const float* box)
{
    if (!m_ctrl || !m_ctrl->IsSpotgenEnabled() || !m_text2Hotspot || !GetCurrentPicture())
        return 1;
    const std::wstring wide = Utf16(text);
    const std::wstring target = Wide(m_ctrl->GetBaseUrl());
    Text2HotspotResult result{};
    if (m_text2Hotspot(nullptr, wide.c_str(), target.c_str(), &result) == 0 || result.error != 0)
        return 1;
    CString link, screenTip;
    // A clear flag leaves its string empty, whatever the result's field holds.
    if (result.flags & 1)
        link = Narrow(result.target);
    if (result.flags & 2)
        screenTip = Narrow(result.name);
    const CString behaviour = Narrow(result.frame);
    // Counted only after the library has accepted the text, so rejected texts leave no gaps in the
    // ids: from 4 the next is Spotgen_5.
    ++m_textHotspotCounter;
    CString id;
    id.Format("Spotgen_%d", static_cast<int>(m_textHotspotCounter));
    CreateTextHotspot(id, screenTip, link, behaviour, box, result.flags);
    return 1;
}

// The box is eight floats, the x and y of four corners in VDC.
void CLmDocCgm::CreateTextHotspot(const CString& id, const CString& screenTip, const CString& link,
                                  const CString& behaviour, const float* box, int32_t flags)
{
    CLmPic* picture = GetCurrentPicture();
    if (!picture)
        return;
    // A hotspot made while an APS is open becomes its child, otherwise it goes to the top level.
    // The list of all APS gets it in both cases.
    CLmAps* opened = picture->GetOpenAps();
    auto* aps = new CLmAps;
    aps->SetDocument(this);
    aps->SetId(id);
    aps->SetType("grobject");
    aps->SetParent(opened);
    if (opened)
        opened->GetChildren().Add(aps);
    else
        picture->GetTopLevelAps().Add(aps);
    picture->GetAllAps().Add(aps);

    // The region is stored as two items, the shape kind 3 for a polygon and then its eight
    // coordinates.
    CLmApsAttr* region = NewAttribute(aps, "region");
    const int32_t polygon = 3;
    auto* kind = new CLmSdrItem;
    kind->SetData(11, 1, &polygon, 0);
    AddItem(region, kind);
    auto* corners = new CLmSdrItem;
    corners->SetData(16, 8, box, 0);
    AddItem(region, corners);
    std::vector<PointF> points;
    for (int i = 0; i < 4; ++i)
        points.emplace_back(box[2 * i], box[2 * i + 1]);
    // The text form needs the VDC coordinates, so it is made before the next call converts the
    // same points in place. The shape is then built from the normalised ones.
    aps->SetAttribute("region", CLmAps::FormatRegion(3, points.data(), 4));
    VdcToNormalized(points.data(), 4);
    if (CTracker* shape = MakeRegionShape(3, points))
        aps->GetRegions().Add(shape);

    if (flags & 1) {
        // The link's three texts go in the order target, own id, behaviour.
        auto* item = new CLmSdrItem;
        item->SetTexts(kSdrFixedString, {link, id, behaviour}, 0);
        AddItem(NewAttribute(aps, "linkURI"), item);
    }
    if (flags & 2) {
        auto* item = new CLmSdrItem;
        item->SetTexts(kSdrFixedString, {screenTip}, 0);
        AddItem(NewAttribute(aps, "screentip"), item);
    }
}

int CLmDocCgm::OnEscape(const int32_t* id, const int32_t* byteCount, const void* data)
{
    if (*id != kPictureEscape)
        return 1;
    // Cleared first, so that a number or name from an earlier escape cannot survive one that
    // carries neither.
    m_escapePictureNumber = -1;
    m_escapePictureName.Empty();
    const int32_t count = *byteCount;
    if (m_decodeSdr && data && count > 0) {
        int32_t type = 0, members = 0, aux = 0;
        void* values = nullptr;
        // Each successful call yields one member, and a result other than 0 ends the loop. Only
        // members with a single value count, and a later one of the same type replaces an earlier
        // one.
        while (m_decodeSdr(data, count, &type, &members, &values, &aux) == 0) {
            if (members == 1 && values && type == kSdrInteger)
                m_escapePictureNumber = *static_cast<const int32_t*>(values);
            else if (members == 1 && values && type == kSdrFixedString) {
                const auto* text = static_cast<const CixSdrString*>(values);
                if (text->text && text->length > 0)
                    m_escapePictureName = CString(text->text, text->length);
            }
            if (m_decodeFree)
                m_decodeFree(values);
            values = nullptr;
        }
    }
    // When decoding gave neither a number nor a name, the raw bytes themselves are taken as the
    // name.
    if (m_escapePictureName.IsEmpty() && m_escapePictureNumber == -1 && data && count > 0)
        m_escapePictureName = CString(static_cast<const char*>(data), count);
    return 1;
}
