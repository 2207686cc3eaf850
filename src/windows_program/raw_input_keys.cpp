/*
 * Translates one keyboard record into at most two key events and keeps no state between calls. The
 * break flag picks the event type, then the switch picks the specific and the generic key. The
 * count starts at 0, so an early return means no event.
 */
#include "windows_program/raw_input_keys.h"

#include "braxo/braxo.h"

namespace {

// Virtual-key codes (winuser.h).
constexpr uint32_t kShift = 0x10, kControl = 0x11, kMenu = 0x12;
constexpr uint32_t kLeftControl = 0xA2, kRightControl = 0xA3, kLeftMenu = 0xA4, kRightMenu = 0xA5;
constexpr uint32_t kNoKey = 0xFF;

}  // namespace

BXRawKeyEvents BXI_TranslateRawKey(uint32_t virtual_key, uint32_t flags, uint32_t mapped_key) {
    BXRawKeyEvents out = {};
    out.type = (flags & BX_RAW_KEY_BREAK) ? BX_EVENT_KEY_UP : BX_EVENT_KEY_DOWN;
    const bool extended = (flags & BX_RAW_KEY_E0) != 0;
    uint32_t generic = 0;
    uint32_t specific = virtual_key;
    switch (virtual_key) {
        case kShift:
            // Left and right Shift are not told apart by the extended flag, so the side comes from
            // the mapped scan code.
            specific = mapped_key;
            generic = kShift;
            break;
        case kControl:
            if (mapped_key == kMenu || mapped_key == kLeftMenu || mapped_key == kRightMenu) return out;
            specific = extended ? kRightControl : kLeftControl;
            generic = kControl;
            break;
        case kMenu:
            // Flags of 3 (break and extended) give a key-up for 0xA5, then one for 0x12.
            specific = extended ? kRightMenu : kLeftMenu;
            generic = kMenu;
            break;
        case kNoKey: return out;
        default: break;
    }
    out.keys[out.count++] = static_cast<int32_t>(specific);
    if (generic) out.keys[out.count++] = static_cast<int32_t>(generic);
    return out;
}
