// Clocks and dates of the root table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/api/api_test_env.h"
#include "core/api/root_services.h"
#include "core/api/time_services.h"
#include "platform/clock.h"

namespace {

class TimeApi : public ApiTest {};

// BXClockSource takes plain function pointers, so the fake time has to be static; the test moves
// it by assigning the two values.
struct FakeClock {
    static uint32_t milliseconds;
    static int64_t nanoseconds;
    static uint32_t Milliseconds() { return milliseconds; }
    static int64_t Nanoseconds() { return nanoseconds; }
};
uint32_t FakeClock::milliseconds = 0;
int64_t FakeClock::nanoseconds = 0;

TEST_F(TimeApi, CountersRunFromTheStartValues) {
    const BXClockSource fake = {FakeClock::Milliseconds, FakeClock::Nanoseconds};
    BXI_SetClockSource(&fake);
    // Each counter answers the current value minus the start value. In the second row the
    // millisecond counter wraps: 0x100 steps from 0xFFFFFF00 to zero plus 0x10 more make 0x110,
    // which unsigned subtraction gives directly. The nanoseconds are signed, so 900 - (-100) =
    // 1000.
    const struct {
        uint32_t start_ms, now_ms, expected_ms;
        int64_t start_ns, now_ns, expected_ns;
    } cases[] = {
        {1000, 1250, 250, 5000000000LL, 7500000000LL, 2500000000LL},
        {0xFFFFFF00u, 0x10u, 0x110u, -100, 900, 1000},  // the millisecond counter wraps
        {7, 7, 0, 42, 42, 0},
    };
    for (const auto& c : cases) {
        FakeClock::milliseconds = c.start_ms;
        FakeClock::nanoseconds = c.start_ns;
        // Takes the start values from the clock source, so the fake must show the start time
        // before this call and the later time after it.
        BXI_StartClocks();
        FakeClock::milliseconds = c.now_ms;
        FakeClock::nanoseconds = c.now_ns;
        EXPECT_EQ(BX_GetMilliseconds(), c.expected_ms) << c.start_ms;
        EXPECT_EQ(BX_GetNanoseconds(), c.expected_ns) << c.start_ns;
    }
}

TEST_F(TimeApi, SystemCountersStartNearZeroAndNeverGoBack) {
    BXI_StartClocks();
    EXPECT_LT(BX_GetMilliseconds(), 1000u);
    EXPECT_GE(BX_GetNanoseconds(), 0);
    EXPECT_LT(BX_GetNanoseconds(), 1000000000LL);
    uint32_t last_ms = 0;
    int64_t last_ns = 0;
    for (int i = 0; i < 10000; ++i) {
        const uint32_t ms = BX_GetMilliseconds();
        const int64_t ns = BX_GetNanoseconds();
        // Equal values are allowed, since many reads fall within the same millisecond; only a step
        // backwards fails.
        ASSERT_GE(ms, last_ms);
        ASSERT_GE(ns, last_ns);
        last_ms = ms;
        last_ns = ns;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The sleep lasts at least 30 ms, but last_ms is a whole number of milliseconds, so one is
    // allowed for rounding.
    EXPECT_GE(BX_GetMilliseconds(), last_ms + 29);
    EXPECT_GE(BX_GetNanoseconds(), last_ns + 29000000LL);
}

// Local moments built with mktime, so the cases hold in any time zone.
uint32_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm local = {};
    // std::tm counts years from 1900 and months from 0, so June 2020 is stored as 120 and 5.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies at that moment.
    local.tm_isdst = -1;
    return static_cast<uint32_t>(std::mktime(&local));
}

TEST_F(TimeApi, ConvertTimeWritesOnlyTheCalendarFields) {
    const struct {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {2020, 6, 1, 14, 5, 9},
        {1999, 12, 31, 23, 59, 59},
        {2024, 2, 29, 0, 0, 0},
        {2070, 3, 4, 5, 6, 7},  // past 2^31 seconds: the argument is unsigned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        BX_DateTime date;
        // A recognisable fill pattern shows which fields are written. The weekday and the day of
        // the year must still hold it afterwards, so callers of this function cannot rely on those
        // two; BX_GetDateTime does set them.
        std::memset(&date, 0xAB, sizeof date);
        const uint32_t moment = LocalMoment(c.year, c.month, c.day, c.hour, c.minute, c.second);
        // The answer is the pointer passed in, and null for a null date.
        ASSERT_EQ(BX_ConvertTimeToDateTime(&date, moment), &date);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.hour, c.hour);
        EXPECT_EQ(date.minute, c.minute);
        EXPECT_EQ(date.second, c.second);
        EXPECT_EQ(date.weekday, static_cast<int32_t>(0xABABABAB));
        EXPECT_EQ(date.day_of_year, static_cast<int16_t>(0xABAB));
    }
    EXPECT_EQ(BX_ConvertTimeToDateTime(nullptr, 0), nullptr);
}

TEST_F(TimeApi, DateTimeIsTheCurrentLocalTime) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The time is read before and after the date. Only if both reads show the same second does
        // the date certainly belong to that second and can be compared field by field.
        const int64_t before = BX_GetTime();
        const BX_DateTime now = BX_GetDateTime();
        if (BX_GetTime() != before) continue;  // a second boundary passed: try again
        const std::time_t moment = static_cast<std::time_t>(before);
        // Copied at once, because localtime returns a pointer to shared storage that a later call
        // may overwrite.
        const std::tm local = *std::localtime(&moment);
        EXPECT_EQ(now.year, local.tm_year + 1900);
        EXPECT_EQ(now.month, local.tm_mon + 1);
        EXPECT_EQ(now.day, local.tm_mday);
        EXPECT_EQ(now.hour, local.tm_hour);
        EXPECT_EQ(now.minute, local.tm_min);
        EXPECT_EQ(now.second, local.tm_sec);
        EXPECT_EQ(now.weekday, local.tm_wday);
        // Counted from 0 like tm_yday, so 1 January is day 0.
        EXPECT_EQ(now.day_of_year, local.tm_yday);
        EXPECT_NEAR(static_cast<double>(before), static_cast<double>(std::time(nullptr)), 2.0);
        return;
    }
    FAIL() << "the clock kept crossing second boundaries";
}

}  // namespace
