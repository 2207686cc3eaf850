// The XInput back end: library loading, the per-frame poll and rumble.
#include "windows_backends/xinput/input_imp_xinput.h"

#include <xinput.h>

#include <cmath>
#include <cstring>

#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_states.h"

namespace {

using XInputEnableFn = void(WINAPI*)(BOOL);
using XInputGetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using XInputSetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_VIBRATION*);

// Each pad owns a block of 64 input codes from 800 up, so pad 2 starts at 928. Within a block, +0
// holds the connected state, +1 and +2 the triggers, +4 to +7 the stick axes, +10 to +29 the
// buttons, and +40 and +41 the motor speeds.
constexpr int kPadCount = 4;
constexpr int kPadStride = 64;
constexpr int kPadBase = 800;
constexpr float kTriggerThreshold = 0.2f;
// Compared after the dead zone is taken out: a raw deflection of 0.52 gives (0.52 - 0.2) * 1.25 =
// 0.4.
constexpr float kStickThreshold = 0.4f;

struct XInputPadState {
    XINPUT_STATE state;
    DWORD result;
    XINPUT_VIBRATION vibration;
};

// Shared by InputImpXInput, which fills it in, and the free function BXI_PollXInputPads, which
// does nothing while a state function is null.
struct XInputBackEnd {
    BraxoState* engine = nullptr;
    XInputEnableFn enable = nullptr;
    XInputGetStateFn get_state = nullptr;
    XInputSetStateFn set_state = nullptr;
    XInputPadState pads[kPadCount] = {};
};
XInputBackEnd g_xinput;
InputImpXInput* g_instance = nullptr;

// The newer library first; with the older one (*older) the pads are switched through XInputEnable.
HMODULE LoadPadLibrary(bool* older) {
    *older = false;
    HMODULE library = LoadLibraryA("XInput1_4.dll");
    if (!library) {
        library = LoadLibraryA("xinput1_3.dll");
        *older = library != nullptr;
    }
    return library;
}

struct ButtonKey {
    int offset;
    WORD bit;
};
constexpr ButtonKey kButtons[] = {
    {10, XINPUT_GAMEPAD_DPAD_UP},        {11, XINPUT_GAMEPAD_DPAD_DOWN},      {12, XINPUT_GAMEPAD_DPAD_LEFT},
    {13, XINPUT_GAMEPAD_DPAD_RIGHT},     {20, XINPUT_GAMEPAD_START},          {21, XINPUT_GAMEPAD_BACK},
    {22, XINPUT_GAMEPAD_LEFT_THUMB},     {23, XINPUT_GAMEPAD_RIGHT_THUMB},    {24, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {25, XINPUT_GAMEPAD_RIGHT_SHOULDER}, {26, XINPUT_GAMEPAD_A},              {27, XINPUT_GAMEPAD_B},
    {28, XINPUT_GAMEPAD_X},              {29, XINPUT_GAMEPAD_Y}};

void QueueKey(int type, int code) {
    BX_Event event;
    BXI_InitEvent(&event, type);
    event.payload.key.code = code;
    BXI_QueueEvent(&event);
}

// Compares with the engine's own key state instead of keeping a previous one, so a held key queues
// no further event once that state says down.
void ReportKey(int code, bool pressed) {
    const bool down = BXI_GetInputState(code) != 0;
    if (pressed && !down) QueueKey(BX_EVENT_KEY_DOWN, code);
    else if (!pressed && down) QueueKey(BX_EVENT_KEY_UP, code);
}

void PollPad(int pad) {
    XInputPadState& record = g_xinput.pads[pad];
    record.result = g_xinput.get_state(static_cast<DWORD>(pad), &record.state);
    const int base = kPadBase + kPadStride * pad;
    // A pad that answers but whose packet number is still 0 counts as not connected.
    const bool connected = record.result == ERROR_SUCCESS && record.state.dwPacketNumber > 0;
    BXI_SetInputState(base, connected ? 1 : 0);
    if (!connected) return;

    const XINPUT_GAMEPAD& gamepad = record.state.Gamepad;
    const float left = BXI_TriggerValue(gamepad.bLeftTrigger);
    const float right = BXI_TriggerValue(gamepad.bRightTrigger);
    BXI_SetInputAnalogValue(base + 1, left);
    BXI_SetInputAnalogValue(base + 2, right);
    ReportKey(base + 1, left > kTriggerThreshold);
    ReportKey(base + 2, right > kTriggerThreshold);
    for (const ButtonKey& button : kButtons) ReportKey(base + button.offset, (gamepad.wButtons & button.bit) != 0);

    const BXStickAxes left_stick = BXI_ApplyStickDeadZone(gamepad.sThumbLX, gamepad.sThumbLY);
    const BXStickAxes right_stick = BXI_ApplyStickDeadZone(gamepad.sThumbRX, gamepad.sThumbRY);
    const float axes[4] = {left_stick.x, left_stick.y, right_stick.x, right_stick.y};
    for (int i = 0; i < 4; ++i) BXI_SetInputAnalogValue(base + 4 + i, axes[i]);
    // Takes the size alone, so both directions of an axis press the same key; the sign is only in
    // the analog value.
    for (int i = 0; i < 4; ++i) ReportKey(base + 4 + i, std::fabs(axes[i]) > kStickThreshold);
}

}  // namespace

// Treats the stick as a circle: the direction is kept and lengths from 0.2 to 1 are stretched to 0
// to 1, so nothing jumps at the edge of the dead zone. The y axis is negated. A raw (16384, 0) has
// length 0.5 and gives x = 0.375; a corner of length 1.41 is clamped and gives about 0.71 on each
// axis.
BXStickAxes BXI_ApplyStickDeadZone(int16_t raw_x, int16_t raw_y) {
    double x = raw_x * (1.0 / 32768.0);
    double y = raw_y * (-1.0 / 32768.0);
    const double magnitude = std::sqrt(x * x + y * y);
    const double clamped = magnitude < 1.0 ? magnitude : 1.0;
    if (clamped < 0.2) return {0.0f, 0.0f};
    if (magnitude != 0.0) {
        x /= magnitude;
        y /= magnitude;
    }
    const double scale = (clamped - 0.2) * 1.25;
    return {static_cast<float>(x * scale), static_cast<float>(y * scale)};
}

float BXI_TriggerValue(uint8_t raw) { return static_cast<float>(raw) * (1.0f / 255.0f); }

// Clamps before the cast, which would be undefined outside the 16-bit range. 0.5 gives 32767,
// since the fraction is dropped.
uint16_t BXI_MotorSpeed(float value) {
    if (!(value > 0.0f)) value = 0.0f;  // NaN stops the motor too
    if (value > 1.0f) value = 1.0f;
    return static_cast<uint16_t>(value * 65535.0f);
}

// The result carries its own load count, which the caller has to release; g_xinput stays
// untouched. The state read for pad 0 is thrown away.
HMODULE BXI_PrefetchXInput() {
    bool older = false;
    HMODULE library = LoadPadLibrary(&older);
    if (!library) return nullptr;
    auto get_state = reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
    XINPUT_STATE state;
    if (get_state) get_state(0, &state);
    return library;
}

// Keeps BXI_GetXInputImplementation from handing out a deleted object.
InputImpXInput::~InputImpXInput() {
    if (g_instance == this) g_instance = nullptr;
}

// When a function is missing, the library still stays in library_ until Shutdown, and a further
// call works out from its file name which of the two it is.
bool InputImpXInput::Initialize(BraxoState* state) {
    g_xinput.engine = state;
    std::memset(g_xinput.pads, 0, sizeof(g_xinput.pads));
    g_xinput.enable = nullptr;
    g_xinput.get_state = nullptr;
    g_xinput.set_state = nullptr;
    uses_xinput_enable_ = false;

    if (!library_) {
        library_ = LoadPadLibrary(&uses_xinput_enable_);
    } else {
        // A second initialisation keeps the library it found first.
        char name[MAX_PATH] = "";
        GetModuleFileNameA(library_, name, sizeof(name));
        const char* base = std::strrchr(name, '\\');
        uses_xinput_enable_ = _stricmp(base ? base + 1 : name, "xinput1_3.dll") == 0;
    }
    if (!library_) {
        BXI_ReportErrorCode(BX_INPUT_ERROR_LIBRARY_NOT_LOADED);
        uses_xinput_enable_ = false;
        return false;
    }
    g_xinput.enable = reinterpret_cast<XInputEnableFn>(reinterpret_cast<void*>(GetProcAddress(library_, "XInputEnable")));
    g_xinput.get_state =
        reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void*>(GetProcAddress(library_, "XInputGetState")));
    g_xinput.set_state =
        reinterpret_cast<XInputSetStateFn>(reinterpret_cast<void*>(GetProcAddress(library_, "XInputSetState")));
    // A missing XInputEnable is an error only with the older library; the newer one runs without
    // it.
    if (!g_xinput.get_state || !g_xinput.set_state || (uses_xinput_enable_ && !g_xinput.enable)) {
        BXI_ReportErrorCode(BX_INPUT_ERROR_FUNCTIONS_NOT_LOADED);
        uses_xinput_enable_ = false;
        return false;
    }
    if (uses_xinput_enable_) g_xinput.enable(TRUE);
    return true;
}

// The pointers are cleared before the library is freed, so that a later poll returns early instead
// of calling into unloaded code.
void InputImpXInput::Shutdown() {
    if (uses_xinput_enable_ && g_xinput.enable) g_xinput.enable(FALSE);
    g_xinput.enable = nullptr;
    g_xinput.get_state = nullptr;
    g_xinput.set_state = nullptr;
    uses_xinput_enable_ = false;
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
}

void InputImpXInput::SetEnabled(bool enabled) {
    if (uses_xinput_enable_ && g_xinput.enable) g_xinput.enable(enabled ? TRUE : FALSE);
}

void InputImpXInput::Update() { BXI_PollXInputPads(); }

void BXI_PollXInputPads() {
    if (!g_xinput.get_state || !g_xinput.set_state) return;
    for (int pad = 0; pad < kPadCount; ++pad) PollPad(pad);
    // Rumble goes out after all pads are read and asks only for a successful read, not for a
    // nonzero packet number as PollPad does. The speeds are sent at each poll, changed or not.
    for (int pad = 0; pad < kPadCount; ++pad) {
        XInputPadState& record = g_xinput.pads[pad];
        if (record.result != ERROR_SUCCESS) continue;
        const int base = kPadBase + kPadStride * pad;
        record.vibration.wLeftMotorSpeed = BXI_MotorSpeed(BXI_GetInputAnalogValue(base + 40));
        record.vibration.wRightMotorSpeed = BXI_MotorSpeed(BXI_GetInputAnalogValue(base + 41));
        g_xinput.set_state(static_cast<DWORD>(pad), &record.vibration);
    }
}

InputImp* BXI_GetXInputImplementation() {
    if (!g_instance) g_instance = new InputImpXInput();
    return g_instance;
}

void BXI_DeleteXInputImplementation() {
    delete g_instance;
    g_instance = nullptr;
}
