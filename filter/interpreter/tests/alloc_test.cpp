/*
 * Checks the allocation wrappers: zeroed blocks, refusal of byte counts that overflow, growth that
 * keeps an array's contents, and freeing null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "interpreter/records/alloc.h"

TEST(Alloc, CallocRefusesWrappingProducts)
{
    // SIZE_MAX/2+1 times 2 wraps to 0 on every width.
    EXPECT_EQ(kqr_calloc(SIZE_MAX / 2 + 1, 2), nullptr);
    EXPECT_EQ(kqr_calloc(SIZE_MAX, SIZE_MAX), nullptr);
    void* block = kqr_calloc(4, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32), 0);
    kqr_free(block);
}

TEST(Alloc, GrowArrayKeepsContentsAndRefusesOverflow)
{
    int32_t* array = nullptr;
    ASSERT_EQ(growArray(2, &array), 0);
    array[0] = 7;
    array[1] = 9;
    ASSERT_EQ(growArray(1000, &array), 0);
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(array[1], 9);

    int32_t* before = array;
    // SIZE_MAX / 2 elements of four bytes exceed SIZE_MAX, so the call must fail and leave both
    // the old pointer and its contents usable.
    EXPECT_EQ(growArray(SIZE_MAX / 2, &array), -1);
    EXPECT_EQ(array, before);
    EXPECT_EQ(array[1], 9);
    kqr_free(array);
}

TEST(Alloc, FreeAcceptsNone) { kqr_free(nullptr); }
