#pragma once

#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include <memory>
#include <string>

namespace BufferApi {
class I_Frame;
}

namespace DataObjects {

// Adds to fields one field per typed scalar of the frame, in component order, each taking
// over the memory of plane z of its component (which holds none afterwards); the frame
// keeps its components. Every typed scalar is checked (plane z, element type, size, memory,
// and whether the container accepts it) before the first plane gives its memory up, so a
// refused call leaves the frame whole and the container as it was.
void MoveScalarFieldFromFrame(ScalarFields& fields, BufferApi::I_Frame&& frame, unsigned int z);
// A new container of the frame's size holding the frame's typed scalars of plane z, taken
// over as MoveScalarFieldFromFrame takes them.
std::unique_ptr<ScalarFields> GetScalarFields(BufferApi::I_Frame&& frame, unsigned int z);

namespace Private {

// Every check of MoveScalarFieldFromFrame for fields of the size, without taking anything.
void VerifyScalarFieldsMovable(const BufferApi::I_Frame& frame, unsigned int z,
                               const Math::Size2T<unsigned int>& size);

// A scalar field owning the memory that plane z of the frame's typed scalar of the name
// handed over, with a copy of the component's scale; nothing ties it to the frame.
template <class T>
class ScalarFieldMovedFromFrame : public ScalarField<T>
{
public:
    ScalarFieldMovedFromFrame(BufferApi::I_Frame&& frame, const std::string& name, unsigned int z);
    ~ScalarFieldMovedFromFrame() override;
};

extern template class ScalarFieldMovedFromFrame<unsigned char>;
extern template class ScalarFieldMovedFromFrame<unsigned short>;
extern template class ScalarFieldMovedFromFrame<int>;
extern template class ScalarFieldMovedFromFrame<unsigned int>;
extern template class ScalarFieldMovedFromFrame<float>;
extern template class ScalarFieldMovedFromFrame<double>;

} // namespace Private

} // namespace DataObjects
