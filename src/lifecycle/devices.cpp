// The links' defaults describe a build without that area: no window, no renderer, no mixer.
#include "lifecycle/devices.h"

namespace {

// Holds the function tables through which the lifecycle reaches window, graphics and input, plus
// the factory for sound. The table setters go through Install, which starts from defaults and lays
// the caller's non-null members over them, so a slot can be called without a null test. The sound
// factory is a bare pointer instead and stays null until one is set.
bool No() { return false; }
void Nothing() {}
void NoDesktop(int32_t* width, int32_t* height) {
    if (width) *width = 0;
    if (height) *height = 0;
}
// Lets the process run but reports that no instance lock is held.
bool SoleInstance(const char*, const char*, bool* held) {
    if (held) *held = false;
    return true;
}

const BXWindowLayer kNoWindow = {No, Nothing, No, NoDesktop, SoleInstance, Nothing, Nothing};

InputImp* NoInput() { return nullptr; }
const BXInputLink kNoInput = {NoInput, Nothing};

BXWindowLayer g_window = kNoWindow;
BXInputLink g_input = kNoInput;
// Until the engine's link is asked for, the graphics link is the graphics area's own.
BXGraphicsLink g_graphics = {};
bool g_graphics_set = false;
BXSoundFactory g_sound_factory = nullptr;

// Copies the table, keeping the default for every null member.
template <typename T>
void Install(T& target, const T& defaults, const T* source) {
    target = defaults;
    if (!source) return;
    using Slot = void (*)();
    // The table is walked as an array of pointers, so T may hold nothing but function pointers:
    // BXWindowLayer has seven, giving a count of 7.
    constexpr int count = static_cast<int>(sizeof(T) / sizeof(Slot));
    const auto* from = reinterpret_cast<const Slot*>(source);
    auto* to = reinterpret_cast<Slot*>(&target);
    for (int i = 0; i < count; ++i)
        if (from[i]) to[i] = from[i];
}

}  // namespace

void BXI_SetInputLink(const BXInputLink* link) { Install(g_input, kNoInput, link); }
const BXInputLink& BXI_GetInputLink() { return g_input; }
void BXI_SetWindowLayer(const BXWindowLayer* layer) { Install(g_window, kNoWindow, layer); }
void BXI_SetGraphicsLink(const BXGraphicsLink* link) {
    // Null members, or a null link, fall back to the engine's own functions here, not to empty
    // ones.
    Install(g_graphics, BXI_GetEngineGraphicsLink(), link);
    g_graphics_set = true;
}
void BXI_SetSoundBackEndFactory(BXSoundFactory factory) { g_sound_factory = factory; }
BXSoundFactory BXI_GetSoundBackEndFactory() { return g_sound_factory; }
const BXWindowLayer& BXI_GetWindowLayer() { return g_window; }
const BXGraphicsLink& BXI_GetGraphicsLink() {
    if (!g_graphics_set) BXI_SetGraphicsLink(nullptr);
    return g_graphics;
}

#include "lifecycle/lifecycle.h"
#include "lifecycle/lifecycle_state.h"

int BXI_GetInputImplementationCount() { return BXI_GetLifecycleState().input_count; }
InputImp* BXI_GetInputImplementation(int index) {
    const BXLifecycleState& state = BXI_GetLifecycleState();
    // With two implementations listed, index 2 or -1 answers null.
    return index >= 0 && index < state.input_count ? state.inputs[index] : nullptr;
}
