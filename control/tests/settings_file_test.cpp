// The settings file Lumeno.ini in a temporary install directory: the shared
// process-wide object, its error texts, buffers and the bytes on disk.
#include "install_fixture.h"
#include "settings_file.h"
#include "settings_keys.h"

#include "file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Capacity goes in by pointer and is generous, because the error texts quote the full ini path.
// When IniGetError fails, a marker text comes back instead of an empty string, so a comparison
// shows what happened.
std::string LastError()
{
    char text[4096];
    long capacity = sizeof text;
    return IniGetError(&capacity, text) ? std::string(text) : std::string("<no error text>");
}

// Members are built in declaration order, so install must stay above ini: the path is asked for
// once the temporary directory has become the install path.
class SettingsFile : public ::testing::Test {
protected:
    InstallFixture install;
    std::string ini = GetIniFilePath();
};

TEST_F(SettingsFile, LocationFollowsInstallPath)
{
    EXPECT_EQ(GetInstallPath(), install.Directory());
    EXPECT_EQ(ini, install.Path("Lumeno.ini"));
}

TEST_F(SettingsFile, MissingFileIsAnErrorAndWritesNothing)
{
    EXPECT_FALSE(IniOpen(ini.c_str()));
    EXPECT_NE(LastError().find("bool IniFileObj::OpenIniFile( '" + ini +
                               "' ): Couldn't open specified ini file. Please check path and file name.\n"),
              std::string::npos)
        << LastError();
    // An object of its own that was never given a path, so the save has no file to go to, whatever
    // state the shared object is in.
    IniFileObj never;
    EXPECT_FALSE(never.IniFileSetString(kIniKeyVersion, kControlVersionText, kIniSectionActiveX))
        << "a file that was never opened cannot be saved";
    // Neither the failed open nor the failed save may leave a file behind.
    EXPECT_EQ(install.Read("Lumeno.ini"), "<missing>");
}

TEST_F(SettingsFile, RewrittenInTheWritersLayoutWithCrLf)
{
    // The input has a comment, bare LF endings and no closing tags, and one value holds a second
    // equals sign. The expected bytes below show the comment dropped, both sections closed, a
    // blank line before each opening tag and CRLF throughout, while a.htm?x=1 stays whole because
    // the line splits at its first equals sign.
    install.Write("Lumeno.ini", "; hand-edited\n<ActiveX>\n<Add-Ons>\nEnableSpotgen=0\nUriFragment=a.htm?x=1\n");
    IniFileObj file(ini);
    // The file has no UseHtmlCompFile line, yet the read succeeds and gives 0. Starting from -1
    // proves that the call stored that zero.
    long use = -1;
    ASSERT_TRUE(file.IniFileGetLong(kIniKeyUseHtmlCompFile, kIniSectionAddOns, use));
    EXPECT_EQ(use, 0);
    ASSERT_TRUE(file.IniFileSetString(kIniKeyVersion, kControlVersionText, kIniSectionActiveX));
    EXPECT_EQ(install.Read("Lumeno.ini"),
              "\r\n<ActiveX>\r\nVersion=3.2.0.2\r\n\r\n<Add-Ons>\r\nEnableSpotgen=0\r\nUriFragment=a.htm?x=1\r\n"
              "</Add-Ons>\r\n</ActiveX>\r\n");
    long value = -42;
    ASSERT_TRUE(file.IniFileSetLong("Count", value, kIniSectionAddOns));
    // A second object reads the file afresh, so these values come from the disk and not from the
    // first object's tree.
    IniFileObj again(ini);
    EXPECT_EQ(again.Tree().GetString("Count", kIniSectionAddOns), "-42");
    EXPECT_EQ(again.Tree().GetString(kIniKeyUriFragment, kIniSectionAddOns), "a.htm?x=1");
}

TEST_F(SettingsFile, OpenAndSaveShareTheFile)
{
    install.Write("Lumeno.ini", "<ActiveX>\nVersion=1\n</ActiveX>\n");
    CFile holder;
    // This handle has write access and stays open through both the load and the save, so each of
    // them must open the file in a share mode that tolerates another writer.
    ASSERT_TRUE(holder.Open(install.Path("Lumeno.ini").c_str(), CFile::modeReadWrite | CFile::shareDenyNone));
    IniFileObj file;
    ASSERT_TRUE(file.OpenIniFile(ini));
    EXPECT_TRUE(file.IniFileSetString(kIniKeyVersion, "2", kIniSectionActiveX));
    holder.Close();
    EXPECT_EQ(install.Read("Lumeno.ini"), "\r\n<ActiveX>\r\nVersion=2\r\n</ActiveX>\r\n");
}

TEST_F(SettingsFile, SaveThatCannotCreateTheFileFails)
{
    install.Write("Lumeno.ini", "<ActiveX>\nVersion=1\n</ActiveX>\n");
    // The file has to be loaded before the folder replaces it; only the save is meant to fail.
    IniFileObj file(ini);
    // A folder now stands where the file was: it cannot be created.
    ASSERT_TRUE(DeleteFileA(ini.c_str()));
    ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
    EXPECT_FALSE(file.IniFileSetString(kIniKeyVersion, "2", kIniSectionActiveX));
    char text[256];
    long capacity = sizeof text;
    ASSERT_TRUE(file.IniFileGetError(capacity, text));
    EXPECT_STREQ(text, "bool IniFileObj::SaveIniFile(): I/O error while saving ini file.\n");
    // The tree took the value all the same.
    EXPECT_EQ(file.Tree().GetString(kIniKeyVersion, kIniSectionActiveX), "2");
    RemoveDirectoryA(ini.c_str());
}

TEST_F(SettingsFile, ValueWithALineBreakIsRefusedAndWritesNothing)
{
    const std::string before = "<ActiveX>\n<Add-Ons>\nEnableSpotgen=0\n</Add-Ons>\n</ActiveX>\n";
    install.Write("Lumeno.ini", before);
    ASSERT_TRUE(IniOpen(ini.c_str()));
    // Values are stored one to a line, so this text would be written as two lines, the second of
    // them switching EnableSpotgen from 0 to 1.
    EXPECT_FALSE(IniSetString(kIniKeyMenuLanguage, "de\nEnableSpotgen=1", kIniSectionAddOns));
    // The first 20 characters are exactly the method prefix, which leaves the rest of the wording
    // free.
    EXPECT_EQ(LastError().compare(0, 20, "IniFile::SetValue():"), 0) << LastError();
    // The original has LF endings and a save writes CRLF, so even a save with unchanged values
    // would show up here.
    EXPECT_EQ(install.Read("Lumeno.ini"), before) << "nothing is written";
    IniFileObj onDisk(ini);
    EXPECT_EQ(onDisk.Tree().GetString(kIniKeyEnableSpotgen, kIniSectionAddOns), "0");
    EXPECT_EQ(onDisk.Tree().GetString(kIniKeyMenuLanguage, kIniSectionAddOns), "");
}

TEST_F(SettingsFile, BufferCapacity)
{
    // The terminator counts: 255 characters need 256 elements and just fit, 256 characters need
    // 257 and are refused.
    std::string fits(255, 'a');
    std::string over(256, 'b');
    install.Write("Lumeno.ini", "<S>\nfits=" + fits + "\nover=" + over + "\n</S>\n");
    ASSERT_TRUE(IniOpen(ini.c_str()));
    char buffer[300];
    long capacity = 256;
    // The x filling shows afterwards which elements the call wrote.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(IniGetString("fits", "S", &capacity, buffer));
    EXPECT_EQ(std::string(buffer), fits);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(IniGetString("over", "S", &capacity, buffer));
    EXPECT_EQ(buffer[0], '\0') << "a failed read leaves the empty text";
    EXPECT_EQ(buffer[1], 'x');
    EXPECT_EQ(capacity, 256);
    EXPECT_EQ(LastError(), "bool IniFileObj::IniFileGetString( 'over', 'S', 256, char* ): I need a buffer with a size "
                           "of 257 elements.\n");
    // A missing key is not an error: the read succeeds with the empty text.
    ASSERT_TRUE(IniGetString("missing", "S", &capacity, buffer));
    EXPECT_STREQ(buffer, "");

    char tiny[8];
    long small = sizeof tiny;
    // Eight elements cannot hold the pending text. The failure records an error of its own, and
    // that is what the next LastError reads.
    EXPECT_FALSE(IniGetError(&small, tiny));
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(LastError(), "bool IniFileObj::IniFileGetError( 8, char* ): Error: Buffer size is to small.\n");
}

TEST_F(SettingsFile, TwoInstancesShareTheFragment)
{
    install.Write("Lumeno.ini", "<ActiveX>\n<Add-Ons>\nUseHtmlCompFile=1\n</Add-Ons>\n</ActiveX>\n");
    // The first control instance follows a link and hands over its fragment.
    ASSERT_TRUE(IniOpen(ini.c_str()));
    // The fragment must reach the disk here, because the next IniOpen loads the shared object from
    // the file again.
    ASSERT_TRUE(SaveUriFragment("pictid(p2)?zoom=2"));
    // The second instance opens the file again, reads the fragment and clears it.
    ASSERT_TRUE(IniOpen(ini.c_str()));
    char fragment[256];
    long capacity = sizeof fragment;
    ASSERT_TRUE(IniGetString(kIniKeyUriFragment, kIniSectionAddOns, &capacity, fragment));
    EXPECT_STREQ(fragment, "pictid(p2)?zoom=2");
    // Clearing means storing an empty value. The neighbouring UseHtmlCompFile must survive that
    // save, both on disk and in the shared object.
    ASSERT_TRUE(IniSetString(kIniKeyUriFragment, "", kIniSectionAddOns));
    ASSERT_TRUE(IniGetString(kIniKeyUriFragment, kIniSectionAddOns, &capacity, fragment));
    EXPECT_STREQ(fragment, "");
    IniFileObj onDisk(ini);
    EXPECT_EQ(onDisk.Tree().GetString(kIniKeyUriFragment, kIniSectionAddOns), "");
    EXPECT_EQ(onDisk.Tree().GetLong(kIniKeyUseHtmlCompFile, kIniSectionAddOns), 1);
    long use = 0;
    ASSERT_TRUE(IniGetLong(kIniKeyUseHtmlCompFile, kIniSectionAddOns, &use));
    EXPECT_EQ(use, 1);
}

}  // namespace
