// The control module's registration as set-up does it: regsvr32 in a prefix
// of the test's own, then the registry read back value by value.
#include "run_command.h"

#include <windows.h>

#include <comcat.h>
#include <objsafe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kClass[] = "{9757ED43-D860-4763-AC0A-67341C61BE55}";
const char kOptions[] = "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM\\Options";
// The same class id as kClass in binary form, for the COM calls; the two must be changed together.
const CLSID kClsid = {0x9757ED43, 0xD860, 0x4763, {0xAC, 0x0A, 0x67, 0x34, 0x1C, 0x61, 0xBE, 0x55}};

// Returns regsvr32's exit code, where 0 is success. The /s switch suppresses its message boxes,
// which would otherwise hold up an unattended run, and the quotes keep a module path with spaces
// in one piece.
DWORD Regsvr32(bool unregister)
{
    return RunCommand(std::string("regsvr32 /s ") + (unregister ? "/u " : "") + "\"" + CGM_LUMENO_OCX + "\"").exitCode;
}

bool KeyExists(HKEY root, const std::string& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// The string value, or "<none>".
std::string Value(HKEY root, const std::string& key, const char* name)
{
    // A null name reads the default value. The type filter makes a value of another type count as
    // absent, and RegGetValueA guarantees the terminator that the conversion to a string relies
    // on.
    char data[1024];
    DWORD size = sizeof data;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return "<none>";
    return data;
}

// Every key, value name and value under the key, in enumeration order.
void Dump(HKEY root, const std::string& key, std::ostringstream& out)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return;
    out << "[" << key << "]\n";
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE data[2048];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(opened, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // The type number and the raw bytes, terminator included, go into the text, so a change of
        // type or length shows up even where the visible characters are equal.
        out << name << "=" << type << ":" << std::string(reinterpret_cast<char*>(data), dataSize) << "\n";
    }
    // The names are collected first so that this key can be closed before the recursion, which
    // then holds one key open at a time. Sorting them keeps the order of subkeys from affecting
    // the comparison of two dumps.
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(opened, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    RegCloseKey(opened);
    std::sort(subkeys.begin(), subkeys.end());
    for (const std::string& subkey : subkeys)
        Dump(root, key + "\\" + subkey, out);
}

const char* const kMimeTypes[] = {"application/lumeno", "image/cgm;Version=4;ProfileId=WebCGM", "image/cgm",
                                  "image/x-cgm"};

// One text snapshot of the keys that registration is expected to touch, so that two states can be
// compared with a single string comparison. A key that doesn't exist adds nothing, not even its
// heading, and therefore differs from one that exists but is empty.
std::string Everything()
{
    std::ostringstream out;
    Dump(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClass, out);
    Dump(HKEY_CLASSES_ROOT, "LUMENO.LumenoCtrl.1", out);
    Dump(HKEY_CLASSES_ROOT, ".cgm", out);
    Dump(HKEY_CLASSES_ROOT, "Lumeno.cgm", out);
    for (const char* type : kMimeTypes)
        Dump(HKEY_CLASSES_ROOT, std::string("MIME\\Database\\Content Type\\") + type, out);
    Dump(HKEY_CLASSES_ROOT, "TypeLib\\{9757ED40-D860-4763-AC0A-67341C61BE55}", out);
    Dump(HKEY_LOCAL_MACHINE, kOptions, out);
    Dump(HKEY_CLASSES_ROOT, "CLSID\\{6CB4F9D9-72F1-41CE-B420-7513F3AB95F9}", out);
    return out.str();
}

// Asks the component categories manager whether the control's class is listed under the category.
// COM must already be initialized on the calling thread; without it the manager can't be created
// and the answer is false.
bool Implements(const GUID& category)
{
    ICatInformation* information = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatInformation, reinterpret_cast<void**>(&information))))
        return false;
    CATID wanted[1] = {category};
    // The comparison with S_OK is needed because a class outside the category yields S_FALSE,
    // which is also a success code. The class has to implement the one wanted category; the zero
    // says that no required categories are checked.
    bool yes = information->IsClassOfCategories(kClsid, 1, wanted, 0, nullptr) == S_OK;
    information->Release();
    return yes;
}

// One expected registry string; a null name stands for the key's default value.
struct ValueCase {
    HKEY root;
    std::string key;
    const char* name;
    std::string expected;
};

// Follows one registration through its life: old option, register, check, register again,
// unregister, check what is gone and what stays. The steps build on each other, so a failed
// regsvr32 call ends the test at once, while single wrong values are all reported.
TEST(Registration, RegistersTheTableUnregistersWhatItAdded)
{
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    const std::string classKey = std::string("CLSID\\") + kClass;
    char full[MAX_PATH];
    // The toolbox entry and the server path are compared with the module's full path, so a
    // relative CGM_LUMENO_OCX has to be resolved first.
    ASSERT_TRUE(GetFullPathNameA(CGM_LUMENO_OCX, MAX_PATH, full, nullptr));
    // Values the user set before are overwritten by registration.
    HKEY options = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kOptions, 0, nullptr, 0, KEY_WRITE, nullptr,
                                             &options, nullptr));
    // The size 4 counts the terminator of "Log". The table below expects "None" for this value,
    // which proves that it was overwritten.
    RegSetValueExA(options, "Display", 0, REG_SZ, reinterpret_cast<const BYTE*>("Log"), 4);
    RegCloseKey(options);

    ASSERT_EQ(0u, Regsvr32(false));
    const std::string mime = "MIME\\Database\\Content Type\\";
    const std::vector<ValueCase> table = {
        {HKEY_CLASSES_ROOT, classKey, nullptr, "Lumeno Control"},
        {HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {HKEY_CLASSES_ROOT, classKey + "\\ProgID", nullptr, "LUMENO.LumenoCtrl.1"},
        {HKEY_CLASSES_ROOT, classKey + "\\MiscStatus\\1", nullptr, "131473"},
        {HKEY_CLASSES_ROOT, classKey + "\\TypeLib", nullptr, "{9757ED40-D860-4763-AC0A-67341C61BE55}"},
        {HKEY_CLASSES_ROOT, classKey + "\\Version", nullptr, "1.0"},
        {HKEY_CLASSES_ROOT, classKey + "\\ToolboxBitmap32", nullptr, std::string(full) + ", 1"},
        {HKEY_CLASSES_ROOT, "LUMENO.LumenoCtrl.1\\CLSID", nullptr, kClass},
        {HKEY_CLASSES_ROOT, ".cgm", nullptr, "Lumeno.cgm"},
        {HKEY_CLASSES_ROOT, ".cgm", "Content Type", "image/cgm"},
        {HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec", nullptr, "\"file://%1\",,-1,,,,,"},
        {HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec\\Application", nullptr, "IExplore"},
        {HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec\\Topic", nullptr, "WWW_OpenURL"},
        {HKEY_CLASSES_ROOT, mime + "application/lumeno", nullptr, "Lumeno Graphics Files"},
        {HKEY_CLASSES_ROOT, mime + "image/cgm;Version=4;ProfileId=WebCGM", nullptr, "Computer Graphics Metafile"},
        {HKEY_CLASSES_ROOT, mime + "image/cgm", nullptr, "Computer Graphics Metafile"},
        {HKEY_CLASSES_ROOT, mime + "image/x-cgm", nullptr, "Computer Graphics Metafile"},
        {HKEY_LOCAL_MACHINE, kOptions, "LogFileSize", "100"},
        {HKEY_LOCAL_MACHINE, kOptions, "Errorlevel", "0"},
        {HKEY_LOCAL_MACHINE, kOptions, "Picture", "1"},
        {HKEY_LOCAL_MACHINE, kOptions, "Display", "None"},
        {HKEY_LOCAL_MACHINE, kOptions, "ShowErrors", "False"},
        {HKEY_LOCAL_MACHINE, kOptions, "LogFilter", "1"},
        {HKEY_LOCAL_MACHINE, kOptions, "ShowOptionsDlg", "1"},
    };
    for (const ValueCase& c : table)
        EXPECT_EQ(c.expected, Value(c.root, c.key, c.name)) << c.key << " " << (c.name ? c.name : "(default)");
    for (const char* type : kMimeTypes) {
        EXPECT_EQ(".cgm", Value(HKEY_CLASSES_ROOT, mime + type, "Extension")) << type;
        EXPECT_EQ(kClass, Value(HKEY_CLASSES_ROOT, mime + type, "CLSID")) << type;
    }
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, classKey + "\\EnableFullPage\\.cgm"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, classKey + "\\Control"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, classKey + "\\Insertable"));
    // Windows paths ignore case, so a different spelling of the same path is accepted here.
    EXPECT_EQ(0, lstrcmpiA(full, Value(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr).c_str()));
    std::string command = Value(HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\Command", nullptr);
    // Guards the next line: with fewer than three characters the unsigned subtraction would wrap
    // round and substr would throw. Only the ending is compared, as the program in front of it
    // depends on the system.
    ASSERT_GE(command.size(), 3u);
    EXPECT_EQ(" %1", command.substr(command.size() - 3));
    EXPECT_TRUE(Implements(CATID_SafeForScripting));
    EXPECT_TRUE(Implements(CATID_SafeForInitializing));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{9757ED40-D860-4763-AC0A-67341C61BE55}\\1.0"));
    const std::string pageKey = "CLSID\\{6CB4F9D9-72F1-41CE-B420-7513F3AB95F9}";
    EXPECT_EQ("Lumeno Property Page", Value(HKEY_CLASSES_ROOT, pageKey, nullptr));
    EXPECT_EQ("Apartment", Value(HKEY_CLASSES_ROOT, pageKey + "\\InprocServer32", "ThreadingModel"));

    // Registering twice must give the same result as registering once. The snapshot covers values
    // that the table doesn't name, so stray additions under these keys are caught as well.
    std::string first = Everything();
    ASSERT_EQ(0u, Regsvr32(false));
    EXPECT_EQ(first, Everything()) << "a second registration changed the registry";

    ASSERT_EQ(0u, Regsvr32(true));
    for (const std::string& gone :
         {classKey, std::string("LUMENO.LumenoCtrl.1"), mime + "application/lumeno",
          mime + "image/cgm;Version=4;ProfileId=WebCGM", mime + "image/cgm", mime + "image/x-cgm",
          std::string("TypeLib\\{9757ED40-D860-4763-AC0A-67341C61BE55}")})
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, gone)) << gone;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kOptions));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, pageKey));
    // What the module keeps: the file type's class name and its shell entries.
    EXPECT_EQ("Lumeno.cgm", Value(HKEY_CLASSES_ROOT, ".cgm", nullptr));
    // The extension's key survives with its default value, but the content type that registration
    // added to it is taken out again.
    EXPECT_EQ("<none>", Value(HKEY_CLASSES_ROOT, ".cgm", "Content Type"));
    EXPECT_EQ("IExplore", Value(HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec\\Application", nullptr));
    CoUninitialize();
}

// Merely loading and unloading the module must write the default print settings. The user's key is
// deleted first, so the values found afterwards can't be left over from an earlier run, and
// regsvr32 plays no part.
TEST(Registration, AFreshProfileHoldsTheDefaultMarginsAfterUnload)
{
    const char key[] = "Software\\Tervano\\Lumeno\\ActiveX\\Lumeno\\Printing";
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
    HMODULE module = LoadLibraryA(CGM_LUMENO_OCX);
    ASSERT_NE(nullptr, module);
    FreeLibrary(module);
    for (const char* name : {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"})
        EXPECT_EQ("500", Value(HKEY_CURRENT_USER, key, name)) << name;
    EXPECT_EQ("", Value(HKEY_CURRENT_USER, key, "Header"));
    EXPECT_EQ("", Value(HKEY_CURRENT_USER, key, "Footer"));
}

TEST(Registration, TheModuleCarriesItsVersion)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(CGM_LUMENO_OCX, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(CGM_LUMENO_OCX, 0, size, block.data()));
    // VerQueryValueA returns pointers into the block instead of copies, so the block has to
    // outlive them and they are not freed.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word holds the major number and the low word the minor one: 0x00010000 is 1.0, and
    // the second half adds .0.0.
    EXPECT_EQ(DWORD{0x00010000}, fixed->dwProductVersionMS);
    EXPECT_EQ(DWORD{0}, fixed->dwProductVersionLS);
    // Self-registering, as set-up tools look for.
    char* text = nullptr;
    // The path names a string table by language and code page in hexadecimal: 0409 is US English
    // and 04b0 is 1200, Unicode.
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\OLESelfRegister",
                               reinterpret_cast<void**>(&text), &length));
}

TEST(Registration, TheToolboxBitmapItNamesIsInTheModule)
{
    // Mapped as a data file, the module gives access to its resources without its start-up code
    // being run.
    HMODULE module = LoadLibraryExA(CGM_LUMENO_OCX, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    // Resource 1 is the number that registration writes after the path in ToolboxBitmap32. Zero
    // width and height without a default-size flag load the bitmap at its own size, so the checks
    // below measure the resource itself.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(nullptr, bitmap);
    BITMAP info = {};
    ASSERT_EQ(static_cast<int>(sizeof info), GetObjectA(bitmap, sizeof info, &info));
    // The toolbox size of a control's picture.
    EXPECT_EQ(16, info.bmWidth);
    EXPECT_EQ(15, info.bmHeight);
    DeleteObject(bitmap);
    FreeLibrary(module);
}

}  // namespace
