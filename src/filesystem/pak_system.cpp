/*
 * Finds, opens and lists files packed into archives. A path is first turned into the path of its
 * archive, then the archive's record is fetched, its directory being read on first use, and the
 * rest of the path is looked up there in lower case. Archive files are themselves opened through
 * the virtual Open, so the derived system supplies the plain handles. The mutex covers the two
 * maps; a record is complete before it is registered and then stays until shutdown, which is why
 * its pointers are used without the lock.
 */
#include "filesystem/pak_system.h"

#include <cstring>
#include <string>

#include "base/report.h"
#include "filesystem/wildcards.h"

namespace BXFileSystem {

namespace {

constexpr uint8_t kMagic[8] = {'P', 'A', 'K', 0, 'V', '1', '1', 0};
constexpr int kNameBuffer = 512;  // names hold at most 511 characters and their NUL
constexpr int kEntryValues = 16;  // four u32 after each name

uint32_t ReadU32(const uint8_t* bytes) {
    // Put together byte by byte, so the result depends neither on the machine's byte order nor on
    // alignment: 10 02 00 00 in hex gives 0x210, or 528.
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

bool EndsWith(const char* text, const char* suffix) {
    size_t n = std::strlen(text), m = std::strlen(suffix);
    // The length test comes first, or a short text would be compared from before its start.
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Files answer Seek differently: stdio gives 0 on success and then stands exactly there, memory
// files give the offset and may stop short. Only an answer other than 0 needs the position
// checked (Tell costs stdio a system call).
bool SeekTo(File* file, int64_t position) {
    if (position < 0 || position > INT32_MAX) return false;
    if (file->Seek(static_cast<int>(position), 0) == 0) return true;
    return file->Tell() == position;
}

// A name that would leave the archive's folder once joined to it.
bool IsUnsafeEntryName(const char* name) {
    if (name[0] == '/' || std::strchr(name, '\\') || std::strchr(name, ':')) return true;
    for (const char* part = name; part;) {
        const char* slash = std::strchr(part, '/');
        size_t length = slash ? static_cast<size_t>(slash - part) : std::strlen(part);
        // Just a whole part counts: 'a/../b' is refused while 'a..b/c' passes.
        if (length == 2 && part[0] == '.' && part[1] == '.') return true;
        part = slash ? slash + 1 : nullptr;
    }
    return false;
}

// FNV-1a over the bytes a directory read looked at: a rejected archive rewritten within the
// same second and at the same size still counts as a new state.
void Mix(uint64_t& hash, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
}

// Holds the mutex for the length of a scope, so early returns release it too.
class ArchiveLock {
public:
    explicit ArchiveLock(BXMutex* mutex) : mutex_(mutex) { BX_Threading_LockMutex(mutex_); }
    ~ArchiveLock() { BX_Threading_UnlockMutex(mutex_); }
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

private:
    BXMutex* mutex_;
};

}  // namespace

int PAKFile::GetNativeDescriptor(int* start_offset) {
    int descriptor = archive->GetNativeDescriptor(start_offset);
    // The descriptor is that of the whole archive, so the entry's start is added to the offset the
    // handle gave.
    if (start_offset) *start_offset += start;
    return descriptor;
}

int PAKFile::Tell() { return position; }

int PAKFile::Read(void* buffer, int count) {
    if (!buffer || count <= 0) return 0;
    int remaining = size - position;
    if (remaining <= 0) return 0;
    // Cut to what is left of the entry, as the handle itself would read on into the next one: with
    // size 100 and position 90, a request for 50 bytes reads 10.
    int got = archive->Read(buffer, count < remaining ? count : remaining);
    if (got > 0) position += got;
    return got;
}

int PAKFile::Seek(int offset, int origin) {
    int64_t target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = int64_t{Tell()} + offset; break;
        case 2: target = int64_t{size} + offset; break;
        default: return -1;
    }
    if (target < 0) target = 0;
    if (target > size) target = size;
    // With start 528 and size 100, Seek(-10, 2) gives target 90 and moves the handle to 618. The
    // sum fits an int because ReadDirectory accepts only entries that end within the archive's
    // int32 size. The caller gets the handle's own answer, not the position in the entry.
    int result = archive->Seek(static_cast<int>(start + target), 0);
    // As in SeekTo: only an answer other than stdio's success leaves the position to be asked.
    position = result == 0 ? static_cast<int32_t>(target) : archive->Tell() - start;
    return result;
}

PAKSystem::PAKSystem() : mutex_(BX_Threading_GetMutex("PAKSystemOpenPAK")) {}

PAKSystem::~PAKSystem() {
    // Handles still registered here could not be closed through the concrete system any more.
    for (auto& registered : archives_) delete registered.second;
    archives_.Clear();
}

void PAKSystem::CloseArchives() {
    ArchiveLock lock(mutex_);
    for (auto& registered : archives_) {
        if (registered.second->archive) Close(registered.second->archive);
        delete registered.second;
    }
    // Emptying the map leaves the destructor's loop nothing to delete a second time.
    archives_.Clear();
}

bool PAKSystem::Close(File* file) {
    // False leaves the file untouched, for the caller to close in another way. The flag also
    // guards the cast below: Open sets it on the PAKFile objects it makes.
    if (!file || !(file->flags & FILE_IN_PAK)) return false;
    auto* packed = static_cast<PAKFile*>(file);
    // A virtual call with the plain archive handle, which lets the derived system close it; it
    // must come before the delete, which does not close it.
    if (packed->archive) Close(packed->archive);
    delete packed;
    return true;
}

void PAKSystem::GetPAKName(BXString& out, BXScheme scheme, const BXString& path) {
    out.Set(nullptr);
    const char* root = BXI_GetSchemeRoot(scheme);
    if (!root || !path.text) return;
    // With root 'data', the path 'data/gfx/ui/a.png' is searched for a slash from index 5, which
    // finds the one after 'gfx' and gives 'data/gfx.pak'. 'data/a.png' has no further slash and
    // leaves out null. Only the length is compared with the root, so the path must already begin
    // with it.
    size_t first = std::strlen(root) + 1;
    if (std::strlen(path.text) <= first) return;
    const char* slash = std::strchr(path.text + first, '/');
    if (!slash) return;
    out.Format("%.*s.pak", static_cast<int>(slash - path.text), path.text);
}

void PAKSystem::GetEntryName(BXString& out, const char* archive_path, const char* path) {
    // Takes off '.pak' and adds the slash: 'data/gfx.pak' gives 12 - 4 + 1 = 9, and
    // 'data/gfx/ui/A.png' from index 9 on is 'ui/A.png', lower-cased to 'ui/a.png'.
    size_t folder = std::strlen(archive_path) - 4 + 1;  // "<root>/<first folder>/"
    out.Set(std::strlen(path) >= folder ? path + folder : "");
    out.ToLower();
}

PAKArchive* PAKSystem::FindArchive(const char* archive_path) {
    ArchiveLock lock(mutex_);
    auto found = archives_.Find(archive_path);
    return found == archives_.end() ? nullptr : found->second;
}

PAKEntry* PAKSystem::FindEntry(PAKArchive* archive, const char* path) {
    // Accepting a null archive lets Open pass on the result of GetArchive unchecked.
    if (!archive || !path) return nullptr;
    BXString name;
    GetEntryName(name, archive->path.text, path);
    auto found = archive->directory.Find(name.text);
    return found == archive->directory.end() ? nullptr : &archive->entries[found->second];
}

PAKArchive* PAKSystem::GetArchive(BXScheme scheme, const char* archive_path) {
    if (!archive_path || !*archive_path) return nullptr;
    // The lock is free again once FindArchive returns, so two threads may both miss and both read
    // the directory; ReadDirectory settles which record stays.
    if (PAKArchive* registered = FindArchive(archive_path)) return registered;
    // Opening answers what a look for the file first would (an archive is never served from
    // another archive, and no folder opens), with one lookup of a missing archive, not two.
    BXString path(archive_path);
    File* file = Open(scheme, path, OPEN_READ);
    if (!file) return nullptr;
    std::string problem;
    uint64_t fingerprint = 0;
    PAKArchive* archive = ReadDirectory(file, archive_path, problem, fingerprint);
    if (archive) {
        ArchiveLock lock(mutex_);
        auto rejected = rejections_.Find(archive_path);
        // The file could be read this time, so its earlier rejection no longer describes it.
        if (rejected != rejections_.end()) rejections_.Erase(rejected);
        return archive;
    }
    Rejection now;
    now.size = file->size;
    BX_FileInfo info = {};
    // Without file information the time stays 0 and the other fields alone tell the states apart.
    if (GetFileInfo(scheme, path, &info)) now.modification_time = info.modification_time;
    now.problem = problem;
    now.fingerprint = fingerprint;
    // A rejected file still belongs to this method. It is closed only now because its size was
    // needed above.
    Close(file);
    bool report = false;
    {
        ArchiveLock lock(mutex_);
        auto known = rejections_.Find(archive_path);
        report = known == rejections_.end() || known->second.size != now.size ||
                 known->second.modification_time != now.modification_time ||
                 known->second.fingerprint != now.fingerprint || known->second.problem != now.problem;
        // Comparing and storing under one lock means that of two threads rejecting the same state
        // only one reports it. The assignment is needed because Insert keeps a record that is
        // already there.
        if (report) rejections_.Insert(archive_path, now).first->second = now;
    }
    if (report && !problem.empty()) BXI_Print(BX_LOG_WARNING, "%s", problem.c_str());
    return nullptr;
}

PAKArchive* PAKSystem::ReadPAK(File* file, const char* archive_path) {
    std::string problem;
    uint64_t fingerprint = 0;
    // Does not consult rejections_, so this way in prints its problem at every call.
    PAKArchive* archive = ReadDirectory(file, archive_path, problem, fingerprint);
    if (!archive && !problem.empty()) BXI_Print(BX_LOG_WARNING, "%s", problem.c_str());
    return archive;
}

PAKArchive* PAKSystem::ReadDirectory(File* file, const char* archive_path, std::string& problem,
                                     uint64_t& fingerprint) {
    BXI_PrintDebug("Opening PAK '%s'...", archive_path);
    // Set before the first read, so that even a file too short for a header gives the caller a
    // defined value.
    fingerprint = 0xcbf29ce484222325ull;
    uint8_t header[16];
    if (file->Read(header, sizeof(header)) != static_cast<int>(sizeof(header))) return nullptr;
    Mix(fingerprint, header, sizeof(header));
    if (std::memcmp(header, kMagic, sizeof(kMagic)) != 0) return nullptr;
    uint32_t directory_offset = ReadU32(header + 8);
    uint32_t archive_size = ReadU32(header + 12);
    // A cut or extended file fails here. The match also bounds archive_size by INT32_MAX, which
    // lets entry offsets be kept as int32 later.
    if (file->size < 0 || archive_size != static_cast<uint32_t>(file->size)) return nullptr;

    uint8_t count_bytes[4];
    if (!SeekTo(file, directory_offset) || file->Read(count_bytes, 4) != 4) return nullptr;
    Mix(fingerprint, count_bytes, 4);
    int32_t count = static_cast<int32_t>(ReadU32(count_bytes));

    auto* archive = new PAKArchive();
    archive->path.Set(archive_path);
    archive->directory_offset = directory_offset;
    archive->archive_size = archive_size;
    bool skipped_names = false;
    // Counted in 64 bits and sought afresh for each part, because the name read below usually runs
    // past the name into what follows.
    int64_t position = int64_t{directory_offset} + 4;
    for (int32_t i = 0; i < count; ++i) {
        char name[kNameBuffer];
        if (!SeekTo(file, position)) {
            delete archive;
            return nullptr;
        }
        int got = file->Read(name, kNameBuffer);
        if (got > 0) Mix(fingerprint, name, static_cast<size_t>(got));
        // A directory that ends the file gives a short read: fine while the name's NUL came.
        const void* end = got > 0 ? std::memchr(name, 0, static_cast<size_t>(got)) : nullptr;
        if (!end) {
            // A full buffer without a NUL means a name of 512 characters or more, which is
            // reported. A shorter read without one means the directory breaks off, which rejects
            // the archive with no message.
            if (got == kNameBuffer) {
                BXString text = BXString::FromFormat(
                    "File System ReadPAK: PAK has a file with too long name. PAK '%s' is ignored.", archive_path);
                problem = text.text;
            }
            delete archive;
            return nullptr;
        }
        int64_t name_length = static_cast<const char*>(end) - name;
        uint8_t values[kEntryValues];
        if (!SeekTo(file, position + name_length + 1) || file->Read(values, kEntryValues) != kEntryValues) {
            delete archive;
            return nullptr;
        }
        Mix(fingerprint, values, kEntryValues);
        // For 'ui/a.png' at position 1000 the NUL is at 1008, the values begin at 1009 and the
        // next entry at 1025. Moving on here, before the checks, lets a skipped name simply
        // continue.
        position += name_length + 1 + kEntryValues;

        PAKEntry entry;
        entry.name.Set(name);
        entry.offset = ReadU32(values);
        entry.size = ReadU32(values + 4);
        entry.unused[0] = ReadU32(values + 8);
        entry.unused[1] = ReadU32(values + 12);
        // The sum needs 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits
        // and seem to fit. The size limit is there because PAKFile keeps its size as int32.
        if (entry.size > INT32_MAX || uint64_t{entry.offset} + entry.size > archive_size) {
            BXString text = BXString::FromFormat(
                "File System ReadPAK: PAK '%s' is ignored: its file '%s' lies outside the archive.", archive_path,
                name);
            problem = text.text;
            delete archive;
            return nullptr;
        }
        if (IsUnsafeEntryName(name)) {
            skipped_names = true;
            continue;
        }
        BXString key(name);
        key.ToLower();
        // The index is the place the entry is about to take. Of 'A.png' and 'a.png' the first
        // stays and the second goes into neither container, so listing and lookup agree.
        if (archive->directory.Insert(key.text, archive->entries.Count()).second) archive->entries.Push(entry);
    }
    if (skipped_names) {
        BXI_Print(BX_LOG_WARNING, "File System ReadPAK: PAK '%s' has files named outside its folder; they are ignored.",
                  archive_path);
    }
    archive->archive = file;

    ArchiveLock lock(mutex_);
    auto registered = archives_.Insert(archive_path, archive);
    if (!registered.second) {
        // Another thread read the same archive first: its record wins.
        archive->archive = nullptr;
        delete archive;
        Close(file);
    }
    // Either way this is the registered record, and the caller must not use file any more, since
    // it may have been closed above.
    return registered.first->second;
}

bool PAKSystem::FileExists(BXScheme scheme, const BXString& path) {
    // Asking for an archive itself is answered before GetArchive, so it never causes a directory
    // to be read.
    if (!path.text || BXI_IsArchiveFilePath(path.text)) return false;
    BXString archive_path;
    GetPAKName(archive_path, scheme, path);
    if (!archive_path.text) return false;
    PAKArchive* archive = GetArchive(scheme, archive_path.text);
    return archive && FindEntry(archive, path.text);
}

File* PAKSystem::Open(BXScheme scheme, const BXString& path, int mode) {
    // Refusing .pak paths is what ends the recursion: GetArchive opens the archive through the
    // virtual Open, and a derived system that asks here first gets null and goes on to the disk.
    if (mode != OPEN_READ || !path.text || BXI_IsArchiveFilePath(path.text)) return nullptr;
    BXString archive_path;
    GetPAKName(archive_path, scheme, path);
    if (!archive_path.text) return nullptr;
    PAKArchive* archive = GetArchive(scheme, archive_path.text);
    PAKEntry* entry = FindEntry(archive, path.text);
    if (!entry) return nullptr;
    File* handle = Open(scheme, archive_path, OPEN_READ);
    if (!handle) return nullptr;
    // PAKFile::Read reads from wherever the handle stands, so it must stand on the entry's first
    // byte to agree with position 0. On failure no PAKFile owns the handle yet, so it is closed
    // here.
    if (!SeekTo(handle, entry->offset)) {
        Close(handle);
        return nullptr;
    }
    auto* file = new PAKFile();
    file->size = static_cast<int32_t>(entry->size);
    file->flags = FILE_IN_PAK;
    file->scheme = scheme;
    file->writable = false;
    file->archive = handle;
    file->start = static_cast<int32_t>(entry->offset);
    file->position = 0;
    return file;
}

void PAKSystem::FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                          const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) {
    if (!native_folder.text || !virtual_folder.text) return;
    BXString archive_path;
    BXString prefix;
    GetPAKName(archive_path, scheme, native_folder);
    if (archive_path.text) {
        // For 'data/gfx/ui' the archive is 'data/gfx.pak' and the prefix 'ui'.
        GetEntryName(prefix, archive_path.text, native_folder.text);
    } else {
        // The packed folder itself ('<root>/gfx' for gfx.pak) lists the whole archive.
        const char* root = BXI_GetSchemeRoot(scheme);
        size_t first = root ? std::strlen(root) + 1 : 0;
        if (!root || std::strlen(native_folder.text) <= first || std::strchr(native_folder.text + first, '/')) return;
        archive_path.Format("%s.pak", native_folder.text);
        prefix.Set("");
    }
    PAKArchive* archive = GetArchive(scheme, archive_path.text);
    if (!archive) return;

    // With a scheme, results are named from the scheme's first folder ('res://gfx/') and the
    // stored name; scheme-less folders come from a search path, where only the folder as
    // given followed by the name below it resolves again.
    BXString base;
    const char* marker = std::strstr(virtual_folder.text, "://");
    if (marker) {
        const char* slash = std::strchr(marker + 3, '/');
        base.Format("%.*s/", static_cast<int>((slash ? slash : marker + 3 + std::strlen(marker + 3)) - virtual_folder.text),
                    virtual_folder.text);
    }
    size_t prefix_length = std::strlen(prefix.text);
    BXUniquePaths unique(results);
    for (int i = 0; i < archive->entries.Count(); ++i) {
        const PAKEntry& entry = archive->entries[i];
        BXString lowered(entry.name);
        lowered.ToLower();
        if (std::strncmp(lowered.text, prefix.text, prefix_length) != 0) continue;
        // The prefix is matched in the lower-cased name but skipped in the stored one, so
        // lower-casing must not change the length.
        const char* rest = entry.name.text + prefix_length;
        if (prefix_length > 0) {
            // The prefix must end at a folder border, or 'ui' would also list 'uix/a.png'.
            if (*rest != '/') continue;
            ++rest;
        }
        // A slash left in rest means the entry lies in a subfolder, which only a recursive listing
        // takes.
        if (!*rest || (!recursive && std::strchr(rest, '/')) || BXI_IsArchiveFilePath(rest)) continue;
        bool matched = false;
        for (int w = 0; w < wildcards.Count() && !matched; ++w) {
            const char* pattern = wildcards[w].text;
            // Here '*.*' also takes names without a dot.
            if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) {
                matched = true;
            } else {
                // A quick test for patterns like '*.png': suffix is 4 and the last four characters
                // are compared with '.png', which also takes 'sub/a.png'. For an empty pattern the
                // subtraction wraps, but the test of its first character fails before suffix is
                // used. Other patterns, and names that fail this test, go to the general matcher.
                size_t suffix = std::strlen(pattern) - 1;
                size_t n = std::strlen(rest);
                matched = (pattern[0] == '*' && pattern[1] == '.' && n >= suffix &&
                           std::strcmp(rest + n - suffix, pattern + 1) == 0) ||
                          BXI_MatchWildcard(rest, pattern);
            }
        }
        if (!matched) continue;
        if (marker) {
            unique.Add(base.text, entry.name.text);
        } else {
            unique.Add(virtual_folder.text, rest);
        }
    }
}

}  // namespace BXFileSystem

bool BXI_IsArchiveFilePath(const char* path) {
    // The endings are compared with case, so 'a.PAK' does not count. The null test must come
    // first, as EndsWith measures the text.
    return path && (BXFileSystem::EndsWith(path, ".pak") || BXFileSystem::EndsWith(path, ".obb"));
}
