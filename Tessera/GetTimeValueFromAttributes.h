#pragma once

#include <string>

namespace DataObjects {

class Attributes;

// The number at the start of the named attribute's text, in microseconds; a unit behind it
// is ignored, a text without a number reads 0. Throws RTE::Exception when the attribute is missing.
double GetTimeValue(const Attributes& attributes, const std::string& name);

} // namespace DataObjects
