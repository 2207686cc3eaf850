// Reading a large file through the file API (a loose file under res://, and the same bytes as
// an entry of a PAK archive) against plain fread of the same bytes, in 64 KiB reads, in the
// same run; prints the ratios (fread's time / the API's, higher is better).
// 10,000 small files of 1 to 16 KiB read whole, by fread, through the file API from a folder
// and through the file API from a PAK archive, taking turns every 500 files so that other load
// on the machine falls on all of them alike, timed in thread CPU time. A fourth turn is fread after a
// failed open of the folder's archive: the lookup the file API must make for every file of a
// folder without an archive (an archive that is missing or failed is tried again each time).
// Listing archives of 5,000 and 40,000 entries: the time per listed entry at both sizes and
// their ratio, which stays near 1 while a listing grows linearly with its entries.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"
#include "support/short_mode.h"

namespace {

constexpr size_t kFileBytes = 200u * 1024 * 1024;
constexpr int kChunk = 64 * 1024;

std::string g_root;
double g_seconds[3] = {};  // fread, folder, archive

void Put32(std::vector<char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

// The loose file res://big.bin and the archive res://packed.pak holding it as "big.bin".
bool Prepare() {
    static int prepared = -1;
    if (prepared >= 0) return prepared == 1;
    prepared = 0;
    g_root = (std::filesystem::temp_directory_path() / "bxfs-bench").generic_string();
    std::filesystem::create_directories(g_root);
    std::vector<char> bytes(kFileBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + (i >> 12));
    FILE* loose = std::fopen((g_root + "/big.bin").c_str(), "wb");
    if (!loose) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), loose) == bytes.size();
    ok = std::fclose(loose) == 0 && ok;

    std::vector<char> archive(16, 0);
    std::copy_n("PAK\0V11\0", 8, archive.begin());
    archive.insert(archive.end(), bytes.begin(), bytes.end());
    const size_t directory = archive.size();
    const char name[] = "big.bin";
    archive.resize(directory + 4 + sizeof(name) + 16, 0);
    Put32(archive, directory, 1);
    std::copy_n(name, sizeof(name), archive.begin() + directory + 4);
    Put32(archive, directory + 4 + sizeof(name), 16);
    Put32(archive, directory + 8 + sizeof(name), uint32_t(kFileBytes));
    Put32(archive, 8, uint32_t(directory));
    Put32(archive, 12, uint32_t(archive.size()));
    FILE* packed = std::fopen((g_root + "/packed.pak").c_str(), "wb");
    if (!packed) return false;
    ok = std::fwrite(archive.data(), 1, archive.size(), packed) == archive.size() && ok;
    ok = std::fclose(packed) == 0 && ok;

    BXI_CreateCoreMutexes();
    BXFileSystemState& state = BXI_FileSystemState();
    state.roots[SCHEME_RES].Set(g_root.c_str());
    state.systems[SCHEME_RES] = new BXFileSystem::WindowsPOSIXSystem();
    prepared = ok ? 1 : 0;
    return ok;
}

void BM_Fread(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("cannot write the test files");
    std::vector<char> buffer(kChunk);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FILE* f = std::fopen((g_root + "/big.bin").c_str(), "rb");
        size_t read = 0;
        while (size_t got = std::fread(buffer.data(), 1, buffer.size(), f)) read += got;
        std::fclose(f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (read != kFileBytes) state.SkipWithError("short read");
    }
    g_seconds[0] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void ReadThroughApi(benchmark::State& state, const char* path, int slot) {
    if (!Prepare()) return state.SkipWithError("cannot write the test files");
    std::vector<char> buffer(kChunk);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "r");
        size_t read = 0;
        while (int got = BX_FileSystem_ReadFile(buffer.data(), kChunk, handle)) read += size_t(got);
        BX_FileSystem_CloseFile(handle);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (read != kFileBytes) state.SkipWithError("short read");
    }
    g_seconds[slot] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_ApiFolder(benchmark::State& state) { ReadThroughApi(state, "res://big.bin", 1); }
void BM_ApiArchive(benchmark::State& state) { ReadThroughApi(state, "res://packed/big.bin", 2); }

// The archive res://list<n>.pak of n one-byte entries.
bool PrepareListing(int entries) {
    if (!Prepare()) return false;
    const std::string path = g_root + "/list" + std::to_string(entries) + ".pak";
    if (std::filesystem::exists(path)) return true;
    std::vector<char> archive(17, 0);
    std::copy_n("PAK\0V11\0", 8, archive.begin());
    const size_t directory = archive.size();
    archive.resize(directory + 4);
    Put32(archive, directory, uint32_t(entries));
    for (int i = 0; i < entries; ++i) {
        char name[32];
        int length = std::snprintf(name, sizeof(name), "sub/%06d.dat", int((int64_t(i) * 7919) % entries));
        size_t at = archive.size();
        archive.resize(at + size_t(length) + 1 + 16, 0);
        std::copy_n(name, length, archive.begin() + at);
        Put32(archive, at + size_t(length) + 1, 16);
        Put32(archive, at + size_t(length) + 5, 1);
    }
    Put32(archive, 8, uint32_t(directory));
    Put32(archive, 12, uint32_t(archive.size()));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
    return std::fclose(f) == 0 && ok;
}

double g_list_seconds_per_entry[2] = {};  // 5k, 40k

constexpr int kSmallFiles = 10000;
double g_small_seconds[4] = {};  // fread, folder, archive, fread after the archive probe

size_t SmallSize(int i) { return 1024 + size_t((int64_t(i) * 7919) % (15 * 1024 + 1)); }

std::string SmallName(int i) {
    char name[32];
    std::snprintf(name, sizeof(name), "f%05d.bin", i);
    return name;
}

// The loose files res://small/f<i>.bin and the archive res://smallpak.pak holding the same.
bool PrepareSmallFiles() {
    static int prepared = -1;
    if (prepared >= 0) return prepared == 1;
    prepared = 0;
    if (!Prepare()) return false;
    std::filesystem::create_directories(g_root + "/small");
    std::vector<char> archive(16, 0);
    std::copy_n("PAK\0V11\0", 8, archive.begin());
    std::vector<std::pair<uint32_t, uint32_t>> places;
    for (int i = 0; i < kSmallFiles; ++i) {
        std::vector<char> bytes(SmallSize(i));
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char(k * 31 + size_t(i));
        FILE* f = std::fopen((g_root + "/small/" + SmallName(i)).c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !ok) return false;
        places.emplace_back(uint32_t(archive.size()), uint32_t(bytes.size()));
        archive.insert(archive.end(), bytes.begin(), bytes.end());
    }
    const size_t directory = archive.size();
    archive.resize(directory + 4);
    Put32(archive, directory, kSmallFiles);
    for (int i = 0; i < kSmallFiles; ++i) {
        const std::string name = SmallName(i);
        size_t at = archive.size();
        archive.resize(at + name.size() + 1 + 16, 0);
        std::copy(name.begin(), name.end(), archive.begin() + at);
        Put32(archive, at + name.size() + 1, places[size_t(i)].first);
        Put32(archive, at + name.size() + 5, places[size_t(i)].second);
    }
    Put32(archive, 8, uint32_t(directory));
    Put32(archive, 12, uint32_t(archive.size()));
    FILE* f = std::fopen((g_root + "/smallpak.pak").c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
    prepared = std::fclose(f) == 0 && ok ? 1 : 0;
    return prepared == 1;
}

void BM_SmallFiles(benchmark::State& state) {
    if (!PrepareSmallFiles()) return state.SkipWithError("cannot write the small files");
    std::vector<std::string> native, folder, packed;
    const std::string missing_archive = g_root + "/small.pak";
    for (int i = 0; i < kSmallFiles; ++i) {
        native.push_back(g_root + "/small/" + SmallName(i));
        folder.push_back("res://small/" + SmallName(i));
        packed.push_back("res://smallpak/" + SmallName(i));
    }
    std::vector<char> buffer(16 * 1024);
    double totals[4] = {};
    size_t expected = 0;
    for (int i = 0; i < kSmallFiles; ++i) expected += SmallSize(i);
    // Thread CPU time (system calls included), so that time spent waiting for a processor on a
    // busy machine counts for no way; the ways take turns every 500 files.
    auto cpu_seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    constexpr int kTurn = 500;
    for (auto _ : state) {
        size_t read[4] = {};
        for (int first = 0; first < kSmallFiles; first += kTurn) {
            for (int way = 0; way < 4; ++way) {
                const double start = cpu_seconds();
                for (int i = first; i < first + kTurn && i < kSmallFiles; ++i) {
                    if (way == 3) {
                        if (FILE* archive = std::fopen(missing_archive.c_str(), "rb")) std::fclose(archive);
                    }
                    if (way == 0 || way == 3) {
                        FILE* f = std::fopen(native[size_t(i)].c_str(), "rb");
                        while (size_t got = std::fread(buffer.data(), 1, buffer.size(), f)) read[way] += got;
                        std::fclose(f);
                    } else {
                        BX_FileHandle* handle =
                            BX_FileSystem_OpenFile((way == 1 ? folder : packed)[size_t(i)].c_str(), "r");
                        while (int got = BX_FileSystem_ReadFile(buffer.data(), int(buffer.size()), handle))
                            read[way] += size_t(got);
                        BX_FileSystem_CloseFile(handle);
                    }
                }
                totals[way] += cpu_seconds() - start;
            }
        }
        for (size_t way : read)
            if (way != expected) state.SkipWithError("short read");
    }
    for (int way = 0; way < 4; ++way) g_small_seconds[way] = totals[way] / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallFiles * 4);
}

void BM_ListArchive(benchmark::State& state) {
    const int entries = int(state.range(0));
    if (!PrepareListing(entries)) return state.SkipWithError("cannot write the archive");
    const std::string folder = "res://list" + std::to_string(entries);
    // The first listing also reads the archive's directory: list once before timing.
    BXI_DestroyStringList(BX_FileSystem_FindFiles(folder.c_str(), "*", true));
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        BX_StringList* list = BX_FileSystem_FindFiles(folder.c_str(), "*", true);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!list || list->count != entries) state.SkipWithError("wrong listing");
        BXI_DestroyStringList(list);
    }
    g_list_seconds_per_entry[entries == 5000 ? 0 : 1] = total / double(state.iterations()) / entries;
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

BENCHMARK(BM_Fread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_ApiFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_ApiArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(1.0));
BENCHMARK(BM_SmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(2.0));
BENCHMARK(BM_ListArchive)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(0.5));

}  // namespace

int main(int argc, char** argv) {
    // First touches of fresh pages are slow on these machines: keep freed memory in the heap,
    // so that a listing's many small strings land on warm memory after the first run.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    bench_short::Initialize(&argc, argv);
    bench_short::CheckedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_seconds[0] > 0 && g_seconds[1] > 0 && g_seconds[2] > 0) {
        std::printf("File read, fread time / API time: folder %.2f, archive %.2f (fread %.1f ms, %zu MiB)\n",
                    g_seconds[0] / g_seconds[1], g_seconds[0] / g_seconds[2], g_seconds[0] * 1000, kFileBytes >> 20);
    }
    if (g_small_seconds[0] > 0 && g_small_seconds[1] > 0 && g_small_seconds[2] > 0) {
        std::printf("Small files (%d of 1-16 KiB, CPU time), fread time / API time: folder %.2f, archive %.2f (fread %.1f ms)\n",
                    kSmallFiles, g_small_seconds[0] / g_small_seconds[1], g_small_seconds[0] / g_small_seconds[2],
                    g_small_seconds[0] * 1000);
        if (g_small_seconds[3] > 0)
            std::printf("Small files from a folder, (fread after the archive probe) time / API time: %.2f\n",
                        g_small_seconds[3] / g_small_seconds[1]);
    }
    if (g_list_seconds_per_entry[0] > 0 && g_list_seconds_per_entry[1] > 0) {
        std::printf("Archive listing, time per entry: 5k %.0f ns, 40k %.0f ns, ratio 40k/5k %.2f\n",
                    g_list_seconds_per_entry[0] * 1e9, g_list_seconds_per_entry[1] * 1e9,
                    g_list_seconds_per_entry[1] / g_list_seconds_per_entry[0]);
    }
    std::filesystem::remove_all(g_root);
    return bench_short::Finish("bench_file_read");
}
