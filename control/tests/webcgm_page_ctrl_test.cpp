// The WebCGM document object of the registered control, seen by the scripts
// of a page in lumeno-host.exe that shows an S1000D drawing served over http
// (http_serve.sh serves it as plain.cgm and gzipped.cgm). The test writes
// the page from a table, one phase per completed load.
#include "install_path_scope.h"
#include "run_command.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A setup assigns globals (no "var"): every row runs in a function of its own.
struct ScriptRow {
    std::string setup;
    std::string expression;
    std::string expected;
};
using Phase = std::vector<ScriptRow>;

// The name and version a binary metafile opens with: BEGIN METAFILE (0/1)
// and METAFILE VERSION (1/1), each in one partition.
struct MetafileHead {
    std::string name;
    int version = -1;
};

MetafileHead ReadHead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        return at + 1 < bytes.size() ? (static_cast<uint8_t>(bytes[at]) << 8) | static_cast<uint8_t>(bytes[at + 1])
                                     : -1;
    };
    // An element's code (class << 7 | id), where its parameters start and how long they are.
    auto element = [&](size_t at, int& code, size_t& start, size_t& length) {
        int head = word(at);
        if (head < 0)
            return false;
        code = head >> 5;
        length = head & 31;
        start = at + 2;
        if (length == 31) {
            int more = word(at + 2);
            if (more < 0 || (more & 0x8000))
                return false;
            length = more;
            start = at + 4;
        }
        return start + length <= bytes.size();
    };
    MetafileHead head;
    int code = 0;
    size_t start = 0, length = 0;
    if (!element(0, code, start, length) || code != 1 || length == 0)
        return head;
    size_t count = static_cast<uint8_t>(bytes[start]);
    if (count < length)
        head.name = bytes.substr(start + 1, count);
    if (element(start + length + (length & 1), code, start, length) && code == ((1 << 7) | 1) && length == 2)
        head.version = word(start);
    return head;
}

// The control starts on `src`; on none when it is empty.
std::string PageFor(const std::vector<Phase>& phases, const std::string& src)
{
    std::ostringstream page;
    page << "<html><body>\n"
            "<object id=\"c\" classid=\"clsid:9757ED43-D860-4763-AC0A-67341C61BE55\" width=\"300\" height=\"200\">"
         << (src.empty() ? "" : "<param name=\"src\" value=\"" + src + "\">") << "</object>\n"
            "<script>\nvar loads = 0;\n"
            "function shown(f) { try { return String(f()); } catch (e) { return 'error ' + (e.number >>> 0).toString(16); } }\n";
    int row = 0;
    for (size_t k = 0; k < phases.size(); ++k) {
        page << "function phase" << k << "() {\n";
        for (const ScriptRow& r : phases[k])
            page << "alert('" << ++row << " ' + shown(function () { " << r.setup << "; return (" << r.expression
                 << "); }));\n";
        if (k + 1 == phases.size())
            page << "window.close();\n";
        page << "}\n";
    }
    page << "</script>\n<script for=\"c\" event=\"ReadyStateChange()\">\nif (c.ReadyState == 4) {\n";
    for (size_t k = 0; k < phases.size(); ++k)
        page << (k ? "else " : "") << "if (loads == " << k << ") { loads++; phase" << k << "(); }\n";
    page << "}\n</script>\n</body></html>\n";
    return page.str();
}

std::vector<std::string> Expected(const std::vector<Phase>& phases)
{
    std::vector<std::string> lines;
    for (const Phase& phase : phases)
        for (const ScriptRow& r : phase)
            lines.push_back(std::to_string(lines.size() + 1) + " " + r.expected);
    return lines;
}

// A file of the served folder.
std::string Served(const std::string& name)
{
    const char* dir = std::getenv("CGM_HTTP_DIR");
    return std::string(dir ? dir : "") + "/" + name;
}

class WebCGMPageTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(0u, RunCommand(std::string("regsvr32 /s \"") + CGM_LUMENO_OCX + "\"").exitCode);
    }
    // Serves the page of the phases and shows it until a script closes it.
    static Outcome Show(const std::string& name, const std::vector<Phase>& phases, const std::string& src)
    {
        const char* port = std::getenv("CGM_HTTP_PORT");
        std::ofstream(Served(name), std::ios::binary) << PageFor(phases, src);
        std::string url = std::string("http://127.0.0.1:") + (port ? port : "0") + "/" + name;
        return RunCommand(std::string("\"") + CGM_HOST_EXE + "\" " + url);
    }
    static void Check(const std::string& name, const std::vector<Phase>& phases, const std::string& src = "plain.cgm")
    {
        Outcome outcome = Show(name, phases, src);
        std::ostringstream all;
        for (const std::string& l : outcome.lines)
            all << "  " << l << "\n";
        EXPECT_EQ(Expected(phases), outcome.lines) << name << " printed:\n" << all.str();
        EXPECT_EQ(0u, outcome.exitCode) << name;
    }
    InstallPathScope m_install{CGM_STAGING_DIR};
};

TEST_F(WebCGMPageTest, TheDocumentObjectShowsTheLoadedDrawing)
{
    const MetafileHead head = ReadHead(Served("plain.cgm"));
    ASSERT_FALSE(head.name.empty());
    ASSERT_GT(head.version, 0);
    const std::string version = std::to_string(head.version);
    const std::vector<Phase> phases = {{
        {"d = c.getWebCGMDocument()", "typeof d", "object"},
        // One object per control, the same on every request.
        {"", "d === c.getWebCGMDocument()", "true"},
        {"", "d.metafileID", head.name},
        {"", "d.metafileID == c.doc.title", "true"},
        {"", "d.metafileVersion", version},
        {"", "d.metafileDescription == c.doc.description", "true"},
        {"", "d.src", "plain.cgm"},
        // Read-only properties take writes silently and keep their values.
        {"d.metafileID = 'changed'; d.metafileVersion = 1; d.metafileDescription = 'x'",
         "[d.metafileID == c.doc.title, d.metafileVersion, d.metafileDescription == c.doc.description].join()",
         "true," + version + ",true"},
        {"p = d.firstPicture", "p !== null && p === d.firstPicture", "true"},
        {"", "p.childNodes.count > 0", "true"},
        // The picture's first child is the structure of its id, the same object each way.
        {"L = p.childNodes.item(0)", "L.apsId.length > 0 && p.getAppStructureById(L.apsId) === L", "true"},
        {"", "[p.firstChild === L, L.ownerPicture === p, L.parentNode, L.firstChild.parentNode === L].join()",
         "true,true,,true"},
        {"", "p.childNodes.item(-1)", "error 800a0001"},
        {"", "p.childNodes.item(p.childNodes.count)", "error 800a0001"},
        {"", "p.childNodes.item(4294967296)", "error 800a0001"},
        // Registration takes objects and ignores what is none.
        {"f = function (e) {}; d.addEventListener('click', f); d.addEventListener('click', f);"
         "d.addEventListener('mouseup', f); d.removeEventListener('mouseup', f);"
         "d.addEventListener('click', null); d.removeEventListener('click', null)",
         "'registered'", "registered"},
        {"d.setRedraw('disableAll'); d.setRedraw('enableAll'); d.setRedraw('EnableAll')", "'switched'", "switched"},
    }};
    Check("document.htm", phases);
}

TEST_F(WebCGMPageTest, ObjectsKeptAcrossAReloadReadNeutralValues)
{
    const std::vector<Phase> phases = {
        {
            {"d = c.getWebCGMDocument(); p = d.firstPicture; L = p.firstChild; id = L.apsId;"
             "f = function (e) {}; d.addEventListener('click', f)",
             "id.length > 0", "true"},
            {"c.src = 'gzipped.cgm'", "c.src", "gzipped.cgm"},
        },
        {
            // The document object and its listeners stay with the control.
            {"", "c.getWebCGMDocument() === d", "true"},
            {"", "d.src", "gzipped.cgm"},
            // The structure and picture of the first load are detached.
            {"", "[L.apsId, L.parentNode, L.firstChild, L.nextSibling, L.ownerPicture].join('|')", "||||"},
            {"", "p.getAppStructureById(id)", "null"},
            {"", "d.firstPicture !== p && d.firstPicture.getAppStructureById(id) !== L", "true"},
            {"", "d.firstPicture.getAppStructureById(id).apsId == id", "true"},
        },
    };
    Check("reloaded.htm", phases);
}

// Companion files served next to the drawing: a bare name is taken from the
// drawing's own folder on the server.
TEST_F(WebCGMPageTest, CompanionFilesBesideTheDrawing)
{
    const char* port = std::getenv("CGM_HTTP_PORT");
    std::ofstream(Served("good.xml"), std::ios::binary)
        << "<?xml version=\"1.0\"?><webcgm version=\"2.1\" xmlns:x=\"urn:parts\" x:owner=\"shop\">"
           "<bindById apsid=\"hot007\" role=\"bell\" x:code=\"B-7\"><x:part kind=\"a\">ring<sub/></x:part></bindById>"
           "<grobject apsid=\"nothing\" role=\"lost\"><lost/></grobject><grobject role=\"none\"><lost/></grobject>"
           "<catalogue number=\"7\">free</catalogue></webcgm>";
    std::ofstream(Served("wrong-root.xml"), std::ios::binary) << "<drawing version=\"1\"/>";
    std::ofstream(Served("broken.xml"), std::ios::binary) << "<webcgm><bindById apsid=\"hot007\"></webcgm>";
    ASSERT_TRUE(CreateDirectoryA(Served("sub").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::ofstream(Served("sub/second.xml"), std::ios::binary) << "<webcgm from=\"sub\"/>";
    const std::string elsewhere = std::string("http://localhost:") + (port ? port : "0") + "/good.xml";
    const std::vector<Phase> phases = {
        {
            {"names = function (list) { var t = []; for (var i = 0; list && i < list.count; i++)"
             " t.push(list.item(i).nodeName); return t.join(); };"
             "d = c.getWebCGMDocument(); p = d.firstPicture; s = p.getAppStructureById('hot007');"
             "kids = s.childNodes ? s.childNodes.count : 0",
             "names(p.attributes)", "pictid"},
            {"", "p.applyCompanionFile('good.xml')", "true"},
            // The root's attributes reach the picture.
            {"", "names(p.attributes).split(',').sort()", "pictid,version,x:owner,xmlns:x"},
            {"", "p.getAttributeNS('', 'version') + ' ' + p.getAttributeNS('urn:parts', 'owner')", "2.1 shop"},
            // "apsid" binds the element's attributes and content to the structure.
            {"", "[s.getAttributeNS('', 'role'), s.getAttributeNS('urn:parts', 'code'), s.getAttributeNS('', 'apsid')]"
                 ".join()",
             "bell,B-7,hot007"},
            {"part = s.lastChild",
             "[s.childNodes.count - kids, part.nodeName, part.prefix, part.localName, part.namespaceURI,"
             " part.getAttributeNS('', 'kind'), names(part.childNodes), part.parentNode === s].join()",
             "1,x:part,x,part,urn:parts,a,#text,sub,true"},
            // The rest is companion data under the picture; unbound elements are dropped with their content.
            {"", "[p.lastChild.nodeName, p.lastChild.getAttributeNS('', 'number'), p.lastChild.firstChild.nodeValue,"
                 " p.lastChild.parentNode === p].join()",
             "catalogue,7,free,true"},
            {"", "p.getElementsByTagNameNS('', 'lost').count + ' ' + s.getElementsByTagNameNS('', 'lost').count",
             "0 0"},
            // Files that cannot be used are reported and attach nothing.
            {"", "p.applyCompanionFile('wrong-root.xml')", "false"},
            {"", "p.applyCompanionFile('missing.xml')", "false"},
            {"", "p.applyCompanionFile('broken.xml')", "false"},
            {"", "p.applyCompanionFile('../good.xml')", "false"},
            {"", "p.applyCompanionFile('..%2fgood.xml')", "false"},
            {"", "p.applyCompanionFile('" + elsewhere + "')", "false"},
            {"", "names(p.attributes).split(',').sort() + ' ' + (s.childNodes.count - kids)",
             "pictid,version,x:owner,xmlns:x 1"},
            {"", "p.applyCompanionFile('sub/second.xml') + ' ' + p.getAttributeNS('', 'from')", "true sub"},
            // Applied again, it adds again.
            {"p.applyCompanionFile('good.xml')",
             "(s.childNodes.count - kids) + ' ' + names(s.attributes).split('role').length", "2 3"},
            {"c.src = 'gzipped.cgm'", "c.src", "gzipped.cgm"},
        },
        {
            // Companion data lives in the script objects of the drawing it was applied to.
            {"q = d.firstPicture",
             "names(q.attributes) + ' ' + q.getAppStructureById('hot007').getAttributeNS('', 'role')", "pictid null"},
            {"", "q.applyCompanionFile('good.xml') + ' ' + q.getAppStructureById('hot007').getAttributeNS('', 'role')",
             "true bell"},
        },
    };
    Check("companion.htm", phases);
}

TEST_F(WebCGMPageTest, WithoutADrawingTheDocumentObjectIsEmpty)
{
    // Without a src the control's document URL is the page's own.
    const char* port = std::getenv("CGM_HTTP_PORT");
    const std::string page = std::string("http://127.0.0.1:") + (port ? port : "0") + "/empty.htm";
    const std::vector<Phase> phases = {
        {
            {"d = c.getWebCGMDocument()",
             "[String(d.firstPicture), d.metafileVersion, d.metafileID, d.metafileDescription, d.src].join('|')",
             "null|0|||" + page},
            {"d.metafileVersion = 3", "d.metafileVersion", "0"},
            {"c.src = 'plain.cgm'", "c.src", "plain.cgm"},
        },
        {
            {"", "[c.getWebCGMDocument() === d, d.firstPicture !== null, d.metafileVersion > 0, d.src].join()",
             "true,true,true,plain.cgm"},
        },
    };
    Check("empty.htm", phases, "");
}

}  // namespace
