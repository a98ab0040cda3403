// The CD-ROM driver stand-in: drives from images, injected faults, counters.
#pragma once

#include "../../cdrom/cdrom_control.h"
