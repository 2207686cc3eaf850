// The HTTP client with a second thread: one that follows the body's size while the request
// fills the buffer, and one that cancels a request through the caller's flag.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "filesystem/http_client.h"
#include "support/http_test_env.h"
#include "support/scripted_http_transport.h"

namespace {

using Clock = std::chrono::steady_clock;
using http_test::Response;
using http_test::Url;

// The watcher reads the buffer as a game would, with no lock and no ordering: the peer waits
// before each block until the watcher has read what the client published so far. Only
// relaxed atomics carry that hand-shake, so it orders nothing and any plain write of the
// client to the watched fields stays visible to the race detector.
TEST(HttpResponse, WatcherSeesTotalWhileTheBodyArrives) {
    constexpr int kBlock = 1000, kBlocks = 10, kTotal = kBlock * kBlocks;
    const std::string body(kTotal, 'b');
    ScriptedHttpTransport transport;
    transport.Add("HTTP/1.0 200 OK\r\nContent-Length: 10000\r\n\r\n" + body);
    transport.answers.back().cuts = {kBlock};
    const size_t header_end = transport.answers.front().bytes.size() - body.size();
    auto pair_code = [](int size, int total) { return (int64_t(size) << 32) | uint32_t(total); };

    std::atomic<int64_t> watched{-1};  // the last (size, total) the watcher read
    std::atomic<int> missed{0};        // blocks sent before the watcher saw the one before
    transport.on_receive = [&](size_t delivered) {
        if (delivered < header_end || missed.load(std::memory_order_relaxed) > 0) return;
        const int64_t expected = pair_code(int(delivered - header_end), kTotal);
        // Only a watcher that never sees the block misses it; a loaded machine may be slow.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        while (watched.load(std::memory_order_relaxed) != expected) {
            if (Clock::now() > deadline) {
                missed.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            std::this_thread::yield();
        }
    };

    Response r;
    std::atomic<bool> finished{false};
    int result = 0;
    std::thread request([&] {
        result = BXI_HttpSendRequestThrough(transport, "http://h/x", HTTP_GET, "\r\n", 2, nullptr, 0, nullptr,
                                            &r.body, nullptr);
        finished.store(true, std::memory_order_relaxed);
    });
    std::vector<std::pair<int, int>> seen;  // each change of (size, total) the watcher read
    while (!finished.load(std::memory_order_relaxed)) {
        const int size = __atomic_load_n(&r.body.size, __ATOMIC_RELAXED);
        const int total = __atomic_load_n(&r.body.total_size, __ATOMIC_RELAXED);
        if (seen.empty() || seen.back() != std::make_pair(size, total)) seen.emplace_back(size, total);
        watched.store(pair_code(size, total), std::memory_order_relaxed);
        std::this_thread::yield();
    }
    request.join();

    EXPECT_EQ(200, result);
    EXPECT_EQ(0, missed.load()) << "the watcher did not see every block's size with the total";
    ASSERT_FALSE(seen.empty());
    std::vector<int> sizes_with_total;  // the sizes seen once the total was known, in order
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].second == 0 || seen[i].second == kTotal) << seen[i].second;
        EXPECT_EQ(0, seen[i].first % kBlock) << seen[i].first;
        if (i > 0) {
            EXPECT_LE(seen[i - 1].first, seen[i].first);
            EXPECT_LE(seen[i - 1].second, seen[i].second);
        }
        if (seen[i].second == kTotal &&
            (sizes_with_total.empty() || sizes_with_total.back() != seen[i].first))
            sizes_with_total.push_back(seen[i].first);
    }
    // Every block's size, from 0 (the total arrives with the header) to the whole body.
    std::vector<int> every_block;
    for (int k = 0; k <= kBlocks; ++k) every_block.push_back(k * kBlock);
    EXPECT_EQ(every_block, sizes_with_total);
    EXPECT_EQ(kTotal, r.body.size);
    EXPECT_EQ(kTotal, r.body.total_size);
    EXPECT_EQ(body, r.BodyText());
}

class HttpServer : public testing::Test {
protected:
    void SetUp() override {
        if (!http_test::Port(0) || !http_test::Port(1)) GTEST_FAIL() << http_test::kMissingServer;
    }
    http_test::HostHooks hooks_;
};

// The default transport waits 30 s for a silent or dripping server; the flag or the shutdown
// signal ends it within a slice.
TEST_F(HttpServer, CancelAndShutdownEndSlowAnswers) {
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "the client reads the flag as an int");
    for (const char* path : {"/silent", "/drip-header", "/drip-body"}) {
        for (bool shutdown : {false, true}) {
            SCOPED_TRACE(std::string(path) + (shutdown ? " shutdown" : " flag"));
            std::atomic<int> flag{0};
            std::thread canceller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (shutdown)
                    http_test::HostHooks::Shutdown() = true;
                else
                    flag.store(1);
            });
            Response r;
            Clock::time_point start = Clock::now();
            int result = BXI_HttpRequest(HTTP_GET, Url(path).c_str(), nullptr, nullptr, 0, nullptr, &r.body,
                                         reinterpret_cast<const int*>(&flag));
            canceller.join();
            http_test::HostHooks::Shutdown() = false;
            EXPECT_EQ(HTTP_ERROR_CANCELLED, result);
            // Far below the 30 s the transport would wait; room for a loaded machine.
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
        }
    }
}

}  // namespace
