#pragma once

namespace DataObjects {
class Attributes;
}

namespace SetApi::Private {

// Adds every attribute of source to target; with overwrite a name present in both takes the
// source's value, without it the target's value stays.
void mergeAttributes(DataObjects::Attributes& target, const DataObjects::Attributes& source, bool overwrite);

} // namespace SetApi::Private
