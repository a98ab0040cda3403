// The platform clock: a virtual clock for tests that wait on time.
#pragma once

#include "../../kernel/clock.h"
