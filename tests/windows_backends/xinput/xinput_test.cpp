// The XInput back end against the stand-in XInput library: pad states, analog values, key
// events, rumble, the xinput1_3 fallback and a missing library. Each suite runs in a process
// of its own with the DLL overrides its case needs (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <xinput.h>

#include <cmath>
#include <vector>

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "base/threading/threads.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_states.h"
#include "platform/popup.h"
#include "support/report_recorder.h"
#include "windows_backends/xinput/input_imp_xinput.h"

namespace {

// Filled by RecordEvent and emptied at the start of each Frame call, so between frames it holds
// the key events of the latest frame. It is a global because the event callback is a plain
// function with no user pointer to carry a test object.
std::vector<BX_Event> g_events;
int BX_CALL RecordEvent(BX_Event event) {
    // Other event types are dropped, so an empty result from Frame means that no key changed, not
    // that nothing at all was dispatched.
    if (event.type == BX_EVENT_KEY_DOWN || event.type == BX_EVENT_KEY_UP) g_events.push_back(event);
    return 0;
}

// Function pointers into the DLL the engine itself loaded. They are looked up at run time because
// the module name differs between suites, and because the test must reach the same pad table that
// the engine reads.
struct StandIn {
    void (*set_pad)(DWORD, DWORD, DWORD, const XINPUT_GAMEPAD*) = nullptr;
    int (*get_vibration)(DWORD, XINPUT_VIBRATION*) = nullptr;
    int (*get_enable_calls)(BOOL*) = nullptr;
    int (*get_state_calls)(DWORD) = nullptr;

    // The stand-in the engine loaded, found by its module name.
    bool Find(const char* name) {
        // GetModuleHandleA neither loads the DLL nor adds a reference. Find therefore fails until
        // the engine has loaded the library, and it does not keep the library alive, which the
        // unload checks after Shutdown rely on. The pointers must not be called once the DLL is
        // gone.
        HMODULE module = GetModuleHandleA(name);
        if (!module) return false;
        // The detour through void* keeps the compiler from warning about a cast between unlike
        // function pointer types.
        set_pad = reinterpret_cast<decltype(set_pad)>(reinterpret_cast<void*>(GetProcAddress(module, "StandIn_SetPad")));
        get_vibration = reinterpret_cast<decltype(get_vibration)>(
            reinterpret_cast<void*>(GetProcAddress(module, "StandIn_GetVibration")));
        get_enable_calls = reinterpret_cast<decltype(get_enable_calls)>(
            reinterpret_cast<void*>(GetProcAddress(module, "StandIn_GetEnableCalls")));
        get_state_calls = reinterpret_cast<decltype(get_state_calls)>(
            reinterpret_cast<void*>(GetProcAddress(module, "StandIn_GetStateCalls")));
        // A real XInput library has none of these exports, so a false result also tells that the
        // DLL override did not take effect.
        return set_pad && get_vibration && get_enable_calls && get_state_calls;
    }
};

// Sets up just enough engine state for a back end to poll and dispatch events, but initializes no
// back end. The fallback and failure tests use it directly, since there the result of Initialize
// is itself under test.
class XInputEnvironment : public testing::Test {
protected:
    void SetUp() override {
        BXI_InitializeMainThread();
        BXI_CreateThreadRegistryLock();
        BXI_CreateCoreMutexes();
        BXI_ResetEngineState();
        BraxoState& state = BXI_GetEngineState();
        // Dispatched events reach the program's event callback, so the host program is given
        // RecordEvent and made the current program before anything is polled.
        state.host_program.event = RecordEvent;
        state.program = &state.host_program;
        state.core_initialized = true;
        g_events.clear();
    }
    void TearDown() override {
        BXI_DeleteXInputImplementation();
        BXI_GetEngineState().core_initialized = false;
    }
    // One frame: poll, then dispatch the queued events (which moves the key states).
    std::vector<BX_Event> Frame(InputImp* pads) {
        // Clearing first limits the result to this frame. It is returned as a copy, so a test can
        // keep it while later frames refill g_events.
        g_events.clear();
        pads->Update();
        BXI_DispatchPendingEvents();
        return g_events;
    }
};

class XInputPads : public XInputEnvironment {
protected:
    void SetUp() override {
        XInputEnvironment::SetUp();
        pads_ = BXI_GetXInputImplementation();
        ASSERT_TRUE(pads_->IsSupported());
        ASSERT_STREQ(pads_->GetName(), "XInput");
        ASSERT_TRUE(pads_->Initialize(&BXI_GetEngineState()));
        // This has to follow Initialize, since Find only sees a module that is already loaded.
        ASSERT_TRUE(stand_in_.Find("XInput1_4.dll")) << "the stand-in XInput1_4.dll is not the one loaded";
    }
    void TearDown() override {
        // The pads are shut down before the base class deletes the implementation that pads_
        // points to.
        pads_->Shutdown();
        XInputEnvironment::TearDown();
    }
    // The defaults describe a connected pad: a success result and a packet number other than 0. A
    // test passes packet or result only when it wants the pad to count as disconnected.
    void Set(DWORD pad, const XINPUT_GAMEPAD& gamepad, DWORD packet = 1, DWORD result = ERROR_SUCCESS) {
        stand_in_.set_pad(pad, result, packet, &gamepad);
    }
    InputImp* pads_ = nullptr;
    StandIn stand_in_;
};

TEST(XInputMaths, SticksTriggersAndMotors) {
    // Raw values are divided by 32768, then the dead zone of 0.2 is cut off and the rest stretched
    // to 0..1: 16384 gives 0.5, and (0.5 - 0.2) / 0.8 = 0.375. 6553 gives 0.19998 and stays zero.
    // The y axis changes sign, so a stick pushed up reads negative. The 0,0 row guards against
    // dividing by a zero length.
    const struct {
        int16_t x, y;
        float ex, ey;
    } sticks[] = {
        {16384, 0, 0.375f, 0.0f},     {6553, 0, 0.0f, 0.0f},       {0, 6553, 0.0f, 0.0f},
        {0, 32767, 0.0f, -0.99996185f}, {0, -32768, 0.0f, 1.0f},   {-32768, 0, -1.0f, 0.0f},
        {0, 0, 0.0f, 0.0f},
    };
    for (const auto& s : sticks) {
        const BXStickAxes axes = BXI_ApplyStickDeadZone(s.x, s.y);
        EXPECT_NEAR(axes.x, s.ex, 1e-6) << s.x << "," << s.y;
        EXPECT_NEAR(axes.y, s.ey, 1e-6) << s.x << "," << s.y;
    }
    // A magnitude of 0.19 diagonally: exactly zero on both axes.
    const int16_t diagonal = static_cast<int16_t>(0.19 / std::sqrt(2.0) * 32768);
    // Each axis is 4402 here, and the dead zone is compared with the length of the two together,
    // about 0.19.
    const BXStickAxes small = BXI_ApplyStickDeadZone(diagonal, diagonal);
    EXPECT_EQ(small.x, 0.0f);
    EXPECT_EQ(small.y, 0.0f);
    // 17040 is the first raw x that passes the 0.4 key threshold.
    EXPECT_LE(BXI_ApplyStickDeadZone(17039, 0).x, 0.4f);
    // 17040 / 32768 = 0.52002, and (0.52002 - 0.2) / 0.8 = 0.40002; 17039 ends at 0.39999.
    EXPECT_GT(BXI_ApplyStickDeadZone(17040, 0).x, 0.4f);
    EXPECT_GT(BXI_ApplyStickDeadZone(6554, 0).x, 0.0f);
    // Full length diagonals stay at length 1.
    const BXStickAxes corner = BXI_ApplyStickDeadZone(32767, 32767);
    EXPECT_NEAR(std::sqrt(corner.x * corner.x + corner.y * corner.y), 1.0, 1e-6);

    EXPECT_FALSE(BXI_TriggerValue(50) > 0.2f);
    // 51 / 255 is 0.2 on paper, and a correctly rounded float quotient would equal 0.2f and fail
    // this check. It relies on the result landing just above 0.2f, so rewriting the arithmetic of
    // BXI_TriggerValue can shift the key threshold by one raw step.
    EXPECT_TRUE(BXI_TriggerValue(51) > 0.2f);
    EXPECT_EQ(BXI_TriggerValue(255), 1.0f);

    EXPECT_EQ(BXI_MotorSpeed(1.5f), 65535);
    EXPECT_EQ(BXI_MotorSpeed(1.0f), 65535);
    EXPECT_EQ(BXI_MotorSpeed(-0.5f), 0);
    // 0.5 * 65535 = 32767.5, and the fraction is dropped rather than rounded.
    EXPECT_EQ(BXI_MotorSpeed(0.5f), 32767);
    // NaN fails every ordered comparison, so a plain clamp can let it through, and converting it
    // to an integer is undefined.
    EXPECT_EQ(BXI_MotorSpeed(NAN), 0);
}

TEST_F(XInputPads, ConnectionNeedsSuccessAndAPacketNumber) {
    XINPUT_GAMEPAD held = {};
    held.wButtons = XINPUT_GAMEPAD_A;
    held.bLeftTrigger = 200;
    Set(1, held);
    Frame(pads_);
    // Each pad owns 64 codes starting at 800, so pad 1 starts at 864. Offset 0 is the connected
    // flag, 1 the left trigger and 26 the A button.
    EXPECT_EQ(BXI_GetInputState(800 + 64), 1);
    EXPECT_EQ(BXI_GetInputState(800), 0);
    EXPECT_NE(BXI_GetInputState(826 + 64), 0);
    EXPECT_FLOAT_EQ(BXI_GetInputAnalogValue(801 + 64), 200.0f / 255.0f);

    // Packet 0, then unplugged: only the connected code changes, the held button stays down.
    XINPUT_GAMEPAD released = {};
    // Each pair breaks one of the two conditions alone: success with packet 0, then a packet
    // number with a failing result.
    for (const auto& [packet, result] : {std::pair<DWORD, DWORD>{0, ERROR_SUCCESS}, {5, ERROR_DEVICE_NOT_CONNECTED}}) {
        Set(1, released, packet, result);
        EXPECT_TRUE(Frame(pads_).empty());
        EXPECT_EQ(BXI_GetInputState(800 + 64), 0);
        EXPECT_NE(BXI_GetInputState(826 + 64), 0);
        EXPECT_FLOAT_EQ(BXI_GetInputAnalogValue(801 + 64), 200.0f / 255.0f);
    }
    // Back with the button up: one key-up.
    Set(1, released, 6);
    const std::vector<BX_Event> events = Frame(pads_);
    ASSERT_EQ(events.size(), 2u);  // the button and the left trigger
    EXPECT_EQ(events[0].type, BX_EVENT_KEY_UP);
    // The trigger at 200 / 255 = 0.78 was also down as a key, so it is released too. Its code,
    // 865, is lower than the button's 890 and comes first.
    EXPECT_EQ(events[0].payload.key.code, 801 + 64);
    EXPECT_EQ(events[1].payload.key.code, 826 + 64);
    EXPECT_EQ(BXI_GetInputState(800 + 64), 1);
}

TEST_F(XInputPads, KeysAreReportedOncePerChange) {
    XINPUT_GAMEPAD gamepad = {};
    gamepad.bLeftTrigger = 50;
    Set(0, gamepad);
    EXPECT_TRUE(Frame(pads_).empty());
    // The analog value is written even when the trigger is too weak to count as a key: 50 / 255 =
    // 0.196.
    EXPECT_FLOAT_EQ(BXI_GetInputAnalogValue(801), 50.0f / 255.0f);

    gamepad.bLeftTrigger = 51;
    gamepad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_Y;
    // The packet number stays 1 through this test, so changes have to be found by comparing key
    // states, not by waiting for a new packet number.
    Set(0, gamepad);
    std::vector<BX_Event> events = Frame(pads_);
    std::vector<int> codes;
    for (const BX_Event& e : events) {
        EXPECT_EQ(e.type, BX_EVENT_KEY_DOWN);
        codes.push_back(e.payload.key.code);
    }
    // Compared as a sequence, so the order of the events, ascending by code, is checked as well.
    EXPECT_EQ(codes, (std::vector<int>{801, 810, 826, 829}));
    // Held: nothing new.
    EXPECT_TRUE(Frame(pads_).empty());

    gamepad.wButtons = XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_Y;
    Set(0, gamepad);
    events = Frame(pads_);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, BX_EVENT_KEY_UP);
    EXPECT_EQ(events[0].payload.key.code, 826);
    // Each button bit on its own code.
    const struct {
        WORD bit;
        int code;
    } buttons[] = {{XINPUT_GAMEPAD_DPAD_DOWN, 811},      {XINPUT_GAMEPAD_DPAD_LEFT, 812},
                   {XINPUT_GAMEPAD_DPAD_RIGHT, 813},     {XINPUT_GAMEPAD_START, 820},
                   {XINPUT_GAMEPAD_BACK, 821},           {XINPUT_GAMEPAD_LEFT_THUMB, 822},
                   {XINPUT_GAMEPAD_RIGHT_THUMB, 823},    {XINPUT_GAMEPAD_LEFT_SHOULDER, 824},
                   {XINPUT_GAMEPAD_RIGHT_SHOULDER, 825}, {XINPUT_GAMEPAD_B, 827},
                   {XINPUT_GAMEPAD_X, 828}};
    gamepad = {};
    Set(2, gamepad);
    Frame(pads_);
    // From the second pass on, a frame holds the release of the previous button and the press of
    // the new one, such as 811 up and 812 down on top of the pad's offset. The press is last only
    // because the table is in ascending code order; a new row must keep that order.
    for (const auto& b : buttons) {
        gamepad.wButtons = b.bit;
        Set(2, gamepad);
        events = Frame(pads_);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().type, BX_EVENT_KEY_DOWN);
        EXPECT_EQ(events.back().payload.key.code, b.code + 128);
    }
}

TEST_F(XInputPads, SticksWriteAnalogValuesAndKeysBeyondTheThreshold) {
    XINPUT_GAMEPAD gamepad = {};
    gamepad.sThumbLX = 16384;
    gamepad.sThumbRY = 32767;
    Set(3, gamepad);
    std::vector<BX_Event> events = Frame(pads_);
    // Pad 3 starts at 992. Offsets 4 to 7 are left x, left y, right x and right y.
    const int base = 800 + 64 * 3;
    EXPECT_FLOAT_EQ(BXI_GetInputAnalogValue(base + 4), 0.375f);
    EXPECT_FLOAT_EQ(BXI_GetInputAnalogValue(base + 5), 0.0f);
    EXPECT_FLOAT_EQ(BXI_GetInputAnalogValue(base + 6), 0.0f);
    EXPECT_NEAR(BXI_GetInputAnalogValue(base + 7), -1.0f, 1e-4);
    ASSERT_EQ(events.size(), 1u);  // right stick up; the left x is below 0.4
    EXPECT_EQ(events[0].payload.key.code, base + 7);

    gamepad.sThumbLX = 17040;
    gamepad.sThumbRY = 0;
    Set(3, gamepad);
    events = Frame(pads_);
    // Press and release fall in the same frame and are ordered by code, not by kind.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, BX_EVENT_KEY_DOWN);
    EXPECT_EQ(events[0].payload.key.code, base + 4);
    EXPECT_EQ(events[1].type, BX_EVENT_KEY_UP);
    EXPECT_EQ(events[1].payload.key.code, base + 7);
}

TEST_F(XInputPads, RumbleIsClampedAndSentEveryFrameToPadsThatAnswered) {
    XINPUT_GAMEPAD gamepad = {};
    Set(0, gamepad);
    Set(1, gamepad, 0);  // answered, packet 0: not connected, still driven
    // Rumble is requested by writing analog values: code 840 drives the left motor and 841 the
    // right, plus 64 per pad. Pad 0 gets values beyond both ends of the range.
    BXI_SetInputAnalogValue(840, 1.5f);
    BXI_SetInputAnalogValue(841, -0.5f);
    BXI_SetInputAnalogValue(840 + 64, 0.25f);
    BXI_SetInputAnalogValue(841 + 64, 1.0f);
    int before[4];
    // Counts are compared as differences, so calls made before this point do not matter.
    for (int pad = 0; pad < 4; ++pad) before[pad] = stand_in_.get_vibration(pad, nullptr);
    Frame(pads_);
    // The second frame changes no value, yet must send the rumble again.
    Frame(pads_);
    XINPUT_VIBRATION vibration;
    EXPECT_EQ(stand_in_.get_vibration(0, &vibration), before[0] + 2);
    EXPECT_EQ(vibration.wLeftMotorSpeed, 65535);
    EXPECT_EQ(vibration.wRightMotorSpeed, 0);
    EXPECT_EQ(stand_in_.get_vibration(1, &vibration), before[1] + 2);
    // 0.25 * 65535 = 16383.75, cut to 16383.
    EXPECT_EQ(vibration.wLeftMotorSpeed, 16383);
    EXPECT_EQ(vibration.wRightMotorSpeed, 65535);
    // Pads that are not connected get nothing.
    EXPECT_EQ(stand_in_.get_vibration(2, nullptr), before[2]);
    EXPECT_EQ(stand_in_.get_vibration(3, nullptr), before[3]);
}

TEST_F(XInputPads, TheNewerLibraryNeverGetsXInputEnable) {
    EXPECT_FALSE(static_cast<InputImpXInput*>(pads_)->UsesXInputEnable());
    pads_->SetEnabled(false);
    pads_->SetEnabled(true);
    // The count also covers the Initialize call in SetUp, not just the two SetEnabled calls above.
    EXPECT_EQ(stand_in_.get_enable_calls(nullptr), 0);
    EXPECT_EQ(pads_->CallFunction("anything", nullptr), nullptr);
}

// Run with XInput1_4.dll disabled: the older library, which is switched with the window.
TEST_F(XInputEnvironment, FallbackToXInput13UsesXInputEnable) {
    ReportRecorder report;
    InputImp* pads = BXI_GetXInputImplementation();
    ASSERT_TRUE(pads->Initialize(&BXI_GetEngineState()));
    StandIn stand_in;
    ASSERT_TRUE(stand_in.Find("xinput1_3.dll"));
    EXPECT_TRUE(static_cast<InputImpXInput*>(pads)->UsesXInputEnable());
    // Starts at a value that is neither TRUE nor FALSE, so the check below cannot pass by
    // accident.
    BOOL last = -1;
    // Initialize itself switches the library on once; after that each SetEnabled adds one call.
    EXPECT_EQ(stand_in.get_enable_calls(&last), 1);
    EXPECT_EQ(last, TRUE);
    pads->SetEnabled(false);
    EXPECT_EQ(stand_in.get_enable_calls(&last), 2);
    EXPECT_EQ(last, FALSE);
    pads->SetEnabled(true);
    EXPECT_EQ(stand_in.get_enable_calls(&last), 3);
    EXPECT_EQ(last, TRUE);

    XINPUT_GAMEPAD gamepad = {};
    gamepad.wButtons = XINPUT_GAMEPAD_B;
    stand_in.set_pad(0, ERROR_SUCCESS, 1, &gamepad);
    const std::vector<BX_Event> events = Frame(pads);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.key.code, 827);

    pads->Shutdown();
    // A null handle shows that the engine gave up its last reference. The pointers in stand_in are
    // dead from here on.
    EXPECT_EQ(GetModuleHandleA("xinput1_3.dll"), nullptr);
    EXPECT_EQ(report.Count(ReportRecorder::kPopup, "XInput error"), 0);
    // After shutdown nothing is polled.
    EXPECT_TRUE(Frame(pads).empty());
}

// Run with XInput1_4.dll disabled: the start-up prefetch takes the library the pads will use,
// reads pad 0 once and switches nothing; the library lives as long as the pads' own reference.
TEST_F(XInputEnvironment, PrefetchTakesThePadsLibraryAndOnlyReadsPadZero) {
    // If the DLL were already loaded, neither the handle nor the call counts below would say
    // anything about the prefetch.
    ASSERT_EQ(GetModuleHandleA("xinput1_3.dll"), nullptr);
    const HMODULE prefetched = BXI_PrefetchXInput();
    ASSERT_NE(prefetched, nullptr);
    EXPECT_EQ(prefetched, GetModuleHandleA("xinput1_3.dll"));
    StandIn stand_in;
    ASSERT_TRUE(stand_in.Find("xinput1_3.dll"));
    EXPECT_EQ(stand_in.get_enable_calls(nullptr), 0);
    EXPECT_EQ(stand_in.get_state_calls(0), 1);
    for (DWORD pad = 1; pad < 4; ++pad) EXPECT_EQ(stand_in.get_state_calls(pad), 0) << "pad " << pad;

    InputImp* pads = BXI_GetXInputImplementation();
    ASSERT_TRUE(pads->Initialize(&BXI_GetEngineState()));
    EXPECT_TRUE(static_cast<InputImpXInput*>(pads)->UsesXInputEnable());
    // Initialize takes a second reference to the same module, so the state behind both handles is
    // one.
    EXPECT_EQ(GetModuleHandleA("xinput1_3.dll"), prefetched);
    // The caller owns the prefetched reference and must free it. The pads still hold theirs, so
    // the DLL goes only with the Shutdown below; a leaked reference on either side would leave the
    // last check with a live handle.
    FreeLibrary(prefetched);
    pads->Shutdown();
    EXPECT_EQ(GetModuleHandleA("xinput1_3.dll"), nullptr);
}

// Run with an xinput1_3.dll that lacks XInputEnable: reported, yet the pads are polled.
TEST_F(XInputEnvironment, LibraryWithoutXInputEnableIsReportedYetPolled) {
    ReportRecorder report;
    InputImp* pads = BXI_GetXInputImplementation();
    // A false result here does not mean the pads are dead: the library stays loaded and the frame
    // below still delivers a key.
    EXPECT_FALSE(pads->Initialize(&BXI_GetEngineState()));
    EXPECT_EQ(report.Count(ReportRecorder::kPopup,
                           "XInput error: failed to load functions (0x00040001, platform error 0)."), 1);
    EXPECT_FALSE(static_cast<InputImpXInput*>(pads)->UsesXInputEnable());
    StandIn stand_in;
    HMODULE library = GetModuleHandleA("xinput1_3.dll");
    ASSERT_NE(library, nullptr);
    // Confirms that this run got the DLL variant without the export; with the full one the test
    // would prove nothing.
    EXPECT_EQ(GetProcAddress(library, "XInputEnable"), nullptr);
    ASSERT_TRUE(stand_in.Find("xinput1_3.dll"));
    XINPUT_GAMEPAD gamepad = {};
    gamepad.wButtons = XINPUT_GAMEPAD_X;
    stand_in.set_pad(0, ERROR_SUCCESS, 3, &gamepad);
    const std::vector<BX_Event> events = Frame(pads);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.key.code, 828);
    // With no XInputEnable to call, switching must do nothing instead of going through a null
    // pointer.
    pads->SetEnabled(false);
    pads->Shutdown();
}

// Run with both libraries disabled.
TEST_F(XInputEnvironment, MissingLibraryIsReportedAndNothingIsPolled) {
    ReportRecorder report;
    InputImp* pads = BXI_GetXInputImplementation();
    EXPECT_FALSE(pads->Initialize(&BXI_GetEngineState()));
    EXPECT_EQ(report.Count(ReportRecorder::kPopup,
                           "XInput error: failed to load library (0x00040000, platform error 0)."), 1);
    EXPECT_FALSE(static_cast<InputImpXInput*>(pads)->UsesXInputEnable());
    // Update has to cope with a library that never loaded, and so do SetEnabled and Shutdown below
    // after the failed Initialize.
    EXPECT_TRUE(Frame(pads).empty());
    EXPECT_EQ(BXI_GetInputState(800), 0);
    pads->SetEnabled(false);
    pads->Shutdown();
}

}  // namespace
