#pragma once

#include <cstdint>

namespace RTE {

// Steps that readers of collections take per item read (children looked at, steps tried),
// summed over the process, so that tests can check that the work grows linearly with the
// items. One relaxed atomic addition per lookup, not per step.
std::uint64_t ReadWork();
void AddReadWork(std::uint64_t steps);

} // namespace RTE
