/*
 * Checks what gathering device facts yields, first on the real machine and then, on Windows, on a
 * machine the tests make up. The made-up machine is a table of three functions handed to
 * BXI_GatherDeviceInfoWith; they answer from one global, so a test fills that global first and
 * then gathers. The checks cover the id with and without an adapter, the display description that
 * is chosen and the limit on logged devices.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_info.h"
#include "support/report_recorder.h"
#ifdef _WIN32
#include "platform/windows/device_info_win32.h"
#endif

namespace {

TEST(DeviceInfo, ThisDeviceIsAWindowsPcWithALargeScreen) {
    DeviceInfo info = {};
    BXI_GatherDeviceInfo(info);
    EXPECT_EQ(info.platform_id, 1);
    EXPECT_EQ(info.screen_class, 2);
    EXPECT_STREQ(info.model, "PC");
    EXPECT_STREQ(info.cpu, "");
#ifdef _WIN32
    EXPECT_EQ(std::string(info.os).rfind("Windows ", 0), 0u) << info.os;
    // The adapter number and address as 14 lower-case hex digits and a line feed, or, when no
    // adapter answers, the time-based id.
    const std::string id = info.unique_id;
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{14}\n")) || std::regex_match(id, std::regex("TIME[0-9a-f]+x[0-9a-f]+")))
        << id;
    EXPECT_STRNE(info.gpu, "");
#else
    EXPECT_STREQ(info.unique_id, "UNKNOWN");
#endif
}

#ifdef _WIN32
// A machine described by the test: its adapter answer, its display devices, its random numbers.
struct FakeMachine {
    bool adapter = false;
    std::vector<std::string> devices;
    unsigned random = 0;
};
FakeMachine g_machine;
// The functions capture nothing and read g_machine when called, so changing a field between two
// gathers changes the next answer.
const BXDeviceInfoCalls kFakeCalls = {
    [](char* out, size_t size) {
        if (!g_machine.adapter) return false;
        std::snprintf(out, size, "%s", "00a1b2c3d4e5f6\n");
        return true;
    },
    [](unsigned number, char* out, size_t size) {
        // A number past the last device answers false, which marks the end of the list; an empty
        // list fails at number 0.
        if (number >= g_machine.devices.size()) return false;
        std::snprintf(out, size, "%s", g_machine.devices[number].c_str());
        return true;
    },
    [] { return g_machine.random; }};

TEST(DeviceInfo, WithoutAdapterTheIdComesFromTimeAndRandomNumber) {
    // The global outlives a test, so fields set by an earlier one are cleared first.
    g_machine = {};
    g_machine.random = 0x1234;
    DeviceInfo first = {};
    BXI_GatherDeviceInfoWith(first, kFakeCalls);
    EXPECT_TRUE(std::regex_match(std::string(first.unique_id), std::regex("TIME[0-9a-f]+x1234"))) << first.unique_id;
    EXPECT_STREQ(first.gpu, "");  // no display device: nothing to describe

    g_machine.adapter = true;
    DeviceInfo second = {};
    BXI_GatherDeviceInfoWith(second, kFakeCalls);
    EXPECT_STREQ(second.unique_id, "00a1b2c3d4e5f6\n");
}

TEST(DeviceInfo, TheMachinesRandomNumbersDifferBetweenCalls) {
    // Two ids made in the same second must still differ.
    const unsigned a = BXI_GetSystemDeviceInfoCalls().random();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const unsigned b = BXI_GetSystemDeviceInfoCalls().random();
    EXPECT_NE(a, b);
}

TEST(DeviceInfo, DisplayDevicesSkipLongDescriptionsAndLogAtMostFive) {
    ReportRecorder recorder;
    g_machine = {};
    g_machine.adapter = true;
    // Device 0 has 127 characters and is passed over for info.gpu, so device 1 supplies it. Device
    // 0 still counts in the log: numbers 0 to 4 are printed and number 5, Sixth, is not.
    g_machine.devices = {std::string(127, 'L'), "Second Adapter", "Third", "Fourth", "Fifth", "Sixth"};
    DeviceInfo info = {};
    BXI_GatherDeviceInfoWith(info, kFakeCalls);
    EXPECT_STREQ(info.gpu, "Second Adapter");
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "Display Device #"), 5);
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "Display Device #1: 'Second Adapter'"), 1);
    EXPECT_EQ(recorder.Count(ReportRecorder::kPrint, "Sixth"), 0);

    // One character shorter than the skipped description: 126 is still taken whole.
    g_machine.devices = {std::string(126, 'S')};
    DeviceInfo shorter = {};
    BXI_GatherDeviceInfoWith(shorter, kFakeCalls);
    EXPECT_EQ(std::string(shorter.gpu), std::string(126, 'S'));
}
#endif

}  // namespace
