// MenuTranslator: the texts of the viewer's translatable commands taken from
// a language file "<install>\Language\<MenuLanguage>.str" while the setting
// "UseMenuLanguage" is on. A line of the file is KEYWORD=codes, the codes
// being two hexadecimal digits per ANSI byte separated by single blanks.
// Settings and file are read again on every GetText and TranslateMenu.
#pragma once

#include "narrow_string.h"

#include <windows.h>

#include <functional>
#include <map>

class MenuTranslator {
public:
    // The install directory of the control the translator's window shows.
    using InstallDirectory = std::function<CString()>;

    // Reads "UseMenuLanguage"; the path stays empty until a file is selected.
    explicit MenuTranslator(InstallDirectory installDirectory);

    // Re-reads the settings; when enabled, builds the file path. A language
    // that is not a language tag leaves no path, so nothing is read.
    void SelectLanguageFile();
    // Selects the file and stores the coded text of every keyword it names;
    // texts the file does not name keep what was stored before.
    void LoadTexts();
    // Loads the texts; the decoded text of the command, or the empty text.
    CString GetText(UINT command);
    // When enabled: loads the texts and gives every item of the menu (and its
    // submenus) whose command has a non-empty text that text; the item keeps
    // its check and enable state.
    void TranslateMenu(HMENU menu);

    bool IsEnabled() const { return m_enabled != 0; }
    const CString& FilePath() const { return m_filePath; }

    // Codes to bytes: pairs of hex digits at every third character, up to a
    // zero byte or the end of the text.
    static CString Decode(const CString& coded);
    // Letters and digits in subtags of 1 to 8, joined by single "-", and no
    // reserved device name: only such a code may become a file name.
    static bool IsLanguageTag(const char* code);

private:
    bool ReadEnabled();

    InstallDirectory m_installDirectory;
    CString m_filePath;
    int m_enabled = 0;
    std::map<UINT, CString> m_texts;
};
