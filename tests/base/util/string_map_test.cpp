// BXI_HashString and BXStringMap.
#include "base/util/string_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace {

// The hash computed wide and cut to 32 bits afterwards.
uint32_t WideHash(const char* name) {
    // Masking after each character keeps the product within 64 bits: the largest 32-bit value
    // times 37 plus 255 still fits. The unsigned char cast matters where char is signed, since
    // byte 0xE9 would otherwise be added as -23 instead of 233.
    uint64_t hash = 0;
    for (const char* c = name; *c; ++c) hash = (hash * 37 + static_cast<unsigned char>(*c)) & 0xffffffffu;
    return static_cast<uint32_t>(hash);
}

TEST(HashString, KnownValues) {
    struct Case {
        const char* name;
        uint32_t hash;
    };
    // Each step multiplies by 37 and adds the next byte, so "AB" gives 65 * 37 + 66 = 2471. Null
    // and the empty text both hash to 0, so the hash alone cannot tell them apart.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"A", 65}, {"AB", 2471}, {"\xFF", 255}, {"\x80\x01", 128 * 37 + 1}};
    for (const Case& c : cases) EXPECT_EQ(BXI_HashString(c.name), c.hash) << (c.name ? c.name : "(null)");
}

TEST(HashString, WrapsIn32BitsOverUnsignedBytes) {
    // With 0xE9 (233) as every byte, the running value passes 32 bits at the sixth character, so
    // forty of them wrap many times.
    const std::string long_name(40, '\xE9');
    for (const char* name : {"caf\xE9", "\xFF\xFE\xFD\xFC\xFB\xFA\xF9", "textures/\xC3\xA9t\xC3\xA9.png", long_name.c_str(),
                             "a fairly long resource name that wraps many times"}) {
        EXPECT_EQ(BXI_HashString(name), WideHash(name)) << name;
        EXPECT_EQ(BXStringHash()(BXString(name)), WideHash(name));
    }
}

TEST(StringMap, InsertKeepsAnExistingKey) {
    BXStringMap<int> map;
    auto first = map.Insert("alpha", 1);
    EXPECT_TRUE(first.second);
    map.Insert("beta", 2);

    // A refused insert returns the node already stored and leaves its value alone, so 99 is
    // dropped.
    auto again = map.Insert("alpha", 99);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.first->second, 1);
    EXPECT_EQ(map.Count(), 2u);

    struct Case {
        const char* key;
        int value;  // 0: absent
    };
    // "Alpha" is absent because keys are compared with their case, and looking up null finds
    // nothing.
    const Case cases[] = {{"alpha", 1}, {"beta", 2}, {"Alpha", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        auto found = map.Find(c.key);
        if (c.value == 0) {
            EXPECT_EQ(found, map.end()) << (c.key ? c.key : "(null)");
        } else {
            ASSERT_NE(found, map.end()) << c.key;
            EXPECT_EQ(found->second, c.value);
        }
    }
}

TEST(StringMap, KeysAreOwnedCopies) {
    char key[] = "entry";
    BXStringMap<int> map;
    auto inserted = map.Insert(key, 7);
    // Overwriting the caller's array in place shows whether the map kept the pointer or a copy of
    // the text.
    std::strcpy(key, "other");
    EXPECT_STREQ(inserted.first->first.text, "entry");
    EXPECT_NE(map.Find("entry"), map.end());
    EXPECT_EQ(map.Find("other"), map.end());
}

TEST(StringMap, NullKeysAreInsertedEachTime) {
    // Two null strings never compare equal, so each null key gets a node of its own, while the
    // second "" is refused. That leaves two null nodes and one empty one.
    BXStringMap<BXString> map;
    EXPECT_TRUE(map.Insert(nullptr, BXString("one")).second);
    EXPECT_TRUE(map.Insert(nullptr, BXString("two")).second);
    EXPECT_TRUE(map.Insert("", BXString("empty")).second);
    EXPECT_FALSE(map.Insert("", BXString("again")).second);
    EXPECT_EQ(map.Count(), 3u);
    EXPECT_STREQ(map.Find("")->second.text, "empty");
}

TEST(StringMap, EraseReturnsTheNextNode) {
    BXStringMap<BXString> map;
    const char* keys[] = {"a", "b", "c", "d", "e", nullptr};
    for (const char* key : keys) map.Insert(key, BXString::FromFormat("value of %s", key ? key : "null"));

    // The map promises no order, so the visited keys are compared as a sorted set; a multiset also
    // shows a node visited twice.
    std::multiset<std::string> seen;
    for (auto node = map.begin(); node != map.end();) {
        seen.insert(node->first.text ? node->first.text : "(null)");
        // The successor is taken before the erase because the erased node can no longer be
        // advanced. It must stay valid afterwards, since it is both compared and used to go on.
        auto next = std::next(node);
        EXPECT_EQ(map.Erase(node), next);
        node = next;
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"a", "b", "c", "d", "e", "(null)"}));
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.begin(), map.end());
}

TEST(StringMap, ManyKeys) {
    BXStringMap<int> map;
    for (int i = 0; i < 2000; ++i) map.Insert(BXString::FromFormat("file%04d.png", i).text, i);
    EXPECT_EQ(map.Count(), 2000u);
    // Steps of 37 sample 55 of the 2000 keys, from 0 to 1998.
    for (int i = 0; i < 2000; i += 37) {
        auto found = map.Find(BXString::FromFormat("file%04d.png", i).text);
        ASSERT_NE(found, map.end());
        EXPECT_EQ(found->second, i);
    }
    const BXStringMap<int>& read_only = map;
    EXPECT_NE(read_only.Find("file0001.png"), read_only.end());
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
}

}  // namespace
