#include "shader_test_env.h"

#include <algorithm>
#include <cstring>

#include "base/threading/mutex.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "filesystem/schemes.h"

namespace shader_test {

namespace {

// Reads and writes go straight to the entry, not to a copy. The pointer stays valid while other
// files are added, since std::map does not move its elements, but the entry itself must outlive
// the handle.
class StringFile : public BXFileSystem::File {
public:
    StringFile(MemoryFileSystem::Entry* entry, bool writing) : entry_(entry) {
        writable = writing;
        // Opening for writing empties the file at once, even if nothing is written afterwards.
        if (writing) entry_->bytes.clear();
        size = writing ? 0 : static_cast<int32_t>(entry_->bytes.size());
    }
    int Tell() override { return position_; }
    int Read(void* buffer, int count) override {
        if (count <= 0) return 0;
        int left = static_cast<int>(entry_->bytes.size()) - position_;
        int n = std::max(0, std::min(count, left));
        // Only a read that reaches the end is cut. Ten bytes read in one call give 9, and a
        // further call finds one byte left and gives 0, so the last byte is never delivered while
        // size still reports 10.
        if (entry_->shortRead && n > 0 && n == left) --n;
        std::memcpy(buffer, entry_->bytes.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int Seek(int offset, int origin) override {
        // Origin 0 counts from the start, 1 from the current position and any other value from the
        // end. The result is clamped to the file, so seeking to -5 from the start lands on 0.
        int base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int>(entry_->bytes.size());
        position_ = std::max(0, std::min(base + offset, static_cast<int>(entry_->bytes.size())));
        return position_;
    }
    int Write(const void* data, int count) override {
        if (count <= 0 || !writable) return 0;
        // Bytes are appended whatever the position is, and Get sees them before the handle is
        // closed.
        entry_->bytes.append(static_cast<const char*>(data), static_cast<size_t>(count));
        return count;
    }

private:
    MemoryFileSystem::Entry* entry_;
    int position_ = 0;
};

const char* const kSchemes[] = {"res", "user"};

}  // namespace

bool MemoryFileSystem::Close(BXFileSystem::File* file) {
    delete file;
    return true;
}

bool MemoryFileSystem::CreateDirectory(BXScheme, const BXString& path) {
    folders[path.text ? path.text : ""] = true;
    return true;
}

bool MemoryFileSystem::FileExists(BXScheme, const BXString& path) {
    auto found = files.find(path.text ? path.text : "");
    // An entry marked failOpen counts as absent here and in a read-only Open, yet GetFileInfo
    // still reports its times.
    return found != files.end() && !found->second.failOpen;
}

bool MemoryFileSystem::GetFileInfo(BXScheme, const BXString& path, BX_FileInfo* info) {
    auto found = files.find(path.text ? path.text : "");
    if (found == files.end()) return false;
    info->creation_time = found->second.modificationTime;
    info->modification_time = found->second.modificationTime;
    info->access_time = found->second.modificationTime;
    return true;
}

BXFileSystem::File* MemoryFileSystem::Open(BXScheme scheme, const BXString& path, int mode) {
    std::string key = path.text ? path.text : "";
    StringFile* file = nullptr;
    if (mode == BXFileSystem::OPEN_READ) {
        auto found = files.find(key);
        if (found == files.end() || found->second.failOpen) return nullptr;
        file = new StringFile(&found->second, false);
    } else {
        // Indexing the map creates the entry if there is none. An existing one keeps its
        // modification time and its failure flags. The scheme is not needed for the lookup, as the
        // key already starts with the scheme's root.
        file = new StringFile(&files[key], true);
    }
    file->scheme = scheme;
    return file;
}

std::string NativeRoot(int scheme) { return std::string("mem/") + BXI_GetSchemeName(scheme); }

std::string NativePath(const std::string& virtualPath) {
    size_t colon = virtualPath.find("://");
    int scheme = BXI_GetSchemeIndex(virtualPath.c_str());
    return NativeRoot(scheme) + "/" + virtualPath.substr(colon + 3);
}

void ShaderToolTest::SetUp() {
    BXI_CreateCoreMutexes();
    files_ = std::make_unique<MemoryFileSystem>();
    BXFileSystemState& state = BXI_FileSystemState();
    for (const char* name : kSchemes) {
        std::string prefix = std::string(name) + "://";
        int scheme = BXI_GetSchemeIndex(prefix.c_str());
        state.roots[scheme].Set(NativeRoot(scheme).c_str());
        state.systems[scheme] = files_.get();
    }
    state.resources_writable = true;
}

void ShaderToolTest::TearDown() {
    BXI_FreeAllDatabases();
    BXFileSystemState& state = BXI_FileSystemState();
    while (state.open_files.Count() > 0) BX_FileSystem_CloseFile(state.open_files[0]);
    // Clears every scheme, not just the two installed, so that no pointer to the file system is
    // left when files_ is reset below.
    for (int i = 0; i < BX_SCHEME_COUNT; ++i) {
        state.roots[i].Set("");
        state.systems[i] = nullptr;
    }
    state.resources_writable = false;
    files_.reset();
    // The DataManager's "DATAMAN" lock; nothing else here holds a named lock.
    BXI_DestroyNamedMutexes();
}

// Replaces bytes and time but leaves failOpen and shortRead of an existing entry as they were. The
// returned reference is how a test sets those flags, and it stays valid until the entry is
// removed.
MemoryFileSystem::Entry& ShaderToolTest::Put(const std::string& virtualPath, const std::string& bytes, int32_t time) {
    MemoryFileSystem::Entry& entry = files_->files[NativePath(virtualPath)];
    entry.bytes = bytes;
    entry.modificationTime = time;
    return entry;
}

std::string ShaderToolTest::Get(const std::string& virtualPath) const {
    auto found = files_->files.find(NativePath(virtualPath));
    return found == files_->files.end() ? "<missing>" : found->second.bytes;
}

}  // namespace shader_test
