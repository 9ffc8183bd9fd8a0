// The control's type library as set-up registers it: every interface's
// members and dispatch ids read back through ITypeLib and ITypeInfo against
// a table, and the script objects answering GetTypeInfo from it with the
// ids their dispatch maps give the same names.
#include "document/aps.h"
#include "document/aps_attr.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/sdr_item.h"
#include "document/webcgm/app_structure.h"
#include "document/webcgm/attr.h"
#include "document/webcgm/companion_nodes.h"
#include "document/webcgm/event.h"
#include "document/webcgm/metafile.h"
#include "document/webcgm/node.h"
#include "document/webcgm/node_list.h"
#include "document/webcgm/picture.h"
#include "document/webcgm/script_type_info.h"
#include "lm_event.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

CommLMApp theApp;

// The library is looked up in the registry by this id, as version 1.0.
constexpr GUID kLibrary = {0x9757ED40, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};

// A null text gives an empty string. Just the low byte of each character is kept, which is enough
// for the ASCII names of a type library.
std::string Narrow(BSTR text)
{
    std::string out;
    for (UINT i = 0; text && i < SysStringLen(text); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// "name=id" of every member, properties first, then methods, each in
// declaration order; a property put beside its get counts once.
std::string Members(ITypeInfo* info)
{
    TYPEATTR* attributes = nullptr;
    // A marker that matches no expected list, so the failure is visible in the comparison.
    if (FAILED(info->GetTypeAttr(&attributes)))
        return "<no attributes>";
    std::ostringstream out;
    auto name = [&](MEMBERID id) {
        BSTR text = nullptr;
        UINT count = 0;
        // Room for one name means the member's own name comes back without the names of its
        // parameters.
        info->GetNames(id, &text, 1, &count);
        std::string result = Narrow(text);
        SysFreeString(text);
        return result;
    };
    // Members declared as properties of a dispatch interface are reported as variables, the rest
    // as functions. Each entry ends in a space, the last one too, and so the expected strings do
    // as well.
    for (UINT i = 0; i < attributes->cVars; ++i) {
        VARDESC* var = nullptr;
        if (SUCCEEDED(info->GetVarDesc(i, &var))) {
            out << name(var->memid) << "=" << var->memid << " ";
            info->ReleaseVarDesc(var);
        }
    }
    for (UINT i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* function = nullptr;
        if (SUCCEEDED(info->GetFuncDesc(i, &function))) {
            // Get and put of a property share one id, so listing the put would give the same entry
            // twice.
            if (function->invkind != INVOKE_PROPERTYPUT)
                out << name(function->memid) << "=" << function->memid << " ";
            info->ReleaseFuncDesc(function);
        }
    }
    // The attributes belong to the type info and have to be handed back to the same object that
    // gave them.
    info->ReleaseTypeAttr(attributes);
    return out.str();
}

// The node members as a derived object's map reaches them.
std::string NodeMembers(int base)
{
    // The position in these lists decides the id, so the order is part of what is checked.
    static const char* const kNames[] = {"nodeName",      "nodeValue",       "nodeType",      "parentNode",
                                         "ownerPicture",  "childNodes",      "firstChild",    "lastChild",
                                         "previousSibling", "nextSibling",   "namespaceURI",  "localName",
                                         "prefix",        "attributes"};
    static const char* const kMethods[] = {"hasChildNodes", "hasAttributes", "getAttributeNS", "setAttributeNS",
                                           "getElementsByTagNameNS"};
    std::ostringstream properties;
    int id = base;
    // Ids run on without a gap from the properties into the methods. From base 0, nodeName is 1,
    // attributes 14, hasChildNodes 15 and getElementsByTagNameNS 19; from 65536 they go from 65537
    // to 65555.
    for (const char* name : kNames)
        properties << name << "=" << ++id << " ";
    std::ostringstream methods;
    for (const char* name : kMethods)
        methods << name << "=" << ++id << " ";
    // The bar marks where the properties end, so that callers can put a derived interface's own
    // methods in between.
    return properties.str() + "|" + methods.str();
}

// Own properties, then the node's, then own methods, then the node's.
std::string WithNode(const std::string& ownProperties, const std::string& ownMethods)
{
    // 65536 is a 1 in the high word: the low word counts within one map, the high word says how
    // many classes up that map lies. A derived object's own ids therefore start at 1 again without
    // clashing with the node's.
    std::string node = NodeMembers(65536);
    size_t split = node.find('|');
    // Keeps the order Members produces. For the picture interface, which has no properties of its
    // own, that is nodeName=65537 to attributes=65550, then its own methods 1 to 9, then
    // hasChildNodes=65551 and the rest.
    return ownProperties + node.substr(0, split) + ownMethods + node.substr(split + 1);
}

// One row of the expected table: the interface's name, the value its GUID is derived from, and the
// text Members must return.
struct InterfaceCase {
    const char* name;
    ScriptInterface id;
    std::string members;
};

std::vector<InterfaceCase> InterfaceCases()
{
    // The node interface itself has its members at ids 1 to 19 with nothing in between, so the bar
    // is simply removed.
    std::string node = NodeMembers(0);
    node.erase(node.find('|'), 1);
    return {
        {"ILmDoc", ScriptInterface::LmDoc, "title=1 description=2 picture=3 wmfname=4 "},
        {"ILmPic", ScriptInterface::LmPic, "title=1 bgColor=2 apscount=3 pictid=4 highlight=5 aps=6 vdcextent=7 "},
        {"ILmAps", ScriptInterface::LmAps,
         "id=1 type=2 screentip=3 name=4 linkurinum=5 highlight=6 highlightoff=7 viewcontext=8 region=9 "
         "linkuri=10 linktitle=11 "},
        {"ILmApsAttr", ScriptInterface::LmApsAttr, ""},
        {"ILmSdrItem", ScriptInterface::LmSdrItem, ""},
        {"ILmEvent", ScriptInterface::LmEvent,
         "srcElement=1 clientX=2 clientY=3 button=4 altKey=5 ctrlKey=6 shiftKey=7 "},
        {"IWebCGMMetafile", ScriptInterface::WebCGMMetafile,
         "metafileDescription=1 firstPicture=2 metafileID=3 metafileVersion=4 src=5 addEventListener=6 "
         "removeEventListener=7 setRedraw=8 "},
        {"IWebCGMNode", ScriptInterface::WebCGMNode, node},
        {"IWebCGMPicture", ScriptInterface::WebCGMPicture,
         WithNode("", "getAppStructureById=1 getAppStructuresByName=2 applyCompanionFile=3 highlight=4 "
                      "clearHighlight=5 setStyleProperty=6 getStyleProperty=7 setView=8 createWebCGMRect=9 ")},
        {"IWebCGMNodeList", ScriptInterface::WebCGMNodeList, "count=1 item=2 removeItem=3 appendItem=4 "},
        {"IWebCGMAppStructure", ScriptInterface::WebCGMAppStructure,
         WithNode("linkuriCount=1 apsId=2 ",
                  "getAppStructureAttr=3 removeAppStructureAttr=4 setAppStructureAttr=5 translate=6 rotate=7 "
                  "scale=8 setTransform=9 getTransform=10 toNodeList=11 setStyleProperty=12 getStyleProperty=13 "
                  "getObjectExtent=14 ")},
        {"IWebCGMAttr", ScriptInterface::WebCGMAttr, WithNode("", "")},
        {"IWebCGMEvent", ScriptInterface::WebCGMEvent,
         "target=1 ctrlKey=2 clientX=3 clientY=4 shiftKey=5 altKey=6 metaKey=7 numPressed=8 button=9 type=10 "},
        {"IWebCGMMetadata", ScriptInterface::WebCGMMetadata, WithNode("", "")},
        {"IWebCGMText", ScriptInterface::WebCGMText, WithNode("", "")},
    };
}

class TypeLibraryTest : public testing::Test {
protected:
    // Registration runs once for the whole suite and the exit code is kept for the tests to check.
    // The /s switch keeps regsvr32 from showing a message box that would wait for a click.
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        registered = RunCommand(std::string("regsvr32 /s \"") + CGM_LUMENO_OCX + "\"").exitCode;
    }
    void SetUp() override
    {
        // Asserted here and not where the command runs, so that each test stops at a failed
        // registration instead of reading an entry left in the registry by an earlier one.
        ASSERT_EQ(0u, registered);
        ASSERT_EQ(S_OK, LoadRegTypeLib(kLibrary, 1, 0, 0, &m_library));
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, and the pointer is still null then.
        if (m_library)
            m_library->Release();
    }
    static DWORD registered;
    ITypeLib* m_library = nullptr;
};

// Any value but 0 would do: if registration never ran, the check in SetUp fails.
DWORD TypeLibraryTest::registered = 0xFFFFFFFF;

TEST_F(TypeLibraryTest, DeclaresItsInterfacesAndClassesInOrder)
{
    // Apart from the control's own entries at the front, each interface is followed by the class
    // that exposes it.
    const char* const expected[] = {
        "_DLumeno",        "_DLumenoEvents",      "Lumeno",          "ILmDoc",         "LmDoc",
        "ILmPic",          "LmPic",               "ILmAps",          "LmAps",          "ILmApsAttr",
        "LmApsAttr",       "ILmSdrItem",          "LmSdrItem",       "ILmEvent",       "LmEvent",
        "ILmView",         "LmView",              "ILmScrollView",   "LmScrollView",   "IWebCGMException",
        "WebCGMException", "IWebCGMMetafile",     "WebCGMMetafile",  "IWebCGMNode",    "WebCGMNode",
        "IWebCGMPicture",  "WebCGMPicture",       "IWebCGMNodeList", "WebCGMNodeList", "IWebCGMAppStructure",
        "WebCGMAppStructure", "IWebCGMAttr",      "WebCGMAttr",      "IWebCGMEvent",   "WebCGMEvent",
        "IWebCGMMetadata", "WebCGMMetadata",      "IWebCGMText",     "WebCGMText"};
    // The toolchain's base interfaces come first.
    UINT count = m_library->GetTypeInfoCount();
    std::vector<std::string> names;
    for (UINT i = 0; i < count; ++i) {
        BSTR name = nullptr;
        m_library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        std::string text = Narrow(name);
        SysFreeString(name);
        // The base interfaces are left out because how many of them a library contains depends on
        // the tool that built it.
        if (text != "IUnknown" && text != "IDispatch")
            names.push_back(text);
    }
    // Whole lists are compared, so an extra, a missing or a moved entry fails alike.
    EXPECT_EQ(std::vector<std::string>(std::begin(expected), std::end(expected)), names);
    BSTR library = nullptr;
    BSTR help = nullptr;
    // Index -1 asks about the library itself and not about one of its types.
    ASSERT_EQ(S_OK, m_library->GetDocumentation(-1, &library, nullptr, nullptr, &help));
    EXPECT_EQ("LUMENOLib", Narrow(library));
    // The help file by its name, in whatever folder the library names.
    const std::string helpFile = Narrow(help);
    // Without a folder find_last_of gives npos, and adding 1 wraps round to 0, so the whole name
    // is compared.
    EXPECT_EQ("Lumeno.hlp", helpFile.substr(helpFile.find_last_of("\\/") + 1));
    SysFreeString(library);
    SysFreeString(help);
}

TEST_F(TypeLibraryTest, EachInterfaceHasThePartsMembersAndIds)
{
    std::vector<InterfaceCase> cases = InterfaceCases();
    // These three have no row in the shared table and no live object in the test below. They are
    // named by number, cast to the enum type, and ScriptInterfaceId makes the GUID from that.
    cases.push_back({"IWebCGMException", static_cast<ScriptInterface>(0x9757ED60), "code=1 "});
    cases.push_back({"ILmView", static_cast<ScriptInterface>(0x9757ED5C), ""});
    cases.push_back({"ILmScrollView", static_cast<ScriptInterface>(0x9757ED5E), ""});
    for (const InterfaceCase& c : cases) {
        ITypeInfo* info = nullptr;
        // Looked up by GUID, so a right name under a wrong id is caught here, and the name is
        // checked separately below.
        ASSERT_EQ(S_OK, m_library->GetTypeInfoOfGuid(ScriptInterfaceId(c.id), &info)) << c.name;
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
        EXPECT_EQ(TKIND_DISPATCH, attributes->typekind) << c.name;
        info->ReleaseTypeAttr(attributes);
        BSTR name = nullptr;
        // The nil member id asks for the name of the interface itself.
        info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.name, Narrow(name));
        SysFreeString(name);
        // One text holds names, ids and order, so a difference in any of them shows up with both
        // lists printed. Interfaces without members compare against the empty string.
        EXPECT_EQ(c.members, Members(info)) << c.name;
        info->Release();
    }
}

// A live object of each class and the interface it answers with.
struct LiveObject {
    const char* name;
    CCmdTarget* object;
    ScriptInterface id;
};

TEST_F(TypeLibraryTest, ScriptObjectsAnswerTypeInfoWhoseIdsTheirMapsGive)
{
    // An empty variant, there to satisfy the constructors of the metadata and text nodes.
    VARIANT value;
    VariantInit(&value);
    // Each object is born with one reference, and the loop gives it back at its end.
    const LiveObject objects[] = {
        {"CLmDocCgm", new CLmDocCgm, ScriptInterface::LmDoc},
        {"CLmPic", new CLmPic, ScriptInterface::LmPic},
        {"CLmAps", new CLmAps, ScriptInterface::LmAps},
        {"CLmApsAttr", new CLmApsAttr, ScriptInterface::LmApsAttr},
        {"CLmSdrItem", new CLmSdrItem, ScriptInterface::LmSdrItem},
        {"CLmEvent", new CLmEvent, ScriptInterface::LmEvent},
        {"WebCGMMetafile", new WebCGMMetafile, ScriptInterface::WebCGMMetafile},
        {"WebCGMNode", new WebCGMNode, ScriptInterface::WebCGMNode},
        {"WebCGMPicture", new WebCGMPicture, ScriptInterface::WebCGMPicture},
        {"WebCGMNodeList", new WebCGMNodeList, ScriptInterface::WebCGMNodeList},
        {"WebCGMAppStructure", new WebCGMAppStructure, ScriptInterface::WebCGMAppStructure},
        {"WebCGMAttr", new WebCGMAttr, ScriptInterface::WebCGMAttr},
        {"WebCGMEvent", new WebCGMEvent, ScriptInterface::WebCGMEvent},
        {"WebCGMMetadata", new WebCGMMetadata("m", value), ScriptInterface::WebCGMMetadata},
        {"WebCGMText", new WebCGMText("t", value), ScriptInterface::WebCGMText},
    };
    for (const LiveObject& live : objects) {
        // No reference is added, so the pointer stands for the one the object was created with.
        IDispatch* dispatch = live.object->GetIDispatch(false);
        ASSERT_NE(nullptr, dispatch) << live.name;
        UINT count = 0;
        EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count)) << live.name;
        // A count of 1 means that 0 is the valid index, which is why asking for 1 further down
        // must fail.
        EXPECT_EQ(1u, count) << live.name;
        ITypeInfo* info = nullptr;
        ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, 0, &info)) << live.name;
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
        // The object has to answer with its own interface; a derived node answering with the plain
        // node interface would fail here.
        EXPECT_TRUE(IsEqualGUID(ScriptInterfaceId(live.id), attributes->guid)) << live.name;
        info->ReleaseTypeAttr(attributes);
        // Every member the type information names, the map finds by name
        // with the same id.
        std::istringstream members(Members(info));
        std::string member;
        // Takes the text of Members apart at its spaces. From nodeName=65537 comes the name
        // nodeName and the expected id 65537. An interface without members skips the loop, so just
        // its GUID is checked.
        while (members >> member) {
            const std::string name = member.substr(0, member.find('='));
            const DISPID expected = std::stol(member.substr(member.find('=') + 1));
            std::wstring wide(name.begin(), name.end());
            // GetIDsOfNames takes a non-const pointer, so the name is copied into a string of its
            // own.
            LPOLESTR asked = &wide[0];
            // Starts from an id no member has, so a lookup that stores nothing cannot pass by
            // chance.
            DISPID id = DISPID_UNKNOWN;
            EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &asked, 1, 0, &id)) << live.name << " " << name;
            // The library and the dispatch map are separate tables. A script bound early uses the
            // ids of the first, one bound late asks the second, and both must reach the same
            // member.
            EXPECT_EQ(expected, id) << live.name << " " << name;
        }
        info->Release();
        EXPECT_EQ(DISP_E_BADINDEX, dispatch->GetTypeInfo(1, 0, &info)) << live.name;
        // Drops the creation reference, which ends the object.
        dispatch->Release();
    }
}

}  // namespace
