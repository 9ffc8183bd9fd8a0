/*
 * Holds the list of standard element names and the interpreter's own element table against each
 * other. The first test takes each listed pair to the interpreter's long name, the second compares
 * the two sets of pairs in both directions, and the third checks that no name or pair is listed
 * twice.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "element_names.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/interpreter_context.h"
#include "state_records_fixture.h"

TEST(ElementNames, EveryNamedPairIsTheInterpretersElementOfThatName)
{
    ContextFixture fixture(EncodingBinary);
    for (const StandardElement& e : StandardElements) {
        const ElementCode code = elementCodeOf(e.element.cls, e.element.id);
        ASSERT_NE(code, EC_UNKNOWN) << e.name;
        ASSERT_NE(elementLongName(code), nullptr) << e.name;
        EXPECT_STREQ(elementLongName(code), e.name) << e.element.cls << "/" << e.element.id;
    }
}

TEST(ElementNames, EveryBinaryPairTheInterpreterKnowsHasAName)
{
    std::set<std::pair<int, int>> named;
    for (const StandardElement& e : StandardElements)
        named.insert({e.element.cls, e.element.id});
    // The interpreter also reads class 6 id 2, which the list leaves unnamed.
    named.insert({6, 2});
    // A set, because several keywords can share a pair, as the incremental forms do with their
    // plain ones.
    std::set<std::pair<int, int>> known;
    for (const ElementNameEntry& e : ElementNameTable) {
        // Negative classes are the clear text's element sets; the end of the
        // defaults replacement has no element of its own.
        if (e.cls >= 0 && e.code != EC_ENDMFDEFAULTS)
            known.insert({e.cls, e.id});
    }
    for (const auto& pair : known)
        EXPECT_EQ(named.count(pair), 1u) << "unnamed: " << pair.first << "/" << pair.second;
    // The loop above finds pairs without a name; only this direction finds listed pairs that the
    // interpreter lacks.
    for (const auto& pair : named)
        EXPECT_EQ(known.count(pair), 1u) << "unknown to the interpreter: " << pair.first << "/" << pair.second;
}

TEST(ElementNames, NamesAndPairsAreUnique)
{
    std::set<std::string> names;
    std::set<std::pair<int, int>> pairs;
    for (const StandardElement& e : StandardElements) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(pairs.insert({e.element.cls, e.element.id}).second) << e.name;
    }
    EXPECT_EQ(names.size(), sizeof StandardElements / sizeof StandardElements[0]);
}
