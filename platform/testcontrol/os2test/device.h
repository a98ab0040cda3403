// The kernel's device table: register a device of a test's own.
#pragma once

#include "../../kernel/device.h"
