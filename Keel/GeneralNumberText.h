#pragma once

#include <locale>
#include <string>

namespace RTE::Private {

// Appends value rounded to precision significant digits, in the general form ("{:.{}g}"),
// or with the decimal point of locale ("{:.{}L}") when one is given.
void AppendGeneral(std::string& text, double value, unsigned int precision, const std::locale* locale);

} // namespace RTE::Private
