#pragma once

#include "Geometry.h"

namespace sonotime {

// The printed display's box on a page with the drawing rectangle `page`: five sixths of the
// page's width (or less), centred, and never higher than three quarters of its own width.
Rect PrintBox(const Rect& page);

}  // namespace sonotime
