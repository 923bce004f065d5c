#pragma once

namespace DataObjects {
class Attributes;
}

namespace SetApi {

// Brings acquisition times into the current form, in place: a scalar "Acq.Time" becomes a list
// of one, and the older "AcqTime" gives way to the list "Acq.Time". True when anything changed.
bool ConvertAcqTimeAttribute(DataObjects::Attributes& attributes);

} // namespace SetApi
