// The preprocessor on arbitrary sources over a small in-memory include tree (one file includes
// itself, one includes it twice), with fuzzed extra definitions: it ends within the include
// limits, never traps, and without includes keeps the number of lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system.h"
#include "filesystem/schemes.h"
#include "fuzz_support.h"
#include "shadertool/front_end/preprocessor.h"

namespace {

// Serves files from a map keyed by full path. Open hands out a new Reader that the caller must
// give back through Close, which deletes it.
class IncludeTree : public BXFileSystem::System {
public:
    std::map<std::string, std::string> files;

    bool Close(BXFileSystem::File* file) override {
        delete file;
        return true;
    }
    BXFileSystem::File* Open(BXScheme scheme, const BXString& path, int mode) override {
        auto found = files.find(path.text ? path.text : "");
        // Any mode but reading, or an unknown path, gives null, which is how a missing include
        // looks.
        if (mode != BXFileSystem::OPEN_READ || found == files.end()) return nullptr;
        auto* file = new Reader(found->second);
        file->scheme = scheme;
        return file;
    }

private:
    class Reader : public BXFileSystem::File {
    public:
        explicit Reader(const std::string& bytes) : bytes_(bytes) { size = static_cast<int32_t>(bytes.size()); }
        int Tell() override { return position_; }
        // Ignores the request and reports the unchanged position, so files can only be read
        // forwards.
        int Seek(int, int) override { return position_; }
        int Read(void* buffer, int count) override {
            // At the end of the file the remainder is 0, so Read returns 0 without copying.
            int n = std::min(count, static_cast<int>(bytes_.size()) - position_);
            if (n <= 0) return 0;
            std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
            position_ += n;
            return n;
        }

    private:
        // Refers to the string inside the map rather than copying it, so a map entry must outlive
        // every reader opened on it.
        const std::string& bytes_;
        int position_ = 0;
    };
};

// Builds the tree on the first call and never frees it, because the global file system state keeps
// a pointer to it. The root "mem" is the prefix of every key.
IncludeTree* SetUpTree() {
    static IncludeTree* tree = [] {
        BXI_CreateCoreMutexes();
        auto* t = new IncludeTree();
        t->files["mem/s/lib/common.bxsl"] = "#define COMMON 1\nfloat4 common;\n";
        t->files["mem/s/lib/self.bxsl"] = "#include \"self.bxsl\"\n";
        t->files["mem/s/lib/twice.bxsl"] = "#include \"twice.bxsl\"\n#include \"twice.bxsl\"\n";
        t->files["mem/s/lib/up.bxsl"] = "#include \"../lib/common.bxsl\"\n#if COMMON\nx\n#endif\n";
        BXFileSystemState& state = BXI_FileSystemState();
        state.roots[SCHEME_RES].Set("mem");
        state.systems[SCHEME_RES] = t;
        return t;
    }();
    return tree;
}

int Lines(const char* text) {
    int lines = 0;
    for (; *text; ++text) lines += *text == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ShaderTool;
    FuzzSilenceReports();
    SetUpTree();
    if (size < 1 || size > (1u << 15)) return 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Cuts the input at its first NUL, so the string searched below is the same text a C string
    // would carry.
    input = input.c_str();
    std::string code = input;
    BXArray<BXString> extras;
    // Byte 1 separates the code from the extra definitions. With | for that byte, "a|b||c" gives
    // code "a" and extras "b", "" and "c"; a separator at the very end adds no empty extra.
    size_t split = input.find('\x01');
    if (split != std::string::npos) {
        code = input.substr(0, split);
        std::string rest = input.substr(split + 1);
        size_t start = 0;
        while (start < rest.size() && extras.Count() < 64) {
            size_t end = rest.find('\x01', start);
            if (end == std::string::npos) end = rest.size();
            extras.Push(BXString(rest.substr(start, end - start).c_str()));
            start = end + 1;
        }
    }

    static MessageLog log;
    // Reused for every input, so state left over from one run would show up in the next.
    static Preprocessor preprocessor(&log);
    static ShaderDescription description;
    log.Clear();
    ShaderSource source;
    source.file.Set("res://s/main.bxsl");
    source.code.Set(code.c_str());
    source.line = 1;
    // Kind, target and the top-bit flag come from overlapping bits of one byte: 0x8A gives kind 3,
    // a shift of 17 modulo TARGET_COUNT, and the flag set.
    source.kind = data[0] % 5;
    int target = 1 << ((data[0] >> 3) % TARGET_COUNT);
    bool ok = preprocessor.Preprocess(description, target, source, (data[0] & 0x80) != 0, extras);
    FuzzCheck(!ok || !log.failed || log.text.text[0] != 0);
    // Holds after a failed run as well, when conditionals may have been left open.
    FuzzCheck(preprocessor.ifDepth >= 0 && preprocessor.ifDepth <= MAX_IF_DEPTH);
    // An include brings in lines of its own, so the counts are compared only when the word appears
    // nowhere in the code, not even in a comment.
    if (ok && !(data[0] & 0x80) && code.find("include") == std::string::npos && code.find('@') == std::string::npos) {
        BXString stripped = StripComments(code.c_str());
        FuzzCheck(Lines(preprocessor.output.text) == Lines(stripped.text));
    }
    return 0;
}
