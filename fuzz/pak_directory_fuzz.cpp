// PAK archives from arbitrary bytes: the directory reader either rejects them or registers
// entries that lie wholly inside the archive; every entry then reads exactly its size, seeks
// stay inside it, and listing and lookups of every entry name work.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "filesystem/memory_file.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"

namespace {

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}
bool NotDeveloper() { return false; }

void Fail() { std::abort(); }

constexpr const char* kArchive = "/fuzz/gfx.pak";

// Every entry is read through one handle on a copy of the archive, as the engine's entry files
// share their archive's handle: a copy per entry would make an archive of many entries cost
// entries x archive size.
void ReadWholeEntry(BXFileSystem::MemoryFile* handle, const BXFileSystem::PAKEntry& entry) {
    BXFileSystem::PAKFile file;
    file.archive = handle;
    file.size = static_cast<int32_t>(entry.size);
    file.start = static_cast<int32_t>(entry.offset);
    file.flags = BXFileSystem::FILE_IN_PAK;
    file.Seek(0, 0);
    char buffer[1024];
    int64_t total = 0;
    while (int got = file.Read(buffer, sizeof(buffer))) {
        if (got < 0) Fail();
        total += got;
    }
    if (total != entry.size || file.Tell() != file.size) Fail();
    file.Seek(7, 2);
    if (file.Tell() != file.size) Fail();
    file.Seek(-1, 0);
    if (file.Tell() != 0) Fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const BXReportHandlers quiet = {Quiet, QuietDebug, Quiet, NotDeveloper};
    BXI_SetReportHandlers(&quiet);
    BXI_FileSystemState().roots[SCHEME_RES].Set("/fuzz");
    // The archive lock lives for the process, as the engine's named locks do until shutdown.
    static BXMutex* const archive_lock = BX_Threading_GetMutex("PAKSystemOpenPAK");
    (void)archive_lock;
    if (size > (1u << 20)) return 0;

    BXFileSystem::WindowsPOSIXSystem system;
    auto* archive_file = new BXFileSystem::MemoryFile();
    archive_file->SetData(data, static_cast<int>(size), true);
    BXFileSystem::PAKArchive* archive = system.ReadPAK(archive_file, kArchive);
    if (!archive) {
        delete archive_file;
        return 0;
    }
    BXFileSystem::MemoryFile entry_handle;
    entry_handle.SetData(data, static_cast<int>(size), true);
    for (int i = 0; i < archive->entries.Count(); ++i) {
        const BXFileSystem::PAKEntry& entry = archive->entries[i];
        if (uint64_t{entry.offset} + entry.size > size) Fail();
        ReadWholeEntry(&entry_handle, entry);
        BXString native = BXString::FromFormat("/fuzz/gfx/%s", entry.name.text);
        if (!system.FindEntry(archive, native.text)) Fail();
    }
    BXArray<BXString> wildcards;
    wildcards.Push(BXString("*"));
    wildcards.Push(BXString("*.png"));
    BXArray<BXString> results;
    system.FindFiles(SCHEME_RES, BXString("res://gfx/"), BXString("/fuzz/gfx"), wildcards, true, results);
    if (results.Count() > archive->entries.Count()) Fail();
    // The memory file is not the system's to close.
    archive->archive = nullptr;
    delete archive_file;
    return 0;
}
