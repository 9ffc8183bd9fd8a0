// The driver table's layout and the forms its slots take.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

#include "interpreter/records/driver_table.h"

namespace {
template <DriverSlot Slot, class = void>
struct HasForm : std::false_type {};
// Chosen only when SlotEntry<Slot> names a type. For a slot without a form the substitution fails
// quietly and the primary template answers false, where naming the type directly would not
// compile.
template <DriverSlot Slot>
struct HasForm<Slot, std::void_t<SlotEntry<Slot>>> : std::true_type {};

template <size_t... Slot>
std::set<int> slotsWithForm(std::index_sequence<Slot...>)
{
    // Filled by a fold over the comma operator that visits each slot index in turn; both branches
    // are cast to void so that the conditional has one type.
    std::set<int> out;
    ((HasForm<DriverSlot(Slot)>::value ? void(out.insert(int(Slot))) : void()), ...);
    return out;
}

int polyline(void*, const LineAttributeRecord*, int32_t, const DevicePoint*, int*) { return 0; }
GslWorkstation* initWorkstation(GslWorkstation* ws, int*) { return ws; }
void polygonSetRegion(void*, const EdgeAttributeRecord*, const FillAttributeRecord*, int32_t, const DevicePoint*,
                      const int32_t*, const float*, const ApsCounted*)
{
}
}

// Each entry sits at its slot's offset: the table is the 135 pointers alone.
TEST(DriverSlots, TableIs135PointersInSlotOrder)
{
    static_assert(DriverSlotCount == 135);
    static_assert(sizeof(OutputDriverTable) == 135 * sizeof(void (*)()));
    OutputDriverTable t{};
    setDriverEntry<Slot_initWorkstation>(t, initWorkstation);
    setDriverEntry<Slot_polyline>(t, polyline);
    setDriverEntry<Slot_apsPolygonSetRegion>(t, polygonSetRegion);
    DriverEntry raw[DriverSlotCount];
    // Views the table as a plain array, so position and order are checked without the typed
    // accessors.
    std::memcpy(raw, &t, sizeof raw);
    EXPECT_EQ(raw[0], reinterpret_cast<DriverEntry>(initWorkstation));
    EXPECT_EQ(raw[35], reinterpret_cast<DriverEntry>(polyline));
    EXPECT_EQ(raw[134], reinterpret_cast<DriverEntry>(polygonSetRegion));
    for (int k = 0; k < DriverSlotCount; ++k) {
        EXPECT_EQ(raw[k] != nullptr, k == 0 || k == 35 || k == 134) << k;
        // One pointer at offset k is slot k and nothing else.
        DriverEntry one[DriverSlotCount] = {};
        // Any non-null function would do here, since only the position counts. Each of the 135
        // tables is asked about all 135 slots.
        one[k] = raw[35];
        OutputDriverTable u;
        std::memcpy(&u, one, sizeof u);
        for (int j = 0; j < DriverSlotCount; ++j)
            ASSERT_EQ(driverSlotFilled(u, j), j == k) << k << " " << j;
    }
    // Numbers just outside the range, -1 and 135, must read as not filled.
    EXPECT_FALSE(driverSlotFilled(t, -1));
    EXPECT_FALSE(driverSlotFilled(t, DriverSlotCount));
}

TEST(DriverSlots, EverySlotButTheReservedHasAForm)
{
    // Seven slots are reserved, which leaves 135 - 7 = 128 with a form.
    const std::set<int> reserved = {17, 18, 57, 78, 81, 103, 109};
    const std::set<int> typed = slotsWithForm(std::make_index_sequence<DriverSlotCount>{});
    EXPECT_EQ(typed.size(), 128u);
    // The count alone could hide a swap, so each slot is also checked by number.
    for (int k = 0; k < DriverSlotCount; ++k)
        EXPECT_EQ(typed.count(k) == 1, reserved.count(k) == 0) << "slot " << k;
}

TEST(DriverSlots, TypedFillAndReadKeepTheFunction)
{
    OutputDriverTable t{};
    EXPECT_FALSE(hasDriverEntry<Slot_polyline>(t));
    setDriverEntry<Slot_polyline>(t, polyline);
    EXPECT_TRUE(hasDriverEntry<Slot_polyline>(t));
    EXPECT_TRUE(driverEntry<Slot_polyline>(t) == &polyline);
    // Clearing is confirmed through the lookup by slot number, so the typed and the numbered
    // access must agree on the slot.
    clearDriverEntry<Slot_polyline>(t);
    EXPECT_FALSE(driverSlotFilled(t, Slot_polyline));
}
