// The Raw Input key table: which events one keyboard record gives.
#include <gtest/gtest.h>

#include <vector>

#include "braxo/braxo.h"
#include "windows_program/raw_input_keys.h"

namespace {

struct Case {
    const char* what;
    // For Ctrl and Shift the rows put the left or right code in mapped_key; the Alt rows leave it
    // 0, so there the E0 flag alone picks the side: 0x12 with E0 gives 0xA5, without it 0xA4.
    uint32_t virtual_key, flags, mapped_key;
    int32_t type;
    // Expected codes in the order they must be sent, the sided key before the generic one; empty
    // means the record is dropped.
    std::vector<int32_t> keys;
};

TEST(RawInputKeys, SpecificKeyThenGenericKey) {
    const uint32_t up = BX_RAW_KEY_BREAK, e0 = BX_RAW_KEY_E0;
    const Case cases[] = {
        {"right Ctrl down", 0x11, e0, 0xA3, BX_EVENT_KEY_DOWN, {0xA3, 0x11}},
        {"right Ctrl up", 0x11, e0 | up, 0xA3, BX_EVENT_KEY_UP, {0xA3, 0x11}},
        {"left Ctrl", 0x11, 0, 0xA2, BX_EVENT_KEY_DOWN, {0xA2, 0x11}},
        {"left Shift", 0x10, 0, 0xA0, BX_EVENT_KEY_DOWN, {0xA0, 0x10}},
        {"right Shift up", 0x10, up, 0xA1, BX_EVENT_KEY_UP, {0xA1, 0x10}},
        {"right Alt", 0x12, e0, 0, BX_EVENT_KEY_DOWN, {0xA5, 0x12}},
        {"left Alt up", 0x12, up, 0, BX_EVENT_KEY_UP, {0xA4, 0x12}},
        // AltGr sends a Ctrl record whose scan code is an Alt key's: dropped.
        {"AltGr's Ctrl (Alt)", 0x11, 0, 0x12, BX_EVENT_KEY_DOWN, {}},
        {"AltGr's Ctrl (right Alt)", 0x11, up, 0xA5, BX_EVENT_KEY_UP, {}},
        {"AltGr's Ctrl (left Alt)", 0x11, e0, 0xA4, BX_EVENT_KEY_DOWN, {}},
        {"no key", 0xFF, 0, 0, BX_EVENT_KEY_DOWN, {}},
        {"letter", 'A', 0, 0, BX_EVENT_KEY_DOWN, {'A'}},
        {"extended arrow up", 0x26, e0 | up, 0, BX_EVENT_KEY_UP, {0x26}},
    };
    for (const Case& c : cases) {
        const BXRawKeyEvents events = BXI_TranslateRawKey(c.virtual_key, c.flags, c.mapped_key);
        // The type is checked for dropped records too, so it must follow the break flag even when
        // no key comes out.
        EXPECT_EQ(events.type, c.type) << c.what;
        // Stops the test on a wrong count, so the loop below never compares keys beyond those the
        // record gave.
        ASSERT_EQ(events.count, static_cast<int32_t>(c.keys.size())) << c.what;
        for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(events.keys[i], c.keys[i]) << c.what << " #" << i;
    }
}

}  // namespace
