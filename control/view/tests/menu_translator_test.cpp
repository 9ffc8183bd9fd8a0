// Menu languages: the file a page's language selects, the lines and codes of
// language files written here, and a menu translated by one.
#include "view/menu_keywords.h"
#include "view/menu_translator.h"

#include "settings_file.h"
#include "settings_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A temporary install folder with Lumeno.ini (opened as the process-wide
// settings) and a Language folder.
class LanguageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
        // The process id keeps test processes running side by side out of each other's folders.
        m_install = std::string(temp) + "lumeno_lang_" + std::to_string(GetCurrentProcessId());
        // A folder left behind by an earlier run is accepted and used again.
        ASSERT_TRUE(CreateDirectoryA(m_install.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(CreateDirectoryA((m_install + "\\Language").c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        // Tests start with translation switched on and German selected; SetUse and SetLanguage
        // change these two values later.
        Write("Lumeno.ini", "<ActiveX>\n<Add-Ons>\nUseMenuLanguage=1\nMenuLanguage=de\n</Add-Ons>\n</ActiveX>\n");
        // The translator reads the process-wide settings, so opening this file is what connects it
        // to the test's folder.
        ASSERT_TRUE(IniOpen((m_install + "\\Lumeno.ini").c_str()));
    }
    void TearDown() override
    {
        // A file written twice is listed twice; its second deletion fails without harm. The files
        // go first because RemoveDirectory refuses a folder that is not empty, and Language goes
        // before the folder around it.
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            DeleteFileA(it->c_str());
        RemoveDirectoryA((m_install + "\\Language").c_str());
        RemoveDirectoryA(m_install.c_str());
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::string path = m_install + "\\" + name;
        // Binary mode keeps line feeds, carriage returns and NUL bytes exactly as the cases give
        // them, and an existing file is replaced. The stream closes on return, so the translator
        // sees the finished file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
        m_files.push_back(path);
    }
    // A failed ASSERT in a helper like this one leaves just the helper; the test is marked as
    // failed but runs on.
    void SetLanguage(const char* code) { ASSERT_TRUE(IniSetString(kIniKeyMenuLanguage, code, kIniSectionAddOns)); }
    void SetUse(long use) { ASSERT_TRUE(IniSetLong(kIniKeyUseMenuLanguage, &use, kIniSectionAddOns)); }

    MenuTranslator Translator(std::string install = "")
    {
        if (install.empty())
            install = m_install;
        // The lambda keeps its own copy of the path, because the translator calls it after this
        // function has returned.
        return MenuTranslator([install] { return CString(install); });
    }

    std::string m_install;
    std::vector<std::string> m_files;
};

TEST_F(LanguageFolder, FilePathFromInstallFolderAndLanguage)
{
    struct Case {
        const char* install;
        const char* language;
        const char* path;
    };
    // A backslash is added just when the install folder lacks one, and an empty folder gives a
    // relative path. Since the test compares paths alone, the folders named here need not exist.
    const Case cases[] = {
        {"C:\\P", "de", "C:\\P\\Language\\de.str"},
        {"C:\\P\\", "de", "C:\\P\\Language\\de.str"},
        {"", "de", "Language\\de.str"},
        {"C:\\P", "de-CH", "C:\\P\\Language\\de-CH.str"},
        {"C:\\P", "zh-Hant-TW", "C:\\P\\Language\\zh-Hant-TW.str"},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        MenuTranslator translator([&] { return CString(c.install); });
        translator.SelectLanguageFile();
        EXPECT_EQ(translator.FilePath(), c.path) << c.install << " + " << c.language;
    }
}

TEST_F(LanguageFolder, OnlyLanguageTagsBecomeFileNames)
{
    // Files a traversal would reach, each translating PRINT.
    Write("x.str", "PRINT=41\n");
    // A language of "de.x" would lead to this file, and "..\x" to the one before it; if either
    // were accepted, GetText would return "B" or "A" instead of the empty text.
    Write("Language\\de.x.str", "PRINT=42\n");
    // Besides paths, the list holds tags with empty parts around a hyphen, a part of ten letters
    // (one of eight passes below), a control character, and Windows device names in mixed case,
    // which would open a device and not a file.
    const char* refused[] = {"..\\x", "../x", "..\\..\\x", "C:\\x", "\\\\host\\share\\x", "de.x", "de\\..\\..\\x",
                             "", "de ch", "-de", "de-", "de--ch", "toolongtag", "CON", "nul", "Com1", "lpt9",
                             "de:x", "de\x01"};
    for (const char* language : refused) {
        SetLanguage(language);
        MenuTranslator translator = Translator();
        EXPECT_FALSE(MenuTranslator::IsLanguageTag(language)) << language;
        EXPECT_EQ(translator.GetText(57607), "") << language;
        EXPECT_EQ(translator.FilePath(), "") << language;
    }
    for (const char* language : {"de", "DE", "en-GB", "x-1", "a1b2c3d4"})
        EXPECT_TRUE(MenuTranslator::IsLanguageTag(language)) << language;
    EXPECT_FALSE(MenuTranslator::IsLanguageTag(nullptr));
}

TEST_F(LanguageFolder, RefusedLanguageReadsNoEarlierFile)
{
    Write("Language\\de.str", "PRINT=44 72\n");
    MenuTranslator translator = Translator();
    EXPECT_EQ(translator.GetText(57607), "Dr");
    // The new file would turn the text into "A", so "Dr" below proves that the refused name led to
    // no second reading.
    Write("Language\\de.str", "PRINT=41\n");
    SetLanguage("..\\Language\\de");
    EXPECT_EQ(translator.GetText(57607), "Dr") << "the stored text stays, the file is not read again";
}

TEST_F(LanguageFolder, LinesOfALanguageFile)
{
    struct Case {
        const char* name;
        std::string file;
        UINT command;
        const char* text;
    };
    // Far beyond the longest line that is still read, which the cases place between 1023 and 1024
    // characters.
    const std::string longLine(2000, 'A');
    // Codes sit at steps of three characters: two for the number, one skipped unread. "5 41" thus
    // gives 5 from "5 ", skips the 4 and reads 1 from the last digit. In "41  42" the second code
    // starts on a blank, which ends the text after "A". The 1023 characters are the 5 of "ZOOM="
    // and 1018 digits; one more ends the reading of the whole file, while texts from earlier lines
    // stay. The NUL case passes its length because the string would otherwise stop at the NUL.
    const Case cases[] = {
        {"one text", "PRINT=44 72 75 63 6B 65 6E\n", 57607, "Drucken"},
        {"crlf and no final end", "X=1\r\nPRINT=44 72 75 63 6B 65 6E\r\nZOOM=5A", 57607, "Drucken"},
        {"last line wins", "PRINT=44 72\nPAN=50\nPRINT=41\n", 57607, "A"},
        {"lower case ignored", "print=41\n", 57607, ""},
        {"blank before equals ignored", "PRINT =41\n", 57607, ""},
        {"prefix of a keyword ignored", "PRIN=41\nPRINT_PREVIEWX=41\n", 57607, ""},
        {"longer keyword is its own", "PRINT_PREVIEW=56\nPRINT=41\n", 57609, "V"},
        {"zero ends the text", "ZOOM=5A 00 5A\n", 33002, "Z"},
        {"lower-case digits", "ZOOM=7a 7A\n", 33002, "zz"},
        {"text after the first equals", "ZOOM=3D 3D=\n", 33002, "=="},
        {"dangling digit", "ZOOM=5 41\n", 33002, "\x05\x01"},
        {"no digits ends", "ZOOM=41 zz 42\n", 33002, "A"},
        {"double blank misaligns", "ZOOM=41  42\n", 33002, "A"},
        {"ansi bytes", "ZOOM=56 65 72 67 72 F6 DF 65 72 6E\n", 33002, "Vergr\xF6\xDF" "ern"},
        {"empty codes", "ZOOM=\n", 33002, ""},
        {"no equals", "ZOOM\n", 33002, ""},
        {"nul inside a keyword", std::string("ZOOM\0=41\n", 9), 33002, ""},
        {"line of 1023 fits", "ZOOM=" + std::string(1018, '4') + "\nPAN=41\n", 33003, "A"},
        {"line of 1024 ends the reading", "PAN=41\nZOOM=" + std::string(1019, '4') + "\nPAN=42\n", 33003, "A"},
        {"long line ends the reading", "PAN=41\n" + longLine + "\nPAN=42\nZOOM=41\n", 33003, "A"},
        {"nothing after a long line", "PAN=41\n" + longLine + "\nPAN=42\nZOOM=41\n", 33002, ""},
        {"keyword table end", "ROTATE_PLUS=2B\n", 32844, "+"},
        {"empty file", "", 57607, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A language of its own per case: nothing stored by a previous file.
        std::string language = "t" + std::to_string(index++);
        // Names such as t0 and t12 are valid language tags, so a case cannot come out empty
        // because its name was refused.
        Write("Language\\" + language + ".str", c.file);
        SetLanguage(language.c_str());
        MenuTranslator translator = Translator();
        EXPECT_EQ(translator.GetText(c.command), c.text) << c.name;
    }
}

TEST_F(LanguageFolder, EveryKeywordNamesItsCommand)
{
    std::string file;
    for (const MenuKeyword& entry : kMenuKeywords) {
        char line[64];
        // The command's number in decimal digits, coded as ASCII.
        std::string number = std::to_string(entry.command);
        // The line for PRINT, command 57607, becomes "PRINT=35 37 36 30 37". A keyword tied to the
        // wrong command then shows up as a wrong number.
        file += entry.keyword;
        file += "=";
        for (size_t i = 0; i < number.size(); ++i) {
            // Exactly one blank goes between two codes and none before the first, as the reader
            // steps by three characters.
            snprintf(line, sizeof line, i ? " %02X" : "%02X", static_cast<unsigned char>(number[i]));
            file += line;
        }
        file += "\n";
    }
    Write("Language\\de.str", file);
    MenuTranslator translator = Translator();
    for (const MenuKeyword& entry : kMenuKeywords)
        EXPECT_EQ(translator.GetText(entry.command), std::to_string(entry.command)) << entry.keyword;
    // A command that no keyword names has no text, even after a full file has been read.
    EXPECT_EQ(translator.GetText(1), "");
}

TEST_F(LanguageFolder, SettingsAndFileReadOnEveryCall)
{
    Write("Language\\de.str", "PRINT=44\nZOOM=5A\n");
    Write("Language\\fr.str", "PRINT=49\n");
    // One translator serves the whole test: texts read from a file stay in it and are replaced one
    // by one as later files name them.
    MenuTranslator translator = Translator();
    EXPECT_TRUE(translator.IsEnabled());
    EXPECT_EQ(translator.GetText(57607), "D");
    SetLanguage("fr");
    EXPECT_EQ(translator.GetText(57607), "I");
    EXPECT_EQ(translator.GetText(33002), "Z") << "a text the new file does not name stays";
    SetLanguage("es");
    EXPECT_EQ(translator.GetText(57607), "I") << "a missing file changes nothing";
    SetUse(0);
    // With translation on, the German file would bring "D" back; the "I" below shows that the
    // switch is checked before the file is read.
    SetLanguage("de");
    EXPECT_EQ(translator.GetText(57607), "I") << "switched off: the file is not read";
    EXPECT_FALSE(translator.IsEnabled());
}

TEST_F(LanguageFolder, SwitchedOffOrUnreadableSettingReadsNothing)
{
    Write("Language\\de.str", "PRINT=44\n");
    SetUse(0);
    // This translator is made after switching off and has stored nothing, so both the text and the
    // path stay empty.
    MenuTranslator off = Translator();
    EXPECT_FALSE(off.IsEnabled());
    EXPECT_EQ(off.GetText(57607), "");
    EXPECT_EQ(off.FilePath(), "");
    ASSERT_TRUE(IniSetString(kIniKeyUseMenuLanguage, "", kIniSectionAddOns));
    EXPECT_EQ(Translator().GetText(57607), "");
}

// A lookup by command also searches submenus, which is how the zoom item is found through the top
// menu. The zeroed buffer gives the empty text when the item does not exist.
std::string MenuText(HMENU menu, UINT command)
{
    char text[256] = {};
    GetMenuStringA(menu, command, text, sizeof text, MF_BYCOMMAND);
    return text;
}

TEST_F(LanguageFolder, GermanFileTranslatesAMenu)
{
    // The first code, 26, is the ampersand, so the mnemonic comes from the file as well. NAVIGATE
    // and HELP set a text that is explicitly empty against a line with no codes at all.
    Write("Language\\de.str",
          "PRINT=26 44 72 75 63 6B 65 6E\n"
          "ZOOM_IN=56 65 72 67 72 F6 DF 65 72 6E\n"
          "PAN=56 65 72 73 63 68 69 65 62 65 6E\n"
          "NAVIGATE=00\n"
          "HELP=\n");
    HMENU menu = CreatePopupMenu();
    HMENU zoom = CreatePopupMenu();
    ASSERT_TRUE(menu && zoom);
    AppendMenuA(menu, MF_STRING, 57607, "&Print");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 33003, "Pan");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 33001, "Navigate");
    AppendMenuA(menu, MF_STRING, 57670, "Help");
    AppendMenuA(menu, MF_STRING, 32841, "File info");
    AppendMenuA(zoom, MF_STRING, 33202, "Zoom in");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), "Zoom");

    MenuTranslator translator = Translator();
    translator.TranslateMenu(menu);
    EXPECT_EQ(MenuText(menu, 57607), "&Drucken");
    EXPECT_EQ(MenuText(menu, 33202), "Vergr\xF6\xDF" "ern") << "items of submenus too";
    EXPECT_EQ(MenuText(menu, 33003), "Verschieben");
    // Replacing the text must not clear an item's state; the checked and the grayed item test
    // this.
    EXPECT_EQ(GetMenuState(menu, 33003, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(MenuText(menu, 33001), "") << "a code 00 gives the empty text";
    EXPECT_EQ(GetMenuState(menu, 33001, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(MenuText(menu, 57670), "Help") << "no codes: the resource text stays";
    EXPECT_EQ(MenuText(menu, 32841), "File info");
    // Five commands and the popup: the items are changed in place, and the submenu keeps its
    // handle and its position.
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    EXPECT_EQ(GetSubMenu(menu, 5), zoom);

    SetUse(0);
    // A new menu with the English text is needed here, as the first one is already translated. The
    // translator still holds "&Drucken" from before, so the switch must stop stored texts too.
    HMENU english = CreatePopupMenu();
    AppendMenuA(english, MF_STRING, 57607, "&Print");
    translator.TranslateMenu(english);
    EXPECT_EQ(MenuText(english, 57607), "&Print") << "switched off: menus stay English";
    DestroyMenu(english);
    // Destroying the menu also destroys the zoom submenu attached to it, so zoom gets no call of
    // its own.
    DestroyMenu(menu);
}

}  // namespace
