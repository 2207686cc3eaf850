// The file-read benchmark for the Windows build, run under Wine by scripts/bench (Google
// Benchmark is not available there): the same subjects and anchors as file_read_bench.cpp.
// - 10,000 small files of 1 to 16 KiB read whole: by fread, through the file API from a folder,
//   through the file API from a PAK archive, and by fread after a failed open of the folder's
//   archive (the lookup every file of a folder without an archive gets). The four ways take
//   turns every 500 files, so other load on the machine falls on all of them alike; wall time,
//   because under Wine part of every open runs in the wine server, outside this thread.
// - One 200 MB file in 64 KiB reads: fread against the file API from a folder and from an
//   archive, taking turns run by run; the median of each.
// Prints fread's time / the API's time (higher is better) per round and over all rounds.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"
#include "support/wine_timing.h"

namespace {

// The full sizes, or a tenth of the files, one round and a 16 MB file in the short mode.
const bool kShort = wine_timing::ShortMode();
const int kSmallFiles = kShort ? 1000 : 10000;
constexpr int kTurn = 500;
const int kRounds = kShort ? 1 : 5;
const size_t kBigBytes = (kShort ? 16u : 200u) * 1024 * 1024;
constexpr int kChunk = 64 * 1024;
const int kBigRuns = kShort ? 1 : 7;

std::string g_root;

void Put32(std::vector<char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

size_t SmallSize(int i) { return 1024 + size_t((int64_t(i) * 7919) % (15 * 1024 + 1)); }

std::string SmallName(int i) {
    char name[32];
    std::snprintf(name, sizeof(name), "f%05d.bin", i);
    return name;
}

bool WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// An archive of the given entries; data laid out in order after the header.
std::vector<char> MakeArchive(const std::vector<std::string>& names, const std::vector<std::vector<char>>& datas) {
    std::vector<char> archive(16, 0);
    std::copy_n("PAK\0V11\0", 8, archive.begin());
    std::vector<uint32_t> offsets;
    for (const auto& data : datas) {
        offsets.push_back(uint32_t(archive.size()));
        archive.insert(archive.end(), data.begin(), data.end());
    }
    const size_t directory = archive.size();
    archive.resize(directory + 4);
    Put32(archive, directory, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        size_t at = archive.size();
        archive.resize(at + names[i].size() + 1 + 16, 0);
        std::copy(names[i].begin(), names[i].end(), archive.begin() + at);
        Put32(archive, at + names[i].size() + 1, offsets[i]);
        Put32(archive, at + names[i].size() + 5, uint32_t(datas[i].size()));
    }
    Put32(archive, 8, uint32_t(directory));
    Put32(archive, 12, uint32_t(archive.size()));
    return archive;
}

bool Prepare() {
    char temp[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, temp)) return false;
    g_root = std::string(temp) + "bxfs-bench-wine";
    for (char& c : g_root)
        if (c == '\\') c = '/';
    CreateDirectoryA(g_root.c_str(), nullptr);
    CreateDirectoryA((g_root + "/small").c_str(), nullptr);
    std::vector<std::string> names;
    std::vector<std::vector<char>> datas;
    for (int i = 0; i < kSmallFiles; ++i) {
        std::vector<char> bytes(SmallSize(i));
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k * 31 + size_t(i));
        if (!WriteBytes(g_root + "/small/" + SmallName(i), bytes)) return false;
        names.push_back(SmallName(i));
        datas.push_back(std::move(bytes));
    }
    if (!WriteBytes(g_root + "/smallpak.pak", MakeArchive(names, datas))) return false;
    std::vector<char> big(kBigBytes);
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 + (i >> 12));
    if (!WriteBytes(g_root + "/big.bin", big)) return false;
    if (!WriteBytes(g_root + "/packed.pak", MakeArchive({"big.bin"}, {big}))) return false;

    BXI_CreateCoreMutexes();
    BXFileSystemState& state = BXI_FileSystemState();
    state.roots[SCHEME_RES].Set(g_root.c_str());
    state.systems[SCHEME_RES] = new BXFileSystem::WindowsPOSIXSystem();
    return true;
}

void RemoveAll() {
    // The folder system keeps its archives open until it is destroyed.
    BXFileSystemState& state = BXI_FileSystemState();
    delete state.systems[SCHEME_RES];
    state.systems[SCHEME_RES] = nullptr;
    for (int i = 0; i < kSmallFiles; ++i) DeleteFileA((g_root + "/small/" + SmallName(i)).c_str());
    RemoveDirectoryA((g_root + "/small").c_str());
    for (const char* name : {"/smallpak.pak", "/big.bin", "/packed.pak"}) DeleteFileA((g_root + name).c_str());
    RemoveDirectoryA(g_root.c_str());
}

size_t FreadWhole(const char* path, std::vector<char>& buffer) {
    size_t read = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    while (size_t got = std::fread(buffer.data(), 1, buffer.size(), f)) read += got;
    std::fclose(f);
    return read;
}

size_t ApiWhole(const char* path, std::vector<char>& buffer) {
    size_t read = 0;
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "r");
    while (int got = BX_FileSystem_ReadFile(buffer.data(), int(buffer.size()), handle)) read += size_t(got);
    BX_FileSystem_CloseFile(handle);
    return read;
}

// One round over all small files; seconds per way. False on a short read.
bool SmallRound(double seconds[4]) {
    static std::vector<std::string> native, folder, packed;
    if (native.empty()) {
        for (int i = 0; i < kSmallFiles; ++i) {
            native.push_back(g_root + "/small/" + SmallName(i));
            folder.push_back("res://small/" + SmallName(i));
            packed.push_back("res://smallpak/" + SmallName(i));
        }
    }
    const std::string missing_archive = g_root + "/small.pak";
    std::vector<char> buffer(16 * 1024);
    size_t expected = 0, read[4] = {};
    for (int i = 0; i < kSmallFiles; ++i) expected += SmallSize(i);
    for (int way = 0; way < 4; ++way) seconds[way] = 0;
    for (int first = 0; first < kSmallFiles; first += kTurn) {
        for (int way = 0; way < 4; ++way) {
            const double start = wine_timing::Seconds();
            for (int i = first; i < first + kTurn && i < kSmallFiles; ++i) {
                const size_t k = size_t(i);
                switch (way) {
                    case 0: read[way] += FreadWhole(native[k].c_str(), buffer); break;
                    case 1: read[way] += ApiWhole(folder[k].c_str(), buffer); break;
                    case 2: read[way] += ApiWhole(packed[k].c_str(), buffer); break;
                    default:
                        if (FILE* archive = std::fopen(missing_archive.c_str(), "rb")) std::fclose(archive);
                        read[way] += FreadWhole(native[k].c_str(), buffer);
                        break;
                }
            }
            seconds[way] += wine_timing::Seconds() - start;
        }
    }
    for (size_t got : read)
        if (got != expected) return false;
    return true;
}

}  // namespace

int main() {
    if (!Prepare()) {
        RemoveAll();
        return wine_timing::CheckLine("bench_file_read", "cannot write the test files");
    }
    double totals[4] = {}, round_seconds[4];
    if (!SmallRound(round_seconds)) {  // warm-up: the first touch of every file and of the archive
        RemoveAll();
        return wine_timing::CheckLine("bench_file_read", "a small file read short");
    }
    for (int round = 0; round < kRounds; ++round) {
        if (!SmallRound(round_seconds)) {
            RemoveAll();
            return wine_timing::CheckLine("bench_file_read", "a small file read short");
        }
        for (int way = 0; way < 4; ++way) totals[way] += round_seconds[way];
        std::printf("Small files round %d: fread %.1f ms; fread time / API time: folder %.2f, archive %.2f; "
                    "(fread after the archive probe) / folder %.2f\n",
                    round + 1, round_seconds[0] * 1000, round_seconds[0] / round_seconds[1],
                    round_seconds[0] / round_seconds[2], round_seconds[3] / round_seconds[1]);
    }
    std::printf("Small files (%d of 1-16 KiB, wall time, %d rounds), fread time / API time: folder %.2f, archive %.2f "
                "(fread %.1f ms per round)\n",
                kSmallFiles, kRounds, totals[0] / totals[1], totals[0] / totals[2], totals[0] / kRounds * 1000);
    std::printf("Small files from a folder, (fread after the archive probe) time / API time: %.2f\n",
                totals[3] / totals[1]);

    std::vector<char> buffer(kChunk);
    const std::string big = g_root + "/big.bin";
    std::vector<double> times[3];
    bool ok = true;
    for (int run = 0; run < kBigRuns + 1 && ok; ++run) {
        for (int way = 0; way < 3; ++way) {
            const double start = wine_timing::Seconds();
            size_t read = way == 0 ? FreadWhole(big.c_str(), buffer)
                                   : ApiWhole(way == 1 ? "res://big.bin" : "res://packed/big.bin", buffer);
            const double took = wine_timing::Seconds() - start;
            ok = ok && read == kBigBytes;
            if (run > 0) times[way].push_back(took);  // the first run warms the page cache
        }
    }
    if (!ok) {
        RemoveAll();
        return wine_timing::CheckLine("bench_file_read", "the large file read short");
    }
    const double fread_seconds = wine_timing::Median(times[0]);
    std::printf("File read, fread time / API time: folder %.2f, archive %.2f (fread %.1f ms, %zu MiB, median of %d)\n",
                fread_seconds / wine_timing::Median(times[1]), fread_seconds / wine_timing::Median(times[2]),
                fread_seconds * 1000, kBigBytes >> 20, kBigRuns);
    RemoveAll();
    return wine_timing::CheckLine("bench_file_read", nullptr);
}
