// Tool tips and menus in the menu language: a German language file of ours
// in a temporary install folder, read through the picture window's menu
// translator; a language a page declares never names a file outside the
// install folder's language folder.
#include "frame_support.h"
#include "main_frame_resources.h"
#include "settings_file.h"
#include "settings_keys.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts an expected tip to the system's ANSI code page, the form in which the tool tip's text
// is compared. The length of -1 makes the conversion include the terminating null.
std::string Ansi(const wchar_t* text)
{
    char buffer[256] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Reads in binary mode so the bytes reach the copy unchanged. A file that cannot be opened gives
// an empty string, which SetUp checks for.
std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(CGM_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class FrameLanguage : public ::testing::Test {
protected:
    // The order matters: folders before the files in them, the settings file before it is opened,
    // and the frame before the translator, which is handed to the frame's view. The process id in
    // the folder name keeps runs at the same time apart, and a folder left by an earlier run is
    // accepted.
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
        m_install = std::string(temp) + "lumeno_frame_lang_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(m_install.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(CreateDirectoryA((m_install + "\\Language").c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        Write("Lumeno.ini", "<ActiveX>\n<Add-Ons>\nUseMenuLanguage=1\nMenuLanguage=de\n</Add-Ons>\n</ActiveX>\n");
        std::string german = ReadFixture("de.str");
        ASSERT_FALSE(german.empty());
        Write("Language\\de.str", german);
        // "EVIL" for ZOOM_IN, where a path leaving the language folder would find it.
        Write("evil.str", "ZOOM_IN=45 56 49 4C\n");
        Write("Language\\de-CH.str", "ZOOM_IN=47 72 F6 73 73 65 72\n");
        ASSERT_TRUE(IniOpen((m_install + "\\Lumeno.ini").c_str()));
        ASSERT_TRUE(bench.Create());
        GiveTranslator();
    }
    void TearDown() override
    {
        // RemoveDirectory takes only an empty folder, so the files go first, then the language
        // folder, then the install folder around it.
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            DeleteFileA(it->c_str());
        RemoveDirectoryA((m_install + "\\Language").c_str());
        RemoveDirectoryA(m_install.c_str());
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::string path = m_install + "\\" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
        m_files.push_back(path);
    }
    // Changes the setting alone; a test calls GiveTranslator afterwards so that texts already
    // loaded play no part.
    void SetLanguage(const char* code) { ASSERT_TRUE(IniSetString(kIniKeyMenuLanguage, code, kIniSectionAddOns)); }
    // A new translator: no texts stored from an earlier file.
    void GiveTranslator()
    {
        // The lambda captures a copy of the path, so the translator does not depend on the
        // fixture's member.
        std::string install = m_install;
        bench.View()->translator.reset(new MenuTranslator([install] { return CString(install.c_str()); }));
    }
    // Moves the mouse onto the command's button and returns the tip set by that. The message is
    // sent, not posted, so it has been handled before the text is read.
    std::string Hover(UINT command)
    {
        CMainFrame& frame = bench.Frame();
        int index = frame.GetToolBar().CommandToIndex(command);
        EXPECT_GE(index, 0) << command;
        RECT item;
        SendMessageA(bench.ToolBar(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
        // Off the bar first, so the button counts as newly hit.
        frame.GetToolBar().SetLastCommand(-1);
        // Two pixels in from the corner, to land inside the button and not on its edge.
        SendMessageA(bench.ToolBar(), WM_MOUSEMOVE, 0, MAKELPARAM(item.left + 2, item.top + 2));
        return frame.GetToolTip()->GetText(bench.ToolBar()).str();
    }

    FrameBench bench;
    std::string m_install;
    std::vector<std::string> m_files;
};

TEST_F(FrameLanguage, GermanTipsWhileTheStatusTextStaysEnglish)
{
    struct Case {
        UINT command;
        const wchar_t* tip;
    };
    const Case cases[] = {
        {ID_VIEW_ZOOM_IN, L"Vergr\u00F6\u00DFern"},
        {ID_VIEW_ZOOM_OUT, L"Verkleinern"},
        {ID_VIEW_PAN, L"Verschieben"},
        {ID_VIEW_FIT_ALL, L"Alles einpassen"},
        {ID_HELP_FINDER, L"Hilfe"},
        // Not in the file: the translator has no text for it.
        {ID_VIEW_NAVIGATE, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hover(c.command), Ansi(c.tip)) << c.command;
    }
    // Drops what the hovers above recorded, so the two messages counted are those of one hover;
    // the second carries the status text.
    bench.Ctrl().messages.clear();
    Hover(ID_VIEW_PAN);
    ASSERT_EQ(bench.Ctrl().messages.size(), 2u);
    EXPECT_EQ(bench.Ctrl().messages[1].text, "Mouse panning mode");
}

// With the switch at 0 the tips are the built-in English ones, even for the navigate command,
// whose tip is empty while German is on.
TEST_F(FrameLanguage, EnglishTipsWhileMenuLanguagesAreOff)
{
    long off = 0;
    ASSERT_TRUE(IniSetLong(kIniKeyUseMenuLanguage, &off, kIniSectionAddOns));
    GiveTranslator();
    EXPECT_EQ(Hover(ID_VIEW_ZOOM_IN), "Zoom In");
    EXPECT_EQ(Hover(ID_VIEW_NAVIGATE), "Hyperlink Navigation");
}

// A command without a text in the file keeps the wording it had, unlike a tip, which becomes
// empty. Replacing a text must also leave the item's check mark in place.
TEST_F(FrameLanguage, GermanMenu)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, ID_FILE_PRINT, "Print");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, ID_VIEW_PAN, "Pan");
    AppendMenuA(menu, MF_STRING, ID_VIEW_NAVIGATE, "Navigate");
    bench.View()->GetMenuTranslator()->TranslateMenu(menu);
    char text[64];
    GetMenuStringA(menu, ID_FILE_PRINT, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Drucken");
    GetMenuStringA(menu, ID_VIEW_PAN, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Verschieben");
    EXPECT_TRUE(GetMenuState(menu, ID_VIEW_PAN, MF_BYCOMMAND) & MF_CHECKED);
    GetMenuStringA(menu, ID_VIEW_NAVIGATE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Navigate");
    DestroyMenu(menu);
}

// The refused codes include ones that would lead to evil.str: "..\evil" added to the language
// folder and given the extension names the file one level up. Others carry a drive, a server, a
// dot, a trailing space or a device name.
TEST_F(FrameLanguage, APageLanguageNamesOnlyAFileInTheLanguageFolder)
{
    struct Case {
        const char* language;
        const wchar_t* tip;  // the tip of ZOOM_IN
    };
    const Case cases[] = {
        {"de-CH", L"Gr\u00F6sser"},
        {"..\\evil", L""},
        {"../evil", L""},
        {"de\\..\\..\\evil", L""},
        {"de/../../evil", L""},
        {"..", L""},
        {"\\\\server\\share\\evil", L""},
        {"C:evil", L""},
        {"de.str", L""},
        {"de ", L""},
        {"CON", L""},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        GiveTranslator();
        EXPECT_EQ(Hover(ID_VIEW_ZOOM_IN), Ansi(c.tip)) << c.language;
        std::string path = bench.View()->GetMenuTranslator()->FilePath().str();
        // An empty tip alone could also come from a file that is not there. Expecting an empty
        // path as well shows that a refused code never becomes a file name.
        std::string expected = *c.tip ? m_install + "\\Language\\" + c.language + ".str" : "";
        EXPECT_EQ(path, expected) << c.language;
    }
}

}  // namespace
