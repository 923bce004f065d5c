#pragma once

#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorFieldData.h"
#include "Tessera/VectorVolume.h"

namespace DataObjects {

// Reduction of multi-choice vector data to one choice: each position keeps the vector of
// its selected choice when it is enabled, and is disabled with a zero vector otherwise;
// active-choice codes and processing flags are not carried over. Data that already has
// one choice is copied unchanged. Every result owns its data, except where an rvalue
// argument with one choice is moved into it.

// Only the vectors: no flags, mask, scales, attributes or scalar fields.
VectorFieldData createSingleChoiceDataFromMultiChoice(const VectorField& field);

// The field with its scales, attributes, mask and scalar fields.
VectorField createSingleChoiceFromMultiChoice(const VectorField& field);

// Every plane reduced; the planes share one attribute set and one set of scales.
VectorVolume createSingleChoiceFromMultiChoice(const VectorVolume& volume);
// Moved when it has one choice; otherwise reduced and left as it is.
VectorVolume createSingleChoiceFromMultiChoice(VectorVolume&& volume);

// Every frame reduced, with a copy of the global attributes; the frames must agree in
// shape, and a buffer without frames is refused.
VectorBuffer createSingleChoiceFromMultiChoice(const VectorBuffer& buffer);
// Moved (with its destruction callback) when it has no frames or only one-choice frames;
// otherwise reduced and left as it is.
VectorBuffer createSingleChoiceFromMultiChoice(VectorBuffer&& buffer);

} // namespace DataObjects
