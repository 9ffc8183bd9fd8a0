// In the control tests' own prefix (Windows XP): the version flags, and the
// browser that the registry names for HTML documents.
#include "browser_utils.h"
#include "system_utils.h"
#include "url_utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(OsVersion, ThePrefixIsWindowsXp)
{
    const OsVersion& v = GetOsVersion();
    EXPECT_EQ(v.nt, 1);
    EXPECT_EQ(v.notNt, 0);
    EXPECT_EQ(v.version4OrLater, 1);
    EXPECT_EQ(v.beforeVersion4, 0);
    EXPECT_EQ(v.win32s, 0);
    // The major version sits in the high byte and the minor in the low one: 5.1 gives 0x0501, or
    // 1281.
    EXPECT_EQ(v.versionWord, 5 * 256 + 1);
}

// Points ".htm" at a class whose open command is the argument probe, and
// puts the prefix's own class back afterwards.
class HtmlClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Zeroed so that oldClass is a valid string even when the lookup fails; hadClass tells
        // TearDown whether to write it back or delete the key.
        char previous[261] = {};
        hadClass = RegGetDefaultValue(HKEY_CLASSES_ROOT, ".htm", previous) == ERROR_SUCCESS;
        oldClass = previous;
        SetDefault(".htm", "LumenoTest.Page");
        SetDefault("LumenoTest.Page\\shell\\open\\command", std::string("\"") + CMDLINE_PROBE + "\" \"%1\"");
        SetValue(".lmtest", "Content Type", "image/cgm");
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        probeOut = std::string(temp) + "probe-" + std::to_string(GetCurrentProcessId()) + ".txt";
        // A child process inherits this environment, which is how the probe learns where to write;
        // it must be set before the browser is started.
        SetEnvironmentVariableA("LUMENO_PROBE_OUT", probeOut.c_str());
    }
    void TearDown() override
    {
        if (hadClass)
            SetDefault(".htm", oldClass);
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, ".htm");
        // RegDeleteKeyA refuses a key that still has subkeys, so the branch is taken down from its
        // deepest key upwards.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "LumenoTest.Page\\shell\\open\\command");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "LumenoTest.Page\\shell\\open");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "LumenoTest.Page\\shell");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "LumenoTest.Page");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ".lmtest");
        DeleteFileA(probeOut.c_str());
    }
    static void SetDefault(const char* subkey, const std::string& value) { SetValue(subkey, nullptr, value); }
    // A null name writes the key's default value. A failed ASSERT_EQ leaves only this function, so
    // the caller carries on.
    static void SetValue(const char* subkey, const char* name, const std::string& value)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    // The probe's lines, waiting up to 10 s for it to finish writing.
    std::string ProbeLines() const
    {
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(probeOut);
            std::ostringstream text;
            text << in.rdbuf();
            // The closing newline marks the output as complete; a missing, empty or half-written
            // file leads to another try.
            if (in && !text.str().empty() && text.str().back() == '\n')
                return text.str();
            Sleep(50);
        }
        return "<no output>";
    }

    bool hadClass = false;
    std::string oldClass;
    std::string probeOut;
};

TEST_F(HtmlClass, BrowserCommandLosesItsQuotedPlaceholder)
{
    // The registered command is the quoted probe path, a space and "%1" in quotes. The placeholder
    // goes together with its quotes, while the space before it stays.
    EXPECT_EQ(std::string(GetBrowserCommand()), std::string("\"") + CMDLINE_PROBE + "\" ");
}

TEST_F(HtmlClass, MimeTypeByNameAlone)
{
    // The starting "?" shows that both calls write the result: the first with the registered type,
    // the failing one by clearing it.
    CString type = "?";
    EXPECT_TRUE(FindMimeTypeFromUrl("http://h/dir/x.lmtest", type));
    EXPECT_EQ(type, "image/cgm");
    EXPECT_FALSE(FindMimeTypeFromUrl("http://h/dir/x.unregistered-type", type));
    EXPECT_EQ(type, "");
}

TEST_F(HtmlClass, OpenInBrowserPassesTheFileAsOneArgument)
{
    // The space would split an unquoted argument, and the ampersand is special to a command shell,
    // so the probe must report this name unchanged on one line.
    const char file[] = "C:\\some dir\\a&b page.htm";
    UINT result = OpenInBrowser(file, SW_HIDE, false);
    // As with ShellExecute, results up to 32 are errors and larger ones mean success.
    EXPECT_GT(result, 32u);
    EXPECT_EQ(ProbeLines(), std::string(file) + "\n");
    EXPECT_LE(OpenInBrowser("x\" \"--evil", SW_HIDE, false), 32u) << "a file holding a quote is not started";
    EXPECT_LE(OpenInBrowser(std::string(600, 'a').c_str(), SW_HIDE, false), 32u) << "over 512 bytes";
}

}  // namespace
