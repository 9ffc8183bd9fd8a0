// CString operations and resource strings.
#include "narrow_string.h"
#include "resource_module.h"
#include "test_strings.h"

#include <gtest/gtest.h>

#include <mbctype.h>

namespace {

TEST(CString, Format)
{
    CString s;
    s.Format("%s(%d) : %s %d: %s", "a.cgm", 12, "Error", -35, "x");
    EXPECT_EQ(s, "a.cgm(12) : Error -35: x");
    // 5000 letters plus the two angle brackets give 5002, which shows that long results are not
    // cut off.
    std::string longText(5000, 'q');
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
}

TEST(CString, FindAndSlices)
{
    // Positions used below: '/' is at 3, '.' at 8, "cgm" at 9, 'x' at 13 and '=' at 14. A search
    // for "cgm" from 10 therefore just misses it, and a start of 99 or -1 finds nothing.
    CString s("dir/pict.cgm?x=1");
    struct Case {
        int got, want;
    } cases[] = {
        {s.Find('/'), 3},        {s.Find('/', 4), -1},      {s.Find(".cgm"), 8},
        {s.Find("cgm", 10), -1}, {s.Find('x', 99), -1},     {s.ReverseFind('='), 14},
        {s.ReverseFind('#'), -1}, {s.Find(""), 0},          {s.Find('d', -1), -1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    EXPECT_EQ(s.Left(3), "dir");
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Mid(4, 8), "pict.cgm");
    EXPECT_EQ(s.Mid(13), "x=1");
    EXPECT_EQ(s.Mid(99), "");
    // A negative start counts as 0 and the length stays 3, giving "dir".
    EXPECT_EQ(s.Mid(-5, 3), "dir");
    EXPECT_EQ(s.Right(3), "x=1");
}

TEST(CString, TrimReplaceRemove)
{
    CString s(" \t a b \r\n");
    EXPECT_EQ(CString(s).TrimRight(), " \t a b");
    EXPECT_EQ(CString(s).TrimLeft(), "a b \r\n");
    EXPECT_EQ(CString(s).Trim(), "a b");
    // Just the trailing run of the given character goes; the leading "xx" stays.
    EXPECT_EQ(CString("xxabxx").TrimRight("x"), "xxab");
    EXPECT_EQ(CString("   ").Trim(), "");

    CString r("a&amp;b&amp;");
    EXPECT_EQ(r.Replace("&amp;", "&"), 2);
    EXPECT_EQ(r, "a&b&");
    CString grow("aXa");
    EXPECT_EQ(grow.Replace("a", "aa"), 2);  // the inserted text is not searched again
    EXPECT_EQ(grow, "aaXaa");
    CString amp("Zoom &in &&");
    // One ampersand before "in" and two at the end make 3; the space before the last two remains.
    EXPECT_EQ(amp.Remove('&'), 3);
    EXPECT_EQ(amp, "Zoom in ");
}

TEST(CString, CompareNoCaseFollowsTheMultibyteCodePage)
{
    EXPECT_EQ(CString("Figure-Group").CompareNoCase("figure-group"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
    // In code page 932 0x83 is a lead byte: the trail bytes 'A' and 'a' name
    // different characters and must not be folded together.
    ASSERT_EQ(_setmbcp(932), 0);
    EXPECT_NE(CString("\x83\x41").CompareNoCase("\x83\x61"), 0);
    EXPECT_EQ(CString("x\x83\x41").CompareNoCase("X\x83\x41"), 0);
    ASSERT_EQ(_setmbcp(1252), 0);
    // In code page 1252 each byte is a character of its own, so 'A' and 'a' fold together and the
    // strings match.
    EXPECT_EQ(CString("\x83\x41").CompareNoCase("\x83\x61"), 0);
    // The multibyte code page is shared by the process, so it is put back for the tests that
    // follow.
    _setmbcp(_MB_CP_ANSI);
}

TEST(CString, ResourceStringsWithInserts)
{
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_PLAIN));
    EXPECT_EQ(s, "Plain text");
    EXPECT_FALSE(s.LoadString(IDS_MISSING));
    // The failed load also cleared the "Plain text" left by the load before it.
    EXPECT_EQ(s, "");

    // The second insert is itself "%1". It comes out unchanged, so inserted text is not scanned
    // for further inserts.
    AfxFormatString2(s, IDS_TWO_INSERTS, "a.cgm", "%1");
    EXPECT_EQ(s, "Open a.cgm with %1");
    AfxFormatString1(s, IDS_ONE_INSERT, "x");
    EXPECT_EQ(s, "File x not found (x)");
    // A percent sign without an insert number is copied as it stands: "%%" stays double and the
    // last '%' survives.
    EXPECT_EQ(FormatInserts("100%% %1%", "a"), "100%% a%");
}

TEST(CString, ResourceModuleSwitch)
{
    // A module that lacks the string: every load goes through the one handle.
    AfxSetResourceHandle(GetModuleHandleA("kernel32.dll"));
    CString s;
    EXPECT_FALSE(s.LoadString(IDS_PLAIN));
    // The null handle makes the test's own strings loadable again, here and for later tests.
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(s.LoadString(IDS_PLAIN));
}

}  // namespace
