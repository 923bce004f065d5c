#pragma once

#include "Tessera/ImageData.h"
#include "Tessera/ImageVariant.h"

#include "Keel/MemoryBlock.h"
#include "Keel/Point2T.h"
#include "Keel/Size2T.h"

#include <cstdint>
#include <memory>

namespace DataObjects {

// An image of pixel type T: shared pixel data, a mask strategy of its own, four shared
// axis scales (X, Y, Z and intensity), a shared attribute set and shared scalar fields.
// Parts handed out through the shared accessors or handed in are the same object in
// every holder. Pixel and mask access checks no position. Instantiated for unsigned
// char, unsigned short, int, unsigned int, float and double.
template <class T>
class Image : public ImageVariant
{
public:
    using value_type = T;
    using ScalePtr = std::shared_ptr<Mv::LinearScale>;

    // Own pixels, an instant mask (all valid with maskValid, else not set), preset scales,
    // an empty attribute set and empty scalar fields of the size.
    Image(const Math::Size2T<unsigned int>& size, T value, bool maskValid);
    Image(const Math::Size2T<unsigned int>& size, bool maskValid);
    Image(unsigned int width, unsigned int height, T value, bool maskValid);
    Image(unsigned int width, unsigned int height, bool maskValid);
    // The caller's pixels, taken over (freed as an array of T) or viewed.
    Image(T* data, const Math::Size2T<unsigned int>& size, bool takeOwnership, bool maskValid);
    Image(T* data, unsigned int width, unsigned int height, bool takeOwnership, bool maskValid);
    // Views onto the caller's pixels and mask elements.
    Image(T* data, bool* mask, unsigned int width, unsigned int height);
    // A view onto the caller's pixels holding the parts given, which it shares; every part
    // must be there and of the image's size.
    Image(T* data, const Math::Size2T<unsigned int>& size, std::shared_ptr<Mask> mask, ScalePtr scaleX,
          ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI, std::shared_ptr<Attributes> attributes,
          std::shared_ptr<ScalarFields> scalarFields);
    // The same with a mask strategy of the image's own, which must give masks of its size.
    Image(T* data, const Math::Size2T<unsigned int>& size, std::unique_ptr<MaskStrategy> mask, ScalePtr scaleX,
          ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI, std::shared_ptr<Attributes> attributes,
          std::shared_ptr<ScalarFields> scalarFields);
    // The data and mask moved in; data of another pixel type is refused, not converted.
    Image(ImageData<T>&& data, Mask&& mask);
    Image(ImageDataVariant&& data, Mask&& mask);
    // With an all-valid mask.
    explicit Image(ImageDataVariant&& data);
    Image(ImageDataVariant&& data, std::unique_ptr<MaskStrategy> mask);
    // Own pixels converted from data of any pixel type and a copy of the mask.
    Image(const ImageDataVariant& data, const Mask& mask);
    // Shares data (which must be of T) and mask.
    Image(std::shared_ptr<ImageDataVariant> data, std::shared_ptr<Mask> mask);
    // Pixels in the block, which must hold width x height of them.
    Image(std::unique_ptr<RTE::MemoryBlock> block, std::unique_ptr<MaskStrategy> mask, unsigned int width,
          unsigned int height);
    // A deep copy that shares nothing; its mask is made only when it is used.
    Image(const Image& other);
    // Takes every part; other holds nothing afterwards and may only be destroyed.
    Image(Image&& other) noexcept;
    // A free-standing copy of an image of any pixel type: own pixels (values converted to T
    // with copyData, else not set), an instant mask (the source's with copyMask, else all
    // valid), new scales, attributes and scalar fields holding the source's.
    template <class S>
    Image(const Image<S>& source, bool copyData, bool copyMask);
    ~Image() override;

    Image& operator=(const Image& other);
    Image& operator=(Image&& other);
    // Every pixel set to the value; nothing else changes.
    Image& operator=(T value);
    // An image owning its pixels takes the other's parts over; a view receives the other's
    // values into the memory it shows.
    void MoveFrom(Image&& other);
    // Pixels, mask, scales, attributes and scalar fields of an image of any pixel type and
    // of the same size, copied into the parts this image holds.
    template <class S>
    void CopyFrom(const Image<S>& source);
    void Assign(const ImageVariant& other) override;
    // The source's mask values; a mask never made counts as all valid.
    void CopyMaskFrom(const ImageVariant& source);
    void CopyScalesFrom(const ImageVariant& source);
    std::unique_ptr<ImageVariant> CreateCopy() const override;

    const Mask& GetMask() const override;
    Mask& GetMask() override;
    std::shared_ptr<const Mask> GetMaskSPtr() const override;
    std::shared_ptr<Mask> GetMaskSPtr() override;
    bool IsMaskSpawned() const override;
    void ReplaceMaskStrategy(std::unique_ptr<MaskStrategy> strategy) override;
    bool IsMaskValid(unsigned int x, unsigned int y) const;
    bool IsMaskValid(const Math::Point2T<unsigned int>& position) const { return IsMaskValid(position.x, position.y); }
    void SetMaskValid(unsigned int x, unsigned int y, bool valid);
    void SetMaskValid(const Math::Point2T<unsigned int>& position, bool valid)
    {
        SetMaskValid(position.x, position.y, valid);
    }

    E_DataType GetDataType() const override;
    const Mv::LinearScale& GetScaleX() const override { return *m_scaleX; }
    Mv::LinearScale& GetScaleX() override { return *m_scaleX; }
    void SetScaleX(const Mv::LinearScale& scale) override;
    const Mv::LinearScale& GetScaleY() const override { return *m_scaleY; }
    Mv::LinearScale& GetScaleY() override { return *m_scaleY; }
    void SetScaleY(const Mv::LinearScale& scale) override;
    const Mv::LinearScale& GetScaleZ() const override { return *m_scaleZ; }
    Mv::LinearScale& GetScaleZ() override { return *m_scaleZ; }
    void SetScaleZ(const Mv::LinearScale& scale) override;
    const Mv::LinearScale& GetScaleI() const override { return *m_scaleI; }
    Mv::LinearScale& GetScaleI() override { return *m_scaleI; }
    void SetScaleI(const Mv::LinearScale& scale) override;
    ScalePtr GetScaleXShared() const { return m_scaleX; }
    ScalePtr GetScaleYShared() const { return m_scaleY; }
    ScalePtr GetScaleZShared() const { return m_scaleZ; }
    ScalePtr GetScaleIShared() const { return m_scaleI; }
    // The image holds the given scale objects from now on.
    void SetSharedScales(ScalePtr scaleX, ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI);

    const Attributes& GetAttributes() const override { return *m_attributes; }
    Attributes& GetAttributes() override { return *m_attributes; }
    std::shared_ptr<Attributes> GetAttributesSPtr() const { return m_attributes; }
    void SetAttributes(const Attributes& attributes) override;
    // Exchanges the image's attribute set with the caller's.
    void SwapAttributes(std::shared_ptr<Attributes>& attributes);
    const ScalarFields& GetScalarFields() const override { return *m_scalarFields; }
    ScalarFields& GetScalarFields() override { return *m_scalarFields; }

    const ImageData<T>& GetImageData() const override { return *m_data; }
    ImageData<T>& GetImageData() override { return *m_data; }
    std::shared_ptr<const ImageDataVariant> GetImageDataSPtr() const override { return m_data; }
    std::shared_ptr<ImageDataVariant> GetImageDataSPtr() override { return m_data; }
    const Math::Size2T<unsigned int>& GetSize() const override { return m_data->GetSize(); }
    unsigned int GetWidth() const override { return m_data->GetWidth(); }
    unsigned int GetHeight() const override { return m_data->GetHeight(); }

    T* GetRawPointer() { return m_data->GetRawPointer(); }
    const T* GetRawPointer() const { return m_data->GetRawPointer(); }
    T* begin() { return m_data->begin(); }
    const T* begin() const { return m_data->begin(); }
    T* end() { return m_data->end(); }
    const T* end() const { return m_data->end(); }
    std::uint64_t size() const { return m_data->size(); }
    bool empty() const { return m_data->empty(); }
    T& operator[](const Math::Point2T<unsigned int>& position) { return (*m_data)[position]; }
    T operator[](const Math::Point2T<unsigned int>& position) const { return (*m_data)[position]; }
    T& operator[](std::uint64_t index) { return (*m_data)[index]; }
    const T& operator[](std::uint64_t index) const { return (*m_data)[index]; }
    T& operator()(unsigned int x, unsigned int y) { return (*m_data)(x, y); }
    T operator()(unsigned int x, unsigned int y) const { return (*m_data)(x, y); }
    T GetPixel(const Math::Point2T<unsigned int>& position) const { return m_data->GetPixel(position); }
    T GetPixel(unsigned int x, unsigned int y) const { return m_data->GetPixel(x, y); }
    void SetPixel(const Math::Point2T<unsigned int>& position, const T& value) { m_data->SetPixel(position, value); }
    void SetPixel(unsigned int x, unsigned int y, const T& value) { m_data->SetPixel(x, y, value); }

    // The pixel arithmetic of the image data; mask, scales and the rest stay.
    Image& operator*=(double x);
    Image& operator+=(double x);
    Image& operator-=(double x);
    Image& operator/=(double x);
    Image operator*(double x) const;
    Image operator+(double x) const;
    Image operator-(double x) const;
    Image operator/(double x) const;
    // Pixel by pixel quotient, valid where both images are valid; sizes must agree.
    Image operator/(const Image& divisor) const;

private:
    // The parts of a new image around its pixel data and mask strategy: preset scales, an
    // empty attribute set and empty scalar fields of the data's size.
    Image(std::shared_ptr<ImageData<T>> data, std::unique_ptr<MaskStrategy> mask);

    // Members are released in the reverse order: scalar fields, attributes, scales I to X,
    // mask strategy, pixel data.
    std::shared_ptr<ImageData<T>> m_data;
    std::unique_ptr<MaskStrategy> m_mask;
    ScalePtr m_scaleX;
    ScalePtr m_scaleY;
    ScalePtr m_scaleZ;
    ScalePtr m_scaleI;
    std::shared_ptr<Attributes> m_attributes;
    std::shared_ptr<ScalarFields> m_scalarFields;

    template <class>
    friend class Image;
};

extern template class Image<unsigned char>;
extern template class Image<unsigned short>;
extern template class Image<int>;
extern template class Image<unsigned int>;
extern template class Image<float>;
extern template class Image<double>;

} // namespace DataObjects
