#pragma once

#include "Trellis/LinearScale.h"

#include <QString>

#include <cstddef>

// The text and record forms in which buffer files hold a linear scale.
namespace ScaleForm {

// Factor 1, offset 0, unit "pixel", no description.
Mv::LinearScale DefaultPixelScale();
void RemoveUnitBrackets(Mv::LinearScale& scale);
// factor LF offset LF unit LF description, numbers with six significant digits.
QString ToText(const Mv::LinearScale& scale);
// "%g %g" NUL unit NUL description NUL (Latin-1); returns its length, or minus the length
// when destination is null or smaller than that.
int ToRecord(const Mv::LinearScale& scale, char* destination, int capacity);

// Applies a record of size bytes; a record whose first byte is NUL changes nothing.
void ApplyRecord(const char* record, std::size_t size, Mv::LinearScale& scale);
// Applies scale text; an empty text changes nothing.
void ApplyText(const QString& text, Mv::LinearScale& scale);

} // namespace ScaleForm
