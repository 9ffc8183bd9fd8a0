// The registry store of the import options: texts read as the filter reads
// them, the 42 values written in their forms, and what the writes create.
#include "import_options_store.h"
#include "install_path_scope.h"
#include "options_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// InstallPathScope puts this folder in the registry. The tests expect it back as the
// ResourceDirectory and as the start of the FontMap path.
constexpr char kInstall[] = "C:\\lumeno-opt";

// The field getter returns double so that int and float options fit in one table. An int option
// such as Display is converted without loss.
struct ReadRow {
    const char* name;
    const char* text;
    std::function<double(const ImportOptions&)> field;
    double expected;
};

TEST(ImportOptionsStore, ReadsTextsAsTheFilterDoes)
{
    InstallPathScope install(kInstall);
    // Names match by exact case and whole text: "Log" gives 2, but "log" falls back to 0. Numbers
    // keep their leading digits, so "12abc" gives 12 and "x" gives 0. A colour is scaled but not
    // clamped: "300" becomes 300 * 0.003921569, about 1.176.
    const ReadRow rows[] = {
        {"Display", "Log", [](const ImportOptions& o) { return o.Display; }, 2},
        {"Display", "log", [](const ImportOptions& o) { return o.Display; }, 0},
        {"MetafileSource", "Harvard Graphics", [](const ImportOptions& o) { return o.MetafileSource; }, 1},
        {"MetafileSource", "Harvard", [](const ImportOptions& o) { return o.MetafileSource; }, 2},
        {"ShowErrors", "on", [](const ImportOptions& o) { return o.ShowErrors; }, 0},
        {"ShowErrors", "Yes", [](const ImportOptions& o) { return o.ShowErrors; }, 1},
        {"InsertWindow", "Off", [](const ImportOptions& o) { return o.InsertWindow; }, 0},
        {"InsertWindow", "", [](const ImportOptions& o) { return o.InsertWindow; }, 1},
        {"LineMode", "NeverSimulate", [](const ImportOptions& o) { return o.LineMode; }, 0},
        {"EdgeMode", "Never Simulate", [](const ImportOptions& o) { return o.EdgeMode; }, 2},
        {"DefaultCharSet", "OEM", [](const ImportOptions& o) { return o.DefaultCharSet; }, 1},
        {"MapCharSet", "ISOLatin1", [](const ImportOptions& o) { return o.MapCharSet; }, 0},
        {"BackgroundMode", "Substitute", [](const ImportOptions& o) { return o.BackgroundMode; }, 2},
        {"BackgroundMode", "None", [](const ImportOptions& o) { return o.BackgroundMode; }, 1},
        {"BackGroundRed", "300", [](const ImportOptions& o) { return o.BackGroundRed; }, 300 * 0.003921569},
        {"Picture", "12abc", [](const ImportOptions& o) { return o.Picture; }, 12},
        {"Picture", "x", [](const ImportOptions& o) { return o.Picture; }, 0},
        {"HorizontalClipAdjust", "1.25", [](const ImportOptions& o) { return o.HorizontalClipAdjust; }, 1.25},
        {"ShowOptionsDialog", "No", [](const ImportOptions& o) { return o.ShowOptionsDialog; }, 1},
        {"ShowOptionsDialog", "Requested", [](const ImportOptions& o) { return o.ShowOptionsDialog; }, 2},
        {"ShowOptionsDialog", "Maybe", [](const ImportOptions& o) { return o.ShowOptionsDialog; }, 0},
        {"ImpTraceLevel", "2", [](const ImportOptions& o) { return o.ImpTraceLevel; }, 0},
        {"Printable", "Off", [](const ImportOptions& o) { return o.Printable; }, 0},
    };
    for (const ReadRow& row : rows) {
        // The key is emptied for every row, so a value written by the row before cannot decide
        // this one.
        ClearImportOptionsKey();
        WriteImportOptionValues(kCurrentOptionsSubkey, {{row.name, row.text}});
        ImportOptions options{};
        LoadImportOptions(&options, kCurrentOptionsSubkey);
        // The tolerance absorbs the difference between a colour held as float and the expected
        // product computed in double.
        EXPECT_NEAR(row.field(options), row.expected, 1e-5) << row.name << " = '" << row.text << "'";
    }
}

TEST(ImportOptionsStore, DerivedPathsAndIntsFollowTheRead)
{
    InstallPathScope install(kInstall);
    ClearImportOptionsKey();
    // "Ints" and "SimulateText" are both stored as True, so the 0 expected for SimulateText below
    // can only come from the rule that joins the two.
    WriteImportOptionValues(kCurrentOptionsSubkey,
                            {{"ResourceDirectory", "c:"}, {"SimulateText", "True"}, {"Ints", "True"},
                             {"LogFile", "D:\\own.log"}, {"ImpTraceLevel", "1"}});
    ImportOptions options{};
    LoadImportOptions(&options, kCurrentOptionsSubkey);
    // The stored "c:" does not survive the read. The install folder takes its place, and the font
    // map path is then built on that folder, while a log file with a path of its own stays as
    // stored.
    EXPECT_STREQ(options.ResourceDirectory, kInstall);
    EXPECT_STREQ(options.FontMap, "C:\\lumeno-opt\\lm_font.cfg");
    EXPECT_STREQ(options.LogFile, "D:\\own.log");
    EXPECT_EQ(options.Ints, 1);
    EXPECT_EQ(options.SimulateText, 0) << "Ints switches simulated text off";
    EXPECT_EQ(options.ImpTraceLevel, 1);
    EXPECT_STREQ(options.ImpTraceFile, "") << "the trace file is not read";
}

TEST(ImportOptionsStore, NoSubkeyGivesTheDefaultsAndReadsNothing)
{
    InstallPathScope install(kInstall);
    ClearImportOptionsKey();
    // A value is stored under the current subkey so that the load with a null subkey has something
    // to ignore.
    WriteImportOptionValues(kCurrentOptionsSubkey, {{"Display", "None"}});
    ImportOptions options{};
    LoadImportOptions(&options, nullptr);
    EXPECT_EQ(options.Display, 0);
    EXPECT_EQ(options.BackgroundMode, 1);
    EXPECT_EQ(options.DefaultCharSet, 2);
    EXPECT_EQ(options.MetafileSource, 1);
    EXPECT_EQ(options.HotspotDisplayID, 1);
    EXPECT_FLOAT_EQ(options.BackGroundBlue, 255 * 0.003921569f);
    EXPECT_STREQ(options.WMFFileName, "*.wmf");
    EXPECT_EQ(options.Printable, 0) << "not forced on any platform";
}

TEST(ImportOptionsStore, WritesTheFortyTwoValuesInTheirForms)
{
    InstallPathScope install(kInstall);
    ClearImportOptionsKey();
    ImportOptions options{};
    // The defaults fill the whole structure first. Options not changed below, such as
    // BackGroundBlue and InsertWindow, therefore show the written form of their defaults, "255"
    // and "True".
    LoadImportOptions(&options, nullptr);
    options.Rectangles = 1;
    options.OverrideCGMCharSet = 1;
    options.SaveOptions = 0;
    options.ShowOptionsDialog = kOptionsDialogRequested;
    // Colours are written in steps of 0.003921569: 0.5 is about 127.49999 steps and is expected as
    // "127", while 128 * 0.003921569 comes back as "128".
    options.BackGroundRed = 0.5f;
    options.BackGroundGreen = 128 * 0.003921569f;
    options.HorizontalClipAdjust = 1.5f;
    options.Picture = 12;
    options.MetafileSource = 2;
    options.LineMode = 0;
    options.EdgeMode = 1;
    options.Display = 2;
    options.Rotation = 2;
    // Ints and Rotation are given values here so that their absence from the store, checked at the
    // end, shows that the writer skips them.
    options.Ints = 1;
    std::strcpy(options.WMFFileName, "D:\\out\\*.wmf");
    SaveImportOptions(&options, kUserDefaultSubkey);
    RegistryValues values = ReadImportOptionValues(kUserDefaultSubkey);
    // The count is taken before the lookups below, because operator[] on a map adds an empty entry
    // for a name it does not find.
    EXPECT_EQ(values.size(), static_cast<size_t>(kWrittenOptionCount));
    // The texts are the ones the reader understands: MetafileSource 2 is written as "Harvard",
    // which reads back as 2, and LineMode 0 as "NeverSimulate", which reads back as 0.
    const RegistryValues expected = {
        {"Rectangles", "On"}, {"OverrideCGMCharSet", "Yes"}, {"SaveOptions", "Off"},
        {"ShowOptionsDialog", "Requested"}, {"BackGroundRed", "127"}, {"BackGroundGreen", "128"},
        {"BackGroundBlue", "255"}, {"HorizontalClipAdjust", "1.500000"}, {"VerticalClipAdjust", "0.000000"},
        {"Picture", "12"}, {"MetafileSource", "Harvard"}, {"LineMode", "NeverSimulate"},
        {"EdgeMode", "AlwaysSimulate"}, {"Display", "Log"}, {"InsertWindow", "True"}, {"SimulateText", "False"},
        {"WMFFileName", "D:\\out\\*.wmf"}, {"ResourceDirectory", kInstall}, {"DefaultCharSet", "ISOLatin1"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(values[name], text) << name;
    // These names are tested with count(), which adds nothing to the map and tells an absent value
    // from an empty one.
    for (const char* never : {"Rotation", "LineStyleMappingMode", "Ints", "ImpTraceLevel", "ImpTraceFile"})
        EXPECT_EQ(values.count(never), 0u) << never << " is never written";
}

TEST(ImportOptionsStore, ColoursBeyondTheRangeAreWrittenAtItsEnds)
{
    ClearImportOptionsKey();
    ImportOptions options{};
    LoadImportOptions(&options, nullptr);
    // Divided by 0.003921569, these values lie far outside int, where a plain conversion from
    // float is undefined. The results must be the int limits. NaN compares false with both limits,
    // so it needs a result of its own, 0.
    options.BackGroundRed = 1e30f;
    options.BackGroundGreen = -1e30f;
    options.BackGroundBlue = std::nanf("");
    SaveImportOptions(&options, kUserDefaultSubkey);
    RegistryValues values = ReadImportOptionValues(kUserDefaultSubkey);
    EXPECT_EQ(values["BackGroundRed"], "2147483647");
    EXPECT_EQ(values["BackGroundGreen"], "-2147483648");
    EXPECT_EQ(values["BackGroundBlue"], "0");
}

TEST(ImportOptionsStore, WriteCreatesTheKeysAndReadFindsTheValue)
{
    ClearImportOptionsKey();
    // The key was just cleared, so a result of 0 means that the write made the missing keys
    // itself.
    EXPECT_EQ(WriteOptionString("Display", "None", kUserDefaultSubkey), 0);
    char text[16];
    // The default "All" differs from the stored "None", so the text shows which of the two was
    // returned.
    EXPECT_EQ(ReadOptionString("Display", "All", text, sizeof text, kUserDefaultSubkey), 0);
    EXPECT_STREQ(text, "None");
    // A missing value in an existing key is no failure: the default is copied and the result is 0.
    // Only the missing key further down gives -1.
    EXPECT_EQ(ReadOptionString("Missing", "dflt", text, sizeof text, kUserDefaultSubkey), 0);
    EXPECT_STREQ(text, "dflt");
    EXPECT_EQ(ReadOptionString("Display", "All", text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "All") << "no subkey: the default";
    // A value longer than the buffer takes the default rather than a cut text.
    WriteOptionString("LogFile", "0123456789abcdefghij", kUserDefaultSubkey);
    // The 20 characters need 21 bytes with the terminator and the buffer has 16. The result is
    // still 0, so a caller cannot tell this case from a value that was found.
    EXPECT_EQ(ReadOptionString("LogFile", "short", text, sizeof text, kUserDefaultSubkey), 0);
    EXPECT_STREQ(text, "short");
    ClearImportOptionsKey();
    // Even with -1 the default is in the buffer, so a caller that ignores the result still has a
    // terminated text.
    EXPECT_EQ(ReadOptionString("Display", "All", text, sizeof text, kUserDefaultSubkey), -1);
    EXPECT_STREQ(text, "All");
}

}  // namespace
