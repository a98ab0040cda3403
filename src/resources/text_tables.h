// The program's own string and message tables (code page 852 on the
// system it was written for; every text here is plain ASCII).
#pragma once

#include <span>

#include "os2/pmtemplates.h"

extern const std::span<const StringTableEntry> ResStringTable;
extern const std::span<const MessageTableEntry> ResMessageTable;
