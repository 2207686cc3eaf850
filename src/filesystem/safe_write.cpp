/*
 * Replaces whole files in a fixed order: open a fresh temporary file, write the bytes, then flush,
 * close and rename it over the target. BXI_WriteFileSafely runs all the steps for a block of
 * memory, while other writers put their own output between the open and finish calls. The maker
 * and the recogniser of temporary names share one format, so a change to one must be made in both.
 */
#include "filesystem/safe_write.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "base/util/strings.h"
#include "platform/files.h"

namespace {

// The suffix's parts and their longest hexadecimal spelling: thread, counter, clock.
constexpr int kSuffixDigits[3] = {8, 8, 6};

}  // namespace

// The masks hold the thread to 8 hexadecimal digits and the clock to 6, as kSuffixDigits expects.
// The counter separates names made by one thread within the same clock tick.
BXString BXI_SafeWriteTemporaryName(const char* native_path) {
    static std::atomic<unsigned> counter{0};
    unsigned long long thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    long long now = static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return BXString::FromFormat("%s~%llx-%x-%llx", native_path, thread & 0xffffffffull, counter.fetch_add(1),
                                static_cast<unsigned long long>(now) & 0xffffffull);
}

FILE* BXI_OpenSafeWrite(const char* native_path, BXString* temporary) {
    if (!native_path || !temporary) return nullptr;
    *temporary = BXI_SafeWriteTemporaryName(native_path);
    return BXI_NativeOpenFile(temporary->text, "wb");
}

bool BXI_FinishSafeWrite(FILE* stream, const BXString& temporary, const char* native_path, bool written) {
    if (!stream) return false;
    // The calls stand left of && so that they run even after a failed write; otherwise the stream
    // would stay open.
    written = BXI_NativeFlushToDisk(stream) && written;
    written = std::fclose(stream) == 0 && written;
    if (written && BXI_NativeReplaceFile(temporary.text, native_path)) return true;
    BXI_NativeDeleteFile(temporary.text);
    return false;
}

bool BXI_WriteFileSafely(const char* native_path, const void* data, int size) {
    if (!native_path || size < 0 || (size > 0 && !data)) return false;
    BXString temporary;
    FILE* stream = BXI_OpenSafeWrite(native_path, &temporary);
    if (!stream) return false;
    const bool written =
        size == 0 || std::fwrite(data, 1, static_cast<size_t>(size), stream) == static_cast<size_t>(size);
    return BXI_FinishSafeWrite(stream, temporary, native_path, written);
}

bool BXI_IsSafeWriteTemporaryName(const char* name) {
    if (!name) return false;
    const char* tilde = std::strchr(name, '~');
    if (!tilde || tilde == name) return false;
    const char* p = tilde + 1;
    for (int part = 0; part < 3; ++part) {
        int digits = 0;
        while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) {
            ++p;
            ++digits;
        }
        if (digits == 0 || digits > kSuffixDigits[part]) return false;
        // "a~12-0-ff" passes, while "a~12-0" fails here because its second part is not followed by
        // '-'.
        if (part < 2 && *p++ != '-') return false;
    }
    return *p == '\0';
}
