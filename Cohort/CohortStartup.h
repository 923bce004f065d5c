#pragma once

#include <string>
#include <vector>

namespace SetApi::Private {

// What the library registers at load, one entry per row of its registration table, in load order.
std::vector<std::string> loadRegistrations();

} // namespace SetApi::Private
