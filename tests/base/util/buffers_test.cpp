// BXByteBuffer and BXTextBuffer: sizes, growth, byte order, bounded reads, external memory,
// copies and growth failures.
#include "base/util/buffers.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Contents(const BXByteBuffer& buffer) { return std::string(buffer.data, size_t(buffer.length)); }

// A buffer over memory it does not own.
void UseExternal(BXByteBuffer& buffer, char* memory, int capacity) {
    buffer.data = memory;
    buffer.capacity = capacity;
    buffer.external_memory = true;
}

TEST(ByteBuffer, SizedConstructorReservesTwiceTheSize) {
    struct Case {
        int size;
        int capacity;  // 0: no data
    } cases[] = {{16, 32}, {1, 2}, {0, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const Case& c : cases) {
        BXByteBuffer buffer(c.size);
        EXPECT_EQ(buffer.capacity, c.capacity) << c.size;
        EXPECT_EQ(buffer.data != nullptr, c.capacity > 0) << c.size;
        EXPECT_EQ(buffer.length, 0);
        EXPECT_EQ(buffer.read_position, 0);
        EXPECT_FALSE(buffer.big_endian);
        EXPECT_FALSE(buffer.external_memory);
    }
}

TEST(ByteBuffer, GrowsToTwiceTheNeededSize) {
    struct Case {
        int size;          // constructor argument
        int first;         // bytes written first
        int second;        // bytes written then
        int capacity;      // capacity after the second write
    } cases[] = {
        {16, 30, 4, 68},  // 34 needed, 32 available
        {16, 28, 4, 32},  // exactly full: no growth
        {16, 32, 1, 66},  // one byte at full capacity: 2 x length + 2
        {0, 0, 1, 2},
        {0, 0, 4, 8},
        {0, 3, 4, 14},    // 3 bytes gave capacity 6
    };
    for (const Case& c : cases) {
        BXByteBuffer buffer(c.size);
        std::string expected;
        for (int i = 0; i < c.first + c.second; ++i) expected += char('a' + i % 26);
        if (c.first > 0) buffer.WriteBytes(expected.data(), c.first);
        if (c.second == 1) {
            buffer.WriteByte(expected[size_t(c.first)]);
        } else {
            buffer.WriteBytes(expected.data() + c.first, c.second);
        }
        EXPECT_EQ(buffer.capacity, c.capacity) << c.size << " " << c.first << "+" << c.second;
        EXPECT_EQ(Contents(buffer), expected);
        EXPECT_FALSE(buffer.HasFailed());
    }
}

TEST(ByteBuffer, Int32ByteOrderAndRoundTrip) {
    const int32_t values[] = {0x12345678, 0, 1, -1, INT32_MIN, INT32_MAX, -123456789};
    for (bool big_endian : {false, true}) {
        BXByteBuffer buffer;
        buffer.big_endian = big_endian;
        for (int32_t value : values) buffer.WriteInt32(value);
        ASSERT_EQ(buffer.length, int(4 * (sizeof values / sizeof values[0])));
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer.data);
        const unsigned char expected_le[] = {0x78, 0x56, 0x34, 0x12};
        const unsigned char expected_be[] = {0x12, 0x34, 0x56, 0x78};
        EXPECT_EQ(0, std::memcmp(bytes, big_endian ? expected_be : expected_le, 4)) << big_endian;
        for (int32_t value : values) EXPECT_EQ(buffer.ReadInt32(), value) << big_endian;
        EXPECT_EQ(buffer.read_position, buffer.length);
        EXPECT_FALSE(buffer.HasFailed());
    }
}

TEST(ByteBuffer, WriteStringAppendsTheNul) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {{"abc", std::string("abc\0", 4)}, {"", std::string(1, '\0')}, {nullptr, std::string(1, '\0')}};
    for (const Case& c : cases) {
        BXByteBuffer buffer;
        buffer.WriteString(c.text);
        EXPECT_EQ(Contents(buffer), c.bytes) << (c.text ? c.text : "(null)");
    }
}

TEST(ByteBuffer, ReadStringWalksTheTexts) {
    // "ab", "", then "cd" without a NUL before the end of the data.
    const char data[] = {'a', 'b', 0, 0, 'c', 'd'};
    BXByteBuffer buffer;
    buffer.WriteBytes(data, sizeof data);
    struct Step {
        const char* text;  // null: the null string
        int position;      // read position afterwards
    } steps[] = {{"ab", 3}, {"", 4}, {"cd", 6}, {nullptr, 6}, {nullptr, 6}};
    for (const Step& step : steps) {
        BXString text = buffer.ReadString();
        EXPECT_STREQ(text.text, step.text);
        EXPECT_EQ(buffer.read_position, step.position);
    }
    EXPECT_FALSE(buffer.HasFailed());
}

TEST(ByteBuffer, ReadStringCutsAt2047BytesAndSkipsTheRest) {
    for (int length : {2046, 2047, 2048, 3000}) {
        BXByteBuffer buffer;
        std::string text(size_t(length), 'x');
        buffer.WriteString(text.c_str());
        buffer.WriteString("next");
        BXString first = buffer.ReadString();
        ASSERT_NE(first.text, nullptr);
        EXPECT_EQ(std::string(first.text), text.substr(0, 2047)) << length;
        EXPECT_STREQ(buffer.ReadString().text, "next") << length;
    }
}

TEST(ByteBuffer, ReadInt32PastTheEndFails) {
    struct Case {
        int length;    // bytes in the buffer
        int position;  // read position before the read
    } cases[] = {{0, 0}, {3, 0}, {7, 4}, {8, 8}, {8, 5}, {8, 9}, {8, -1}};
    for (const Case& c : cases) {
        BXByteBuffer buffer;
        for (int i = 0; i < c.length; ++i) buffer.WriteByte(char(0x7F));
        buffer.read_position = c.position;
        EXPECT_EQ(buffer.ReadInt32(), 0) << c.length << "@" << c.position;
        EXPECT_EQ(buffer.read_position, c.position);
        EXPECT_TRUE(buffer.HasFailed());
    }
}

TEST(ByteBuffer, ExternalMemoryIsNeverGrownOrWrittenPastItsCapacity) {
    char memory[12];
    std::memset(memory, '#', sizeof memory);
    {
        BXByteBuffer buffer;
        UseExternal(buffer, memory, 8);
        buffer.WriteInt32(0x64636261);  // "abcd"
        buffer.WriteString("xyz");      // fills the capacity exactly
        EXPECT_FALSE(buffer.HasFailed());
        buffer.WriteByte('!');
        buffer.WriteString("q");
        buffer.WriteInt32(1);
        EXPECT_TRUE(buffer.HasFailed());
        EXPECT_EQ(buffer.data, memory);
        EXPECT_EQ(buffer.capacity, 8);
        EXPECT_EQ(buffer.length, 8);
    }  // the buffer must not free memory it does not own
    EXPECT_EQ(std::string(memory, sizeof memory), std::string("abcdxyz\0####", 12));

    // A write that does not fit as a whole writes nothing.
    BXByteBuffer partial;
    UseExternal(partial, memory, 8);
    partial.WriteBytes("12345", 5);
    partial.WriteBytes("6789", 4);
    EXPECT_TRUE(partial.HasFailed());
    EXPECT_EQ(partial.length, 5);
    EXPECT_EQ(std::string(memory, sizeof memory), std::string("12345yz\0####", 12));
}

TEST(ByteBuffer, GrowthThatCannotBeHadLeavesTheBuffer) {
    BXByteBuffer buffer(8);
    buffer.WriteBytes("abc", 3);
    char* data = buffer.data;
    // Twice this size is past what an int32 capacity can hold; the source is never read.
    buffer.WriteBytes("unused", INT_MAX - 10);
    EXPECT_TRUE(buffer.HasFailed());
    EXPECT_EQ(buffer.data, data);
    EXPECT_EQ(buffer.capacity, 16);
    EXPECT_EQ(Contents(buffer), "abc");
}

TEST(ByteBuffer, CopyConstructor) {
    // Owned data: a private copy of exactly the written bytes, with position and flags.
    BXByteBuffer owned(32);
    owned.big_endian = true;
    owned.WriteBytes("hello", 5);
    owned.read_position = 2;
    BXByteBuffer owned_copy(owned);
    EXPECT_NE(owned_copy.data, owned.data);
    EXPECT_EQ(owned_copy.capacity, 5);
    EXPECT_EQ(Contents(owned_copy), "hello");
    EXPECT_EQ(owned_copy.read_position, 2);
    EXPECT_TRUE(owned_copy.big_endian);
    EXPECT_FALSE(owned_copy.external_memory);
    owned_copy.WriteByte('!');  // the copy grows on its own
    EXPECT_EQ(Contents(owned), "hello");

    // Nothing written: no data, even though the source has capacity.
    BXByteBuffer empty(16);
    BXByteBuffer empty_copy(empty);
    EXPECT_EQ(empty_copy.data, nullptr);
    EXPECT_EQ(empty_copy.capacity, 0);

    // External memory: the copy shares it (and frees neither).
    char memory[16] = "abcdef";
    BXByteBuffer external;
    UseExternal(external, memory, 16);
    external.length = 6;
    external.read_position = 1;
    BXByteBuffer external_copy(external);
    EXPECT_EQ(external_copy.data, memory);
    EXPECT_EQ(external_copy.capacity, 16);
    EXPECT_EQ(external_copy.length, 6);
    EXPECT_EQ(external_copy.read_position, 1);
    EXPECT_TRUE(external_copy.external_memory);
}

TEST(TextBuffer, StartsAt512AndDoublesWhileTheTextAndNulDoNotFitBelowCapacity) {
    struct Case {
        int count;
        int capacity;
    } cases[] = {{0, 512}, {1, 512}, {510, 512}, {511, 1024}, {1022, 1024}, {1023, 2048}, {5000, 8192}};
    for (const Case& c : cases) {
        BXTextBuffer buffer;
        EXPECT_STREQ(buffer.data, "");
        std::string text(size_t(c.count), 'y');
        EXPECT_TRUE(buffer.Append(text.data(), c.count));
        EXPECT_EQ(buffer.capacity, c.capacity) << c.count;
        EXPECT_EQ(buffer.length, c.count);
        EXPECT_EQ(std::string(buffer.data), text);
    }
}

TEST(TextBuffer, AppendsCountBytesAndKeepsTheNul) {
    const char source[] = {'G', 'E', 'T', ' ', '/', 'x', 'X'};  // no NUL in the source
    BXTextBuffer buffer;
    buffer.Append(source, 4);
    buffer.Append(source + 4, 2);
    buffer.Append(nullptr, 3);
    buffer.Append(source, 0);
    EXPECT_STREQ(buffer.data, "GET /x");
    EXPECT_EQ(buffer.length, 6);

    // Growth across several appends keeps the text.
    std::string expected = "GET /x";
    for (int i = 0; i < 300; ++i) {
        buffer.Append("0123456789", 10);
        expected += "0123456789";
    }
    EXPECT_EQ(buffer.capacity, 4096);
    EXPECT_EQ(std::string(buffer.data), expected);
}

}  // namespace
