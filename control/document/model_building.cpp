// The receivers that turn the filter's reports into pictures, structures,
// attributes, data items and region shapes.
#include "document/lm_doc_cgm.h"

#include "document/region_shapes.h"

#include <vector>

namespace {
constexpr int kSdrIndex = 11;
constexpr int kSdrVdc = 16;

// The count is of floats, not points, and an odd last value is dropped: 5 values give 2 points.
// Null values give an empty vector. Clearing keeps the vector's capacity, so a reused one seldom
// allocates.
void FillPoints(std::vector<PointF>& points, const float* values, int32_t count)
{
    points.clear();
    for (int32_t i = 0; values && i + 1 < count; i += 2)
        points.emplace_back(values[i], values[i + 1]);
}

std::vector<PointF> Points(const float* values, int32_t count)
{
    std::vector<PointF> points;
    FillPoints(points, values, count);
    return points;
}

// One item of type 14 holding the texts.
CLmApsAttr* FixedStringAttribute(CLmAps* owner, const CString& name, const std::vector<CString>& texts)
{
    // The new item goes into the attribute's list and the attribute into the owner's list, so the
    // returned pointer is borrowed and the caller must not delete it.
    auto* attribute = new CLmApsAttr;
    attribute->SetName(name);
    attribute->SetOwner(owner);
    auto* item = new CLmSdrItem;
    item->SetTexts(kSdrFixedString, texts, 0);
    item->SetOwner(attribute);
    attribute->GetItems()->Add(item);
    owner->GetAttributes().Add(attribute);
    return attribute;
}
}  // namespace

int CLmDocCgm::OnProgress(int32_t percent)
{
    if (!m_ctrl)
        return 1;
    CString text;
    text.Format("%i%%", static_cast<int>(percent));
    m_ctrl->SetMessageText(text);
    m_ctrl->ShowProgress(percent);
    return 1;
}

int CLmDocCgm::OnFilterMessage(int32_t, const void*)
{
    return 1;
}

int CLmDocCgm::OnApplicationData(int32_t, const void*)
{
    return 1;
}

// Takes four VDC values, and an extent array of at least six floats whose first element is not
// read here. This has to arrive before regions or primitives, because their normalisation divides
// by the VDC extent stored here.
int CLmDocCgm::OnPictureExtent(const float* vdc, const float* extent)
{
    m_vdcExtent.Set(vdc[0], vdc[1], vdc[2], vdc[3]);
    m_pictureBox.Set(extent[1], extent[2], extent[3], extent[4]);
    m_metricScale = extent[5];
    m_metricSizeMissing = extent[5] == 0.0f ? 1 : 0;
    return 1;
}

int CLmDocCgm::OnBackgroundColor(const COLORREF* color)
{
    if (CLmPic* picture = GetCurrentPicture())
        picture->SetBackgroundColor(*color);
    return 1;
}

int CLmDocCgm::OnBeginPicture(const CixCounted* name)
{
    const CString title = GetCallbackName(name);
    auto* picture = new CLmPic(this);
    picture->SetTitle(title);
    m_pictures.Add(picture);
    // Number and id are completed from each other. With number 0, a title equal to the requested
    // id sets the number to the picture's 1-based place, so a match on the first picture gives 1.
    // With a number already set, the id takes this picture's title instead.
    if (m_requestedNumber == 0 && title.CompareNoCase(m_requestedId) == 0)
        m_requestedNumber = m_pictures.GetSize();
    else if (m_requestedNumber > 0)
        m_requestedId = title;
    return 1;
}

int CLmDocCgm::OnMetafileName(const CixCounted* name)
{
    m_title = GetCallbackName(name);
    return 1;
}

int CLmDocCgm::OnMetafileDescription(const CixCounted* text)
{
    m_description = GetCallbackName(text);
    return 1;
}

int CLmDocCgm::OnMetafileVersion(int32_t version)
{
    m_metafileVersion = version;
    return 1;
}

int CLmDocCgm::OnBeginAps(const CixCounted* id, const CixCounted* type)
{
    CLmPic* picture = GetCurrentPicture();
    if (!picture)
        return 1;
    auto* aps = new CLmAps;
    aps->SetDocument(this);
    // Id and type are set before BeginAps because it files the structure under its id at once; an
    // id set later would not be found by FindApsById.
    aps->SetId(GetCallbackName(id));
    aps->SetType(GetCallbackName(type));
    picture->BeginAps(aps);
    if (m_ctrl && m_ctrl->IsHostPageEnabled())
        AddPageLinks(aps);
    return 1;
}

// The caller has checked m_ctrl, which is used here without a test. Link numbers run from 1 to the
// count, and each link becomes its own linkURI attribute with address, title and target "_top".
// The screentip is added even when there are no links.
void CLmDocCgm::AddPageLinks(CLmAps* aps)
{
    NameValueList* page = m_ctrl->GetNameValueList();
    if (!page)
        return;
    const NameValueList list = *page;
    const CString id = aps->GetId();
    const int links = list.GetLinkCount(id, id.GetLength());
    for (int i = 1; i <= links; ++i)
        FixedStringAttribute(aps, "linkURI",
                             {list.GetLinkHref(id, id.GetLength(), i), list.GetLinkTitle(id, id.GetLength(), i), "_top"});
    FixedStringAttribute(aps, "screentip", {list.GetText(id, id.GetLength())});
}

// Decodes the attribute's data item by item into a new attribute of the open structure. For
// "region" and "viewcontext" it also builds a text form of the coordinates, and for "region" the
// shapes used as the structure's regions. The attribute is added at the end even if nothing could
// be decoded.
int CLmDocCgm::OnApsAttribute(const CixCounted*, const CixCounted* name, const CixCounted* data)
{
    CLmPic* picture = GetCurrentPicture();
    CLmAps* aps = picture ? picture->GetOpenAps() : nullptr;
    if (!aps)
        return 1;
    const CString attributeName = GetCallbackName(name);
    auto* attribute = new CLmApsAttr;
    attribute->SetName(attributeName);
    attribute->SetOwner(aps);
    const bool region = attributeName.CompareNoCase("region") == 0;
    const bool viewContext = attributeName.CompareNoCase("viewcontext") == 0;
    CString shapesText;
    if (region || viewContext)
        aps->SetAttribute(region ? "region" : "viewcontext", shapesText);
    int regionKind = 0;
    if (m_decodeSdr && data->text && data->length > 0) {
        int32_t type = 0, count = 0, aux = 0;
        void* values = nullptr;
        // Each pass yields one item until the decoder answers nonzero. The values are freed at the
        // end of the pass, so the points are copied out first.
        while (m_decodeSdr(data->text, data->length, &type, &count, &values, &aux) == 0) {
            auto* item = new CLmSdrItem;
            item->SetData(type, count, values, aux);
            item->SetOwner(attribute);
            attribute->GetItems()->Add(item);
            const auto* numbers = static_cast<const int32_t*>(values);
            // The region kind comes in an index item ahead of its coordinates and stays in force
            // until the next index item, so several coordinate items can share one kind. Without
            // an index item it is 0.
            if (region && type == kSdrIndex && count > 0 && numbers) {
                regionKind = numbers[0];
            } else if ((region || viewContext) && type == kSdrVdc) {
                std::vector<PointF> points = Points(static_cast<const float*>(values), count);
                if (!shapesText.IsEmpty())
                    shapesText += " ";
                // The text is made from the VDC points, so this must come before the conversions
                // below, which overwrite the same points with normalised values. Several shapes
                // are joined by a space.
                shapesText += CLmAps::FormatRegion(region ? regionKind : 1, points.data(),
                                                   static_cast<int>(points.size()));
                if (region) {
                    // Two points of an ellipse are its centre and its radii: lengths.
                    if (regionKind == 2 && points.size() == 2) {
                        // The centre is a position and loses the extent's origin; the radii are
                        // lengths and are only divided. In an extent whose top is 100 and bottom 0
                        // the height is -100, so a radius of 20 becomes -0.2 and is turned into
                        // 0.2.
                        VdcToNormalized(&points[0], 1);
                        VdcSizeToNormalized(&points[1], 1);
                        points[1] = PointF(points[1].x < 0 ? -points[1].x : points[1].x,
                                           points[1].y < 0 ? -points[1].y : points[1].y);
                    } else {
                        VdcToNormalized(points.data(), static_cast<int>(points.size()));
                    }
                    if (CTracker* shape = MakeRegionShape(regionKind, points))
                        aps->GetRegions().Add(shape);
                }
                aps->SetAttribute(region ? "region" : "viewcontext", shapesText);
            }
            if (m_decodeFree)
                m_decodeFree(values);
            values = nullptr;
        }
    }
    aps->GetAttributes().Add(attribute);
    return 1;
}

// Decides whether the filter should report primitives for this structure. Regions already given by
// a "region" attribute take precedence, so the answer is then 0. A grnode qualifies only inside
// another structure, and types outside those compared here get 0.
int CLmDocCgm::OnBeginApsBody(const CixCounted*)
{
    CLmPic* picture = GetCurrentPicture();
    CLmAps* aps = picture ? picture->GetOpenAps() : nullptr;
    if (!aps || aps->GetRegions().GetSize() > 0)
        return 0;
    const CString type = aps->GetType();
    if (type.CompareNoCase("grobject") == 0 || type.CompareNoCase("para") == 0 ||
        type.CompareNoCase("subpara") == 0)
        return 1;
    return type.CompareNoCase("grnode") == 0 && aps->GetParent() ? 1 : 0;
}

int CLmDocCgm::OnApsPrimitive(const CixCounted* id, int32_t count, const CixShape* shapes)
{
    CLmPic* picture = GetCurrentPicture();
    if (!picture || count <= 0)
        return 1;
    const CString reported = GetCallbackName(id);
    // The open structure is tried first, so with duplicate ids it is preferred over another of the
    // same id. Otherwise the id map is searched, which lets primitives reach a structure that has
    // already ended.
    CLmAps* target = picture->GetOpenAps();
    if (!target || target->GetId() != reported)
        target = picture->FindApsById(reported);
    if (!target)
        return 1;
    auto* group = new CArrayOf<CTracker*>;
    for (int32_t i = 0; i < count; ++i) {
        const CixShape& shape = shapes[i];
        if (shape.pointCount <= 0 || !shape.points)
            continue;
        // The line width is converted as a horizontal length: 2 units in an extent 200 wide give a
        // margin of 0.01.
        PointF width(shape.lineWidth, 0);
        VdcSizeToNormalized(&width, 1);
        // The member vector is refilled for each shape to save allocations, so its points are
        // valid only until the next FillPoints. There are two floats to a point, hence the doubled
        // count.
        std::vector<PointF>& points = m_shapePoints;
        FillPoints(points, shape.points, 2 * shape.pointCount);
        if (shape.kind == 2 && points.size() == 2) {
            VdcToNormalized(&points[0], 1);
            VdcSizeToNormalized(&points[1], 1);
        } else {
            VdcToNormalized(points.data(), static_cast<int>(points.size()));
        }
        CTracker* tracker = MakeRegionShape(shape.kind, points, shape.edgeFlags);
        if (!tracker)
            continue;
        tracker->SetLineMargin(width.x);
        group->Add(tracker);
    }
    // One group is added per report, even if each of its shapes was skipped.
    target->GetPrimitiveRegions().Add(group);
    return 1;
}

int CLmDocCgm::OnEndAps(const CixCounted*)
{
    CLmPic* picture = GetCurrentPicture();
    CLmAps* aps = picture ? picture->GetOpenAps() : nullptr;
    if (!aps)
        return 1;
    // EndAps makes the parent the open structure, so the pointer is fetched beforehand. It also
    // files the structure by its "name" attribute, which must therefore be in place by now; the
    // default added below plays no part in that.
    picture->EndAps();
    const CString type = aps->GetType();
    CLmApsAttrArray found;
    if ((type == "layer" || type == "grobject" || type == "para" || type == "subpara") &&
        aps->GetAttributesByName("interactivity", found) == 0) {
        // The default is the structure's own: its children keep what the file gave them.
        auto* attribute = new CLmApsAttr;
        attribute->SetNameValue("interactivity", "on");
        attribute->SetOwner(aps);
        aps->GetAttributes().Add(attribute);
    }
    return 1;
}
