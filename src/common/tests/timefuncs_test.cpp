/*
 * Checks three ways of splitting a count of seconds into hours, minutes and seconds: into a
 * record, into three bytes, and from the difference of two times.
 */
#include "common/timefuncs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

TEST(TimeSplit, Table) {
    struct {
        ULONG count;
        ULONG h, m, s;
    } cases[] = {
        {3725, 1, 2, 5}, {59, 0, 0, 59}, {0, 0, 0, 0}, {3600, 1, 0, 0}, {4294967295u, 1193046, 28, 15},
    };
    for (auto& c : cases) {
        // The 99s make a zero in the result prove that the field was written. The largest count
        // leaves 1695 seconds after 1193046 hours, which is 28 * 60 + 15.
        TimeSplitRecord rec{99, 99, 99};
        EXPECT_EQ(TimeSplit(&rec, c.count), &rec);
        EXPECT_EQ(rec.hours, c.h) << c.count;
        EXPECT_EQ(rec.minutes, c.m) << c.count;
        EXPECT_EQ(rec.seconds, c.s) << c.count;
    }
    // the record's order is seconds, minutes, hours
    static_assert(offsetof(TimeSplitRecord, seconds) == 0 && offsetof(TimeSplitRecord, hours) == 8);
}

TEST(TimeSplitBytes, HoursMinutesSeconds) {
    BYTE out[4] = {7, 7, 7, 7};
    TimeSplitBytes(59, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 59);
    EXPECT_EQ(out[3], 7);  // three bytes only
    // 255 is the most hours one byte can hold.
    TimeSplitBytes(255 * 3600 + 59 * 60 + 58, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 59);
    EXPECT_EQ(out[2], 58);
}

TEST(TimeSplitElapsed, DifferenceAndZeroes) {
    TimeElapsedRecord rec;
    // The pattern leaves no field at zero beforehand, so the date fields checked below must have
    // been cleared by the call.
    std::memset(&rec, 0x55, sizeof rec);
    EXPECT_EQ(TimeSplitElapsed(&rec, 1000, 1000 + 3725), &rec);
    EXPECT_EQ(rec.seconds, 5);
    EXPECT_EQ(rec.minutes, 2);
    EXPECT_EQ(rec.hours, 1);
    EXPECT_EQ(rec.day, 0);
    EXPECT_EQ(rec.month, 0);
    EXPECT_EQ(rec.year, 0);
    EXPECT_EQ(rec.weekday, 0);
    EXPECT_EQ(rec.yearday, 0);
    EXPECT_EQ(rec.isDst, 0);
}

}  // namespace
