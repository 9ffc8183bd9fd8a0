// XML companion files applied to a picture from JScript: what attaches
// where, what is refused, and where a companion name may point.
#include "document/aps.h"
#include "document/pic.h"
#include "document/webcgm/companion_location.h"
#include "webcgm_page.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <fstream>

namespace {

// Applies XML companion files to one fixed drawing through page script and checks what the script
// model then shows. Open loads that drawing under a location chosen by the test, and it is the
// location that decides which folder companion names resolve in. It also leaves the script globals
// d, p, s and names() behind, which the rows given to Check build on. Expected values come partly
// from the C++ picture, read by FileAttributes, ChildNames and TopNames. The location rules are
// also tested directly, without a page.
const std::string kDrawing = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";

// The fixtures' folder as a file URL, the way a page names a drawing.
std::string FixtureUrl(const std::string& file)
{
    return "file:///" + std::string(CGM_FIXTURE_DIR) + "/webcgm/" + file;
}

class Companion : public ::testing::Test {
protected:
    Companion() : install(StagingFolder()) {}
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        baseline = CCmdTarget::LiveObjects();
        page = new PageControl;
    }
    void TearDown() override
    {
        // The engine goes before the page because its variables still hold nodes of the picture.
        // The pointer is null when a test never got as far as creating the engine, and deleting
        // null does nothing.
        delete scripts;
        page->ExternalRelease();
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline) << "companion data goes with its nodes";
        CoUninitialize();
    }
    // Needs a page that has no engine yet, since scripts is overwritten here. picture and kids
    // describe the page just opened, so a test that replaces the page has to call this again
    // before using them.
    void Open(const std::string& location)
    {
        ASSERT_TRUE(page->Open(kDrawing, location));
        picture = page->Document()->GetCurrentPicture();
        ASSERT_NE(picture->FindApsById("hot007"), nullptr) << "the fixtures bind to hot007";
        // Counted before any companion is applied, so a test can expect kids plus the number of
        // nodes it attached.
        kids = picture->FindApsById("hot007")->GetChildren().GetSize();
        scripts = new WebCGMScripts(page);
        // These globals last as long as the engine, so later rows can use p, s and names() freely.
        // names() yields an empty string for a null list as well as for an empty one.
        ASSERT_TRUE(scripts->Run("var d = ctl.getWebCGMDocument(); var p = d.firstPicture;"
                                 "var s = p.getAppStructureById('hot007');"
                                 "function names(list) { var t = []; for (var i = 0; list && i < list.count; i++)"
                                 "t.push(list.item(i).nodeName); return t.join(','); }"))
            << scripts->LastError();
    }
    // Rows run in order in a single engine, and a variable or an applied companion from one row is
    // still there in the next. A setup that fails ends the call, while a wrong value is reported
    // and the remaining rows still run.
    void Check(const std::vector<ScriptRow>& rows)
    {
        for (const ScriptRow& row : rows) {
            ASSERT_TRUE(scripts->Run(row.setup)) << row.setup << ": " << scripts->LastError();
            EXPECT_EQ(scripts->Eval(row.expression), row.expected) << row.setup << " / " << row.expression;
        }
    }
    // Reads the C++ structure and not the script model, in the same comma-separated form as
    // names(). That lets it serve as the expected start of a script list and also show that a
    // companion left the file's own data alone.
    std::string FileAttributes() const
    {
        std::string text;
        CLmApsAttrArray& a = picture->FindApsById("hot007")->GetAttributes();
        for (int i = 0; i < a.GetSize(); ++i)
            text += (i ? "," : "") + a.GetAt(i)->GetName().str();
        return text;
    }
    // The types of hot007's child structures, which come before any companion data.
    std::string ChildNames() const
    {
        std::string text;
        CLmApsArray& children = picture->FindApsById("hot007")->GetChildren();
        for (int i = 0; i < children.GetSize(); ++i)
            text += (i ? "," : "") + children.GetAt(i)->GetType().str();
        return text;
    }
    // Gives the types of the picture's top-level structures, which the script sees as the node
    // names at the front of p.childNodes.
    std::string TopNames() const
    {
        std::string text;
        CLmApsArray& top = picture->GetTopLevelAps();
        for (int i = 0; i < top.GetSize(); ++i)
            text += (i ? "," : "") + top.GetAt(i)->GetType().str();
        return text;
    }

    // Being the first member, it is constructed before the others and destroyed after them, so it
    // covers SetUp, the test body and TearDown.
    InstallPathScope install;
    long baseline = 0;
    PageControl* page = nullptr;
    WebCGMScripts* scripts = nullptr;
    CLmPic* picture = nullptr;
    int kids = 0;
};

TEST_F(Companion, BindingAndCompanionData)
{
    Open(FixtureUrl("page.cgm"));
    // Taken before the companion is applied: the rows expect these names ahead of the added ones,
    // and a later check wants them unchanged.
    const std::string own = FileAttributes();
    // The whole list is built before its first row runs, so TopNames() and ChildNames() here
    // describe the picture without companion data. Rows lean on earlier ones through note, part
    // and item. The index count - 2 finds ex:part because ex:part and screen are the last two
    // attributes, and lastChild.previousSibling finds note because the comment node follows it.
    Check({
        {"var applied = p.applyCompanionFile('bind.xml')", "applied", "true"},
        // In the order of the parser's attribute map, which lists declarations last.
        {"", "names(p.attributes)", "pictid,version,xmlns:ex"},
        {"", "p.getAttributeNS('', 'version')", "2.1"},
        {"", "names(p.childNodes)", (TopNames() + ",note,#comment")},
        {"var note = p.lastChild.previousSibling",
         "[note.nodeType, note.firstChild.nodeType, note.firstChild.nodeValue, '[' + note.nodeValue + ']'].join(' ')",
         "3 4 Picture data []"},
        {"", "note.hasAttributes() + ' ' + note.firstChild.hasAttributes() + ' ' + note.hasChildNodes()",
         "false false true"},
        {"", "p.lastChild.nodeValue + '|' + p.lastChild.nodeType", " remark |3"},
        {"", "note.parentNode === p && note.ownerPicture === p && note.firstChild.parentNode === note", "true"},
        {"", "names(s.attributes)", (own + ",ex:part,screen")},
        {"var part = s.attributes.item(s.attributes.count - 2)",
         "[part.prefix, part.localName, part.namespaceURI, part.nodeValue].join(' ')", "ex part urn:example P-7"},
        {"", "s.getAttributeNS('urn:example', 'part') + ' ' + s.getAttributeNS('', 'screen')", "P-7 tip"},
        {"", "s.getAttributeNS('', 'apsid')", "hot007"},
        {"var item = s.lastChild", "[s.childNodes.count, item.nodeName, item.localName, item.prefix, item.namespaceURI,"
                                    "item.nodeType].join(' ')",
         std::to_string(kids + 1) + " ex:item item ex urn:example 3"},
        {"", "names(s.childNodes)", ChildNames() + ",ex:item"},
        {"", "names(item.childNodes) + ' ' + names(item.attributes) + ' ' + item.getAttributeNS('', 'kind')",
         "#text,sub kind a"},
        {"", "item.parentNode === s && item.ownerPicture === p && item.firstChild.nextSibling.nodeName == 'sub'",
         "true"},
        {"", "p.getElementsByTagNameNS('', 'note').count + ' ' + s.getElementsByTagNameNS('urn:example', 'item').count",
         "1 1"},
    });
    // Structures bound by an identifier that names nothing, or by none, attach nothing anywhere.
    EXPECT_EQ(scripts->Eval("names(p.childNodes).indexOf('lost') + ' ' + names(p.childNodes).indexOf('bindById')"),
              "-1 -1");
    // Companion data lives in the script model only.
    EXPECT_EQ(FileAttributes(), own);
    // Applied again: everything once more, behind what is there.
    Check({
        {"p.applyCompanionFile('bind.xml')", "s.childNodes.count + ' ' + names(s.attributes)",
         std::to_string(kids + 2) + " " + own + ",ex:part,screen,ex:part,screen"},
        {"", "names(p.attributes)", "pictid,version,xmlns:ex,version,xmlns:ex"},
    });
}

TEST_F(Companion, UnusableFilesAreReported)
{
    Open(FixtureUrl("page.cgm"));
    // The row after the four refusals shows that none of them left a partial result. The files
    // accepted afterwards add up in the same picture, so the expected "pictid,version,author" also
    // depends on the refused ones having added nothing.
    Check({
        {"", "p.applyCompanionFile('wrong-root.xml')", "false"},
        {"", "p.applyCompanionFile('missing.xml')", "false"},
        {"", "p.applyCompanionFile('broken.xml')", "false"},
        {"", "p.applyCompanionFile('')", "false"},
        {"", "names(p.attributes) + ' ' + names(s.childNodes)", "pictid " + ChildNames()},
        {"", "p.applyCompanionFile('bare-root.xml')", "true"},
        {"", "names(p.attributes) + ' ' + p.getAttributeNS('', 'author')", "pictid,version,author someone"},
        {"", "p.applyCompanionFile('sub/nested.xml') + ' ' + p.getAttributeNS('', 'from')", "true sub"},
    });
}

// A folder of the test's own in the temporary folder, removed afterwards.
class TempFolder {
public:
    // The path ends in a backslash so that file names can be appended directly. If the folder
    // already exists, CreateDirectoryA fails and the existing one is used.
    explicit TempFolder(const std::string& name)
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + name + "\\";
        CreateDirectoryA(path.c_str(), nullptr);
    }
    // RemoveDirectoryA removes only an empty folder, so the files go first. Just those created
    // through Write are known here; a file put there another way would keep the folder in place.
    ~TempFolder()
    {
        for (const std::string& file : files)
            DeleteFileA((path + file).c_str());
        RemoveDirectoryA(path.c_str());
    }
    void Write(const std::string& file, const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a script asks for it. Binary mode keeps each \n a single byte.
        std::ofstream(path + file, std::ios::binary) << text;
        files.push_back(file);
    }
    std::string path;
    std::vector<std::string> files;
};

// One file has an entity pointing at a real, readable file and the other an entity with inline
// text. Both must be refused whole, so the declaration alone is enough for refusal, wherever the
// entity's text comes from.
TEST_F(Companion, NoDtdAndNoExternalEntities)
{
    TempFolder folder("webcgm-entities");
    folder.Write("secret.txt", "TOPSECRET");
    std::string url = "file:///" + folder.path + "secret.txt";
    // The path comes with backslashes, while a file URL separates its parts with forward slashes.
    for (char& c : url)
        if (c == '\\')
            c = '/';
    folder.Write("external.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE webcgm [<!ENTITY secret SYSTEM \"" + url +
                                     "\">]>\n<webcgm leak=\"&secret;\"><note>&secret;</note></webcgm>\n");
    folder.Write("internal.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE webcgm [<!ENTITY word \"INLINE\">]>\n"
                                 "<webcgm leak=\"&word;\"><note>&word;</note></webcgm>\n");
    // No page.cgm is written to this folder. The name only tells where companions are looked for;
    // the drawing itself is still kDrawing.
    Open(folder.path + "page.cgm");
    for (const char* file : {"external.xml", "internal.xml"}) {
        // String() turns the null of an absent attribute into the text "null", which a row can
        // compare.
        Check({
            {"var r = p.applyCompanionFile('" + std::string(file) + "')", "r", "false"},
            {"", "names(p.attributes) + ' ' + names(p.childNodes)", "pictid " + TopNames()},
            {"", "String(p.getAttributeNS('', 'leak'))", "null"},
        });
    }
    // The same with a relative entity beside the drawing.
    delete scripts;
    // Cleared because TearDown deletes scripts again, and the Open below could stop before it
    // assigns a new engine.
    scripts = nullptr;
    page->ExternalRelease();
    page = new PageControl;
    Open(FixtureUrl("page.cgm"));
    Check({
        {"var r = p.applyCompanionFile('entity.xml')", "r", "false"},
        {"", "names(p.attributes) + ' ' + names(s.childNodes)", "pictid " + ChildNames()},
        {"", "String(s.getAttributeNS('', 'leak')) + ' ' + String(p.getAttributeNS('', 'leak'))", "null null"},
    });
}

TEST_F(Companion, NamesStayInTheDrawingsFolder)
{
    Open(FixtureUrl("page.cgm"));
    // The detour through the parent leads back to bind.xml, a file that applies when named
    // plainly. The refusal therefore comes from how the name is written and not from a missing
    // file.
    const std::string outside = std::string(CGM_FIXTURE_DIR) + "/webcgm/../webcgm/bind.xml";
    Check({
        {"", "p.applyCompanionFile('../webcgm/bind.xml')", "false"},
        {"", "p.applyCompanionFile('" + outside + "')", "false"},
        {"", "p.applyCompanionFile('file:///C:/windows/win.ini')", "false"},
        {"", "p.applyCompanionFile('C:\\\\windows\\\\system.ini')", "false"},
        {"", "p.applyCompanionFile('" + FixtureUrl("bare-root.xml") + "')", "true"},
    });
}

TEST(CompanionLocation, ResolvesIntoTheFolderOnly)
{
    struct {
        const char* location;
        const char* name;
        const char* resolved;  // null: refused
    } rows[] = {
        {"http://host/drawings/a.cgm", "c.xml", "http://host/drawings/c.xml"},
        {"http://host/drawings/a.cgm", "sub/c.xml", "http://host/drawings/sub/c.xml"},
        {"http://host/drawings/a.cgm", "http://host/drawings/x/c.xml", "http://host/drawings/x/c.xml"},
        {"http://host/drawings/a.cgm", "HTTP://HOST/Drawings/c.xml", "HTTP://HOST/Drawings/c.xml"},
        {"http://host/drawings/a.cgm", "http://other/drawings/c.xml", nullptr},
        {"http://host/drawings/a.cgm", "http://host/c.xml", nullptr},
        {"http://host/drawings/a.cgm", "../c.xml", nullptr},
        {"http://host/drawings/a.cgm", "sub/../../c.xml", nullptr},
        {"http://host/drawings/a.cgm", "%2e%2e/c.xml", nullptr},
        {"http://host/drawings/a.cgm", "..%2fc.xml", nullptr},
        {"http://host/drawings/a.cgm", "http://host/drawings/x:y", nullptr},
        {"C:\\pages\\a.cgm", "c.xml", "C:\\pages\\c.xml"},
        {"C:\\pages\\a.cgm", "C:\\pages\\deeper\\c.xml", "C:\\pages\\deeper\\c.xml"},
        {"C:\\pages\\a.cgm", "C:/pages/c.xml", "C:/pages/c.xml"},
        {"C:\\pages\\a.cgm", "C:\\windows\\win.ini", nullptr},
        {"C:\\pages\\a.cgm", "D:c.xml", nullptr},
        {"C:\\pages\\a.cgm", "c.xml:stream", nullptr},
        {"C:\\pages\\a.cgm", "\\\\server\\share\\c.xml", nullptr},
        {"C:\\pages\\a.cgm", "", nullptr},
        {"C:\\pages\\a.cgm", "C:\\pages\\", nullptr},
        {"a.cgm", "c.xml", nullptr},
        {"", "c.xml", nullptr},
        {"/a.cgm", "c.xml", nullptr},
    };
    for (const auto& row : rows) {
        // The preset text shows whether a refusal leaves the output argument untouched, which
        // callers may rely on.
        CString resolved = "unchanged";
        const bool ok = ResolveCompanionName(row.location, row.name, resolved);
        EXPECT_EQ(ok, row.resolved != nullptr) << row.location << " + " << row.name;
        EXPECT_EQ(resolved.str(), row.resolved ? row.resolved : "unchanged") << row.location << " + " << row.name;
    }
}

TEST_F(Companion, LargeAndDeepFiles)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string folder = std::string(temp) + "webcgm-companion\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "big.xml";
    {
        // The enclosing block closes the stream, so everything is on disk before the size is
        // measured and the parser opens the file.
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<webcgm><grobject apsid=\"hot007\">";
        // 1050 parts of 10000 characters make 10,500,000 characters of text alone, enough to pass
        // the ten million bytes checked below.
        const std::string text(10000, 'x');
        for (int i = 0; i < 1050; ++i)
            out << "<part n=\"" << i << "\">" << text << "</part>";
        out << "</grobject></webcgm>\n";
    }
    // Opened at its end, the stream reports the file size as its position. If the file could not
    // be opened, tellg gives -1 and the check fails.
    std::ifstream size(path, std::ios::binary | std::ios::ate);
    ASSERT_GT(static_cast<long long>(size.tellg()), 10LL * 1000 * 1000);
    const std::string deep = folder + "deep.xml";
    {
        std::ofstream out(deep, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<webcgm><grobject apsid=\"hot007\">";
        // The elements nest 5000 deep and are all closed again, so the file is well formed and its
        // depth is the only thing to refuse.
        for (int i = 0; i < 5000; ++i)
            out << "<n>";
        for (int i = 0; i < 5000; ++i)
            out << "</n>";
        out << "</grobject></webcgm>\n";
    }
    Open(folder + "page.cgm");
    // The parts are numbered from 0, so the last of the 1050 carries 1049, and its full 10000
    // characters arrive in one text node. The count stays at kids + 1050 after deep.xml, which
    // shows that the refused file attached none of its outer levels either.
    Check({
        {"", "p.applyCompanionFile('big.xml')", "true"},
        {"", "s.childNodes.count + ' ' + s.lastChild.getAttributeNS('', 'n') + ' ' + s.lastChild.firstChild.nodeValue.length",
         std::to_string(kids + 1050) + " 1049 10000"},
        // Nesting deeper than the parser takes is refused, not followed down the stack.
        {"", "p.applyCompanionFile('deep.xml') + ' ' + s.childNodes.count", "false " + std::to_string(kids + 1050)},
    });
    delete scripts;
    scripts = nullptr;
    DeleteFileA(path.c_str());
    DeleteFileA(deep.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
