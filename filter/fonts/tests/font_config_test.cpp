/*
 * Checks the font configuration: reading its file, mapping FONT LIST indices to font names with
 * width and height factors, and the string helpers behind both. The fixture gives a test its own
 * directory and OutputState, and the functions under test work on that state and write their
 * messages to its trace stream. A table case frees the old configuration, writes a file, reads it,
 * compares status and trace, then sets the FONT LIST and maps indices. Reading appends to what is
 * already held, so the free has to come first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/front/instance_parts.h"
#include "interpreter/records/alloc.h"
#include "fonts/font_config.h"
#include "interpreter/records/output_state.h"

namespace fs = std::filesystem;

namespace {
// Where a file is placed and how fontCfgRead is asked to find it.
enum class Where {
    NoFile,          // no path, nothing in the font directory
    GivenPath,       // full path given
    MissingPath,     // a given name that exists nowhere
    DefaultName,     // no path: font directory + "\" + "kqrfonts.cfg"
    DefaultNameSep,  // the same, the directory already ending in "\"
    NameInDir,       // a bare name given, found in the font directory
};

struct Mapping {
    int32_t index;
    const char* name;
    float width;
    float height;
};

struct ReadCase {
    const char* label;
    Where where;
    std::string text;
    std::vector<const char*> fontList;
    int32_t status;
    // An empty string means that no message may be written, which also holds for some failures: a
    // missing named file gives -102 in silence, a keyword list without words -103.
    const char* trace;   // expected trace text, "%s" standing for the opened path
    std::vector<Mapping> mappings;
};

std::string longComment()
{
    // 255 characters fill one read; the rest of the line is read as a line.
    return "#" + std::string(254, 'x') + "index 2 \"Tail\"\n";
}

// Among index, match and keyword lines the first that fits wins, so the order inside a text
// matters. A default line serves an index that no such line fits, wherever it stands. Keywords of
// the file are case-sensitive: "Index" is unknown and ends reading with status 0, so the valid
// line after it has no effect.
const ReadCase readCases[] = {
    {"no file maps to Helvetica", Where::NoFile, "", {"Arial"}, 0, "",
     {{1, "Helvetica", 1.0f, 1.0f}, {7, "Helvetica", 1.0f, 1.0f}}},
    {"missing named file", Where::MissingPath, "", {"Arial"}, -102, "", {{1, "Helvetica", 1.0f, 1.0f}}},
    {"star keeps the FONT LIST spelling", Where::GivenPath, "match \"times ROMAN\" \"*\" 0.5 2\n",
     {"Times Roman"}, 0, "", {{1, "Times Roman", 0.5f, 2.0f}}},
    {"keywords need every word", Where::GivenPath,
     "keyword bold,\tItalic \"Arial Black\" 1.25 0.75\n", {"Arial Bold Italic", "BoldItalic", "Bold", ""}, 0,
     "",
     {{1, "Arial Black", 1.25f, 0.75f}, {2, "Arial Black", 1.25f, 0.75f}, {3, "Helvetica", 1.0f, 1.0f},
      {4, "Helvetica", 1.0f, 1.0f}}},
    {"index before match wins", Where::GivenPath, "index 2 \"Courier\"\nmatch \"Times\" \"Times New\"\n",
     {"Arial", "Times"}, 0, "", {{2, "Courier", 1.0f, 1.0f}}},
    {"match before index wins", Where::GivenPath, "match \"Times\" \"Times New\"\nindex 2 \"Courier\"\n",
     {"Arial", "Times"}, 0, "", {{2, "Times New", 1.0f, 1.0f}}},
    {"carriage returns are blanks", Where::GivenPath, "index 1 \"A\" 2 3\r\n", {}, 0, "", {{1, "A", 2.0f, 3.0f}}},
    {"default factors unused, last default wins", Where::GivenPath,
     "# comment\n\n   \ndefault \"Arial\" 2 3\nindex 1 \"One\" 4 5\ndefault \"Verdana\" 2 2\n", {"A", "B"}, 0, "",
     {{1, "One", 4.0f, 5.0f}, {2, "Verdana", 1.0f, 1.0f}}},
    {"bad line keeps earlier lines", Where::GivenPath, "index 1 \"A\"\nindex x \"B\"\nindex 3 \"C\"\n", {}, -103,
     "error reading fonts file '%s', line '2'.\n", {{1, "A", 1.0f, 1.0f}, {3, "Helvetica", 1.0f, 1.0f}}},
    {"keyword list without words", Where::GivenPath, "index 1 \"A\"\nkeyword , \"B\"\nindex 3 \"C\"\n", {}, -103,
     "", {{1, "A", 1.0f, 1.0f}, {3, "Helvetica", 1.0f, 1.0f}}},
    {"unknown keyword ends reading", Where::GivenPath, "index 1 \"A\"\nIndex 2 \"B\"\nindex 3 \"C\"\n", {}, 0, "",
     {{1, "A", 1.0f, 1.0f}, {2, "Helvetica", 1.0f, 1.0f}, {3, "Helvetica", 1.0f, 1.0f}}},
    {"long line read in 255-character parts", Where::GivenPath, longComment() + "index 3 bad\n", {}, -103,
     "error reading fonts file '%s', line '3'.\n", {{2, "Tail", 1.0f, 1.0f}}},
    {"default name in the font directory", Where::DefaultName, "index 1 \"Found\"\n", {}, 0, "",
     {{1, "Found", 1.0f, 1.0f}}},
    {"separator not doubled", Where::DefaultNameSep, "index 1 \"Found\"\n", {}, 0, "",
     {{1, "Found", 1.0f, 1.0f}}},
    {"bare name looked up in the font directory", Where::NameInDir, "index 1 \"Found\"\n", {}, 0, "",
     {{1, "Found", 1.0f, 1.0f}}},
};

struct BadLine {
    const char* line;
};

// Lines of a known kind that do not have the form of their kind.
const BadLine badLines[] = {
    {"index \"A\""},          {"index 1 A"},           {"index 1 \"A"},       {"index 1x \"A\""},
    {"index 1 \"A\" 2"},      {"index 1 \"A\" 2 3 4"}, {"index 1 \"A\" 2 x"}, {"index 99999999999 \"A\""},
    {"match \"A\""},          {"match A \"B\""},       {"keyword A B"},       {"default"},
    {"default \"A\" 1 inf"},
};

class FontConfigTest : public ::testing::Test {
protected:
    fs::path root;
    OutputState* os = nullptr;
    FILE* trace = nullptr;

    void SetUp() override
    {
        // The clock count keeps the directories of successive tests apart.
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = fs::temp_directory_path() / ("cgm_fonts_" + std::to_string(stamp));
        fs::create_directories(root);
        wireInstanceParts();
        os = newOutputState();
        ASSERT_NE(os, nullptr);
        initOutputState();
        resetTrace();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when os may still be null.
        if (os) {
            // Frees the names the fixture allocated and leaves a null list with count 0 for
            // freeOutputState.
            setFontList({});
            freeOutputState(os);
        }
        // Closed after the state is gone, because os->traceStream points to this stream until
        // then.
        if (trace)
            std::fclose(trace);
        // The error_code form does not throw, so a directory that cannot be removed does not fail
        // the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Swaps in a new temporary file, so that traceText returns just what was written since this
    // call. The state's pointer must follow, as the old stream is closed here.
    void resetTrace()
    {
        if (trace)
            std::fclose(trace);
        trace = std::tmpfile();
        ASSERT_NE(trace, nullptr);
        os->traceStream = trace;
    }

    static void writeFile(const std::string& path, const std::string& text)
    {
        // Binary mode keeps line ends as given; text mode on Windows would turn "\n" into "\r\n"
        // and blur the carriage return case.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    void setFontDirectory(const std::string& dir)
    {
        kqr_free(os->fontDirectory);
        // The extra byte takes the terminating NUL, which c_str() supplies to the copy below.
        os->fontDirectory = static_cast<char*>(kqr_malloc(dir.size() + 1));
        std::memcpy(os->fontDirectory, dir.c_str(), dir.size() + 1);
    }

    // Replaces the whole FONT LIST. The old names go before the array that holds them, and an
    // empty argument leaves a null array with count 0.
    void setFontList(const std::vector<const char*>& names)
    {
        for (int32_t i = 0; i < os->fontListCount; ++i)
            kqr_free(os->fontList[i]);
        kqr_free(os->fontList);
        os->fontList = nullptr;
        os->fontListCount = 0;
        if (names.empty())
            return;
        os->fontList = static_cast<char**>(kqr_calloc(names.size(), sizeof(char*)));
        for (const char* name : names) {
            // 256 zeroed bytes and a copy of at most 255 characters leave room for the NUL.
            char* buffer = static_cast<char*>(kqr_calloc(256, 1));
            strCopyN(buffer, name, 255);
            // The count grows with each stored name, so it covers filled entries and no others.
            os->fontList[os->fontListCount++] = buffer;
        }
    }

    std::string traceText()
    {
        // C requires a flush or a positioning call between writing and reading the same stream;
        // the rewind also goes back to the first message.
        std::fflush(trace);
        std::rewind(trace);
        std::string text;
        char chunk[512];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, trace)) > 0)
            text.append(chunk, n);
        return text;
    }

    // Writes the case's file and reads it; returns the path fontCfgRead opens.
    std::string readCase(const ReadCase& c, const fs::path& caseDir, int32_t* status)
    {
        fs::create_directories(caseDir / "dir");
        std::string dir = (caseDir / "dir").string();
        std::string opened;
        // The font directory is set for a given path too, but that file is written beside it, so a
        // search of the directory alone would not find it.
        setFontDirectory(dir);
        switch (c.where) {
        case Where::NoFile:
            fontCfgRead(nullptr, status);
            break;
        case Where::GivenPath:
            opened = (caseDir / "fonts.cfg").string();
            writeFile(opened, c.text);
            fontCfgRead(opened.c_str(), status);
            break;
        case Where::MissingPath:
            fontCfgRead("absent.cfg", status);
            break;
        case Where::DefaultName:
        case Where::DefaultNameSep:
            // Natively "\" is part of the name: the file then lands beside dir.
            opened = dir + "\\kqrfonts.cfg";
            writeFile(opened, c.text);
            // The file is already written under a name with one separator. Where "\" is an
            // ordinary name character, a doubled one would name another file, and index 1 would
            // map to Helvetica instead of "Found".
            if (c.where == Where::DefaultNameSep)
                setFontDirectory(dir + "\\");
            fontCfgRead(nullptr, status);
            break;
        case Where::NameInDir:
            opened = dir + "\\mine.cfg";
            writeFile(opened, c.text);
            fontCfgRead("mine.cfg", status);
            break;
        }
        // Still empty for NoFile and MissingPath, whose expected traces hold no "%s" to fill.
        return opened;
    }
};

TEST_F(FontConfigTest, ReadAndMapCases)
{
    int caseNumber = 0;
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.label);
        // Without this, lines and cached answers of the case before would decide the mappings of
        // this one.
        fontCfgFree(os);
        resetTrace();
        int32_t status = 1;
        // A directory per case keeps files of earlier cases out of reach.
        std::string opened = readCase(c, root / std::to_string(caseNumber++), &status);
        EXPECT_EQ(status, c.status);

        std::string expected = c.trace;
        size_t at = expected.find("%s");
        if (at != std::string::npos)
            expected.replace(at, 2, opened);
        EXPECT_EQ(traceText(), expected);

        // Set after the read, so match and keyword lines must be compared with the FONT LIST when
        // a font is mapped, not when the file is read.
        setFontList(c.fontList);
        for (int pass = 0; pass < 2; ++pass)   // the second pass answers from the cache
            for (const Mapping& m : c.mappings) {
                // No expected factor is 0, so a call that leaves one unset fails the comparison.
                float w = 0, h = 0;
                const char* name = fontCfgMapFont(m.index, &w, &h);
                ASSERT_NE(name, nullptr);
                EXPECT_STREQ(name, m.name) << "index " << m.index << " pass " << pass;
                EXPECT_EQ(w, m.width) << "index " << m.index;
                EXPECT_EQ(h, m.height) << "index " << m.index;
            }
    }
}

TEST_F(FontConfigTest, BadLinesAreRefusedWithTheirLineNumber)
{
    std::string path = (root / "bad.cfg").string();
    for (const BadLine& b : badLines) {
        SCOPED_TRACE(b.line);
        fontCfgFree(os);
        resetTrace();
        // The valid line and the comment come first, so the bad line is the third: comments count
        // in the reported number.
        writeFile(path, std::string("index 7 \"Seven\"\n# note\n") + b.line + "\n");
        int32_t status = 0;
        fontCfgRead(path.c_str(), &status);
        EXPECT_EQ(status, -103);
        EXPECT_EQ(traceText(), "error reading fonts file '" + path + "', line '3'.\n");
        // The one entry is index 7. The line read before the error stays, and the refused line
        // adds nothing.
        EXPECT_EQ(os->fontConfigCount, 1);
    }
}

TEST_F(FontConfigTest, IndexBeyondTheCacheIsMappedAnew)
{
    std::string first = (root / "first.cfg").string();
    std::string second = (root / "second.cfg").string();
    writeFile(first, "default \"First\"\n");
    writeFile(second, "index 1 \"Second\"\nindex 129 \"Second\"\n");
    int32_t status = 1;
    fontCfgRead(first.c_str(), &status);
    ASSERT_EQ(status, 0);
    float w, h;
    // Fills the cache. It holds indices 1 to 128, so 129 is the first index that is worked out
    // again on a later call.
    for (int32_t i = 1; i <= 129; ++i)
        ASSERT_STREQ(fontCfgMapFont(i, &w, &h), "First");

    // Appended lines change only what the cache does not hold.
    fontCfgRead(second.c_str(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(fontCfgMapFont(1, &w, &h), "First");
    EXPECT_STREQ(fontCfgMapFont(128, &w, &h), "First");
    // The index line wins although the default line was read before it.
    EXPECT_STREQ(fontCfgMapFont(129, &w, &h), "Second");
}

TEST(FontConfigWords, SplitKeywords)
{
    struct Case {
        std::string list;
        int32_t status;
        std::vector<std::string> words;
    };
    // The trailing comma adds no empty word: words32 holds exactly 32 words, which is accepted,
    // and one more "w" makes 33, which is refused.
    std::string words32;
    for (int i = 0; i < 32; ++i)
        words32 += "w,";
    std::string words33 = words32 + "w";
    const Case cases[] = {
        {"\tbold, ,Italic ", 0, {"BOLD", "ITALIC"}},
        {"a1b", 0, {"A1B"}},
        {"", -103, {}},
        {" ,\t, ", -103, {}},
        {words32, 0, std::vector<std::string>(32, "W")},
        {words33, -103, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        int32_t count = -1, status = 1;
        // A non-null start value shows that the function itself sets the pointer to null when it
        // returns no words.
        char** words = reinterpret_cast<char**>(1);
        fontCfgSplitKeywords(c.list.c_str(), &count, &words, &status);
        EXPECT_EQ(status, c.status);
        // Stops the test on a wrong count, since the loop below indexes both lists up to it.
        ASSERT_EQ(count, int32_t(c.words.size()));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(words[i], c.words[size_t(i)]);
        if (count == 0) {
            EXPECT_EQ(words, nullptr);
        }
        fontCfgFreeWords(count, words);
    }
}

TEST(FontConfigWords, ContainsAndCopy)
{
    // An empty text contains nothing, not even the empty string; strstr would answer differently
    // here.
    EXPECT_FALSE(strContains("", ""));
    EXPECT_FALSE(strContains("", "A"));
    EXPECT_TRUE(strContains("BOLDITALIC", "ITALIC"));
    EXPECT_FALSE(strContains("BOLD", "BOLDX"));

    char buffer[8];
    // The filler makes a write past the terminator visible.
    std::memset(buffer, '#', sizeof buffer);
    strCopyN(buffer, "abcdefghij", 4);
    EXPECT_STREQ(buffer, "abcd");
    // Four characters fill bytes 0 to 3 and the NUL byte 4, so byte 5 must be untouched.
    EXPECT_EQ(buffer[5], '#');
    strCopyN(buffer, "ab", 4);
    EXPECT_STREQ(buffer, "ab");

    // The byte 0xE9 lies outside ASCII and must come back unchanged, as must the digit.
    char text[] = "Arial bold 9\xe9";
    strUpper(text);
    EXPECT_STREQ(text, "ARIAL BOLD 9\xe9");
}
}
