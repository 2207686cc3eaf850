// MemoryFile: growth, clamped positions, the seek results, and copies from other files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filesystem/file_api.h"
#include "filesystem/memory_file.h"
#include "support/fs_test_env.h"

namespace {

using BXFileSystem::MemoryFile;

// Drives MemoryFile directly and compares the count or offset each call returns with the size,
// position and capacity it leaves behind. The early tests need only the object itself; the last
// one takes a fixture with real folders, because CopyFrom reads from another open file.
TEST(MemoryFile, GrowsInWholeBlocks) {
    MemoryFile file;
    char one = 'x';
    EXPECT_EQ(file.Write(&one, 1), 1);
    EXPECT_EQ(file.capacity, 256);
    std::string more(300, 'y');
    EXPECT_EQ(file.Write(more.data(), 300), 300);
    // 1 + 300 = 301 bytes no longer fit in 256, so the capacity moves to the next multiple of 256
    // that holds them.
    EXPECT_EQ(file.capacity, 512);
    EXPECT_EQ(file.GetSize(), 301);
    EXPECT_EQ(std::memcmp(file.GetData(), ("x" + more).data(), 301), 0);
    // Long runs of small writes grow geometrically, not by 256 bytes at a time.
    for (int i = 0; i < 4096; ++i) file.Write(more.data(), 16);
    EXPECT_EQ(file.GetSize(), 301 + 4096 * 16);
    EXPECT_EQ(file.capacity % 256, 0);
    EXPECT_LE(file.capacity, 2 * file.GetSize());
}

// The result is not the position reached. Origins 0 and 1 answer the offset as passed, origin 2
// answers length plus offset before clamping: length 0 and offset -1 give -1 while the position
// stays 0. A target outside the data, even a negative one, lands at the end; an unknown origin
// answers -1 and moves nothing.
TEST(MemoryFile, SeekClampsAndAnswersTheOffset) {
    struct Case {
        int length;
        int start;
        int offset;
        int origin;
        int position;
        int result;
    } cases[] = {
        {4, 0, 10, 0, 4, 10},  {4, 0, 2, 0, 2, 2},     {4, 1, 2, 1, 3, 2},   {4, 3, 5, 1, 4, 5},
        {4, 0, -1, 2, 3, 3},   {0, 0, -1, 2, 0, -1},   {4, 2, -3, 1, 4, -3}, {4, 2, 0, 2, 4, 4},
        {4, 2, 1, 7, 2, -1},   {4, 0, -5, 0, 4, -5},
    };
    for (const Case& c : cases) {
        MemoryFile file;
        std::string bytes(static_cast<size_t>(c.length), 'a');
        file.SetData(bytes.data(), c.length, true);
        file.Seek(c.start, 0);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.length << " " << c.offset << " " << c.origin;
        EXPECT_EQ(file.Tell(), c.position) << c.length << " " << c.offset << " " << c.origin;
    }
}

TEST(MemoryFile, ReadsStopAtTheEnd) {
    MemoryFile file;
    file.SetData("abcdef", 6, false);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 0);  // the position is at the end
    file.Seek(2, 0);
    EXPECT_EQ(file.Read(buffer, 16), 4);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    file.Seek(0, 0);
    EXPECT_EQ(file.Read(buffer, -1), 0);
    // Bad counts and null data must give 0 without side effects, which the position and size
    // checks below confirm.
    EXPECT_EQ(file.Write("zz", -5), 0);
    EXPECT_EQ(file.Write(nullptr, 3), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.GetSize(), 6);
    // New data replaces the old; null data empties the file and keeps the position.
    file.SetData("xy", 2, true);
    EXPECT_EQ(file.GetSize(), 2);
    EXPECT_EQ(file.size, 2);
    EXPECT_EQ(file.Tell(), 0);
    file.Seek(1, 0);
    file.SetData(nullptr, 10, false);
    EXPECT_EQ(file.GetSize(), 0);
    // The kept position 1 now lies past size 0, so the bytes left must count as 0, not -1.
    EXPECT_EQ(file.Read(buffer, 4), 0);
}

class MemoryFileCopy : public fs_test::FileSystemTest {};

TEST_F(MemoryFileCopy, CopiesAWholeNativeFile) {
    std::string bytes;
    // 7 is odd, so the bytes run through all 256 values, zero included; a copy that treated them
    // as text would differ.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7));
    Put(SCHEME_USER, "data.bin", bytes);
    BX_FileHandle* handle = BX_FileSystem_OpenFile("user://data.bin", "r");
    ASSERT_NE(handle, nullptr);
    MemoryFile copy;
    EXPECT_TRUE(copy.CopyFrom(static_cast<BXFileSystem::File*>(handle->file), false));
    EXPECT_EQ(copy.GetSize(), 1000);
    EXPECT_EQ(copy.Tell(), 1000);
    EXPECT_EQ(std::string(static_cast<char*>(copy.GetData()), 1000), bytes);
    // A source that delivers less than its size makes the copy fail.
    BX_FileSystem_SeekFile(handle, 500, 0);
    // Only 500 of the 1000 bytes remain after the seek, and CopyFrom does not rewind its source.
    EXPECT_FALSE(copy.CopyFrom(static_cast<BXFileSystem::File*>(handle->file), true));
    BX_FileSystem_CloseFile(handle);
}

}  // namespace
