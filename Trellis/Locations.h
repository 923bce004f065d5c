#pragma once

#include "Trellis/Path.h"

namespace Mv::Locations {

// The application family's folder under the user's application-data folder
// ("APPDATA"); relative when that variable is unset.
Path appDataPath();

} // namespace Mv::Locations
