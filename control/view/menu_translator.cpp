/*
 * Replaces menu texts with those read from a language file. GetText and TranslateMenu both go
 * through LoadTexts, which reads the on/off setting again, rebuilds the path and merges the file's
 * lines into m_texts, keyed by command. The stored texts stay coded; Decode turns one into bytes
 * when it is asked for or put into a menu. The language code is checked before it becomes part of
 * the path, and a malformed one empties the path, so no file is opened.
 */
#include "view/menu_translator.h"

#include "settings_file.h"
#include "settings_keys.h"
#include "view/menu_keywords.h"

#include <cstdio>
#include <share.h>
#include <string>
#include <utility>

namespace {

// A line holds at most this many characters; a longer one ends the reading.
constexpr size_t kMaxLineLength = 1023;
// "MenuLanguage" is read into a buffer of this size.
constexpr long kLanguageCapacity = 260;

// Returns the table's own string and sets the command only on a match; with null the command is
// untouched.
const char* KeywordOf(const std::string& keyword, UINT& command)
{
    for (const MenuKeyword& entry : kMenuKeywords)
        if (keyword == entry.keyword) {
            command = entry.command;
            return entry.keyword;
        }
    return nullptr;
}

// Accepts either case; -1 marks any other character, at which Decode ends the pair.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Opening "CON.str" and the like reaches a device, not a file in the folder.
bool IsDeviceName(const std::string& name)
{
    // Windows ignores case in device names, so "con" has to match too.
    CString upper(name);
    upper.MakeUpper();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    for (const char* device : kDevices)
        if (upper == device)
            return true;
    // The length test limits this to COM0 to COM9 and LPT0 to LPT9; "COM10" does not match.
    return upper.GetLength() == 4 && (upper.Left(3) == "COM" || upper.Left(3) == "LPT") && upper.GetAt(3) >= '0' &&
           upper.GetAt(3) <= '9';
}

// One line without its end ("\n" or "\r\n"); false at the end of the file
// and for a line longer than kMaxLineLength.
bool ReadLine(FILE* file, std::string& line)
{
    line.clear();
    int c = std::getc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        // One character over the limit passes here because it may be the "\r" of a line with
        // exactly 1023 characters; the last check rejects it if it is not.
        if (line.size() > kMaxLineLength + 1)
            return false;
        c = std::getc(file);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.size() <= kMaxLineLength;
}

}  // namespace

MenuTranslator::MenuTranslator(InstallDirectory installDirectory) : m_installDirectory(std::move(installDirectory))
{
    ReadEnabled();
}

bool MenuTranslator::ReadEnabled()
{
    long use = 0;
    // A missing setting counts as off.
    if (!IniGetLong(kIniKeyUseMenuLanguage, kIniSectionAddOns, &use))
        use = 0;
    m_enabled = use != 0;
    return m_enabled != 0;
}

bool MenuTranslator::IsLanguageTag(const char* code)
{
    if (!code || !*code)
        return false;
    std::string subtag;
    for (const char* p = code;; ++p) {
        // A subtag ends at "-" or at the terminator: "en-US" passes as "en" and "US", while
        // "en--US" and "en-" fail on an empty subtag.
        if (*p == '-' || *p == '\0') {
            if (subtag.empty() || IsDeviceName(subtag))
                return false;
            if (*p == '\0')
                return true;
            subtag.clear();
        } else if (!IsAsciiAlnum(*p) || subtag.size() == 8) {
            return false;
        } else {
            subtag.push_back(*p);
        }
    }
}

void MenuTranslator::SelectLanguageFile()
{
    // While disabled, m_filePath keeps its previous value, so LoadTexts has to test m_enabled as
    // well as the path.
    if (!ReadEnabled())
        return;
    char language[kLanguageCapacity] = {};
    long capacity = kLanguageCapacity;
    if (!IniGetString(kIniKeyMenuLanguage, kIniSectionAddOns, &capacity, language))
        language[0] = '\0';
    language[kLanguageCapacity - 1] = '\0';
    if (!IsLanguageTag(language)) {
        m_filePath.Empty();
        return;
    }
    CString path = m_installDirectory ? m_installDirectory() : CString();
    // The separator is added only where needed: "C:\App" with "de" becomes
    // "C:\App\Language\de.str", and an empty directory gives a relative path.
    path += path.IsEmpty() || path.Right(1) == "\\" ? "Language\\" : "\\Language\\";
    m_filePath = path + language + ".str";
}

void MenuTranslator::LoadTexts()
{
    SelectLanguageFile();
    if (!m_enabled || m_filePath.IsEmpty())
        return;
    FILE* file = _fsopen(m_filePath, "rb", _SH_DENYNO);
    if (!file)
        return;
    // Every keyword's scan stops at the same overlong line, so one pass over
    // the lines gives what one pass per keyword would.
    std::string line;
    while (ReadLine(file, line)) {
        size_t equals = line.find('=');
        UINT command = 0;
        // The keyword is everything before the first "=", so "OPEN =" with a blank is ignored; of
        // two lines with the same keyword the later wins.
        if (equals != std::string::npos && KeywordOf(line.substr(0, equals), command))
            m_texts[command] = CString(line.substr(equals + 1));
    }
    std::fclose(file);
}

CString MenuTranslator::Decode(const CString& coded)
{
    // The added blank closes the last code: "48 69" gives the bytes 0x48 and 0x69, "Hi".
    const std::string text = coded.str() + " ";
    std::string bytes;
    for (size_t pos = 0; pos < text.size();) {
        size_t blank = text.find(' ', pos);
        if (blank == std::string::npos)
            break;
        int value = 0;
        for (size_t k = pos; k < blank && k < pos + 2; ++k) {
            int digit = HexDigit(text[k]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        if (value == 0)
            break;
        bytes.push_back(static_cast<char>(value));
        // The step is fixed at two digits and a blank, so a second blank in a row reads as value 0
        // and ends the text.
        pos += 3;
    }
    return CString(bytes);
}

CString MenuTranslator::GetText(UINT command)
{
    LoadTexts();
    auto found = m_texts.find(command);
    return found == m_texts.end() ? CString() : Decode(found->second);
}

void MenuTranslator::TranslateMenu(HMENU menu)
{
    if (!menu)
        return;
    LoadTexts();
    if (!IsEnabled())
        return;
    for (const MenuKeyword& entry : kMenuKeywords) {
        auto found = m_texts.find(entry.command);
        if (found == m_texts.end() || found->second.IsEmpty())
            continue;
        // A search by command also covers submenus; -1 means the menu has no such item.
        UINT state = GetMenuState(menu, entry.command, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1) || (state & MF_POPUP))
            continue;
        // ModifyMenuA replaces the item's flags as a whole, so those to be kept must be passed
        // again.
        const UINT kept = state & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_MENUBREAK | MF_MENUBARBREAK);
        ModifyMenuA(menu, entry.command, MF_BYCOMMAND | MF_STRING | kept, entry.command, Decode(found->second));
    }
}
