// Downloads through the engine's HTTP client against curl fetching the same file from the same
// local server in the same run; prints the ratio (curl's time / the client's, higher is better).
// Started without the scripted server, the program runs itself again through
// tests/support/with_http_server.py, which starts the server and names its folder.
#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filesystem/http_client.h"
#include "support/short_mode.h"

namespace {

constexpr size_t kFileBytes = 64u * 1024 * 1024;

std::string Url(const char* path) {
    const char* port = std::getenv("BRAXO_HTTP_TEST_PORT");
    return std::string("http://127.0.0.1:") + (port ? port : "0") + path;
}

// Writes the served file once; false without the server's folder.
bool PrepareFile() {
    static int prepared = -1;
    if (prepared >= 0) return prepared == 1;
    const char* folder = std::getenv("BRAXO_HTTP_TEST_DIR");
    prepared = 0;
    if (!folder) return false;
    std::vector<char> bytes(kFileBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + (i >> 12));
    FILE* f = std::fopen((std::string(folder) + "/big.bin").c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    prepared = ok ? 1 : 0;
    return ok;
}

double g_client_seconds = 0;
double g_curl_seconds = 0;

void BM_ClientDownload(benchmark::State& state) {
    if (!PrepareFile()) {
        state.SkipWithError("run through tests/support/with_http_server.py");
        return;
    }
    const std::string url = Url("/files/big.bin");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        BX_DataBuffer body{};
        auto start = std::chrono::steady_clock::now();
        int status = BXI_HttpRequest(HTTP_GET, url.c_str(), nullptr, nullptr, 0, nullptr, &body, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (status != 200 || size_t(body.size) != kFileBytes) state.SkipWithError("download failed");
        std::free(body.data);
    }
    g_client_seconds = total / runs;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_CurlDownload(benchmark::State& state) {
    if (!PrepareFile()) {
        state.SkipWithError("run through tests/support/with_http_server.py");
        return;
    }
    const std::string command = "curl -s -0 -o /dev/null " + Url("/files/big.bin");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    g_curl_seconds = total / runs;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

// Small answers: the header is read one byte per receive.
void BM_ClientSmallRequests(benchmark::State& state) {
    const std::string url = Url("/status/200");
    for (auto _ : state) {
        BX_DataBuffer body{};
        if (BXI_HttpRequest(HTTP_GET, url.c_str(), nullptr, nullptr, 0, nullptr, &body, nullptr) != 200)
            state.SkipWithError("request failed");
        std::free(body.data);
    }
}

BENCHMARK(BM_ClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(2.0));
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_short::MinTime(2.0));
BENCHMARK(BM_ClientSmallRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("BRAXO_HTTP_TEST_PORT")) {
        std::string command = std::string("python3 '") + BRAXO_HTTP_SERVER_WRAPPER + "' -- '" + argv[0] + "'";
        for (int i = 1; i < argc; ++i) command += std::string(" '") + argv[i] + "'";
        return std::system(command.c_str()) == 0 ? 0 : 1;
    }
#ifdef __GLIBC__
    // Warm memory: freed bodies stay in the heap, so a download after the first pays for the
    // network path, not for the kernel's first touch of fresh pages (curl stores nothing).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    bench_short::Initialize(&argc, argv);
    bench_short::CheckedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_client_seconds > 0 && g_curl_seconds > 0)
        std::printf("HTTP download, curl time / client time: %.2f (client %.1f ms, curl %.1f ms, %zu MiB)\n",
                    g_curl_seconds / g_client_seconds, g_client_seconds * 1000, g_curl_seconds * 1000,
                    kFileBytes >> 20);
    return bench_short::Finish("bench_http_download");
}
