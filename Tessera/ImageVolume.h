#pragma once

#include "Tessera/Image.h"
#include "Tessera/ImageVolumeVariant.h"

#include "Keel/Point3T.h"
#include "Keel/Size3T.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

// z-planes of pixel type T: plane z is an Image<T>. Every plane holds the volume's one
// attribute set and four scale objects (those of plane 0); pixels, masks and scalar
// fields are per plane. A volume whose planes view foreign memory takes new values but
// never a new size. Instantiated for unsigned char, unsigned short, int, unsigned int,
// float and double.
template <class T>
class ImageVolume : public ImageVolumeVariant
{
public:
    using Planes = std::vector<std::shared_ptr<Image<T>>>;

    // depth new planes sharing a new attribute set and plane 0's scales; without a value
    // the voxels are not set.
    ImageVolume(const Math::Size3T<unsigned int>& size, bool maskValid);
    ImageVolume(const Math::Size3T<unsigned int>& size, T value, bool maskValid);
    ImageVolume(unsigned int width, unsigned int height, unsigned int depth, bool maskValid);
    // One plane with the image's own attributes and scales.
    explicit ImageVolume(Image<T>&& plane);
    explicit ImageVolume(std::shared_ptr<Image<T>> plane);
    // Planes that agree in scales, size and scalar field names; afterwards all of them
    // hold plane 0's attribute set and scales (the caller's shared images too).
    explicit ImageVolume(std::vector<Image<T>>&& planes);
    explicit ImageVolume(std::vector<std::unique_ptr<Image<T>>>&& planes);
    explicit ImageVolume(const Planes& planes);
    // A deep copy that shares nothing.
    ImageVolume(const ImageVolume& other);
    // Takes the other's planes; the other is left without any.
    ImageVolume(ImageVolume&& other) noexcept;
    // A free-standing copy with every value converted to T.
    template <class S>
    explicit ImageVolume(const ImageVolume<S>& other);
    ~ImageVolume() override;

    ImageVolume& operator=(const ImageVolume& other);
    void DeepCopyFrom(const ImageVolume& other);
    ImageVolume& operator=(ImageVolume&& other);
    void MoveFrom(ImageVolume&& other);
    ImageVolume& operator=(T value);
    void Assign(const ImageVolumeVariant& other) override;
    std::unique_ptr<ImageVolumeVariant> CreateCopy() const override;

    ImageVolume& operator*=(double x);
    ImageVolume& operator+=(double x);
    ImageVolume& operator-=(double x);
    ImageVolume& operator/=(double x);
    ImageVolume operator*(double x) const;
    ImageVolume operator+(double x) const;
    ImageVolume operator-(double x) const;
    ImageVolume operator/(double x) const;

    Mv::LinearScale& GetScaleX() override { return m_planes.front()->GetScaleX(); }
    const Mv::LinearScale& GetScaleX() const override { return m_planes.front()->GetScaleX(); }
    void SetScaleX(const Mv::LinearScale& scale) override { m_planes.front()->SetScaleX(scale); }
    Mv::LinearScale& GetScaleY() override { return m_planes.front()->GetScaleY(); }
    const Mv::LinearScale& GetScaleY() const override { return m_planes.front()->GetScaleY(); }
    void SetScaleY(const Mv::LinearScale& scale) override { m_planes.front()->SetScaleY(scale); }
    Mv::LinearScale& GetScaleZ() override { return m_planes.front()->GetScaleZ(); }
    const Mv::LinearScale& GetScaleZ() const override { return m_planes.front()->GetScaleZ(); }
    void SetScaleZ(const Mv::LinearScale& scale) override { m_planes.front()->SetScaleZ(scale); }
    Mv::LinearScale& GetScaleI() override { return m_planes.front()->GetScaleI(); }
    const Mv::LinearScale& GetScaleI() const override { return m_planes.front()->GetScaleI(); }
    void SetScaleI(const Mv::LinearScale& scale) override { m_planes.front()->SetScaleI(scale); }
    const Attributes& GetAttributes() const override { return m_planes.front()->GetAttributes(); }
    Attributes& GetAttributes() override { return m_planes.front()->GetAttributes(); }
    void SetAttributes(const Attributes& attributes) override { m_planes.front()->SetAttributes(attributes); }

    Math::Size3T<unsigned int> GetSize() const override;
    unsigned int GetWidth() const override { return m_planes.front()->GetWidth(); }
    unsigned int GetHeight() const override { return m_planes.front()->GetHeight(); }
    unsigned int GetDepth() const override { return static_cast<unsigned int>(m_planes.size()); }
    E_DataType GetDataType() const override;
    std::uint64_t size() const { return m_planes.size(); }
    bool empty() const { return m_planes.empty(); }

    // "z-plane does not exist" for z at or beyond the depth.
    const Image<T>& getPlane(unsigned int z) const override;
    Image<T>& getPlane(unsigned int z) override;
    std::shared_ptr<ImageVariant> getPlaneSPtr(unsigned int z) const override;
    std::shared_ptr<Image<T>> getPlaneSPtrT(unsigned int z) const;
    std::shared_ptr<Image<T>>& operator[](std::uint64_t index) { return m_planes[index]; }
    const std::shared_ptr<Image<T>>& operator[](std::uint64_t index) const { return m_planes[index]; }
    typename Planes::iterator begin() { return m_planes.begin(); }
    typename Planes::iterator end() { return m_planes.end(); }
    typename Planes::const_iterator begin() const { return m_planes.begin(); }
    typename Planes::const_iterator end() const { return m_planes.end(); }

    T GetVoxel(unsigned int x, unsigned int y, unsigned int z) const { return m_planes[z]->GetPixel(x, y); }
    T GetVoxel(const Math::Point3T<unsigned int>& p) const { return GetVoxel(p.x, p.y, p.z); }
    void SetVoxel(unsigned int x, unsigned int y, unsigned int z, T value) { m_planes[z]->SetPixel(x, y, value); }
    void SetVoxel(const Math::Point3T<unsigned int>& p, T value) { SetVoxel(p.x, p.y, p.z, value); }
    bool IsMaskValid(unsigned int x, unsigned int y, unsigned int z) const { return m_planes[z]->IsMaskValid(x, y); }
    bool IsMaskValid(const Math::Point3T<unsigned int>& p) const { return IsMaskValid(p.x, p.y, p.z); }
    void SetMaskValid(unsigned int x, unsigned int y, unsigned int z, bool valid)
    {
        m_planes[z]->SetMaskValid(x, y, valid);
    }
    void SetMaskValid(const Math::Point3T<unsigned int>& p, bool valid) { SetMaskValid(p.x, p.y, p.z, valid); }
    bool IsValidPosition(unsigned int x, unsigned int y, unsigned int z) const
    {
        return z < GetDepth() && x < GetWidth() && y < GetHeight();
    }
    bool IsValidPosition(const Math::Point3T<unsigned int>& p) const { return IsValidPosition(p.x, p.y, p.z); }

    // True when every plane owns its pixel memory.
    bool HasOwnerShip() const;
    // The checks of DeepCopyFrom and MoveFrom, run without writing anything, so that a
    // caller assigning many volumes can refuse before the first one takes values.
    void VerifyDeepCopyFrom(const ImageVolume& other) const;
    void VerifyMoveFrom(const ImageVolume& other) const;

private:
    void VerifyZPlanes() const;
    void ShareAttributesForAllXYPlanes(std::shared_ptr<Attributes> attributes);
    void ShareScalesOverAllXYPlanes();
    // Planes 0 and on share an in-memory copy of the attributes given and plane 0's scales.
    void ShareCopiedParts(const Attributes& attributes);
    // Every plane's size against its partner's, before anything is written.
    template <class S>
    void VerifyPlaneSizes(const ImageVolume<S>& other) const;

    Planes m_planes;

    template <class>
    friend class ImageVolume;
};

extern template class ImageVolume<unsigned char>;
extern template class ImageVolume<unsigned short>;
extern template class ImageVolume<int>;
extern template class ImageVolume<unsigned int>;
extern template class ImageVolume<float>;
extern template class ImageVolume<double>;

} // namespace DataObjects
