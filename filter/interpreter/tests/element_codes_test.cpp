/*
 * Ties together a clear-text keyword, a class and id pair, an element code and a long name, and
 * checks that they agree. One test walks the whole keyword table and looks each row up both ways,
 * the next pins chosen pairs, unknown ones among them, and the last shows what changes under clear
 * text. Each test creates a ContextFixture first, because elementCodeOf answers differently for
 * each encoding.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interpreter/records/element_codes.h"
#include "interpreter/records/interpreter_context.h"
#include "state_records_fixture.h"

namespace {
bool isIncrementalForm(int code)
{
    return code == EC_INCRLINE || code == EC_INCRDISJTLINE || code == EC_INCRMARKER || code == EC_INCRPOLYGON ||
           code == EC_INCRPOLYGONSET || code == EC_INCRSYMBOL;
}
}

TEST(ElementCodes, EveryKeywordRoundTripsThroughItsPair)
{
    ContextFixture fixture(EncodingBinary);
    std::set<std::string> keywords;
    for (const ElementNameEntry& e : ElementNameTable) {
        EXPECT_TRUE(keywords.insert(e.keyword).second) << e.keyword;
        // Preset to 99 so that a lookup which left an output untouched shows up in the
        // comparisons.
        int cls = 99, id = 99, code = 0;
        ASSERT_EQ(lookupElementName(e.keyword, &cls, &id, &code), 1) << e.keyword;
        EXPECT_EQ(code, e.code) << e.keyword;
        EXPECT_EQ(cls, e.cls);
        EXPECT_EQ(id, e.id);
        if (e.code == EC_DASHCAP)
            continue;
        ASSERT_NE(elementLongName(e.code), nullptr);
        // An incremental form shares its pair with the plain form, whose code is one lower: the
        // pair of EC_INCRLINE, 4/1, leads back to EC_LINE.
        int expected = isIncrementalForm(e.code) ? e.code - 1 : e.code;
        EXPECT_EQ(elementCodeOf(e.cls, e.id), expected) << e.keyword << " " << elementLongName(e.code);
    }
    EXPECT_EQ(keywords.size(), size_t(ElementCodeCount));
}

TEST(ElementCodes, PairsAndNames)
{
    ContextFixture fixture(EncodingBinary);
    struct Case {
        int cls, id, code;
    } cases[] = {
        {4, 1, EC_LINE},         {4, 2, EC_DISJTLINE},     {1, 0, EC_ENDMFDEFAULTS}, {15, 127, EC_CLASS15_127},
        {4, 30, EC_UNKNOWN},     {0, 0, EC_NOOP},          {0, 13, EC_BEGPROTREGION}, {0, 23, EC_ENDAPS},
        {1, 12, EC_BEGMFDEFAULTS}, {1, 13, EC_FONTLIST},  {1, 24, EC_PICDIR},       {3, 12, EC_RESPRIMCONT},
        {3, 13, EC_UNKNOWN},     {3, 17, EC_PROTREGION},   {3, 20, EC_TRANSPCELLCOLR}, {4, 27, EC_SYMBOL},
        {4, 29, EC_TILE},        {5, 51, EC_SYMBOLORI},    {5, 52, EC_UNKNOWN},      {9, 1, EC_APSATTR},
        {-1, 6, EC_VERSION4},    {10, 1, EC_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elementCodeOf(c.cls, c.id), c.code) << c.cls << "/" << c.id;

    EXPECT_STREQ(elementLongName(EC_LINE), "POLYLINE");
    EXPECT_STREQ(elementLongName(186), "VERSION-4 SET");
    EXPECT_EQ(elementLongName(187), nullptr);
    int cls, id, code;
    EXPECT_EQ(lookupElementName("NOSUCHKEYWORD", &cls, &id, &code), 0);
}

TEST(ElementCodes, NoopIsBinaryOnlyAndClearTextKeepsIncrementalCodes)
{
    ContextFixture fixture(EncodingClearText);
    InterpreterContext& c = *currentContext();
    c.element.cls = 4;
    EXPECT_EQ(elementCodeOf(0, 0), EC_UNKNOWN);
    c.element.cls = 4;
    c.element.id = 1;
    // The pair asked for next equals the current element's, so its incremental code is kept; 4/2
    // differs in id and resolves normally.
    c.element.code = EC_INCRLINE;
    EXPECT_EQ(elementCodeOf(4, 1), EC_INCRLINE);
    EXPECT_EQ(elementCodeOf(4, 2), EC_DISJTLINE);
}
