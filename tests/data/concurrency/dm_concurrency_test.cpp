// Many threads asking for one database: one load, and nobody sees it half-built.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "data/data_manager.h"
#include "data_test_env.h"

namespace {

class DataManagerThreads : public DataTest {};

TEST_F(DataManagerThreads, EightThreadsShareOneCompleteLoad) {
    // Builds 20 arrays of 200 nodes, where v is the array number times the node number, so each
    // value can be worked out when checking.
    std::string body = "<?xml version=\"1.0\"?>\n<root>\n";
    for (int a = 0; a < 20; ++a) {
        body += "<array id=\"a" + std::to_string(a) + "\">\n";
        for (int n = 0; n < 200; ++n) body += "<node id=\"n" + std::to_string(n) + "\" v=\"" + std::to_string(a * n) + "\"/>\n";
        body += "</array>\n";
    }
    body += "</root>\n";
    PutRes("big.xml", body);
    system_->open_delay_ms = 50;  // all threads arrive while the first one is still loading

    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // The result vectors get their full size before the threads start, and each thread writes only
    // its own index, so they need no lock; the main thread reads them after the joins.
    std::vector<DMDatabase*> seen(kThreads, nullptr);
    std::vector<int> arrays(kThreads, -1);
    std::vector<std::string> last_values(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Holds every thread until all eight are running, so that their requests come close
            // together.
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            DMDatabase* database = BXI_GetDatabase("res://big.xml");
            seen[t] = database;
            arrays[t] = database->arrays.Count();
            // Looks up the last node of the last array, which a partly built database would lack.
            // Its value is 19 * 199 = 3781.
            DMArray* last = database->FindArray("a19");
            const char* value = last ? last->GetNodeValue("n199", "v") : nullptr;
            last_values[t] = value ? value : "(none)";
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(system_->OpensOf("/big.xml"), 1);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(arrays[t], 20);
        EXPECT_EQ(last_values[t], std::to_string(19 * 199));
    }
}

}  // namespace
