/*
 * Defines the virtual destructor of the non-owning plane reference.
 */
#include "Stratum/C_ImagePlaneAccess.h"

namespace BufferApi {

C_ImagePlaneAccess::~C_ImagePlaneAccess() = default;

} // namespace BufferApi
