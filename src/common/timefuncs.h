// Splitting second counts for the time displays.
#pragma once

#include "os2/types.h"

// The leading fields of a broken-down time record.
struct TimeSplitRecord {
    ULONG seconds;
    ULONG minutes;
    ULONG hours;
};

// The runtime library's broken-down time record: nine 32-bit values.
struct TimeElapsedRecord {
    LONG seconds;
    LONG minutes;
    LONG hours;
    LONG day;
    LONG month;
    LONG year;
    LONG weekday;
    LONG yearday;
    LONG isDst;
};
static_assert(sizeof(TimeElapsedRecord) == 36);

// Splits count seconds into rec and returns rec.
TimeSplitRecord* TimeSplit(TimeSplitRecord* rec, ULONG count);
// Splits count seconds (under 256 hours) into dest[0] hours, dest[1]
// minutes, dest[2] seconds.
void TimeSplitBytes(ULONG count, BYTE dest[3]);
// Fills rec with end - start split as by TimeSplit, the other six values 0.
TimeElapsedRecord* TimeSplitElapsed(TimeElapsedRecord* rec, ULONG start, ULONG end);
