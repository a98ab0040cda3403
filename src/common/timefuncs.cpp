/*
 * Breaks second counts into hours, minutes and seconds; TimeSplit does the division, and the other
 * two functions only repack its result.
 */
#include "common/timefuncs.h"

TimeSplitRecord* TimeSplit(TimeSplitRecord* rec, ULONG count) {
    rec->hours = count / 3600;
    // For 3725 seconds: 1 hour, 125 / 60 = 2 minutes, 5 seconds.
    rec->minutes = count % 3600 / 60;
    rec->seconds = count % 60;
    return rec;
}

void TimeSplitBytes(ULONG count, BYTE dest[3]) {
    TimeSplitRecord split;
    TimeSplit(&split, count);
    dest[0] = static_cast<BYTE>(split.hours);  // callers stay under 256 hours
    dest[1] = static_cast<BYTE>(split.minutes);
    dest[2] = static_cast<BYTE>(split.seconds);
}

TimeElapsedRecord* TimeSplitElapsed(TimeElapsedRecord* rec, ULONG start, ULONG end) {
    TimeSplitRecord split;
    // The subtraction is unsigned, so start must not exceed end.
    TimeSplit(&split, end - start);
    *rec = TimeElapsedRecord{};
    rec->seconds = static_cast<LONG>(split.seconds);
    rec->minutes = static_cast<LONG>(split.minutes);
    rec->hours = static_cast<LONG>(split.hours);
    return rec;
}
