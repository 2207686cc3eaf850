// The API root table: its 64-bit layout, the slot each function lands in, and the sub-tables
// it points to.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "braxo/braxo.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"

#if UINTPTR_MAX > 0xFFFFFFFFu
// The records keep their field order with 8-byte pointers (the 32-bit figures are checked by
// tests/abi).
static_assert(sizeof(BX_ProgramInterface) == 416, "BX_ProgramInterface");
static_assert(offsetof(BX_ProgramInterface, bx) == 248, "BX_ProgramInterface::bx");
// The video parameters are embedded in the record, not pointed to, so their size moves what
// follows: 256 + 120 = 376, which is where init has to start. A field added to BX_VideoParameters
// shifts init and event as well.
static_assert(offsetof(BX_ProgramInterface, video) == 256, "BX_ProgramInterface::video");
static_assert(offsetof(BX_ProgramInterface, init) == 376, "BX_ProgramInterface::init");
static_assert(offsetof(BX_ProgramInterface, event) == 408, "BX_ProgramInterface::event");
static_assert(sizeof(BX_VideoParameters) == 120, "BX_VideoParameters");
static_assert(offsetof(BX_VideoParameters, command_line) == 24, "BX_VideoParameters::command_line");
static_assert(offsetof(BX_VideoParameters, locale) == 32, "BX_VideoParameters::locale");
// 43 pointers of 8 bytes give 344, so this figure, kRootSlots and the slot numbers in the tests
// below have to change together.
static_assert(sizeof(BX_Interface) == 344, "BX_Interface");
static_assert(offsetof(BX_Interface, BX_Print) == 8, "root slot 1");
static_assert(offsetof(BX_Interface, threading) == 41 * 8, "root slot 41");
static_assert(sizeof(BX_DataBuffer) == 16, "BX_DataBuffer");
static_assert(offsetof(BX_DataBuffer, size) == 8, "BX_DataBuffer::size");
// The two sizes take four bytes each after the 8-byte data pointer: 8, then 12, ending at 16 with
// no padding.
static_assert(offsetof(BX_DataBuffer, total_size) == 12, "BX_DataBuffer::total_size");
static_assert(sizeof(BX_StringList) == 16, "BX_StringList");
#endif

namespace {

// Slots 0 to 29 hold functions and slots 30 to 42 hold pointers to sub-tables, 43 in all. The
// arrays filled by ReadSlots are sized by this while the copy length comes from sizeof table, so
// the two must agree.
constexpr int kRootSlots = 43;
constexpr int kFunctionSlots = 30;

// A template, because each root function has its own signature. The cast brings them all to one
// pointer type that can be compared with a raw slot.
template <typename Function>
const void* Address(Function function) {
    return reinterpret_cast<const void*>(function);
}

// The table's slots as the program library sees them: one pointer each, in order.
void ReadSlots(const void* table, size_t size, const void** slots) { std::memcpy(slots, table, size); }

// The position in the expected list is the slot number, so BX_PrintDebug is slot 0 and
// BX_IsDeveloperMode slot 29. Comparing raw slots rather than named fields catches two fields that
// trade places in the struct, which would still compile and fill without complaint.
TEST(InterfaceTables, EveryRootFunctionSitsInItsSlot) {
    BX_Interface table = {};
    BXI_FillInterfaceTables(&table);
    const void* expected[kFunctionSlots] = {
        Address(BX_PrintDebug),          Address(BX_Print),
        Address(BX_Popup),               Address(BX_AddConsoleCommand),
        Address(BX_GetMilliseconds),     Address(BX_GetNanoseconds),
        Address(BX_GetTime),             Address(BX_ConvertTimeToDateTime),
        Address(BX_GetDateTime),         Address(BX_SetMouseCursor),
        Address(BX_SignalShutdown),      Address(BX_IsShutdownSignalled),
        Address(BX_HasFeature),          Address(BX_GetProductValue),
        Address(BX_ReinitializeWithParameters), Address(BX_CallFunction),
        Address(BX_FreeStringList),      Address(BX_HttpRequest),
        Address(BX_HttpRequestWithHeaders), Address(BX_CreateDataBuffer),
        Address(BX_FreeDataBuffer),      Address(BX_AllocateMemory),
        Address(BX_FreeMemory),          Address(BX_PostEvent),
        Address(BX_InitEvent),           Address(BX_GetInputState),
        Address(BX_SetInputState),       Address(BX_GetInputAnalogValue),
        Address(BX_SetInputAnalogValue), Address(BX_IsDeveloperMode),
    };
    const void* slots[kRootSlots];
    ReadSlots(&table, sizeof table, slots);
    for (int slot = 0; slot < kFunctionSlots; ++slot) EXPECT_EQ(slots[slot], expected[slot]) << "root slot " << slot;
}

// A named sub-table must be present and have no empty entry. The check is for non-null only; it
// does not tell which function sits in which sub-slot.
TEST(InterfaceTables, TheCoresSubTablesAreFilledInAlphabeticalSlots) {
    BX_Interface table = {};
    BXI_FillInterfaceTables(&table);
    const void* slots[kRootSlots];
    ReadSlots(&table, sizeof table, slots);

    // Slot and the sub-table's size (0: left to a subsystem above the core, or reserved).
    const struct {
        int slot;
        const char* name;
        size_t size;
    } cases[] = {
        {30, "achievements", sizeof(BX_AchievementsInterface)},
        {31, "audio", 0},
        {32, "cloud", sizeof(BX_CloudInterface)},
        {33, "draw", 0},
        {34, "filesystem", sizeof(BX_FileSystemInterface)},
        {35, "graphics", 0},
        {36, "reserved", 0},
        {37, "leaderboards", sizeof(BX_LeaderboardsInterface)},
        {38, "notifications", sizeof(BX_NotificationsInterface)},
        {39, "social", sizeof(BX_SocialInterface)},
        {40, "statistics", sizeof(BX_StatisticsInterface)},
        {41, "threading", sizeof(BX_ThreadingInterface)},
        {42, "ugc", sizeof(BX_UGCInterface)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Size 0 marks a slot that must stay null after the core's own fill. Slot 31 is audio,
        // which FillTestArea sets, so this check needs to run before the test further down
        // registers that filler.
        if (c.size == 0) {
            EXPECT_EQ(slots[c.slot], nullptr);
            continue;
        }
        // Stops the test here, because ReadSlots below reads through this pointer.
        ASSERT_NE(slots[c.slot], nullptr);
        // The sub-tables are treated as nothing but pointers, so size divided by pointer size is
        // the entry count. A field of another type would break this reading.
        const size_t count = c.size / sizeof(void*);
        const void* sub_slots[256];
        // Checked before the copy, since ReadSlots writes as many bytes as it is told to and
        // sub_slots has room for 256 pointers.
        ASSERT_LE(count, 256u);
        ReadSlots(slots[c.slot], c.size, sub_slots);
        for (size_t i = 0; i < count; ++i) EXPECT_NE(sub_slots[i], nullptr) << "slot " << i;
    }
    // Ties slot numbers to field names, which the loop above cannot do: it uses the names only as
    // trace labels.
    EXPECT_EQ(slots[34], table.filesystem);
    EXPECT_EQ(slots[41], table.threading);
    EXPECT_EQ(slots[37], table.leaderboards);
}

// A subsystem's filler, as graphics and audio register theirs.
int g_filler_calls = 0;
// Only the address matters here: finding it in table.audio proves that the filler wrote to the
// table being filled.
BX_AudioInterface g_filler_audio;
void FillTestArea(BX_Interface* table) {
    ++g_filler_calls;
    table->audio = &g_filler_audio;
}

// Registering the same function twice must still give one call per fill, and a null filler must be
// skipped rather than called.
TEST(InterfaceTables, RegisteredFillersRunAtEveryFillOnceEach) {
    BXI_RegisterInterfaceFiller(FillTestArea);
    BXI_RegisterInterfaceFiller(FillTestArea);
    BXI_RegisterInterfaceFiller(nullptr);
    g_filler_calls = 0;
    BX_Interface table = {};
    BXI_FillInterfaceTables(&table);
    EXPECT_EQ(g_filler_calls, 1);
    EXPECT_EQ(table.audio, &g_filler_audio);
    EXPECT_NE(table.threading, nullptr);  // the core's own slots are there as well
    // The count goes from 1 to 2, so fillers stay registered after a fill and run again at the
    // next one.
    BXI_FillInterfaceTables(&table);
    EXPECT_EQ(g_filler_calls, 2);
}

TEST(InterfaceTables, FillingAgainChangesNoPointer) {
    BX_Interface first = {};
    BXI_FillInterfaceTables(&first);
    // Starting from a copy means slots that no fill writes compare equal as well. Any difference
    // then comes from the second fill, for example from sub-tables being created anew instead of
    // reused.
    BX_Interface second = first;
    BXI_FillInterfaceTables(&second);
    EXPECT_EQ(0, std::memcmp(&first, &second, sizeof first));
    BXI_FillInterfaceTables(nullptr);  // ignored
}

}  // namespace
