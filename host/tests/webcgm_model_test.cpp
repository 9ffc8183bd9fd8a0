// Pictures, structures, attributes and node lists of the script object
// model, from JScript on corpus drawings; what the scripts read is checked
// against the document's own model.
#include "document/aps.h"
#include "document/pic.h"
#include "document/webcgm/app_structure.h"
#include "document/webcgm/attr.h"
#include "document/webcgm/node_list.h"
#include "document/webcgm/picture.h"
#include "webcgm_page.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Checks the script object model against the C++ model of the same drawing: expected texts are
// built from the picture and its structures, then compared with what JScript reads. Each test
// calls Open first, which loads a drawing, starts the script engine and defines the helpers and
// the globals d and p. Tables of rows then run through Check in order, and later rows build on
// variables and changes left by earlier ones. Tear down drops the engine before the page and
// expects the live object count to be back at its starting value.
const std::string kS1000d = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const std::string kAta = std::string(CGM_CORPUS_DIR) + "/col_disassembly.cgm";

// code() turns a call into its error number, or 'none' if nothing is thrown. r4 rounds to four
// decimals and maps negative zero to 0, so that m6 can print the six matrix members as comparable
// text. ids() joins the structure ids of a list in order.
const char* kHelpers =
    "function code(f) { try { f(); return 'none'; } catch (e) { return e.number; } }"
    "function r4(x) { var v = Math.round(x * 10000) / 10000; return v == 0 ? 0 : v; }"
    "function m6(m) { return [r4(m.a), r4(m.b), r4(m.c), r4(m.d), r4(m.e), r4(m.f)].join(' '); }"
    "function ids(list) { var t = []; for (var i = 0; i < list.count; i++) t.push(list.item(i).apsId); "
    "return t.join(' '); }";

// WebCGM's INDEX_SIZE_ERR (1) as a control error: 0x800A0001.
const char* kIndexError = "-2146828287";

// Fixture whose SetUp makes only the control; each test picks its drawing through Open. The page
// and script pointers are raw and are given up in TearDown.
class Model : public ::testing::Test {
protected:
    Model() : install(StagingFolder()) {}
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        baseline = CCmdTarget::LiveObjects();
        page = new PageControl;
    }
    void TearDown() override
    {
        // Still null if Open failed before the engine was made, which delete accepts.
        delete scripts;
        page->ExternalRelease();
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline) << "every script object is gone with the page";
        CoUninitialize();
    }
    // To be called once, at the start of a test: it overwrites scripts without deleting an earlier
    // engine. Its assertions leave only this method, so the calling test goes on after a failure.
    void Open(const std::string& path)
    {
        ASSERT_TRUE(page->Open(path));
        // Borrowed from the document. A reload from script replaces the model, so the pointer is
        // for use before that.
        picture = page->Document()->GetCurrentPicture();
        ASSERT_NE(picture, nullptr);
        scripts = new WebCGMScripts(page);
        ASSERT_TRUE(scripts->Run(kHelpers)) << scripts->LastError();
        ASSERT_TRUE(scripts->Run("var d = ctl.getWebCGMDocument(); var p = d.firstPicture;")) << scripts->LastError();
    }
    // Runs each row's setup, then compares its expression as text. Script state carries over from
    // row to row, so their order matters. A setup that fails ends the table, while a wrong value
    // is reported and the next row still runs.
    void Check(const std::vector<ScriptRow>& rows)
    {
        for (const ScriptRow& row : rows) {
            ASSERT_TRUE(scripts->Run(row.setup)) << row.setup << ": " << scripts->LastError();
            EXPECT_EQ(scripts->Eval(row.expression), row.expected) << row.setup << " / " << row.expression;
        }
    }
    std::string Eval(const std::string& expression) { return scripts->Eval(expression); }

    InstallPathScope install;
    long baseline = 0;
    PageControl* page = nullptr;
    WebCGMScripts* scripts = nullptr;
    CLmPic* picture = nullptr;
};

TEST_F(Model, TheTreeIsTheStructureTree)
{
    Open(kS1000d);
    CLmApsArray& top = picture->GetTopLevelAps();
    ASSERT_GE(top.GetSize(), 1);
    CLmAps* layer = top.GetAt(0);
    CLmApsArray& kids = layer->GetChildren();
    // At least three children are needed so that the first, second and last are different
    // structures in the sibling checks.
    ASSERT_GE(kids.GetSize(), 3);
    const std::string L = layer->GetId().str();
    const std::string k0 = kids.GetAt(0)->GetId().str(), k1 = kids.GetAt(1)->GetId().str();
    const std::string kLast = kids.GetAt(kids.GetSize() - 1)->GetId().str();
    // The first child's first child has no children of its own.
    ASSERT_GE(kids.GetAt(0)->GetChildren().GetSize(), 1);
    // Rows below use this structure as leaf and expect a null child list from it, not an empty
    // one.
    ASSERT_EQ(kids.GetAt(0)->GetChildren().GetAt(0)->GetChildren().GetSize(), 0);
    // L is the top-level layer and k its first child; the rows below rely on both globals.
    scripts->Run("var L = p.getAppStructureById('" + L + "'); var k = L.firstChild;");
    // join() writes null as empty text. The picture row therefore has two spaces where parentNode
    // is null, and the layer row ends in three, for parent, next and previous sibling: a top-level
    // structure does not name the picture as its parent. Comparisons with === check that every
    // route to a node gives the same script object. The tag name search counts direct children for
    // an empty name and finds nothing for 'layer', even though a layer is there.
    Check({
        {"", "[p.nodeName, p.nodeType, p.parentNode, '[' + p.nodeValue + ']', p.ownerPicture === p].join(' ')",
         "#picture 1  [] true"},
        {"", "p.childNodes.count", std::to_string(top.GetSize())},
        {"", "p.childNodes.item(0) === L && p.firstChild === L && p.hasChildNodes()", "true"},
        {"", "[L.nodeName, L.nodeType, L.apsId, L.parentNode, L.nextSibling, L.previousSibling].join(' ')",
         ("layer 2 " + L + "   ")},
        {"", "L.childNodes.count", std::to_string(kids.GetSize())},
        {"", "L.childNodes === L.childNodes && L.ownerPicture === p && k.ownerPicture === p", "true"},
        {"", "[k.apsId, k.nextSibling.apsId, L.lastChild.apsId].join(' ')", (k0 + " " + k1 + " " + kLast)},
        {"", "k.previousSibling === null && L.lastChild.nextSibling === null", "true"},
        {"", "k.nextSibling.previousSibling === k && k.parentNode === L", "true"},
        {"var leaf = k.firstChild",
         "[leaf.childNodes === null, !leaf.hasChildNodes(), leaf.firstChild === null, leaf.lastChild === null].join()",
         "true,true,true,true"},
        {"", "[k.hasAttributes(), p.hasAttributes(), L.hasAttributes()].join()", "true,true,true"},
        {"", "k.childNodes.count + ' ' + k.firstChild.parentNode.apsId",
         std::to_string(kids.GetAt(0)->GetChildren().GetSize()) + " " + k0},
        {"", "p.getElementsByTagNameNS('', '').count + ' ' + p.getElementsByTagNameNS('', 'layer').count",
         (std::to_string(top.GetSize()) + " 0")},
        {"var none = leaf.getElementsByTagNameNS('', '')", "none === null", "true"},
        {"", "p.getAppStructureById('nothing') === null && p.getAppStructureById('" + L + "x') === null", "true"},
        {"", "p.getAppStructureById('" + k1 + "') === L.childNodes.item(1)", "true"},
        {"", "ids(k.toNodeList()) + ' ' + (k.toNodeList().item(0) === k)", (k0 + " true")},
    });
    // Names: the structures filed under the "name" attribute.
    const std::string name = kids.GetAt(1)->GetName().str();
    // An empty name would turn the lookup below into a different question.
    ASSERT_FALSE(name.empty());
    CLmApsArray named = picture->GetApsByName(name.c_str());
    std::string expected;
    // Puts the separator before every id but the first, to match what the script helper builds
    // with join.
    for (int i = 0; i < named.GetSize(); ++i)
        expected += (i ? " " : "") + named.GetAt(i)->GetId().str();
    EXPECT_EQ(Eval("ids(p.getAppStructuresByName('" + name + "'))"), expected);
    // A name without a match gives an empty list, not null.
    EXPECT_EQ(Eval("p.getAppStructuresByName('no such name').count"), "0");
}

TEST_F(Model, AttributesAreTheFileValues)
{
    Open(kAta);
    CLmApsArray& all = picture->GetAllAps();
    // A structure with a view context among its attributes.
    CLmAps* aps = nullptr;
    // Stops at the first structure that has a non-empty name and at least three attributes, so the
    // loop below has several kinds of value to compare.
    for (int i = 0; i < all.GetSize() && !aps; ++i)
        if (!all.GetAt(i)->GetAttributeValue("name").IsEmpty() && all.GetAt(i)->GetAttributes().GetSize() >= 3)
            aps = all.GetAt(i);
    ASSERT_NE(aps, nullptr);
    const std::string id = aps->GetId().str();
    scripts->Run("var s = p.getAppStructureById('" + id + "'); var a = s.attributes;");
    CLmApsAttrArray& attributes = aps->GetAttributes();
    EXPECT_EQ(Eval("a.count"), std::to_string(attributes.GetSize()));
    for (int i = 0; i < attributes.GetSize(); ++i) {
        CLmApsAttr* attribute = attributes.GetAt(i);
        CString text;
        // The expected text is the single text if the attribute has one, otherwise its whole
        // value.
        const std::string value = attribute->GetSingleText(text) ? text.str() : attribute->GetValue().str();
        const std::string n = std::to_string(i);
        // Plain concatenation would print a null as the word null, so the empty brackets prove
        // that namespace and prefix are empty texts. Node name and local name are the same for
        // attributes from the file, and their node type is 5.
        EXPECT_EQ(Eval("[a.item(" + n + ").nodeName, a.item(" + n + ").localName, a.item(" + n +
                       ").nodeType, '[' + a.item(" + n + ").namespaceURI + a.item(" + n + ").prefix + ']'].join(' ')"),
                  attribute->GetName().str() + " " + attribute->GetName().str() + " 5 []");
        EXPECT_EQ(Eval("a.item(" + n + ").nodeValue"), value) << attribute->GetName();
        // The list and its items are kept: reading s.attributes again leads to the same attribute
        // object.
        EXPECT_EQ(Eval("a.item(" + n + ") === s.attributes.item(" + n + ")"), "true");
    }
    // Lookup compares case and namespace exactly. An attribute knows its picture but has no parent
    // or sibling. Writes to apsId, linkuriCount and nodeName raise no error and change nothing.
    // The picture itself has a single attribute, pictid, which holds its title.
    Check({
        {"", "s.getAttributeNS('', 'name')", aps->GetAttributeValue("name").str()},
        {"", "s.getAppStructureAttr('name')", aps->GetAttributeValue("name").str()},
        {"", "s.getAttributeNS('', 'NAME') === null && s.getAttributeNS('x', 'name') === null", "true"},
        {"", "[s.apsId, s.nodeName, s.linkuriCount].join(' ')", (id + " " + aps->GetType().str() + " 0")},
        {"", "a.item(0).ownerPicture === p && a.item(0).parentNode === null && a.item(0).nextSibling === null",
         "true"},
        {"s.apsId = 'other'; s.linkuriCount = 4; s.nodeName = 'x'", "s.apsId + ' ' + s.linkuriCount + ' ' + s.nodeName",
         (id + " 0 " + aps->GetType().str())},
        {"", "p.attributes.count + ' ' + p.attributes.item(0).localName + ' ' + p.attributes.item(0).nodeValue",
         ("1 pictid " + picture->GetTitle().str())},
        {"", "p.getAttributeNS('', 'pictid')", picture->GetTitle().str()},
    });
    // The "pictid" attribute keeps the title it was made with.
    picture->SetTitle("Renamed");
    // Both ways of reading the attribute must agree with each other and differ from the new title.
    EXPECT_EQ(Eval("p.attributes.item(0).nodeValue === p.getAttributeNS('', 'pictid') && p.getAttributeNS('', "
                   "'pictid') != 'Renamed'"),
              "true");
}

// Attributes set with setAttributeNS are matched by their full name: setting ex:part under another
// namespace changes the value to W but adds no entry, and the old namespace still finds it. Names
// split at the last colon, so a:b:c gives prefix a:b and local name c, while a leading colon stays
// part of the local name. A newly set application attribute is listed before the script
// attributes, which is why 'later' lands at index before and ex:part stays last. On a picture
// setAttributeNS has no effect.
TEST_F(Model, WritingAttributesLinksAndScriptAttributes)
{
    Open(kS1000d);
    const std::string id = picture->GetAllAps().GetAt(1)->GetId().str();
    scripts->Run("var s = p.getAppStructureById('" + id + "');");
    // Link text is read in groups of three quoted parts. Four parts make one link and drop 'd';
    // the six in double quotes, one of them empty, make two. Writing back the text just read keeps
    // the count at 1, and empty text removes the links. The attribute list stays one object and
    // follows changes: tip appears at index before and goes again when removed.
    Check({
        {"s.setAppStructureAttr('linkuri', \"'a.htm' 'Part A' '_blank'\")",
         "s.linkuriCount + ' ' + s.getAppStructureAttr('linkuri')", "1 'a.htm' 'Part A' '_blank'"},
        {"s.setAppStructureAttr('linkuri', s.getAppStructureAttr('linkuri'))", "s.linkuriCount", "1"},
        {"s.setAppStructureAttr('linkuri', \"'a' 'b' 'c' 'd'\")", "s.linkuriCount + ' ' + s.getAppStructureAttr('linkuri')",
         "1 'a' 'b' 'c'"},
        {"s.setAppStructureAttr('linkuri', '\"x\" \"y z\" \"\" \"p\" \"q\" \"r\"')", "s.linkuriCount", "2"},
        {"s.setAppStructureAttr('linkuri', '')", "s.linkuriCount + '[' + s.getAppStructureAttr('linkuri') + ']'",
         "0[]"},
        {"s.setAppStructureAttr('screentip', 'Tip')", "s.getAppStructureAttr('screentip')", "Tip"},
        {"s.removeAppStructureAttr('screentip')", "'[' + s.getAppStructureAttr('screentip') + ']'", "[]"},
        {"s.setAppStructureAttr('region', \"'1 0 0 10 10'\")", "s.getAppStructureAttr('region')",
         "1 0.000000 0.000000 10.000000 10.000000"},
        {"var kept = s.attributes; var before = kept.count; s.setAppStructureAttr('tip', 'T')",
         "[s.attributes.count - before, s.attributes === kept, kept.item(before).nodeName, s.getAttributeNS('', 'tip')]"
         ".join()",
         "1,true,tip,T"},
        {"s.removeAppStructureAttr('tip')", "s.attributes.count - before + ' ' + s.getAttributeNS('', 'tip')", "0 null"},
        {"s.setAttributeNS('urn:u', 'ex:part', 'V')", "s.getAttributeNS('urn:u', 'part')", "V"},
        {"", "s.getAttributeNS('urn:u', 'Part') === null", "true"},
        {"var n = s.attributes.count; s.setAttributeNS('urn:other', 'ex:part', 'W')",
         "s.attributes.count - n + ' ' + s.getAttributeNS('urn:u', 'part')", "0 W"},
        {"s.setAppStructureAttr('later', 'L')",
         "s.attributes.item(before).nodeName + ' ' + s.attributes.item(s.attributes.count - 1).nodeName",
         "later ex:part"},
        {"s.setAttributeNS('', ':odd', '1'); var t = s.attributes.item(s.attributes.count - 1)",
         "[t.nodeName, t.localName, '[' + t.prefix + ']', t.nodeValue].join(' ')", ":odd :odd [] 1"},
        {"s.setAttributeNS('urn:u', 'a:b:c', '2'); t = s.attributes.item(s.attributes.count - 1)",
         "[t.prefix, t.localName, t.namespaceURI].join(' ')", "a:b c urn:u"},
        {"p.setAttributeNS('urn:u', 'x', 'y')", "p.getAttributeNS('urn:u', 'x') === null", "true"},
    });
    // Script attributes live in the script model only.
    EXPECT_EQ(picture->GetAllAps().GetAt(1)->GetAttributeValue("ex:part"), "");
}

// Also covers what a list takes: an object from script itself or null is refused with a null
// result, while a rectangle is accepted. Once a rectangle ends a child list, lastChild is null and
// the last real child has no next sibling, and the tag search still counts n.
TEST_F(Model, NodeListsCheckTheirIndexes)
{
    Open(kS1000d);
    const int n = picture->GetTopLevelAps().GetAt(0)->GetChildren().GetSize();
    // A lookup without a match supplies an empty list to fill, so removing items here leaves the
    // layer's own child list alone.
    scripts->Run("var L = p.firstChild; var list = p.getAppStructuresByName('no such name');"
                 "list.appendItem(L.firstChild); list.appendItem(L.lastChild);");
    // Valid indexes run from 0 to n - 1. The large values test the range before any narrowing:
    // 4294967296 cut to 32 bits would be 0, a valid index, and -2147483649 lies one below the
    // smallest 32-bit integer. The fraction 0.5 is accepted. A failed removeItem must leave the
    // count as it was.
    Check({
        {"", "code(function () { L.childNodes.item(-1) })", kIndexError},
        {"", "code(function () { L.childNodes.item(" + std::to_string(n) + ") })", kIndexError},
        {"", "code(function () { L.childNodes.item(4294967296) })", kIndexError},
        {"", "code(function () { L.childNodes.item(1e300) })", kIndexError},
        {"", "code(function () { L.childNodes.removeItem(-2147483649) })", kIndexError},
        {"", "code(function () { L.childNodes.item(0.5) })", "none"},
        {"", "L.childNodes.count", std::to_string(n)},
        {"var first = list.removeItem(0)", "(first === L.firstChild) + ' ' + list.count", "true 1"},
        {"", "code(function () { list.removeItem(1) }) + ' ' + list.count", std::string(kIndexError) + " 1"},
        {"", "list.appendItem({}) === null && list.appendItem(null) === null && list.count == 1", "true"},
        {"var r = list.appendItem(p.createWebCGMRect())", "list.count + ' ' + (list.item(1) === r)", "2 true"},
        {"list.count = 9", "list.count", "2"},
    });
    // Something that is not a node in a child list is not taken for one.
    Check({
        {"var kids = L.childNodes; kids.appendItem(p.createWebCGMRect())",
         "L.lastChild === null && kids.item(" + std::to_string(n - 1) + ").nextSibling === null", "true"},
        {"", "L.getElementsByTagNameNS('', '').count", std::to_string(n)},
    });
    // The order of each table is the order of the expected dispatch ids, so entries must not be
    // moved. These members are shared by pictures, structures and attributes and are expected from
    // 65537 up.
    const wchar_t* nodeMembers[] = {L"nodeName",      L"nodeValue",     L"nodeType",  L"parentNode",
                                    L"ownerPicture",  L"childNodes",    L"firstChild", L"lastChild",
                                    L"previousSibling", L"nextSibling", L"namespaceURI", L"localName",
                                    L"prefix",        L"attributes",    L"hasChildNodes", L"hasAttributes",
                                    L"getAttributeNS", L"setAttributeNS", L"getElementsByTagNameNS"};
    // Members of the picture itself, numbered from 1. Together with the shared node members above
    // they make up two separate id ranges on one object.
    const wchar_t* pictureMembers[] = {L"getAppStructureById", L"getAppStructuresByName", L"applyCompanionFile",
                                       L"highlight",           L"clearHighlight",         L"setStyleProperty",
                                       L"getStyleProperty",    L"setView",                L"createWebCGMRect"};
    const wchar_t* structureMembers[] = {L"linkuriCount", L"apsId", L"getAppStructureAttr", L"removeAppStructureAttr",
                                         L"setAppStructureAttr", L"translate", L"rotate", L"scale", L"setTransform",
                                         L"getTransform", L"toNodeList", L"setStyleProperty", L"getStyleProperty",
                                         L"getObjectExtent"};
    const wchar_t* listMembers[] = {L"count", L"item", L"removeItem", L"appendItem"};
    // Expects the name at position i to have the id base + i + 1: with base 65536, nodeName is
    // 65537 and getElementsByTagNameNS, the 19th, is 65555.
    auto ids = [](IDispatch* d, const wchar_t* const* names, int count, DISPID base) {
        for (int i = 0; i < count; ++i) {
            LPOLESTR name = const_cast<LPOLESTR>(names[i]);
            DISPID id = 0;
            EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK) << i;
            EXPECT_EQ(id, base + i + 1) << i;
        }
    };
    CLmAps* aps = picture->GetAllAps().GetAt(1);
    IDispatch* structure = DispatchOf(aps->GetScriptObject());
    IDispatch* pic = DispatchOf(picture->GetScriptObject());
    IDispatch* attribute = DispatchOf(aps->GetAttributes().GetAt(0)->GetScriptObject());
    // The counts repeat the lengths of the tables, so a name added to a table needs its count
    // raised here too.
    ids(structure, structureMembers, 14, 0);
    ids(structure, nodeMembers, 19, 65536);
    ids(pic, pictureMembers, 9, 0);
    ids(pic, nodeMembers, 19, 65536);
    ids(attribute, nodeMembers, 19, 65536);
    // Made directly, without a script. Its dispatch pointer is borrowed, and ExternalRelease gives
    // up the reference that came with new.
    WebCGMNodeList* list = new WebCGMNodeList;
    ids(list->GetIDispatch(false), listMembers, 4, 0);
    list->ExternalRelease();
    // These three pointers carry a reference each, which has to go before TearDown counts the live
    // objects.
    for (IDispatch* d : {structure, pic, attribute})
        d->Release();
}

TEST_F(Model, TransformsInScriptUnits)
{
    Open(kS1000d);
    CLmAps* aps = picture->GetAllAps().GetAt(1);
    // The number of script units in one VDC unit; 0 stands for no scaling, which the check at the
    // end treats as one to one.
    const float factor = ScriptUnitFactor(page->Document());
    scripts->Run("var s = p.getAppStructureById('" + aps->GetId().str() + "');");
    // Combining adds 10 and 10 to 20, replacing leaves 10, and 'COMBINE' works like 'combine'.
    // Text arguments are read up to the first character that does not fit: ' 3x' is 3 and 'x' is
    // 0. Scaling by 2 about (1, 1) moves the origin to 1 - 2 = -1. getTransform returns a copy, so
    // edits to m count only once it is set. In the rotation of a moved matrix the order of the
    // factors shows: other orders would end in 2 0 or 0 2, not 1 1. A rectangle is ignored as a
    // transform, and -2147352562 is DISP_E_BADPARAMCOUNT.
    Check({
        {"s.translate('10', '0', 'combine'); s.translate(10, 0, 'combine')", "m6(s.getTransform())", "1 0 0 1 20 0"},
        {"s.translate(10, 0, 'replace'); s.translate(10, 0, 'replace')", "m6(s.getTransform(''))", "1 0 0 1 10 0"},
        {"s.translate(5, 1, 'COMBINE')", "m6(s.getTransform())", "1 0 0 1 15 1"},
        {"s.translate(2.5, -0.25, 'replace')", "m6(s.getTransform())", "1 0 0 1 2.5 -0.25"},
        {"s.translate('2.5e1', ' 3x', 'replace')", "m6(s.getTransform())", "1 0 0 1 25 3"},
        {"s.translate(5, 1, 'sideways'); s.translate('x', 1, 'replace')", "m6(s.getTransform())", "1 0 0 1 0 1"},
        {"s.rotate(90, 0, 0, 'replace')", "m6(s.getTransform())", "0 1 -1 0 0 0"},
        {"s.rotate(90, 5, 5, 'replace'); var m = s.getTransform()",
         "r4(m.a * 5 + m.c * 5 + m.e) + ',' + r4(m.b * 5 + m.d * 5 + m.f)", "5,5"},
        {"s.scale(2, 3, 0, 0, 'replace')", "m6(s.getTransform())", "2 0 0 3 0 0"},
        {"s.scale(2, 2, 1, 1, 'replace')", "m6(s.getTransform())", "2 0 0 2 -1 -1"},
        {"var m = s.getTransform(); m.a = 3; m.e = 4; s.setTransform(m, 'replace')",
         "m6(s.getTransform()) + ' / ' + m6(m)", "3 0 0 2 4 -1 / 3 0 0 2 4 -1"},
        {"s.translate(0, 0, 'replace'); var t = s.getTransform().translate(1, 0); s.setTransform(t, 'replace');"
         "s.setTransform(s.getTransform().rotate(90, 0, 0), 'combine')",
         "m6(s.getTransform())", "0 1 -1 0 1 1"},
        {"s.setTransform(p.createWebCGMRect(), 'replace')", "m6(s.getTransform())", "0 1 -1 0 1 1"},
        {"", "code(function () { s.getTransform('a', 'b') })", "-2147352562"},
    });
    // Script units: the structure's own transform is in VDC units.
    scripts->Run("s.translate(10, 0, 'replace')");
    // A move of 10 script units is stored as 10 / factor; with a factor of 2, for example, that
    // would be 5.
    EXPECT_NEAR(aps->m_transform.eDx, factor != 0 ? 10 / factor : 10, 1e-3);
    scripts->Run("s.translate(0, 0, 'replace')");
}

TEST_F(Model, ExtentStylesHighlightAndView)
{
    Open(kS1000d);
    CLmDocCgm* doc = page->Document();
    CLmAps* aps = picture->GetAllAps().GetAt(1);
    // The region is a polygon in VDC: its extent, in script units.
    const CString region = aps->GetAttributeValue("region");
    ASSERT_FALSE(region.IsEmpty());
    // The bounds start inverted, so the first point sets both the lowest and the highest values.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    {
        int kind = 0, used = 0;
        const char* at = region;
        // Reads the leading number. %n stores how many characters were used and is not counted in
        // the result, hence the comparison with 1.
        ASSERT_EQ(std::sscanf(at, "%d%n", &kind, &used), 1);
        at += used;
        float x, y;
        // Reads one point per turn and moves on by the characters used. It ends when no full pair
        // is left. From '1 0 0 10 10' it would take (0, 0) and (10, 10).
        while (std::sscanf(at, "%f %f%n", &x, &y, &used) == 2) {
            at += used;
            lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
        }
    }
    // A factor of 0 counts as 1, so that the products and tolerances below do not collapse to 0.
    const float factor = ScriptUnitFactor(doc) != 0 ? ScriptUnitFactor(doc) : 1;
    const std::string id = aps->GetId().str();
    scripts->Run("var s = p.getAppStructureById('" + id + "'); var e = s.getObjectExtent();");
    // The extent's members come back as text and are parsed here; a value that is not a number
    // makes stod throw.
    const double xll = std::stod(Eval("e.xll")), xur = std::stod(Eval("e.xur"));
    const double yll = std::stod(Eval("e.yll")), yur = std::stod(Eval("e.yur"));
    // The model's box of the structure, in VDC and script units.
    RectF own;
    ASSERT_TRUE(aps->GetBoundingBox(own));
    // Left top and right bottom, converted in place from normalized to VDC coordinates.
    PointF ends[2] = {PointF(own.left, own.top), PointF(own.right, own.bottom)};
    ASSERT_TRUE(doc->NormalizedToVdc(ends, 2));
    // xll and yll come from the left and bottom edges, xur and yur from the right and top. The
    // tolerance is scaled by the factor, so it is the same distance in VDC whatever the script
    // unit.
    EXPECT_NEAR(xll, ends[0].x * factor, 1e-3 * factor);
    EXPECT_NEAR(yll, ends[1].y * factor, 1e-3 * factor);
    EXPECT_NEAR(xur, ends[1].x * factor, 1e-3 * factor);
    EXPECT_NEAR(yur, ends[0].y * factor, 1e-3 * factor);
    // And near the region the file gives (the model's box is not exact).
    EXPECT_NEAR(xll, lo[0] * factor, 0.1 * factor);
    EXPECT_NEAR(xur, hi[0] * factor, 0.1 * factor);
    // Takes the smaller and larger y, so the comparison with the region does not depend on which
    // way the drawing's y axis runs.
    EXPECT_NEAR(std::min(yll, yur), lo[1] * factor, 0.1 * factor);
    EXPECT_NEAR(std::max(yll, yur), hi[1] * factor, 0.1 * factor);
    // Each getObjectExtent call returns a new object, so writing to e changes neither the
    // structure nor the next extent. Style values are read back as set, with 'inherit' kept as a
    // word, but the colour comes back in upper case. An unknown property gives empty text, not an
    // error.
    Check({
        {"e.xll = -5", "s.getObjectExtent().xll == e.xll", "false"},
        {"", "p.getAppStructureById('" + id + "').getObjectExtent() !== e", "true"},
        {"s.setStyleProperty('fill-color', '#ff0000')", "s.getStyleProperty('fill-color') != p.getStyleProperty('fill-color')",
         "true"},
        {"s.setStyleProperty('fill-color', 'inherit')", "s.getStyleProperty('fill-color')", "inherit"},
        {"p.setStyleProperty('background-color', '#00ff00')", "p.getStyleProperty('background-color')", "#00FF00"},
        {"", "'[' + s.getStyleProperty('no-such-property') + ']'", "[]"},
    });
    // Confirms in the C++ model that the style set from script reached the picture.
    EXPECT_EQ(picture->GetBackgroundColor(), RGB(0, 255, 0));
    EXPECT_EQ(aps->GetStyleText("fill-color"), "inherit");
    // Highlight: the structures of the list up to the first one that is not a structure.
    const std::string other = picture->GetAllAps().GetAt(2)->GetId().str();
    // Drops requests recorded so far. Every row below expects only its own, so ctl.requests() has
    // to empty the record when it answers.
    page->View().requests.clear();
    // The attribute in second place ends the list, so other is not highlighted although it is a
    // valid structure. A rectangle or null in place of a list makes no request at all.
    Check({
        {"var l = s.toNodeList(); l.appendItem(s.attributes.item(0)); l.appendItem(p.getAppStructureById('" + other +
             "')); p.highlight(l, 'zoom')",
         "ctl.requests()", ("highlight zoom " + id)},
        {"p.highlight(p.getAppStructuresByName('" + aps->GetName().str() + "'), 'addHighlight')", "ctl.requests()",
         ("highlight addHighlight " + id)},
        {"p.highlight(p.createWebCGMRect(), 'zoom'); p.highlight(null, 'zoom')", "ctl.requests()", ""},
    });
    // Highlighted through the C++ model, so that the script's clearHighlight has something to
    // undo.
    aps->SetHighlight(true, true);
    scripts->Run("p.clearHighlight()");
    EXPECT_FALSE(aps->IsHighlighted());
    // setView of a structure's extent zooms to that structure's box.
    RectF box;
    ASSERT_TRUE(aps->GetBoundingBox(box));
    // Left bottom comes first here, because the zoom request is compared as left, top, right,
    // bottom in logical coordinates after the conversion.
    PointF corners[2] = {PointF(box.left, box.bottom), PointF(box.right, box.top)};
    ASSERT_TRUE(doc->NormalizedToLogical(corners, 2));
    scripts->Run("p.setView(s.getObjectExtent())");
    const std::string zoom = Eval("ctl.requests()");
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(zoom.c_str(), "zoom %d %d %d %d", &l, &t, &r, &b), 4) << zoom;
    // The request holds whole numbers, so a difference of 1 is allowed for rounding.
    EXPECT_NEAR(l, corners[0].x, 1);
    EXPECT_NEAR(t, corners[0].y, 1);
    EXPECT_NEAR(r, corners[1].x, 1);
    EXPECT_NEAR(b, corners[1].y, 1);
    // A rectangle that was never filled in still asks for a zoom, to 0 0 0 0, while a matrix or
    // null asks for nothing.
    Check({
        {"p.setView(p.createWebCGMRect())", "ctl.requests()", "zoom 0 0 0 0"},
        {"p.setView(s.getTransform()); p.setView(null)", "ctl.requests()", ""},
    });
}

TEST_F(Model, KeptObjectsAfterAReload)
{
    Open(kS1000d);
    CLmAps* layer = picture->GetTopLevelAps().GetAt(0);
    const std::string k0 = layer->GetChildren().GetAt(0)->GetId().str();
    // Keeps one object of each kind across the reload: structure k, its file attribute a, the
    // script attribute own and the picture p. own is the last item because script attributes are
    // listed after those of the file.
    scripts->Run("var L = p.firstChild; var k = L.firstChild; var a = k.attributes.item(0);"
                 "var kids = L.childNodes; var pict = p.attributes.item(0); var t = null;"
                 "k.setAttributeNS('u', 'x', 'kept'); var own = k.attributes.item(k.attributes.count - 1);");
    ASSERT_EQ(Eval("k.apsId + ' ' + (k.parentNode === L) + ' ' + k.firstChild.parentNode.apsId"), k0 + " true " + k0);
    // Only k is kept: its parent, cached above, goes with the old drawing.
    scripts->Run("L = null; kids = null; CollectGarbage()");
    // Counted after the garbage collection, so the drop checked below comes from the reload and
    // not from leftover script garbage.
    const long before = CCmdTarget::LiveObjects();
    // No delivery is running here, so the load is complete when the assignment returns and the
    // count can be checked at once.
    scripts->Run("ctl.src = ctl.src");
    EXPECT_EQ(page->Loads(), 1);
    EXPECT_LT(CCmdTarget::LiveObjects(), before) << "the old model is gone";
    // Kept objects answer neutral values: empty text, 0, null, false, an empty list or the
    // identity matrix. Six nulls join to five commas. Writes to k pass without an error and leave
    // nothing behind, and p sends no highlight or zoom requests. own still answers its name and
    // value, because those live in the script object and not in the drawing.
    Check({
        {"", "'[' + k.apsId + k.nodeName + k.getAppStructureAttr('name') + ']' + k.linkuriCount", "[]0"},
        {"", "[k.parentNode, k.ownerPicture, k.childNodes, k.attributes, k.nextSibling, k.getObjectExtent()].join(',')",
         ",,,,,"},
        {"", "m6(k.getTransform())", "1 0 0 1 0 0"},
        {"k.translate(5, 5, 'replace'); k.setStyleProperty('fill-color', '#ff0000'); k.setAttributeNS('u', 'y', 'z')",
         "'[' + k.getStyleProperty('fill-color') + ']' + k.getAttributeNS('u', 'y')", "[]null"},
        {"", "k.parentNode === null", "true"},
        {"", "'[' + a.nodeName + a.nodeValue + ']' + a.ownerPicture", "[]null"},
        {"", "'[' + own.nodeName + own.nodeValue + ']'", "[xkept]"},
        {"", "'[' + p.nodeName + ']' + p.childNodes + p.attributes + p.getAppStructureById('" + k0 + "')",
         "[]nullnullnull"},
        {"", "p.applyCompanionFile('a.xml') + ' ' + p.getAppStructuresByName('7').count", "false 0"},
        {"p.highlight(k.toNodeList(), 'zoom'); p.setView(p.createWebCGMRect()); p.clearHighlight()", "ctl.requests()",
         ""},
    });
}

}  // namespace
