// Local dates and sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "base/threading/date.h"
#include "base/threading/sleep.h"

// Checks the conversion of a moment to local date fields and the length of nanosecond sleeps. The
// date test builds each moment with mktime from local fields, so the expected values do not depend
// on the machine's time zone, and compares them with what the conversion writes. The sleep test
// times each call and holds it against a lower and an upper bound.
TEST(LocalDateTime, FieldsOfKnownLocalMoments) {
    const struct {
        int year, month, day, hour, minute, second;
        // Weekdays count from Sunday as 0 and days of the year from 0. 1 June 2020 is a Monday (1)
        // with 31+29+31+30+31 = 152 days before it.
        int weekday, day_of_year;
    } cases[] = {
        {2020, 6, 1, 14, 5, 9, 1, 152},
        {2021, 1, 1, 0, 0, 0, 5, 0},
        {2020, 12, 31, 23, 59, 59, 4, 365},
        {1999, 2, 28, 12, 30, 45, 0, 58},
    };
    for (const auto& c : cases) {
        std::tm local = {};
        // std::tm counts years from 1900 and months from 0, so June 2020 goes in as 120 and 5.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        // A negative value leaves it to mktime to work out whether daylight saving applies on that
        // date.
        local.tm_isdst = -1;
        const std::time_t moment = std::mktime(&local);
        ASSERT_NE(moment, static_cast<std::time_t>(-1));

        BX_DateTime date;
        // The pattern makes a skipped field visible, and the checks of the unused bytes below pass
        // only if the call leaves them untouched.
        std::memset(&date, 0xAB, sizeof date);
        ASSERT_EQ(BXI_GetLocalDateTimeAt(moment, &date), &date);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.hour, c.hour);
        EXPECT_EQ(date.minute, c.minute);
        EXPECT_EQ(date.second, c.second);
        EXPECT_EQ(date.weekday, c.weekday) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(date.day_of_year, c.day_of_year) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(date.unused0, 0xAB);
        EXPECT_EQ(date.unused1[0], 0xAB);
        EXPECT_EQ(date.unused1[1], 0xAB);
    }
    EXPECT_EQ(BXI_GetLocalDateTime(nullptr), nullptr);
}

TEST(Sleep, NanosecondSleepsReturnAtOnceForNothingAndWaitOtherwise) {
    using std::chrono::milliseconds;
    // The upper bounds tell a sleep that never ends (a negative length read as a huge one: years),
    // not a busy machine's hiccup, which under Wine on two loaded cores can exceed a second.
    const struct {
        // INT64_MIN has no positive counterpart, so it covers a length that cannot simply be
        // negated.
        int64_t nanoseconds;
        milliseconds at_least, below;
    } cases[] = {
        {0, milliseconds(0), milliseconds(10000)},
        {-5, milliseconds(0), milliseconds(10000)},
        {INT64_MIN, milliseconds(0), milliseconds(10000)},
        {30000000, milliseconds(30), milliseconds(10000)},
    };
    for (const auto& c : cases) {
        // The steady clock never runs backwards, so setting the system time cannot distort the
        // measurement.
        const auto start = std::chrono::steady_clock::now();
        BX_Threading_SleepNanoseconds(c.nanoseconds);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, c.at_least) << c.nanoseconds;
        EXPECT_LT(took, c.below) << c.nanoseconds;
    }
}
