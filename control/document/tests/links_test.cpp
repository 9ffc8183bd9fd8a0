// Links: URIs cut into parts, the owning link array, a structure's link
// operations, and a structure handing itself to a visitor.
#include "document/aps.h"
#include "document/link_uri.h"
#include "document/visitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks links at three levels: a URI cut into parts, an array that owns link objects, and
// structures that keep their links as attributes. The array test follows ownership through a
// file-level counter that CountedLink raises on destruction. The structure tests read the same
// attributes back by index and as an array, and the two ways treat a malformed link differently.
// WithLinks supplies a structure with two links, which its caller has to release.
TEST(Links, UriParts)
{
    struct Row {
        const char* uri;
        const char* scheme;
        const char* directory;
        const char* file;
        const char* query;
        const char* fragment;
        const char* document;
    } rows[] = {
        {"http://host/dir/a.cgm?q=1#id(pump)", "http://", "host/dir/", "a.cgm", "q=1", "id(pump)",
         "http://host/dir/a.cgm"},
        {"a.cgm?id(pump)", "", "", "a.cgm", "id(pump)", "id(pump)", "a.cgm"},
        {"#name(valve)", "", "", "", "", "name(valve)", ""},
        {"file://C:\\draw\\b.cgm", "file://", "C:/draw/", "b.cgm", "", "", "file://C:/draw/b.cgm"},
        {"", "", "", "", "", "", ""},
    };
    // A URI without '#' gives the text after '?' as both query and fragment, as in the second row;
    // with both marks they stay apart. The document URL drops both. Backslashes turn into slashes
    // in the parts, while GetUri returns the text as given.
    for (const Row& row : rows) {
        CLmLinkUri link(row.uri, "T", "_blank");
        EXPECT_EQ(link.GetUri(), row.uri);
        EXPECT_EQ(link.GetScheme(), row.scheme) << row.uri;
        EXPECT_EQ(link.GetDirectory(), row.directory) << row.uri;
        EXPECT_EQ(link.GetFile(), row.file) << row.uri;
        EXPECT_EQ(link.GetQuery(), row.query) << row.uri;
        EXPECT_EQ(link.GetFragment(), row.fragment) << row.uri;
        EXPECT_EQ(link.GetDocumentUrl(), row.document) << row.uri;
    }
    CLmLinkUri link("a.cgm#x", "A title", "_replace");
    EXPECT_EQ(link.Describe(), "'a.cgm#x' 'A title' '_replace'");
    link.SetUri("b.cgm");
    EXPECT_EQ(link.GetFragment(), "") << "the parts of the earlier URI are gone";
    EXPECT_EQ(CLmLinkUri().Describe(), "'' '' ''");
}

int destroyed = 0;

class CountedLink : public CLmLinkUri {
public:
    using CLmLinkUri::CLmLinkUri;
    // Reached through a CLmLinkUri pointer when the array deletes its elements, so the count
    // relies on the base destructor being virtual.
    ~CountedLink() override { ++destroyed; }
};

TEST(Links, TheArrayOwnsItsLinksAndCopiesThem)
{
    // The counter outlives the test, so a repeated run has to start from zero.
    destroyed = 0;
    {
        CLmLinkUriArray links;
        links.Add(new CountedLink("a.cgm", "A", "zoom"));
        links.Add(nullptr);
        links.Add(new CountedLink("b.htm", "B", ""));
        // An index outside the array gives null, the same answer as the null element at 1, so the
        // caller cannot tell them apart by the result.
        EXPECT_EQ(links.GetAt(-1), nullptr);
        EXPECT_EQ(links.GetAt(3), nullptr);
        // The copied links are plain CLmLinkUri objects and do not raise the counter. It therefore
        // counts originals: a.cgm and b.htm at the removal, c.cgm when the scope ends.
        CLmLinkUriArray copy(links);
        ASSERT_EQ(copy.GetSize(), 3);
        EXPECT_EQ(copy.GetAt(1), nullptr) << "a null element stays null";
        EXPECT_NE(copy.GetAt(0), links.GetAt(0)) << "independent links";
        EXPECT_EQ(copy.GetAt(2)->Describe(), "'b.htm' 'B' ''");
        links.RemoveAndDeleteAll();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(copy.GetAt(0)->GetUri(), "a.cgm") << "the copy outlives the original's links";
        links.Add(new CountedLink("c.cgm", "", ""));
        // Assignment drops the three elements held before and takes a copy of the one in links.
        copy = links;
        ASSERT_EQ(copy.GetSize(), 1);
        EXPECT_EQ(copy.GetAt(0)->GetUri(), "c.cgm");
    }
    EXPECT_EQ(destroyed, 3) << "the destructor deletes what the array holds";
}

CLmAps* WithLinks()
{
    CLmAps* aps = new CLmAps;
    aps->SetId("valve");
    aps->SetType("grobject");
    aps->AddLink("a.cgm#id(pump)", "Pump", "_self");
    aps->AddLink("b.htm", "", "_blank");
    return aps;
}

TEST(Links, StructureLinks)
{
    // Compared again at the end, after both structures are released, to show that their attributes
    // and items went with them.
    long baseline = CCmdTarget::LiveObjects();
    CLmAps* aps = WithLinks();
    // A "linkuri" attribute from a file, in another letter case and of another shape.
    CLmApsAttr* odd = new CLmApsAttr;
    odd->SetNameValue("linkuri", "only one text");
    odd->SetOwner(aps);
    aps->GetAttributes().Add(odd);
    // The count goes by attribute name without regard to letter case and ignores the shape, so the
    // odd attribute is included.
    EXPECT_EQ(aps->GetLinkCount(), 3);

    struct Row {
        int index;
        const char* uri;
        const char* title;
    } rows[] = {
        {0, "'a.cgm#id(pump)' 'Pump' '_self'", "Pump"},
        {1, "'b.htm' '' '_blank'", ""},
        {2, "", ""},  // one value: not a link
        {3, "", "Wrong link uri number"},
        {-1, "", "Wrong link uri number"},
    };
    // The two kinds of failure differ in the title: index 2 exists but is no link and gives an
    // empty title, while 3 and -1 lie outside the range and give the error text. The URI is empty
    // for both.
    for (const Row& row : rows) {
        EXPECT_EQ(aps->GetLinkUri(row.index), row.uri) << row.index;
        EXPECT_EQ(aps->GetLinkTitle(row.index), row.title) << row.index;
    }

    CLmLinkUriArray links;
    // Malformed links are left out, so a position in this array need not equal the index that
    // GetLinkUri takes.
    aps->GetLinks(links);
    ASSERT_EQ(links.GetSize(), 2) << "only attributes of the link shape";
    EXPECT_EQ(links.GetAt(0)->GetFragment(), "id(pump)");
    EXPECT_EQ(links.GetAt(1)->GetBehaviour(), "_blank");

    aps->SetLinkUri("c.cgm#x");
    EXPECT_EQ(aps->GetLinkCount(), 1) << "every earlier link removed";
    EXPECT_EQ(aps->GetLinkUri(0), "'c.cgm#x' '' ''");

    CLmAps* layer = new CLmAps;
    layer->SetType("layer");
    layer->SetLinkUri("d.cgm");
    EXPECT_EQ(layer->GetLinkCount(), 0) << "a layer keeps no link";
    layer->ExternalRelease();
    aps->ExternalRelease();
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline);
}

TEST(Links, OnlyFixedStringItemsAreLinks)
{
    CLmAps* aps = new CLmAps;
    CLmApsAttr* attribute = aps->SetAttribute("LinkUri", "");
    CLmSdrItem* item = attribute->GetItems()->GetAt(0);
    // Three texts of the fixed string type make up a link: URI, title and behaviour, in that
    // order.
    item->SetTexts(kSdrFixedString, {"u.cgm", "x", "_self"}, -1);
    EXPECT_EQ(aps->GetLinkUri(0), "'u.cgm' 'x' '_self'");
    int32_t numbers[] = {1, 2, 3};
    // The item still holds three values, so the count alone does not make it a link.
    item->SetData(6, 3, numbers, 0);  // integers: not the link's data type
    EXPECT_EQ(aps->GetLinkUri(0), "");
    EXPECT_EQ(aps->GetLinkTitle(0), "") << "a link of another shape, not one outside the range";
    CLmLinkUriArray links;
    aps->GetLinks(links);
    EXPECT_EQ(links.GetSize(), 0);
    aps->ExternalRelease();
}

class RecordingVisitor : public CLmVisitor {
public:
    void Visit(CLmAps* aps, SIZE size, bool frame) override
    {
        // The three vectors grow together, so one index describes one visit. The pointers are kept
        // as they are, and the test reads them before it releases the structure.
        visited.push_back(aps);
        sizes.push_back(size);
        frames.push_back(frame);
    }
    std::vector<CLmAps*> visited;
    std::vector<SIZE> sizes;
    std::vector<bool> frames;
};

TEST(Links, AcceptHandsTheStructureToTheVisitor)
{
    CLmAps* aps = WithLinks();
    RecordingVisitor visitor;
    aps->Accept(visitor, SIZE{640, 480}, true);
    // A second call with another size and flag shows that the arguments are passed on anew.
    aps->Accept(visitor, SIZE{10, 20}, false);
    ASSERT_EQ(visitor.visited.size(), 2u);
    EXPECT_EQ(visitor.visited[0], aps);
    EXPECT_EQ(visitor.sizes[0].cx, 640);
    EXPECT_EQ(visitor.sizes[1].cy, 20);
    EXPECT_TRUE(visitor.frames[0]);
    EXPECT_FALSE(visitor.frames[1]);
    aps->ExternalRelease();
}

}  // namespace
