#include "filesystem/file_system.h"

namespace BXFileSystem {

File::~File() = default;
void File::Flush() {}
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

void BXI_AddUniquePath(BXArray<BXString>& results, const char* prefix, const char* name) {
    BXString text(prefix && *prefix ? prefix : name);
    if (prefix && *prefix) text.Append(name);
    for (int i = 0; i < results.Count(); ++i)
        if (results[i].Equals(text)) return;
    results.Push(text);
}
