// Ids of the program's dialog templates and of the controls the code
// addresses.
#pragma once

#include "os2/types.h"

// The CDDB lookup dialog and the inexact-match chooser.
enum : ULONG {
    IDD_CDDB_LOOKUP = 205,
    IDD_CDDB_MATCHES = 206,
    IDC_CDDB_STATUS = 431,      // the lookup's status text (205)
    IDC_CDDB_MATCHLIST = 1501,  // the list of matches (206)
    IDC_CDDB_MATCHGROUP = 65535,
};
