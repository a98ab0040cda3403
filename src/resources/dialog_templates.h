// The program's dialog templates.
#pragma once

#include <span>

#include "os2/pmtemplates.h"

extern const std::span<const DlgTemplate> ResDialogTable;
