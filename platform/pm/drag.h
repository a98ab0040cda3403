// What other parts of the window manager use of a file drag under way
// (defined in drag.cpp).
#pragma once

#include "os2/pmdrag.h"

namespace os2::pm {

// The drag information of the file drag under way, with a hold taken for
// the caller (who lets it go with DrgFreeDraginfo), for a control that the
// user drags it over (DM_DRAGOVER, DM_DRAGLEAVE); null when no drag is
// under way or it has been dropped.
PDRAGINFO AccessCurrentDragInfo();

}  // namespace os2::pm
