// In-process tables: command-line words, page geometry, the job's call
// sequence on failures, and the bytes written into the options block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "messages.h"
#include "options_block.h"
#include "page_layout.h"
#include "print_job.h"

namespace {

// Collects everything sent to the output sink for as long as the object lives. The sink's lambda
// holds this, so the object has to stay where it was built, and two of them must not overlap: the
// later one would take the text, and the first destructor to run would cut off both.
class CapturedOutput {
public:
    CapturedOutput()
    {
        SetOutputSink([this](const std::string& text) { text_ += text; });
    }
    // The sink is removed before text_ is destroyed, so later output cannot reach a dead string.
    ~CapturedOutput() { SetOutputSink(nullptr); }
    // Handed out writable so that a test can put its own marks between the captured messages.
    std::string& text() { return text_; }

private:
    std::string text_;
};

// Compared as a whole, so the blank lines and the three line ends at the finish count too.
const std::string Usage =
    "Error:\nNo -f argument.\n\nUsage:\nprintcgm -f <cgm_file> [-p <printer_name>] [-o landscape | portrait] "
    "[-m <margins>] [-s <paper_size>] [-plist]\nPaper sizes supported: letter, legal, A4, A3, 10X14, 11X17\n\n\n";

// One warning as it is expected in the output. Rows with several bad words join several of these,
// which also fixes their order.
std::string Warning(const std::string& text)
{
    return "Warning:\n" + text + "\n";
}

// One command line without the program name, and what parsing it must give. Zero for orientation,
// paper or margin stands for not set. The settings columns are compared only when ok is true.
struct ParseRow {
    std::vector<std::string> words;
    bool ok;
    std::string file, printer;
    int orientation, paper;
    double margin;
    std::string output;
    // What the fake default-printer lookup reports. Rows that leave it out get Found and the name
    // Office.
    DefaultPrinterStatus defaultStatus = DefaultPrinterStatus::Found;
};

// The orientation and paper numbers equal the Windows DMORIENT_ and DMPAPER_ constants, for
// example 2 for landscape and 9 for A4. When an option is repeated the last one decides, even if
// it is bad: landscape followed by sideways ends at 0, not 2. Words are case-sensitive. An option
// that comes last without its value is reported as unknown, while "-f -p" takes "-p" as the file
// name. A margin is read up to the first character that is no number, so 2.5cm gives 2.5.
const ParseRow ParseRows[] = {
    {{}, false, "", "", 0, 0, 0, Usage},
    {{"-f", "a.cgm"}, true, "a.cgm", "Office", 0, 0, 0, ""},
    {{"-f", "a.cgm", "-p", "P1", "-o", "landscape", "-m", "0.5", "-s", "A4"}, true, "a.cgm", "P1", 2, 9, 0.5, ""},
    {{"-o", "portrait", "-f", "x"}, true, "x", "Office", 1, 0, 0, ""},
    {{"-o", "Landscape", "-f", "x"}, true, "x", "Office", 0, 0, 0,
     Warning("Unknown orientation: Landscape, ignored")},
    {{"-o", "landscape", "-o", "sideways", "-f", "x"}, true, "x", "Office", 0, 0, 0,
     Warning("Unknown orientation: sideways, ignored")},
    {{"-f", "x", "-s", "letter"}, true, "x", "Office", 0, 1, 0, ""},
    {{"-f", "x", "-s", "legal"}, true, "x", "Office", 0, 5, 0, ""},
    {{"-f", "x", "-s", "A3"}, true, "x", "Office", 0, 8, 0, ""},
    {{"-f", "x", "-s", "10X14"}, true, "x", "Office", 0, 16, 0, ""},
    {{"-f", "x", "-s", "11X17"}, true, "x", "Office", 0, 17, 0, ""},
    {{"-f", "x", "-s", "letter", "-s", "A4"}, true, "x", "Office", 0, 9, 0, ""},
    {{"-f", "x", "-s", "a4"}, true, "x", "Office", 0, 0, 0, Warning("Unknown paper size: a4, ignored")},
    {{"-f", "x", "-s", "A4", "-s", "B5"}, true, "x", "Office", 0, 0, 0, Warning("Unknown paper size: B5, ignored")},
    {{"-f", "x", "-m", "0.001"}, true, "x", "Office", 0, 0, 0.001, ""},
    {{"-f", "x", "-m", "2.5cm"}, true, "x", "Office", 0, 0, 2.5, ""},
    {{"-f", "x", "-m", "abc"}, true, "x", "Office", 0, 0, 0, Warning("Wrong margins: abc, ignored")},
    {{"-f", "x", "-m", "0"}, true, "x", "Office", 0, 0, 0, Warning("Wrong margins: 0, ignored")},
    {{"-f", "x", "-m", "-1"}, true, "x", "Office", 0, 0, 0, Warning("Wrong margins: -1, ignored")},
    {{"-f", "x", "-m", "1e999"}, true, "x", "Office", 0, 0, 0, Warning("Wrong margins: 1e999, ignored")},
    {{"-f", "x", "-m", "nan"}, true, "x", "Office", 0, 0, 0, Warning("Wrong margins: nan, ignored")},
    {{"-f", "x", "-m", "0.5", "-m", "x"}, true, "x", "Office", 0, 0, 0, Warning("Wrong margins: x, ignored")},
    {{"-f", "a", "-f", "b"}, true, "b", "Office", 0, 0, 0, ""},
    {{"-p", "A", "-p", "B", "-f", "x"}, true, "x", "B", 0, 0, 0, ""},
    {{"-f"}, false, "", "", 0, 0, 0, Warning("Unknown argument: -f, ignored") + Usage},
    {{"-f", "x", "-p"}, true, "x", "Office", 0, 0, 0, Warning("Unknown argument: -p, ignored")},
    {{"-f", "x", "-o"}, true, "x", "Office", 0, 0, 0, Warning("Unknown argument: -o, ignored")},
    {{"-f", "x", "-m"}, true, "x", "Office", 0, 0, 0, Warning("Unknown argument: -m, ignored")},
    {{"-f", "x", "-s"}, true, "x", "Office", 0, 0, 0, Warning("Unknown argument: -s, ignored")},
    {{"-f", "-p"}, true, "-p", "Office", 0, 0, 0, ""},
    {{"-x", "-F", "y", "-f", "a", "-PLIST"}, true, "a", "Office", 0, 0, 0,
     Warning("Unknown argument: -x, ignored") + Warning("Unknown argument: -F, ignored") +
         Warning("Unknown argument: y, ignored") + Warning("Unknown argument: -PLIST, ignored")},
    {{"%s%n", "-f", "x"}, true, "x", "Office", 0, 0, 0, Warning("Unknown argument: %s%n, ignored")},
    {{"-plist"}, false, "", "", 0, 0, 0, "[list]" + Usage},
    {{"-plist", "-f", "x", "-plist"}, true, "x", "Office", 0, 0, 0, "[list][list]"},
    {{"-f", "x"}, false, "x", "", 0, 0, 0, "Error:\nThere is no default printer\n", DefaultPrinterStatus::NoneSet},
    {{"-f", "x"}, false, "x", "", 0, 0, 0, "Error:\nGetDefaultPrinter failed\n", DefaultPrinterStatus::Failed},
    {{"-f", "x", "-p", "Q"}, true, "x", "Q", 0, 0, 0, "", DefaultPrinterStatus::NoneSet},
};

TEST(ParseArguments, Table)
{
    for (const auto& row : ParseRows) {
        std::string where;
        for (const auto& w : row.words)
            where += " " + w;
        SCOPED_TRACE("printcgm" + where);
        // The pointers lead into the strings of the row, which live as long as the program, so
        // they remain valid throughout the call.
        std::vector<const char*> argv{"printcgm"};
        for (const auto& w : row.words)
            argv.push_back(w.c_str());
        CapturedOutput output;
        ArgumentServices services;
        // The mark goes into the same text as the messages, so the row also checks when the list
        // is printed: "-plist" alone must give "[list]" before the usage text.
        services.listPrinters = [&] { output.text() += "[list]"; };
        services.defaultPrinter = [&] {
            DefaultPrinter p;
            p.status = row.defaultStatus;
            // Only Found supplies a name. A row with -p must therefore succeed under NoneSet,
            // because it does not need the default printer.
            if (p.status == DefaultPrinterStatus::Found)
                p.name = "Office";
            return p;
        };
        Settings settings;
        bool ok = ParseArguments(int(argv.size()), argv.data(), settings, services);
        EXPECT_EQ(ok, row.ok);
        EXPECT_EQ(output.text(), row.output);
        // After a refusal just the return value and the output are compared, not the settings.
        if (!ok)
            continue;
        EXPECT_EQ(settings.cgmFile, row.file);
        EXPECT_EQ(settings.printerName, row.printer);
        EXPECT_EQ(settings.orientation, row.orientation);
        EXPECT_EQ(settings.paperSize, row.paper);
        EXPECT_DOUBLE_EQ(settings.margin, row.margin);
    }
}

// The pixel columns default to 0 because rows whose status is not Ok leave them out.
struct LayoutRow {
    const char* what;
    DeviceMetrics device;
    double margin;
    PictureBounds bounds;
    LayoutStatus status;
    int mx = 0, my = 0, left = 0, top = 0, right = 0, bottom = 0;
};

// The device columns are dpi across, dpi down, page width and page height. First row: 0.5 in at
// 600 dpi is 300 px, which leaves 4200 x 6000. A 2:1 picture becomes 4200 x 2100 and starts at 300
// + (6000 - 2100) / 2 = 2250. Truncation row: 100 x 50 are left, 8:3 gives a height of 37.5, cut
// to 37, and the offset 6.5 is cut to 6, so the picture runs from 11 to 48.
const LayoutRow LayoutRows[] = {
    {"0.5 in at 600 dpi is 300 px; 2:1 fills the width, centred vertically", {600, 600, 4800, 6600}, 0.5,
     {0, 0, 2000, 1000}, LayoutStatus::Ok, 300, 300, 300, 2250, 4500, 4350},
    {"0.001 in is raised to 5 px", {600, 600, 4800, 6600}, 0.001, {0, 0, 100, 100}, LayoutStatus::Ok, 5, 5, 5,
     905, 4795, 5695},
    {"no margin is 5 px", {300, 300, 1000, 1000}, 0.0, {0, 0, 10, 10}, LayoutStatus::Ok, 5, 5, 5, 5, 995, 995},
    {"equal ratios", {100, 100, 1000, 500}, 0.0, {0, 0, 990, 490}, LayoutStatus::Ok, 5, 5, 5, 5, 995, 495},
    {"tall picture centred horizontally", {300, 300, 3000, 2000}, 1.0, {0, 0, 100, 200}, LayoutStatus::Ok, 300,
     300, 1150, 300, 1850, 1700},
    {"different resolutions per axis", {300, 600, 3000, 6000}, 1.0, {0, 0, 100, 100}, LayoutStatus::Ok, 300,
     600, 300, 1800, 2700, 4200},
    {"truncation of size and centre", {10, 10, 110, 60}, 0.0, {0, 0, 8, 3}, LayoutStatus::Ok, 5, 5, 5, 11, 105,
     48},
    {"bounds away from the origin", {600, 600, 4800, 6600}, 0.5, {-100, -50, 1900, 950}, LayoutStatus::Ok, 300,
     300, 300, 2250, 4500, 4350},
    {"a very thin picture keeps one pixel", {100, 100, 100, 100}, 0.0, {0, 0, 90000, 1}, LayoutStatus::Ok, 5, 5,
     5, 49, 95, 50},
    {"empty metafile", {600, 600, 4800, 6600}, 0.5, {0, 0, -1, -1}, LayoutStatus::EmptyPicture},
    {"no width", {600, 600, 4800, 6600}, 0.5, {7, 0, 7, 100}, LayoutStatus::EmptyPicture},
    {"no height", {600, 600, 4800, 6600}, 0.5, {0, 9, 100, 9}, LayoutStatus::EmptyPicture},
    {"margins of half the page leave nothing", {600, 600, 4800, 6600}, 4.0, {0, 0, 10, 10},
     LayoutStatus::NoRoom},
    {"margins wider than the page", {600, 600, 4800, 6600}, 4.5, {0, 0, 10, 10}, LayoutStatus::NoRoom},
    {"margins only too high", {600, 600, 6600, 4800}, 4.0, {0, 0, 10, 10}, LayoutStatus::NoRoom},
    {"margins beyond any integer", {600, 600, 4800, 6600}, 1e300, {0, 0, 10, 10}, LayoutStatus::NoRoom},
    {"a page of under 10 px", {72, 72, 10, 10}, 0.0, {0, 0, 10, 10}, LayoutStatus::NoRoom},
};

TEST(PageLayout, Table)
{
    for (const auto& row : LayoutRows) {
        SCOPED_TRACE(row.what);
        PageLayout layout = ComputePageLayout(row.device, row.margin, row.bounds);
        // An assertion, so a wrong status ends the whole table, not just this row. The casts make
        // a failure print numbers, since a scoped enum has no stream output.
        ASSERT_EQ(int(layout.status), int(row.status));
        // Without an Ok status there is no rectangle to compare.
        if (row.status != LayoutStatus::Ok)
            continue;
        EXPECT_EQ(layout.marginX, row.mx);
        EXPECT_EQ(layout.marginY, row.my);
        EXPECT_EQ(layout.left, row.left);
        EXPECT_EQ(layout.top, row.top);
        EXPECT_EQ(layout.right, row.right);
        EXPECT_EQ(layout.bottom, row.bottom);
    }
}

// A printer that returns preset results and logs each call with its arguments. Comparing the log
// as one string checks the order, the number and the arguments of the calls together.
class ScriptedDevice : public PageDevice {
public:
    // The defaults describe a job in which everything succeeds. StartDocument returns a job
    // number, so any positive value is a success, and 7 makes sure the code does not wait for
    // exactly 1.
    int startDoc = 7, startPage = 1, endPage = 1, endDoc = 1;
    std::string calls;

    int StartDocument(const std::string& name) override
    {
        calls += "StartDoc(" + name + ") ";
        return startDoc;
    }
    int StartPage() override
    {
        calls += "StartPage ";
        return startPage;
    }
    // Returns nothing, so a failure while playing cannot be scripted.
    void PlayPicture(int l, int t, int r, int b) override
    {
        calls += "Play(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                 std::to_string(b) + ") ";
    }
    int EndPage() override
    {
        calls += "EndPage ";
        return endPage;
    }
    int EndDoc() override
    {
        calls += "EndDoc ";
        return endDoc;
    }
    // Always succeeds; the rows only check whether and when it is called.
    int AbortDoc() override
    {
        calls += "AbortDoc ";
        return 1;
    }
};

// The four numbers are the results the device returns, in the order of the calls.
struct JobRow {
    const char* what;
    int startDoc, startPage, endPage, endDoc;
    bool ok;
    const char* calls;
    const char* output;
};

// A failed StartDoc must not be followed by AbortDoc, as no job exists yet. From then on each
// failure must end in exactly one AbortDoc, and the calls in between are skipped: after a failed
// StartPage there is neither Play nor EndPage. Both 0 and negative results count as failures of
// StartDoc and StartPage.
const JobRow JobRows[] = {
    {"every call succeeds", 7, 1, 1, 1, true, "StartDoc(d.cgm) StartPage Play(1,2,3,4) EndPage EndDoc ", ""},
    {"StartDoc gives 0", 0, 1, 1, 1, false, "StartDoc(d.cgm) ", "Error:\nStartDoc failed\n"},
    {"StartDoc gives -1", -1, 1, 1, 1, false, "StartDoc(d.cgm) ", "Error:\nStartDoc failed\n"},
    {"StartPage fails: the job is aborted", 7, 0, 1, 1, false, "StartDoc(d.cgm) StartPage AbortDoc ",
     "Error:\nStartPage failed\n"},
    {"StartPage negative", 7, -1, 1, 1, false, "StartDoc(d.cgm) StartPage AbortDoc ",
     "Error:\nStartPage failed\n"},
    {"EndPage fails: the job is aborted", 7, 1, 0, 1, false,
     "StartDoc(d.cgm) StartPage Play(1,2,3,4) EndPage AbortDoc ", "Error:\nEndPage failed\n"},
    {"EndDoc fails: the job is aborted", 7, 1, 1, -1, false,
     "StartDoc(d.cgm) StartPage Play(1,2,3,4) EndPage EndDoc AbortDoc ", "Error:\nEndDoc failed\n"},
};

TEST(PrintOnePage, FailuresAfterStartDocAbortTheJob)
{
    for (const auto& row : JobRows) {
        SCOPED_TRACE(row.what);
        ScriptedDevice device;
        device.startDoc = row.startDoc;
        device.startPage = row.startPage;
        device.endPage = row.endPage;
        device.endDoc = row.endDoc;
        PageLayout layout;
        // Four different values, so that swapped coordinates would show up in the log as something
        // other than Play(1,2,3,4).
        layout.left = 1;
        layout.top = 2;
        layout.right = 3;
        layout.bottom = 4;
        // Built anew for each row, so the messages of one row cannot leak into the next.
        CapturedOutput output;
        EXPECT_EQ(PrintOnePage(device, "d.cgm", layout), row.ok);
        EXPECT_EQ(device.calls, row.calls);
        EXPECT_EQ(output.text(), row.output);
    }
}

// Reads a little-endian number byte by byte, because fields such as those at 1754 and 1762 are not
// aligned to four bytes. The caller must make sure that four bytes are there.
int32_t Int32At(const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}

TEST(OptionsBlock, PrintFieldsAtTheirOffsetsAndNothingElse)
{
    // The filler differs from 0, so a byte that was set to zero can be told from one that was
    // never written.
    std::vector<uint8_t> block(optionsblock::Size, 0xAA);
    const std::string out = "C:\\temp\\lmpr1A.tmp";
    const std::string dir = "C:\\Program Files\\Lumeno\\";
    ASSERT_TRUE(FillImportOptions(block.data(), block.size(), out, dir));

    EXPECT_EQ(Int32At(block, 0), 1);       // ImportMode: file mode
    EXPECT_EQ(Int32At(block, 1762), 3);    // Display: None
    EXPECT_EQ(Int32At(block, 1754), 0);    // BackgroundMode: Suppress
    EXPECT_EQ(Int32At(block, 1744), 1);    // Picture: the first only
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[4])), out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[261])), dir + "lm_font.cfg");

    // Text fields are zero after their text; every other byte is untouched
    // (PictureName among them).
    auto zeroAfterText = [&](size_t field, size_t size, size_t length) {
        // Starts right after the text, so the terminator is checked along with the rest of the
        // field.
        for (size_t at = field + length; at < field + size; ++at)
            EXPECT_EQ(block[at], 0) << "byte " << at;
    };
    zeroAfterText(4, 257, out.size());
    // 11 is the length of "lm_font.cfg", which is appended to the directory.
    zeroAfterText(261, 356, dir.size() + 11);
    struct Range {
        size_t from, to;
    };
    // Half-open ranges. The first covers the mode and both text fields without a gap: 4 + 257 =
    // 261 and 261 + 356 = 617. The other three are the single four-byte numbers.
    const Range written[] = {{0, 617}, {1744, 1748}, {1754, 1758}, {1762, 1766}};
    for (size_t at = 0; at < block.size(); ++at) {
        bool inside = false;
        for (const auto& r : written)
            inside = inside || (at >= r.from && at < r.to);
        if (!inside) {
            // An assertion, so that a stray write over a long stretch is reported once and not for
            // every byte.
            ASSERT_EQ(block[at], 0xAA) << "byte " << at << " changed";
        }
    }
}

// The lengths leave out the terminator, and the directory length also leaves out the appended file
// name.
struct FitRow {
    size_t blockSize, outputLength, directoryLength;
    bool ok;
};

// Pairs on both sides of each limit. 2238 bytes is the smallest block accepted, and a larger one
// is fine. An output path of 256 characters and its terminator fill the 257-byte field. A
// directory of 344 + 11 + 1 fills 356 bytes, so 345 is refused.
const FitRow FitRows[] = {
    {2238, 10, 10, true},   {2237, 10, 10, false}, {0, 10, 10, false},
    {2238, 256, 10, true},  {2238, 257, 10, false},
    {2238, 10, 344, true},  {2238, 10, 345, false}, // + "lm_font.cfg" in 356 bytes
    {4096, 10, 10, true},
};

TEST(OptionsBlock, RefusesSmallBlocksAndPathsThatDoNotFit)
{
    for (const auto& row : FitRows) {
        SCOPED_TRACE(testing::Message() << row.blockSize << " " << row.outputLength << " " << row.directoryLength);
        // One byte more than the function is told about. It serves as a guard behind the block and
        // gives the row with size 0 a real address.
        std::vector<uint8_t> block(row.blockSize + 1, 0xAA);
        std::vector<uint8_t> before = block;
        bool ok = FillImportOptions(block.data(), row.blockSize, std::string(row.outputLength, 'o'),
                                    std::string(row.directoryLength, 'd'));
        EXPECT_EQ(ok, row.ok);
        if (!ok) {
            // A refusal must come before the first write; a half-filled block would fail here.
            EXPECT_EQ(block, before);
        }
        // The guard byte must survive both success and refusal.
        EXPECT_EQ(block.back(), 0xAA);
    }
}

TEST(OptionsBlock, FileSpecNameAtOffsetEight)
{
    std::vector<uint8_t> fileRecord = MakeFileSpec("d:\\plans\\a.cgm");
    // Eight leading bytes, the 14 characters of the path and the terminator. An assertion, because
    // the checks below index into the record.
    ASSERT_EQ(fileRecord.size(), 8u + 14u + 1u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fileRecord[size_t(k)], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&fileRecord[8]), "d:\\plans\\a.cgm");
}

} // namespace
