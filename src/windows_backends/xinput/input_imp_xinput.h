// InputImpXInput: up to four XInput game pads, polled once per frame into the engine's input
// states, analog values and key events, with rumble driven from analog values the game writes.
//
// Rules:
// - The XInput library is loaded at run time (XInput1_4.dll, else xinput1_3.dll, which alone
//   needs XInputEnable); the program never links against it.
// - Pad p's codes are 800 + 64 p + offset. A pad counts as connected when XInputGetState
//   succeeds with a packet number above 0; a disconnected pad changes only its connected code.
// - Keys are edge-triggered: a change against the code's current input state queues one
//   KEY_DOWN or KEY_UP; the state itself changes when the event is dispatched.
// - Main thread only (Update in the frame, SetEnabled from the window procedure).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/input/input_imp.h"

struct BraxoState;

// One stick's axes after the radial dead zone of 0.2, the rest stretched to 0..1; up is
// negative y.
struct BXStickAxes {
    float x, y;
};
BXStickAxes BXI_ApplyStickDeadZone(int16_t raw_x, int16_t raw_y);
// A trigger's analog value (raw / 255 in single precision).
float BXI_TriggerValue(uint8_t raw);
// A motor speed for an analog value: clamped to 0..1, times 65535, truncated.
uint16_t BXI_MotorSpeed(float value);

class InputImpXInput : public InputImp {
public:
    InputImpXInput() = default;
    ~InputImpXInput() override;

    bool IsSupported() override { return true; }
    const char* GetName() override { return "XInput"; }
    bool Initialize(BraxoState* state) override;
    void Shutdown() override;
    void SetEnabled(bool enabled) override;
    void Update() override;
    void EndFrame() override {}
    const char* CallFunction(const char*, const char*) override { return nullptr; }

    bool UsesXInputEnable() const { return uses_xinput_enable_; }

private:
    bool uses_xinput_enable_ = false;
    HMODULE library_ = nullptr;
};

// Has the system load the pad library and look for pads ahead of the implementation's start
// (the start-up prefetch): the library the implementation would load, and one read of pad 0,
// whose answer is dropped. Answers the library, loaded once more for the caller to release
// after the implementation has loaded it too (null: none found). Any thread; nothing else
// changes.
HMODULE BXI_PrefetchXInput();

// One frame's poll of the four pads and their rumble (InputImp::Update).
void BXI_PollXInputPads();

// The single object, for the lifecycle's input link: created on first use, deleted at
// shutdown.
InputImp* BXI_GetXInputImplementation();
void BXI_DeleteXInputImplementation();
