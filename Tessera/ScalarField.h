#pragma once

#include "Tessera/ImageData.h"
#include "Tessera/ScalarFieldVariant.h"

#include "Trellis/LinearScale.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace DataObjects {

// A scalar field of pixel type T: shared pixel data and a shared intensity scale.
// Copies never share a scale object with their source. Instantiated for unsigned char,
// unsigned short, int, unsigned int, float and double.
template <class T>
class ScalarField : public ScalarFieldVariant
{
public:
    // Takes the other's data and scale; the other keeps neither.
    ScalarField(ScalarField&& other) noexcept;
    ScalarField(ImageData<T>&& data, const Mv::LinearScale& scale);
    // Takes the data given; an empty pointer leaves the field without data.
    ScalarField(std::unique_ptr<ImageData<T>>&& data, const Mv::LinearScale& scale);
    ScalarField(const ScalarField& other);
    ScalarField(const ImageData<T>& data, const Mv::LinearScale& scale);
    // Values not set.
    ScalarField(const Math::Size2T<unsigned int>& size, const Mv::LinearScale& scale);
    ScalarField(unsigned int width, unsigned int height, const Mv::LinearScale& scale);
    // The memory at data, freed as an array of T when takeOwnership is set, else viewed.
    ScalarField(unsigned int width, unsigned int height, T* data, bool takeOwnership,
                const Mv::LinearScale& scale);
    ~ScalarField() override;

    // Values into this field's memory and scale values into its scale object; sizes must agree.
    ScalarField& operator=(const ScalarField& other);
    // An owning field takes the other's memory, a view shares the other's data instead;
    // both then share the other's scale object.
    ScalarField& operator=(ScalarField&& other) noexcept;

    const Math::Size2T<unsigned int>& GetSize() const override { return m_data->GetSize(); }
    unsigned int GetWidth() const override { return m_data->GetWidth(); }
    unsigned int GetHeight() const override { return m_data->GetHeight(); }
    const Mv::LinearScale& GetScaleI() const override { return *m_scale; }
    void SetScaleI(const Mv::LinearScale& scale) override;
    std::unique_ptr<ScalarFieldVariant> CreateCopy() const override;
    std::unique_ptr<ScalarFieldVariant> MoveFrom() override;
    void DeepCopyFrom(const ScalarFieldVariant& source) override;
    void InitializeWithZeros() override;
    ImageDataVariant& GetData() override { return *m_data; }
    const ImageDataVariant& GetData() const override { return *m_data; }
    std::shared_ptr<ImageDataVariant> ShareData() override { return m_data; }
    std::shared_ptr<const ImageDataVariant> ShareData() const override { return m_data; }
    E_DataType GetDataType() const override;
    bool HasSameType(const ScalarFieldVariant& other) const override;
    void Assign(const ScalarFieldVariant& source) override;

    // The values of data, which must have the field's size, into the field's memory.
    void SetData(const ImageData<T>& data);
    ImageData<T>& GetDataT() { return *m_data; }
    const ImageData<T>& GetDataT() const { return *m_data; }
    std::shared_ptr<const ImageData<T>> GetSharedDataT() const { return m_data; }
    T GetPixel(unsigned int x, unsigned int y) const { return m_data->GetPixel(x, y); }
    void SetPixel(unsigned int x, unsigned int y, T value) { m_data->SetPixel(x, y, value); }
    T& operator[](std::uint64_t index) { return (*m_data)[index]; }
    const T& operator[](std::uint64_t index) const { return (*m_data)[index]; }
    T* begin() { return m_data->begin(); }
    const T* begin() const { return m_data->begin(); }
    T* end() { return m_data->end(); }
    const T* end() const { return m_data->end(); }
    std::uint64_t size() const { return m_data->size(); }
    bool empty() const { return m_data->empty(); }

protected:
    // For fields whose data and scale a derived class provides.
    ScalarField();

    std::shared_ptr<ImageData<T>> m_data;
    std::shared_ptr<Mv::LinearScale> m_scale;
};

template <class T>
bool IsScalarFieldOfType(const ScalarFieldVariant& field);

// The same object as a field of T; "bad scalar field cast" when its pixel type is another.
template <class T>
ScalarField<T>& CastScalarFieldTo(ScalarFieldVariant& field);
template <class T>
const ScalarField<T>& CastScalarFieldTo(const ScalarFieldVariant& field);
template <class T>
ScalarField<T>&& CastScalarFieldTo(ScalarFieldVariant&& field);
// Shares the object when its pixel type is T, else empty.
template <class T>
std::shared_ptr<ScalarField<T>> CastScalarFieldTo(const std::shared_ptr<ScalarFieldVariant>& field);
template <class T>
std::shared_ptr<const ScalarField<T>> CastScalarFieldTo(const std::shared_ptr<const ScalarFieldVariant>& field);

// A field of T with the source's values converted by the value rule of the pixel types
// and a copy of its scale.
template <class T>
ScalarField<T> CreateScalarFieldCopyOfType(const ScalarFieldVariant& source);
// A source of T is moved out (it keeps no data); any other is converted and left as it is.
template <class T>
ScalarField<T> CastOrCreateScalarFieldCopyOfType(ScalarFieldVariant&& source);
// A field of T shared as it is; any other converted into a new field.
template <class T>
std::shared_ptr<const ScalarField<T>> CastOrCreateScalarFieldCopyOfType(
    const std::shared_ptr<const ScalarFieldVariant>& source);

// source's values and scale into destination, which must be of the same pixel type and size.
void Assign(const ScalarFieldVariant& source, ScalarFieldVariant& destination);

// "DT_BYTE", "DT_DOUBLE", "DT_FLOAT", "DT_INT32", "DT_UINT32", "DT_WORD"; nothing for others.
std::ostream& operator<<(std::ostream& stream, E_DataType type);

extern template class ScalarField<unsigned char>;
extern template class ScalarField<unsigned short>;
extern template class ScalarField<int>;
extern template class ScalarField<unsigned int>;
extern template class ScalarField<float>;
extern template class ScalarField<double>;

} // namespace DataObjects
