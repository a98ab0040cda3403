// Disc images made in-process for fixtures.
#pragma once

#include "../../../tools/mkdisc/disc_writer.h"
