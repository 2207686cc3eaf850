/*
 * Supplies the fallback behaviour of storage classes and a duplicate filter for listings. An
 * operation that a derived class does not override answers failure or does nothing, except the
 * existence test, which is built from the class's own Open and Close.
 */
#include "filesystem/file_system.h"

namespace BXFileSystem {

File::~File() = default;
void File::Flush() {}
// The start offset is left unwritten, so a caller may use it only when the answer is not -1.
int File::GetNativeDescriptor(int*) { return -1; }
int File::Write(const void*, int) { return 0; }

System::~System() = default;
bool System::CreateDirectory(BXScheme, const BXString&) { return false; }
bool System::CreateRootDirectory(BXScheme) { return false; }
bool System::DeleteDirectory(BXScheme, const BXString&, bool) { return false; }
bool System::DeleteFile(BXScheme, const BXString&) { return false; }

bool System::FileExists(BXScheme scheme, const BXString& path) {
    File* file = Open(scheme, path, OPEN_READ);
    if (!file) return false;
    Close(file);
    return true;
}

void System::FindFiles(BXScheme, const BXString&, const BXString&, const BXArray<BXString>&, bool,
                       BXArray<BXString>&) {}
bool System::GetFileInfo(BXScheme, const BXString&, BX_FileInfo*) { return false; }
bool System::Mount(int) { return false; }
void System::Unmount() {}

}  // namespace BXFileSystem

BXUniquePaths::BXUniquePaths(BXArray<BXString>& results) : results_(results) {
    seen_.reserve(size_t(results.Count()));
    for (int i = 0; i < results.Count(); ++i)
        if (results[i].text) seen_.insert(results[i].text);
}

void BXUniquePaths::Add(const char* prefix, const char* name) {
    std::string text = prefix && *prefix ? std::string(prefix) + (name ? name : "") : std::string(name ? name : "");
    // The set compares the joined text, so prefix "a/" with name "b" and no prefix with name "a/b"
    // count as one path and are pushed once.
    if (seen_.insert(text).second) results_.Push(BXString(text.c_str()));
}
