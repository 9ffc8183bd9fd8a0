// Header and footer placeholders: the job-wide stage, the page stage with
// its columns, and values that hold placeholder characters.
#include "view/print_header_footer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HeaderFooterValues Values()
{
    HeaderFooterValues values;
    values.title = "Bike";
    values.url = "http://example.test/a.cgm";
    values.date = "12/19/2026";
    values.time = "4:05:06 PM";
    values.pages = "6";
    return values;
}

struct PrintedCase {
    const char* setting;
    int page;
    const char* left;
    const char* centre;
    const char* right;
};

class PrintedLine : public testing::TestWithParam<PrintedCase> {};

TEST_P(PrintedLine, BothStagesGiveTheColumns)
{
    const PrintedCase& c = GetParam();
    // The second stage is given nothing but the page number, so title, URL, date, time and total
    // have to be filled in by the first.
    const HeaderFooterLine line = ExpandPageLine(ExpandJobPlaceholders(c.setting, Values()), c.page);
    EXPECT_EQ(line.left, c.left) << c.setting;
    EXPECT_EQ(line.centre, c.centre) << c.setting;
    EXPECT_EQ(line.right, c.right) << c.setting;
}

// Traced through the first case: the job stage fills in the title, date and total 6, then the page
// stage cuts at the two &b and turns &p into 3. Only two breaks count, so a third &b stays text,
// as do the unknown &x and a lone & at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintedLine,
    testing::Values(
        PrintedCase{"&f &d&b&P&bpage &p of &P", 3, "Bike 12/19/2026", "6", "page 3 of 6"},
        PrintedCase{"&u", 1, "http://example.test/a.cgm", "", ""},
        PrintedCase{"&D &t &T", 1, "12/19/2026 4:05:06 PM 4:05:06 PM", "", ""},
        PrintedCase{"no breaks &p", 12, "no breaks 12", "", ""},
        PrintedCase{"a&bb", 1, "a", "b", ""},
        PrintedCase{"a&bb&bc&bd", 1, "a", "b", "c&bd"},
        // A doubled ampersand prints one, and what follows it is text.
        PrintedCase{"&&f", 1, "&f", "", ""},
        PrintedCase{"&&p &&b &&&f", 2, "&p &b &Bike", "", ""},
        PrintedCase{"&x &", 1, "&x &", "", ""},
        PrintedCase{"", 1, "", "", ""}));

struct ValueCase {
    const char* title;
    const char* url;
    const char* printed;  // "&f|&u" on page 7
};

class ValuesAsText : public testing::TestWithParam<ValueCase> {};

// A title or URL with placeholder characters prints as it is.
TEST_P(ValuesAsText, AreNotExpandedAgain)
{
    const ValueCase& c = GetParam();
    HeaderFooterValues values = Values();
    values.title = c.title;
    values.url = c.url;
    // The page stage scans what the job stage gives, so an ampersand from a value must reach it in
    // a form that comes back unchanged: the title R&&D keeps both, and page &p does not become
    // page 7.
    const HeaderFooterLine line = ExpandPageLine(ExpandJobPlaceholders("&f|&u", values), 7);
    EXPECT_EQ(line.left, c.printed);
    EXPECT_EQ(line.centre, "");
    EXPECT_EQ(line.right, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ValuesAsText,
                         testing::Values(ValueCase{"A&bB", "u", "A&bB|u"}, ValueCase{"page &p", "u", "page &p|u"},
                                         ValueCase{"&f&u", "&d", "&f&u|&d"}, ValueCase{"R&&D", "x&&y", "R&&D|x&&y"},
                                         ValueCase{"trailing &", "&", "trailing &|&"}));

TEST(HeaderFooterValues, PagesCountTheRangeAndDateIsTheLocalOne)
{
    const HeaderFooterValues values = MakeHeaderFooterValues("T", "U", 2, 5);
    // Both ends count: 5 - 2 + 1 = 4.
    EXPECT_EQ(values.pages, "4");
    EXPECT_EQ(values.title, "T");
    EXPECT_EQ(values.url, "U");
    char date[128];
    ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, date, sizeof date), 0);
    EXPECT_EQ(values.date, date);
    // The clock moves on between calls, so the time is only checked for being there.
    EXPECT_FALSE(values.time.IsEmpty());
}

// A text drawn into a metafile: where, how aligned, what.
struct DrawnText {
    std::string text;
    POINT at;
    UINT align;
};

int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    // A text record does not carry its alignment, so the last one set is kept from call to call.
    static UINT align = 0;
    auto* list = reinterpret_cast<std::vector<DrawnText>*>(data);
    if (record->iType == EMR_SETTEXTALIGN)
        align = reinterpret_cast<const EMRSETTEXTALIGN*>(record)->iMode;
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // offString counts from the start of the record, not of emrtext.
        const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                             text->emrtext.offString);
        std::string narrow;
        for (DWORD i = 0; i < text->emrtext.nChars; ++i)
            narrow += static_cast<char>(chars[i]);
        // Empty texts are left out, so the footer's two empty columns do not affect the count of
        // four.
        if (!narrow.empty())
            list->push_back(DrawnText{narrow, {text->emrtext.ptlReference.x, text->emrtext.ptlReference.y}, align});
    }
    return 1;
}

// The three columns land at the page's left edge, middle and right edge, the
// header on the top line and the footer one text line above the bottom.
TEST(PrintHeaderFooter, DrawsTheColumnsAtTheirPlaces)
{
    HDC reference = GetDC(nullptr);
    HDC dc = CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, reference);
    ASSERT_NE(dc, nullptr);
    // One line is 10 points of 1/72 inch: at 96 dpi, 960 / 72 gives 13 pixels. The footer is
    // placed from the device's height, not from page.bottom, which is 400.
    const int bottom = GetDeviceCaps(dc, VERTRES) - GetDeviceCaps(dc, LOGPIXELSY) * 10 / 72;
    // A mapping the lines must not follow.
    SetMapMode(dc, MM_ANISOTROPIC);
    // Here one logical unit is two device pixels and the origin is moved, so x = 50 would land at
    // 50 * 2 + 7 = 107.
    SetWindowExtEx(dc, 10, 10, nullptr);
    SetViewportExtEx(dc, 20, 20, nullptr);
    SetViewportOrgEx(dc, 7, 9, nullptr);
    HFONT font = CreateHeaderFooterFont(dc);
    const RECT page = {50, 0, 550, 400};
    PrintHeaderFooter(dc, font, page, "LLLL&bCCCC&bRRRR", "FFFF &p", 4);
    // The caller's mapping mode must be back afterwards; it is read before the close, which ends
    // the DC.
    EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    std::vector<DrawnText> drawn;
    // With no DC the records are only read, not played.
    EnumEnhMetaFile(nullptr, recorded, CollectText, &drawn, nullptr);
    DeleteEnhMetaFile(recorded);
    DeleteObject(font);

    ASSERT_EQ(drawn.size(), 4u);
    // The middle of 50 and 550 is 300.
    const struct {
        const char* text;
        LONG x, y;
        UINT align;
    } expected[] = {{"LLLL", 50, 0, TA_LEFT}, {"CCCC", 300, 0, TA_CENTER}, {"RRRR", 550, 0, TA_RIGHT},
                    {"FFFF 4", 50, bottom, TA_LEFT}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].text, expected[i].text);
        EXPECT_EQ(drawn[i].at.x, expected[i].x) << drawn[i].text;
        EXPECT_EQ(drawn[i].at.y, expected[i].y) << drawn[i].text;
        // TA_CENTER contains the bit of TA_RIGHT and TA_LEFT is 0, so the whole field is compared,
        // not single bits.
        EXPECT_EQ(drawn[i].align & (TA_LEFT | TA_CENTER | TA_RIGHT), expected[i].align) << drawn[i].text;
        EXPECT_EQ(drawn[i].align & (TA_TOP | TA_BOTTOM | TA_BASELINE), static_cast<UINT>(TA_TOP));
    }
}

}  // namespace
