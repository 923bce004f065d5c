#pragma once

#include "Tessera/ScalarField.h"

#include <memory>
#include <string>

namespace BufferApi {
class I_Frame;
}

namespace DataObjects {

// Whether the frame has the typed scalar of the name (planes are not looked at).
bool ContainsScalarField(const BufferApi::I_Frame& frame, const std::string& name);
// A field viewing plane z of the typed scalar of the name; the frame must outlive it.
std::unique_ptr<ScalarFieldVariant> GetScalarField(BufferApi::I_Frame& frame, const std::string& name,
                                                   unsigned int z);

namespace Private {

// A scalar field over plane z of the frame's typed scalar of the name: its values are
// the plane's memory and its intensity scale writes every change back into the
// component's scale. Copies are ordinary fields; the frame must outlive the view.
template <class T>
class ScalarFieldOnFrame : public ScalarField<T>
{
public:
    ScalarFieldOnFrame(BufferApi::I_Frame& frame, const std::string& name, unsigned int z);
    ~ScalarFieldOnFrame() override;
};

extern template class ScalarFieldOnFrame<unsigned char>;
extern template class ScalarFieldOnFrame<unsigned short>;
extern template class ScalarFieldOnFrame<int>;
extern template class ScalarFieldOnFrame<unsigned int>;
extern template class ScalarFieldOnFrame<float>;
extern template class ScalarFieldOnFrame<double>;

} // namespace Private

} // namespace DataObjects
