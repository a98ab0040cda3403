// The program's own string and message tables (code page 852 on the
// system it was written for; every text here is plain ASCII).
#pragma once

#include "os2/types.h"

struct ResTextItem {
    ULONG id;
    const char* text;
};

extern const ResTextItem ResStringTable[];
extern const ULONG ResStringTableCount;
extern const ResTextItem ResMessageTable[];
extern const ULONG ResMessageTableCount;
