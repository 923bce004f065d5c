#pragma once

#include "Tessera/ScalarField.h"

#include <string>

namespace BufferApi {
class I_Frame;
}

namespace DataObjects {

// Writes the field's values into plane z of the frame's typed scalar of the name and its
// intensity scale into the component's scale. The typed scalar is made when missing and
// replaced (all planes, zeros) when it has another element type; replacing is refused on
// a frame of more than one plane. Plane z and the field's size are checked before
// anything changes.
void CopyScalarFieldToFrameTypedScalar(const ScalarFieldVariant& field, BufferApi::I_Frame& frame,
                                       const std::string& name, unsigned int z);
template <class T>
void CopyScalarFieldToFrameTypedScalarT(const ScalarField<T>& field, BufferApi::I_Frame& frame,
                                        const std::string& name, unsigned int z);

} // namespace DataObjects
