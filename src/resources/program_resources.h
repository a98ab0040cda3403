// The program's resources as module 0 of the platform.
#pragma once

#include "os2/pmtemplates.h"
#include "os2/types.h"

// Every resource of the program.
const Os2ResourceTable* ResProgramResources();
// Hands the program's resources to the platform; once, before the first
// text, dialog or menu is loaded. Returns the platform's code.
APIRET ResRegisterProgramResources();
