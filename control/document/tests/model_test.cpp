// Structured data items, attributes, the typed arrays and the structure's
// attribute, link and view-context operations.
#include "document/aps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Follows structured data upwards from typed values in an item, through attributes, to structures
// and the arrays that search them. The fixture notes the number of live CCmdTarget objects before
// a test and compares it afterwards, so whatever a test creates must be released by it or by an
// owner it was given to. Structure makes the sample structures. SetData and SetAttribute do most
// of the feeding, and several tests overwrite an attribute's text item with numbers to get shapes
// that SetAttribute does not produce.
class Model : public ::testing::Test {
protected:
    void SetUp() override { baseline = CCmdTarget::LiveObjects(); }
    void TearDown() override { EXPECT_EQ(CCmdTarget::LiveObjects(), baseline) << "objects left alive"; }
    long baseline = 0;
};

TEST_F(Model, ItemsFromDecodedValues)
{
    // Type and extra value together choose the cell's tag: type 21 gives a real with extra value 1
    // and a 32-bit integer with 0. Type 7 still yields one cell, but without a value.
    struct Case {
        int32_t type, extra;
        std::vector<unsigned char> bytes;
        int16_t tag;
        const char* first;  // the first value as text
    } cases[] = {
        {12, 0, {0, 0, 0x20, 0x40}, kCellReal, "2.5"},
        {21, 1, {0, 0, 0x80, 0x3F}, kCellReal, "1"},
        {21, 0, {7, 0, 0, 0}, kCellInt32, "7"},
        {6, 0, {0xFE, 0xFF, 0xFF, 0xFF}, kCellInt32, "-2"},
        {8, 0, {0xFF, 0xFF, 0xFF, 0xFF}, kCellInt8, "-1"},
        {18, 0, {0xFF, 0, 0, 0}, kCellUInt8, "255"},
        {9, 0, {0x00, 0x80, 0xFF, 0xFF}, kCellInt16, "-32768"},
        {22, 0, {0x00, 0x80, 0, 0}, kCellUInt16, "32768"},
        {19, 0, {0xFF, 0xFF, 0xFF, 0xFF}, kCellUInt32, "4294967295"},
        {5, 0, {3, 0, 0, 0}, kCellInt32, "3"},
        {7, 0, {}, kCellNone, ""},
    };
    for (const Case& c : cases) {
        CLmSdrItem* item = new CLmSdrItem;
        ASSERT_EQ(item->SetData(c.type, 1, c.bytes.data(), c.extra), 1) << c.type;
        ASSERT_EQ(item->GetValues().size(), 1u);
        const SdrValueCell& cell = item->GetValues()[0];
        EXPECT_EQ(cell.tag, c.tag) << c.type;
        std::string text;
        // The tag decides which member may be read. The 8-bit members are promoted to int by
        // to_string and come out as digits, not characters.
        switch (cell.tag) {
        case kCellReal: text = std::to_string(cell.value.real); break;
        case kCellInt32: text = std::to_string(cell.value.int32); break;
        case kCellInt8: text = std::to_string(cell.value.int8); break;
        case kCellUInt8: text = std::to_string(cell.value.uint8); break;
        case kCellInt16: text = std::to_string(cell.value.int16); break;
        case kCellUInt16: text = std::to_string(cell.value.uint16); break;
        case kCellUInt32: text = std::to_string(cell.value.uint32); break;
        default: break;
        }
        // to_string writes a real with six decimals, "2.500000" for 2.5, so reals are compared as
        // numbers and the rest as text.
        if (cell.tag == kCellReal)
            EXPECT_EQ(std::stof(text), std::stof(c.first)) << c.type;
        else
            EXPECT_EQ(text, c.first) << c.type;
        item->ExternalRelease();
    }
}

TEST_F(Model, NarrowIntegersArriveAsThirtyTwoBitValues)
{
    // As the filter's decoder delivers them: one 32-bit value each.
    const int32_t values[3] = {2, -1, 300};
    for (int32_t type : {8, 9, 18, 22}) {
        CLmSdrItem* item = new CLmSdrItem;
        // The source advances by 32 bits per value whatever the width of the type; stepping by one
        // or two bytes would give wrong second and third values.
        ASSERT_EQ(item->SetData(type, 3, values, 0), 3);
        const std::vector<SdrValueCell>& cells = item->GetValues();
        const bool is16 = type == 9 || type == 22;
        const bool isSigned = type == 8 || type == 9;
        std::vector<long> got;
        for (const SdrValueCell& c : cells)
            got.push_back(is16 ? (isSigned ? c.value.int16 : c.value.uint16) : (isSigned ? c.value.int8 : c.value.uint8));
        // Values are cut to the width of the type: 300 does not fit 8 bits and leaves 300 - 256 =
        // 44, signed or not. In the unsigned types -1 turns into 255 or 65535.
        std::vector<long> want = {2, isSigned ? -1L : (is16 ? 65535L : 255L), is16 ? 300L : (isSigned ? 44L : 44L)};
        EXPECT_EQ(got, want) << type;
        item->ExternalRelease();
    }
}

TEST_F(Model, TextItemsAndEmptyItems)
{
    // The second character is a zero and the array is longer than the length of 3 given below, so
    // neither a zero nor the end of the array may decide where the text stops.
    const char characters[] = {'a', '\0', 'b', 'c', 'd'};
    SdrString strings[] = {{3, characters}, {0, nullptr}};
    CLmSdrItem* item = new CLmSdrItem;
    ASSERT_EQ(item->SetData(14, 2, strings, 1), 2);
    EXPECT_EQ(item->GetValues()[0].textLength, 3);
    // Four bytes are compared to take in the closing zero; a string comparison would stop at the
    // inner one.
    EXPECT_EQ(std::memcmp(item->GetValues()[0].text.data(), "a\0b\0", 4), 0) << "cut to its length, zero after";
    EXPECT_STREQ(item->GetValues()[1].Text(), "");

    SdrString enumerated[] = {{4, "open"}};
    ASSERT_EQ(item->SetData(5, 1, enumerated, 1), 1);
    EXPECT_EQ(item->GetValues()[0].tag, kCellText) << "type 5 with extra value 1 holds texts";

    int32_t values[] = {1, 2, 3};
    // A type that is not accepted does not leave the earlier text in place: the item falls back to
    // type 0, no values and extra value -1.
    EXPECT_EQ(item->SetData(23, 3, values, 0), 0);
    EXPECT_EQ(item->GetType(), 0);
    EXPECT_EQ(item->GetCount(), 0);
    EXPECT_EQ(item->GetExtraValue(), -1);
    item->ExternalRelease();

    CLmApsAttr* attribute = new CLmApsAttr;
    // An empty value still makes one item with one empty text, so code that takes the first item
    // finds it.
    attribute->SetNameValue("screentip", "");
    ASSERT_EQ(attribute->GetItems()->GetSize(), 1);
    const CLmSdrItem* only = attribute->GetItems()->GetAt(0);
    EXPECT_EQ(only->GetType(), 14);
    EXPECT_EQ(only->GetCount(), 1);
    EXPECT_EQ(only->GetExtraValue(), 1);
    EXPECT_STREQ(only->GetValues()[0].Text(), "");
    EXPECT_EQ(only->GetOwner(), attribute);
    attribute->ExternalRelease();
}

CLmAps* Structure(const char* id, const char* type)
{
    CLmAps* aps = new CLmAps;
    aps->SetId(id);
    aps->SetType(type);
    return aps;
}

TEST_F(Model, ArraysAndSearches)
{
    // The array does not delete its structures when destroyed, which is why the test ends with
    // RemoveAndDeleteAll.
    CLmApsArray owner;
    CLmAps* pump = Structure("pump", "grobject");
    CLmAps* valve = Structure("valve-1", "grobject");
    CLmAps* layer = Structure("l1", "layer");
    owner.Add(pump);
    owner.Add(valve);
    owner.Add(layer);
    // Searches have to step over this null element: "*" finds 3 although the size is 4.
    owner.Add(nullptr);
    EXPECT_EQ(owner.GetAt(-1), nullptr);
    EXPECT_EQ(owner.GetAt(4), nullptr);
    EXPECT_EQ(CLmApsArray().GetAt(0), nullptr);

    valve->SetAttribute("name", "Valve 1");
    layer->SetAttribute("Name", "VALVE 1");
    CLmApsAttr* other = pump->SetAttribute("name", "x");
    int32_t number = 1;
    // The value search must pass over an attribute whose name fits but whose item holds an
    // integer.
    other->GetItems()->GetAt(0)->SetData(6, 1, &number, 0);  // not a string

    CLmApsArray found;
    EXPECT_EQ(owner.FindById("*", found), 3);
    EXPECT_EQ(found.GetAt(2), layer);
    EXPECT_EQ(owner.FindById("PUMP", found), 1);
    EXPECT_EQ(found.GetAt(0), pump);
    EXPECT_EQ(owner.FindByType("GROBJECT", found), 2);
    EXPECT_EQ(owner.FindByType("*", found), 0) << "no wildcard for types";
    // Name and value are both matched without regard to letter case, so "name" with "Valve 1" and
    // "Name" with "VALVE 1" are both found. The result array is refilled by each search, so valve
    // replaces the earlier hits at 0.
    EXPECT_EQ(owner.FindByAttributeValue("Name", "valve 1", found), 2);
    EXPECT_EQ(found.GetAt(0), valve);
    EXPECT_EQ(found.GetAt(1), layer);

    // A search result shares the structures: destroying it leaves them.
    { CLmApsArray copy(found); }
    EXPECT_EQ(layer->GetId(), "l1");

    // Lives on the stack, so deleting it through the array would be an error; the array must first
    // check that it holds the structure.
    CLmAps stranger;
    owner.RemoveAndDelete(&stranger);  // not held: nothing deleted
    EXPECT_EQ(owner.GetSize(), 4);

    CLmAps* outside = Structure("outside", "grobject");
    CLmApsArray victims;
    victims.Add(pump);
    victims.Add(outside);
    victims.Add(layer);
    // Pump and layer are deleted and outside is spared, which leaves valve and the null element, 4
    // - 2 = 2. The list of victims is emptied because two of its pointers no longer lead anywhere.
    owner.RemoveAndDeleteFrom(victims);
    EXPECT_EQ(victims.GetSize(), 0);
    EXPECT_EQ(owner.GetSize(), 2);
    EXPECT_EQ(owner.GetAt(0), valve);
    EXPECT_EQ(outside->GetId(), "outside") << "not held by the array: untouched";
    outside->ExternalRelease();
    owner.RemoveAndDeleteAll();
}

TEST_F(Model, StructureAttributes)
{
    CLmAps* parent = Structure("p1", "grnode");
    CLmAps* child = Structure("c1", "grobject");
    parent->GetChildren().Add(child);
    // The test sets the link to the parent itself, beside adding the child to the parent's list.
    child->SetParent(parent);

    // The lookup ignores letter case here, unlike the ones for region and viewcontext below.
    EXPECT_EQ(parent->GetAttributeValue("APSID"), "p1") << "SetId adds apsid";
    parent->SetAttribute("region", "1 0 0 1 1");
    parent->SetAttribute("viewcontext", "1 0 0 5 5");
    EXPECT_EQ(parent->GetAttributeValue("region"), "1 0 0 1 1");
    EXPECT_EQ(parent->GetAttributeValue("viewcontext"), "1 0 0 5 5");
    EXPECT_EQ(parent->GetAttributeValue("Region"), "") << "only the exact name is the text";
    // A grnode refuses this attribute, and the null result has to be expected by callers that go
    // on to use the attribute.
    EXPECT_EQ(parent->SetAttribute("layername", "x"), nullptr);
    EXPECT_EQ(parent->GetAttributeValue("layername"), "");

    parent->SetAttribute("Visibility", "off");  // not exactly "visibility": the children keep theirs
    EXPECT_EQ(child->GetAttributeValue("visibility"), "");
    // The exact lower-case name is also written to the children, while the lookup on the child
    // ignores letter case.
    parent->SetAttribute("visibility", "on");
    EXPECT_EQ(child->GetAttributeValue("VISIBILITY"), "on");
    CLmApsAttrArray both;
    // The earlier "Visibility" is found again and takes over the new spelling along with the new
    // value.
    EXPECT_EQ(parent->GetAttributesByName("visibility", both), 1) << "rewritten, not added";
    EXPECT_EQ(both.GetAt(0)->GetName(), "visibility");

    parent->SetScreenTip("Tip");
    EXPECT_EQ(parent->GetScreenTip(), "Tip");
    // Removal reaches the children as well, in step with the way the value got there.
    parent->RemoveAttribute("visibility");
    EXPECT_EQ(parent->GetAttributeValue("visibility"), "");
    EXPECT_EQ(child->GetAttributeValue("visibility"), "");

    parent->AddLink("a.cgm#x", "A", "zoom");
    parent->AddLink("b.htm", "B", "");
    EXPECT_EQ(parent->GetLinkCount(), 2);
    parent->RemoveLinks();
    EXPECT_EQ(parent->GetLinkCount(), 0);
    CLmAps* layer = Structure("l", "layer");
    layer->AddLink("a.cgm", "", "");
    EXPECT_EQ(layer->GetLinkCount(), 0) << "a layer has no links";
    layer->ExternalRelease();
    // Also frees the child, which the fixture's count of live objects confirms.
    parent->ExternalRelease();
}

TEST_F(Model, ViewContextAndRegionText)
{
    CLmAps* aps = Structure("v", "grobject");
    // A left edge of -1 is the sign that the structure has no view context.
    EXPECT_EQ(aps->GetViewContext().left, -1.0f);
    CLmApsAttr* attribute = aps->SetAttribute("ViewContext", "");
    float corners[] = {1, 2, 3, 4};
    // Replaces the empty text item with four reals, read as left, top, right and bottom.
    attribute->GetItems()->GetAt(0)->SetData(16, 4, corners, 0);
    RectF box = aps->GetViewContext();
    EXPECT_EQ(box.left, 1.0f);
    EXPECT_EQ(box.bottom, 4.0f);
    attribute->GetItems()->GetAt(0)->SetData(16, 3, corners, 0);
    EXPECT_EQ(aps->GetViewContext().left, -1.0f) << "three values are not a view context";
    PointF points[] = {{0.25f, 0.5f}, {1, 0}};
    // Coordinates follow the leading number as x and y in turn, with six decimals, so two points
    // give four numbers.
    EXPECT_EQ(CLmAps::FormatRegion(2, points, 2), "2 0.250000 0.500000 1.000000 0.000000");
    aps->ExternalRelease();
}

}  // namespace
