// The thin root slots: memory and data buffers, string lists, the event and input-state
// slots, the slots that forward to other areas, and the exception boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/api/api_hooks.h"
#include "core/api/api_test_env.h"
#include "core/api/root_services.h"
#include "core/input/events.h"
#include "base/util/array.h"
#include "filesystem/file_api.h"

namespace {

class RootServices : public ApiTest {};

// A size of zero or below still yields a buffer object that must be freed, but with null data and
// both sizes recorded as 0. A request for -3 therefore never shows up as a negative size.
TEST_F(RootServices, DataBuffersHoldWhatTheyWereAskedFor) {
    const struct {
        int size;
        bool has_data;
        int recorded_size;
    } cases[] = {{0, false, 0}, {-3, false, 0}, {1, true, 1}, {10, true, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        BX_DataBuffer* buffer = BX_CreateDataBuffer(c.size);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->data != nullptr, c.has_data);
        EXPECT_EQ(buffer->size, c.recorded_size);
        EXPECT_EQ(buffer->total_size, c.recorded_size);
        // Writing every byte lets a memory checker notice a block shorter than its recorded size.
        if (buffer->data) std::memset(buffer->data, 0x5A, static_cast<size_t>(buffer->size));  // the whole block is ours
        BX_FreeDataBuffer(buffer);
    }
    BX_FreeDataBuffer(nullptr);
}

TEST_F(RootServices, MemoryAndStringListsAreReleasedThroughTheTable) {
    char* block = static_cast<char*>(BX_AllocateMemory(32));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 32);
    BX_FreeMemory(block);
    // A negative size is answered with null instead of being turned into a huge unsigned request.
    EXPECT_EQ(BX_AllocateMemory(-1), nullptr);
    BX_FreeMemory(nullptr);

    BXArray<BXString> names;
    names.Push(BXString("a.txt"));
    names.Push(BXString("b.txt"));
    BX_StringList* list = BXI_CreateStringList(names);
    ASSERT_EQ(list->count, 2);
    BX_FreeStringList(list);  // the leak checker sees anything left behind
    BX_FreeStringList(nullptr);
}

TEST_F(RootServices, EventAndInputSlotsReachTheEngine) {
    BX_Event event;
    // Filled with ones so that BX_InitEvent has to clear the payload itself; an event that
    // happened to be zero already would hide a missing clear.
    std::memset(&event, 0xFF, sizeof event);
    BX_InitEvent(&event, 42);
    EXPECT_EQ(event.type, 42);
    BX_Event zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, std::memcmp(&event.payload, &zero.payload, sizeof event.payload));

    BX_PostEvent(&event);
    // The answer is the number of events dispatched, here the single one posted above.
    EXPECT_EQ(BXI_DispatchPendingEvents(), 1);

    // The value 3 is bits 1 and 2 together. Reading index 65 returns both and then clears bit 2,
    // so the next read gives 1.
    BX_SetInputState(65, 3);
    EXPECT_EQ(BX_GetInputState(65), 3);
    EXPECT_EQ(BX_GetInputState(65), 1);  // pressed-since-last-read cleared
    // Index 300 keeps its 3 over repeated reads, so the clearing on read does not apply to the
    // whole index range. Indexes 0 and 2048 answer 0.
    BX_SetInputState(300, 3);
    EXPECT_EQ(BX_GetInputState(300), 3);
    EXPECT_EQ(BX_GetInputState(300), 3);
    EXPECT_EQ(BX_GetInputState(0), 0);
    EXPECT_EQ(BX_GetInputState(2048), 0);
    BX_SetInputAnalogValue(505, 12.5f);
    // 12.5 has an exact float representation, so the comparison needs no tolerance.
    EXPECT_EQ(BX_GetInputAnalogValue(505), 12.5f);
    EXPECT_EQ(BX_GetInputAnalogValue(2048), 0.0f);
}

// The hooks are plain function pointers, and only lambdas without captures convert to those. They
// therefore write to a static log instead of a local one.
struct HookCalls {
    static std::string log;
};
std::string HookCalls::log;

TEST_F(RootServices, SlotsOfOtherAreasAnswerNothingHandledUntilHooked) {
    BX_VideoParameters parameters = {};
    parameters.width = 800;
    // Before a hook is installed the slots answer null or false, and the two without a result
    // simply return.
    EXPECT_EQ(BX_CallFunction("GetLanguage", nullptr), nullptr);
    EXPECT_FALSE(BX_ReinitializeWithParameters(parameters));
    BX_AddConsoleCommand("cmd", "help");
    BX_SetMouseCursor("NULL");

    HookCalls::log.clear();
    BXApiHooks hooks = {};
    hooks.call_function = [](const char* command, const char* argument) -> const char* {
        HookCalls::log += std::string("call ") + command + " " + (argument ? argument : "-") + ";";
        return "answer";
    };
    hooks.reinitialize_with_parameters = [](const BX_VideoParameters* p) {
        HookCalls::log += "reinit " + std::to_string(p->width) + ";";
        return true;
    };
    BXI_SetApiHooks(&hooks);
    // Clearing the struct right after installing shows two things: the installed hooks do not
    // depend on the caller's struct, and null members in the second call leave the earlier hooks
    // alone.
    hooks = {};
    hooks.add_console_command = [](const char* text, const char* description) {
        HookCalls::log += std::string("console ") + text + " " + description + ";";
    };
    hooks.set_mouse_cursor = [](const char* name) { HookCalls::log += std::string("cursor ") + name + ";"; };
    BXI_SetApiHooks(&hooks);  // keeps the hooks installed before

    EXPECT_STREQ(BX_CallFunction("OpenURL", "http://x"), "answer");
    EXPECT_TRUE(BX_ReinitializeWithParameters(parameters));
    BX_AddConsoleCommand("cmd", "help");
    BX_SetMouseCursor("NULL");
    // One entry per call, in call order. The width of 800 shows that the parameters reach the
    // hook, which takes them by pointer.
    EXPECT_EQ(HookCalls::log, "call OpenURL http://x;reinit 800;console cmd help;cursor NULL;");
}

// Covers both kinds of exception. One derived from std::exception is reported with its what()
// text; anything else, such as the int thrown here, is reported as unknown. Either way the caller
// receives null or false.
TEST_F(RootServices, ExceptionsStopAtTheTableWithTheDefaultAnswer) {
    BXApiHooks hooks = {};
    hooks.call_function = [](const char*, const char*) -> const char* { throw std::runtime_error("out of space"); };
    hooks.reinitialize_with_parameters = [](const BX_VideoParameters*) -> bool { throw 17; };
    BXI_SetApiHooks(&hooks);

    EXPECT_EQ(BX_CallFunction("Cache", "ReloadResources"), nullptr);
    EXPECT_FALSE(BX_ReinitializeWithParameters(BX_VideoParameters{}));
    const auto entries = reports.Entries();
    // One report for each failed call, naming the slot that caught the exception.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, 2);
    EXPECT_EQ(entries[0].text, "BX_CallFunction: out of space (the call answered its default).");
    EXPECT_EQ(entries[1].text, "BX_ReinitializeWithParameters: unknown exception (the call answered its default).");
}

}  // namespace
