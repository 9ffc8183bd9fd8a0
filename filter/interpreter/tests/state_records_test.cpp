/*
 * Exercises the life cycle of interpreter contexts and output instances through create, select and
 * free calls. Both live in process-wide tables, so the tests release what they open: a leftover
 * context would upset the exact capacities checked here, and a leftover instance the counts that
 * must end at zero. An instance is made by newOutputState and then filled by initOutputState,
 * after wireInstanceParts has run.
 */
#include <gtest/gtest.h>

#include "interpreter/front/instance_parts.h"
#include "interpreter/front/front.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"

int contextSlotCapacity();

TEST(StateRecords, ContextSlotTableGrowsByFiveAndStartsAgainEmpty)
{
    int a = newInterpreterContext();
    int b = newInterpreterContext();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Two contexts fit the first allocation of 2 slots; the third forces one growth step, 2 + 5 =
    // 7.
    EXPECT_EQ(contextSlotCapacity(), 2);
    int c = newInterpreterContext();
    ASSERT_GE(c, 0);
    EXPECT_EQ(contextSlotCapacity(), 7);
    EXPECT_EQ(selectInterpreterContext(c), 0);
    EXPECT_EQ(freeInterpreterContext(a), 0);
    // An index already freed is refused with -1, both for a second free and for a select.
    EXPECT_EQ(freeInterpreterContext(a), -1);
    EXPECT_EQ(selectInterpreterContext(a), -1);
    EXPECT_EQ(freeInterpreterContext(b), 0);
    EXPECT_EQ(freeInterpreterContext(c), 0);
    // Freeing the last context drops the table itself, so the next context starts again from 2
    // slots, not 7.
    EXPECT_EQ(contextSlotCapacity(), 0);
    int d = newInterpreterContext();
    EXPECT_EQ(contextSlotCapacity(), 2);
    freeInterpreterContext(d);
}

TEST(StateRecords, DefaultsOfANewInstance)
{
    wireInstanceParts();
    OutputState* os = newOutputState();
    ASSERT_NE(os, nullptr);
    initOutputState();
    EXPECT_EQ(os->maxPointsPerCall, 5000);
    EXPECT_EQ(os->maxPointsPerPolygon, 32767);
    EXPECT_EQ(os->restrictedTextFit, -1);
    EXPECT_EQ(os->rotation, 0.0f);
    EXPECT_EQ(os->attributeChangeBits, 0x3Fu);
    EXPECT_EQ(os->memoryInputSize, 4096);
    EXPECT_EQ(os->metafileProducer, 1);
    ASSERT_EQ(selectInterpreterContext(os->contextIndex), 0);
    const InterpreterContext& c = *currentContext();
    EXPECT_EQ(c.version, -1);
    EXPECT_EQ(c.maxColourIndex, 63);
    EXPECT_EQ(c.majorStack.capacity, 100);
    EXPECT_EQ(c.input.sizeBytes, 4096);
    EXPECT_EQ(c.input.substitution[0], -1);
    EXPECT_EQ(c.input.substitution[127], -1);
    EXPECT_EQ(freeOutputState(os), 0);
    EXPECT_EQ(currentOutputState(), nullptr);
}

TEST(StateRecords, FreeingAnInstanceThatIsNotCurrentLeavesTheOtherIntact)
{
    wireInstanceParts();
    OutputState* first = newOutputState();
    initOutputState();
    OutputState* second = newOutputState();
    initOutputState();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(currentOutputState(), second);
    int secondContext = second->contextIndex;

    // The second instance is current at this point, so freeing the first must go by the pointer
    // passed in and not by whatever is current.
    ASSERT_EQ(freeOutputState(first), 0);
    EXPECT_EQ(freeOutputState(first), -1);
    // The second instance still owns a live context (a freed one would fail
    // here, and the sanitizers would see any use of it).
    ASSERT_EQ(selectInterpreterContext(secondContext), 0);
    EXPECT_EQ(currentContext()->majorStack.capacity, 100);
    EXPECT_EQ(freeOutputState(second), 0);
    EXPECT_EQ(openInstanceCount(), 0);
}

TEST(StateRecords, AtMostFiveInstances)
{
    OutputState* open[MaxInstances];
    wireInstanceParts();
    for (auto& os : open) {
        os = newOutputState();
        ASSERT_NE(os, nullptr);
        initOutputState();
    }
    // With MaxInstances open, a further request returns null and leaves the open count as it was.
    EXPECT_EQ(newOutputState(), nullptr);
    EXPECT_EQ(openInstanceCount(), MaxInstances);
    for (auto* os : open)
        EXPECT_EQ(freeOutputState(os), 0);
    EXPECT_EQ(openInstanceCount(), 0);
}
