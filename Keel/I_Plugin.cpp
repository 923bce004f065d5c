#include "Keel/I_Plugin.h"

namespace RTE {

// Out of line so that the type information lives in this library alone.
I_Plugin::~I_Plugin() = default;
I_CreationContext::~I_CreationContext() = default;

} // namespace RTE
