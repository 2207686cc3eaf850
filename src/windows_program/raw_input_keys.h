// The key table of the Raw Input keyboard: one keyboard record (virtual key, flags and the
// scan code's extended virtual key) becomes the key events the program sees. Portable, so the
// table is checked natively; the Windows side reads the records and posts the events.
//
// Rules:
// - Shift, Ctrl and Alt give two events: the left or right key first, then the generic key,
//   both of the same type (down, or up on a break record).
// - A Ctrl record whose scan code maps to an Alt key is the fake Ctrl that AltGr sends: no
//   event. Virtual key 0xFF (no key) gives no event either.
#pragma once

#include <cstdint>

// The RAWKEYBOARD flags this table reads.
constexpr uint16_t BX_RAW_KEY_BREAK = 1;  // RI_KEY_BREAK: the key went up
constexpr uint16_t BX_RAW_KEY_E0 = 2;     // RI_KEY_E0: extended scan code (right Ctrl, right Alt)

struct BXRawKeyEvents {
    int32_t type;     // BX_EVENT_KEY_DOWN or BX_EVENT_KEY_UP
    int32_t count;    // 0, 1 or 2
    int32_t keys[2];  // specific key, then the generic one
};

// mapped_key: MapVirtualKeyA(scan code, MAPVK_VSC_TO_VK_EX), read only for Shift and Ctrl.
BXRawKeyEvents BXI_TranslateRawKey(uint32_t virtual_key, uint32_t flags, uint32_t mapped_key);
