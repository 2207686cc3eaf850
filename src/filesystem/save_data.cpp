/*
 * Holds written save files in memory between Mount and Unmount and passes the other operations to
 * the folder system while mounted. Open gives a reader the file on disk, but gives a writer a
 * MemoryFile that is also recorded in buffered_. Close returns readers to the folder system and
 * leaves the buffers alone, since Unmount still has to write them out. Mount first clears
 * temporary files left by earlier interrupted writes.
 */
#include "filesystem/save_data.h"

#include "base/report.h"
#include "filesystem/safe_write.h"
#include "filesystem/schemes.h"
#include "platform/files.h"

namespace BXFileSystem {

namespace {

constexpr int kMaxCleanDepth = 64;

struct FolderEntries {
    BXArray<BXString> files;
    BXArray<BXString> folders;
};

void CollectEntry(void* context, const char* name, bool is_folder) {
    auto* entries = static_cast<FolderEntries*>(context);
    (is_folder ? entries->folders : entries->files).Push(BXString(name));
}

// Deletes the temporaries a killed write left in folder (ending with '/') and below it; the
// number deleted.
int RemoveStaleTemporaries(const BXString& folder, int depth) {
    // The names are gathered before anything is deleted, so the listing does not run over a folder
    // that is changing.
    FolderEntries entries;
    if (!BXI_NativeListFolder(folder.text, "*", CollectEntry, &entries)) return 0;
    int removed = 0;
    for (int i = 0; i < entries.files.Count(); ++i) {
        if (BXI_IsSafeWriteTemporaryName(entries.files[i].text) && BXI_NativeDeleteFile((folder + entries.files[i].text).text))
            ++removed;
    }
    // The limit ends the descent when a folder link leads back to a parent.
    if (depth < kMaxCleanDepth) {
        for (int i = 0; i < entries.folders.Count(); ++i)
            removed += RemoveStaleTemporaries(folder + entries.folders[i].text + "/", depth + 1);
    }
    return removed;
}

}  // namespace

MountSystem::MountSystem(System* folders) : folders_(folders) { mountable = true; }

MountSystem::~MountSystem() { DropBuffers(); }

// Frees the files together with their entries; a handle to a buffered file must not be used after
// this.
void MountSystem::DropBuffers() {
    for (int i = 0; i < buffered_.Count(); ++i) delete buffered_[i].file;
    buffered_.Clear();
}

bool MountSystem::Close(File* file) {
    // A writable file is one of the buffers made by Open and must survive until Unmount. Other
    // files came from folders_ and go back there.
    if (file && !file->writable) folders_->Close(file);
    return true;
}

bool MountSystem::CreateDirectory(BXScheme scheme, const BXString& path) {
    return mounted_ && folders_->CreateDirectory(scheme, path);
}

bool MountSystem::CreateRootDirectory(BXScheme scheme) { return mounted_ && folders_->CreateRootDirectory(scheme); }

bool MountSystem::DeleteDirectory(BXScheme scheme, const BXString& path, bool with_files) {
    return mounted_ && folders_->DeleteDirectory(scheme, path, with_files);
}

bool MountSystem::DeleteFile(BXScheme scheme, const BXString& path) {
    return mounted_ && folders_->DeleteFile(scheme, path);
}

bool MountSystem::FileExists(BXScheme scheme, const BXString& path) {
    return mounted_ && folders_->FileExists(scheme, path);
}

void MountSystem::FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                            const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) {
    if (mounted_) folders_->FindFiles(scheme, virtual_folder, native_folder, wildcards, recursive, results);
}

bool MountSystem::GetFileInfo(BXScheme scheme, const BXString& path, BX_FileInfo* info) {
    return mounted_ && folders_->GetFileInfo(scheme, path, info);
}

bool MountSystem::Mount(int mode) {
    if (mode != 0) return false;
    // Only this system writes save data, one thread at a time, and never while unmounted: any
    // temporary file found now was left by a write that a kill cut short.
    const char* root = BXI_GetSchemeRoot(SCHEME_SAVE);
    // With an empty root the folder below would become "/", and the clean-up would run over the
    // whole disk.
    if (root && *root) {
        BXString folder(root);
        folder.Append("/");
        int removed = RemoveStaleTemporaries(folder, 0);
        if (removed > 0)
            BXI_Print(BX_LOG_INFO, "File System Mount: removed %d unfinished temporary file(s) of earlier saves from '%s'.",
                      removed, root);
    }
    mounted_ = true;
    return true;
}

File* MountSystem::Open(BXScheme scheme, const BXString& path, int mode) {
    if (!mounted_ || !path.text) return nullptr;
    if (mode == OPEN_READ) return folders_->Open(scheme, path, OPEN_READ);
    if (mode != OPEN_APPEND && mode != OPEN_WRITE) return nullptr;

    // Appending creates a missing file and leaves an existing one as it is: this proves the
    // file can be written without emptying it.
    File* probe = folders_->Open(scheme, path, OPEN_APPEND);
    // A file the probe had to create stays on the disk, empty, until Unmount writes its content.
    if (!probe) return nullptr;
    folders_->Close(probe);

    auto* buffer = new MemoryFile();
    buffer->flags = 0;
    buffer->scheme = scheme;
    buffer->writable = true;
    // The probe has already made sure that the file exists, so appending to a new save copies an
    // empty file. For OPEN_WRITE the buffer simply starts empty.
    if (mode == OPEN_APPEND) {
        File* old = folders_->Open(scheme, path, OPEN_READ);
        bool copied = old && buffer->CopyFrom(old, false);
        if (old) folders_->Close(old);
        if (!copied) {
            // The buffer is not yet in buffered_, so nothing else would free it.
            delete buffer;
            return nullptr;
        }
    }
    BufferedFile entry;
    entry.file = buffer;
    entry.native_path = path;
    buffered_.Push(entry);
    return buffer;
}

void MountSystem::Unmount() {
    for (int i = 0; i < buffered_.Count(); ++i) {
        MemoryFile* file = buffered_[i].file;
        // One failure does not stop the loop, so the remaining files are still written. The buffer
        // of a failed file is dropped with the others afterwards, and its new content goes with
        // it.
        if (!BXI_WriteFileSafely(buffered_[i].native_path.text, file->GetData(), file->GetSize()))
            BXI_Print(BX_LOG_WARNING, "File System Unmount: unable to write save file '%s'; it keeps its old content.",
                      buffered_[i].native_path.text);
    }
    DropBuffers();
    mounted_ = false;
}

}  // namespace BXFileSystem
