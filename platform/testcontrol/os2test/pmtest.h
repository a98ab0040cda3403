// The window manager's test driver: finds windows and acts as the user.
#pragma once

#include "../../pm/testing/pmtest.h"
