/*
 * Builds, copies, converts and scales a stack of images as one volume. Constructors given several
 * planes refuse sets that do not fit together, then give all of them one attribute set and plane
 * 0's four scales, so that a write through plane 0 reaches the whole stack. A deep copy writes
 * into the existing planes when the sizes match; a move takes over the other's planes when this
 * volume owns its memory. Both run their checks before the first write, and Assign picks between
 * them by the source's pixel type.
 */
#include "Tessera/ImageVolume.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace DataObjects {

namespace {

const QString noPlane = QStringLiteral("ImageVolume must have at least one z-plane");
const QString nullPlane = QStringLiteral("Given plane data pointer is null!");

// Names are sorted so that planes whose fields are listed in a different order still compare
// equal: {b, a} and {a, b} both come out as {a, b}.
QList<QString> SortedFieldNames(const ImageVariant& plane)
{
    QList<QString> names = plane.GetScalarFields().GetNames();
    std::sort(names.begin(), names.end());
    return names;
}

bool SameSize(const Math::Size3T<unsigned int>& a, const Math::Size3T<unsigned int>& b)
{
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

} // namespace

template <class T>
ImageVolume<T>::ImageVolume(const Math::Size3T<unsigned int>& size, bool maskValid)
{
    // Width, height, attributes and scales are read from plane 0, so a volume without planes could
    // not answer for them.
    RTE_VERIFY(size.depth != 0, noPlane);
    m_planes.reserve(size.depth);
    for (unsigned int z = 0; z < size.depth; ++z)
        m_planes.push_back(std::make_shared<Image<T>>(size.width, size.height, maskValid));
    ShareAttributesForAllXYPlanes(std::make_shared<AttributesContainer>());
    ShareScalesOverAllXYPlanes();
}

template <class T>
ImageVolume<T>::ImageVolume(const Math::Size3T<unsigned int>& size, T value, bool maskValid)
    : ImageVolume(size, maskValid)
{
    *this = value;
}

template <class T>
ImageVolume<T>::ImageVolume(unsigned int width, unsigned int height, unsigned int depth, bool maskValid)
    : ImageVolume(Math::Size3T<unsigned int>(width, height, depth), maskValid)
{
}

template <class T>
ImageVolume<T>::ImageVolume(Image<T>&& plane)
{
    m_planes.push_back(std::make_shared<Image<T>>(std::move(plane)));
}

template <class T>
ImageVolume<T>::ImageVolume(std::shared_ptr<Image<T>> plane)
{
    RTE_VERIFY(plane, noPlane);
    m_planes.push_back(std::move(plane));
}

// The images are moved out of the caller's vector before the plane checks run, so after a refusal
// for differing planes the vector holds moved-from images.
template <class T>
ImageVolume<T>::ImageVolume(std::vector<Image<T>>&& planes)
{
    RTE_VERIFY(!planes.empty(), noPlane);
    m_planes.reserve(planes.size());
    for (Image<T>& plane : planes)
        m_planes.push_back(std::make_shared<Image<T>>(std::move(plane)));
    // Has to come before the sharing: once all planes hold plane 0's scales, a differing scale
    // could no longer be seen.
    VerifyZPlanes();
    ShareAttributesForAllXYPlanes(m_planes.front()->GetAttributesSPtr());
    ShareScalesOverAllXYPlanes();
}

template <class T>
ImageVolume<T>::ImageVolume(std::vector<std::unique_ptr<Image<T>>>&& planes)
{
    RTE_VERIFY(!planes.empty(), noPlane);
    m_planes.reserve(planes.size());
    for (std::unique_ptr<Image<T>>& plane : planes) {
        RTE_VERIFY(plane, nullPlane);
        m_planes.push_back(std::move(plane));
    }
    VerifyZPlanes();
    ShareAttributesForAllXYPlanes(m_planes.front()->GetAttributesSPtr());
    ShareScalesOverAllXYPlanes();
}

// Copies the pointers, not the images, so the volume and the caller hold the same planes. The null
// check covers the whole list first because VerifyZPlanes reads plane 0 before its loop.
template <class T>
ImageVolume<T>::ImageVolume(const Planes& planes)
{
    RTE_VERIFY(!planes.empty(), noPlane);
    for (const auto& plane : planes)
        RTE_VERIFY(plane, nullPlane);
    m_planes = planes;
    VerifyZPlanes();
    ShareAttributesForAllXYPlanes(m_planes.front()->GetAttributesSPtr());
    ShareScalesOverAllXYPlanes();
}

// The images are copied one by one, so the copies are joined again at the end under a new
// attribute set and the scales of the new plane 0.
template <class T>
ImageVolume<T>::ImageVolume(const ImageVolume& other) : ImageVolumeVariant(other)
{
    m_planes.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        m_planes.push_back(std::make_shared<Image<T>>(*plane));
    ShareCopiedParts(other.GetAttributes());
}

// Leaves the other with depth 0. Its size, scale and attribute getters read plane 0 and must not
// be called until planes have been moved in again, which MoveFrom accepts, since a volume without
// planes counts as owning.
template <class T>
ImageVolume<T>::ImageVolume(ImageVolume&& other) noexcept : m_planes(std::move(other.m_planes))
{
    other.m_planes.clear();
}

template <class T>
template <class S>
ImageVolume<T>::ImageVolume(const ImageVolume<S>& other)
{
    m_planes.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        m_planes.push_back(std::make_shared<Image<T>>(*plane, true, true));
    ShareCopiedParts(other.GetAttributes());
}

template <class T>
ImageVolume<T>::~ImageVolume() = default;

// Takes plane 0 as the pattern and holds each plane against it. Expects at least one plane.
template <class T>
void ImageVolume<T>::VerifyZPlanes() const
{
    const Image<T>& first = *m_planes.front();
    const QList<QString> names = SortedFieldNames(first);
    for (const auto& plane : m_planes) {
        RTE_VERIFY(plane, QStringLiteral("z-plane is NULL"));
        RTE_VERIFY(plane->GetScaleX() == first.GetScaleX(), QStringLiteral("x axis has different scaling."));
        RTE_VERIFY(plane->GetScaleY() == first.GetScaleY(), QStringLiteral("y axis has different scaling."));
        // Only the factor of the z scale has to agree; planes that differ in the rest of it pass,
        // and the sharing that follows replaces their z scales with that of plane 0.
        RTE_VERIFY(plane->GetScaleZ().getFactor() == first.GetScaleZ().getFactor(),
                   QStringLiteral("z axis has different scaling."));
        RTE_VERIFY(plane->GetScaleI() == first.GetScaleI(), QStringLiteral("intensity has different scaling."));
        RTE_VERIFY(plane->GetWidth() == first.GetWidth() && plane->GetHeight() == first.GetHeight(),
                   QStringLiteral("z-planes have different sizes."));
        RTE_VERIFY(SortedFieldNames(*plane) == names, QStringLiteral("scalar field names are different."));
    }
}

template <class T>
void ImageVolume<T>::ShareAttributesForAllXYPlanes(std::shared_ptr<Attributes> attributes)
{
    for (const auto& plane : m_planes) {
        // Each plane gets a fresh pointer to swap, since the swap leaves the plane's previous set
        // in it; passing the same variable on would put plane 0's old set into plane 1.
        std::shared_ptr<Attributes> shared = attributes;
        plane->SwapAttributes(shared);
    }
}

template <class T>
void ImageVolume<T>::ShareScalesOverAllXYPlanes()
{
    const Image<T>& first = *m_planes.front();
    const auto x = first.GetScaleXShared();
    const auto y = first.GetScaleYShared();
    const auto z = first.GetScaleZShared();
    const auto i = first.GetScaleIShared();
    for (const auto& plane : m_planes)
        plane->SetSharedScales(x, y, z, i);
}

template <class T>
void ImageVolume<T>::ShareCopiedParts(const Attributes& attributes)
{
    ShareAttributesForAllXYPlanes(std::make_shared<AttributesContainer>(attributes));
    ShareScalesOverAllXYPlanes();
}

// Indexes the other's planes up to this volume's depth, so callers compare the depths first.
// GetSize reads width and height from plane 0 alone, hence the look at each pair.
template <class T>
template <class S>
void ImageVolume<T>::VerifyPlaneSizes(const ImageVolume<S>& other) const
{
    for (std::size_t z = 0; z < m_planes.size(); ++z)
        RTE_VERIFY(m_planes[z]->GetWidth() == other.m_planes[z]->GetWidth() &&
                       m_planes[z]->GetHeight() == other.m_planes[z]->GetHeight(),
                   QStringLiteral("Source and destination have different sizes."));
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator=(const ImageVolume& other)
{
    DeepCopyFrom(other);
    return *this;
}

template <class T>
void ImageVolume<T>::DeepCopyFrom(const ImageVolume& other)
{
    if (this == &other)
        return;
    // Checked whole before the first value is written, so that a refusal leaves the
    // planes (and the memory a view shows) as they were.
    VerifyDeepCopyFrom(other);
    // With equal sizes the values go into the images already there, so pointers from getPlaneSPtr
    // and views of foreign memory stay attached and see the new values.
    if (SameSize(GetSize(), other.GetSize())) {
        for (std::size_t z = 0; z < m_planes.size(); ++z) {
            Image<T>& plane = *m_planes[z];
            const Image<T>& source = *other.m_planes[z];
            plane.GetImageData().CopyFrom(source.GetImageData());
            plane.GetMask() = source.GetMask();
            plane.GetScalarFields().DeepCopyFrom(source.GetScalarFields());
        }
        // Scales and attributes are written once, through plane 0, whose objects the other planes
        // share.
        const Image<T>& last = *other.m_planes.back();
        m_planes.front()->CopyScalesFrom(last);
        SetAttributes(last.GetAttributes());
        return;
    }
    // The new planes are finished before they replace the old ones, so a plane copy that throws
    // leaves this volume as it was. Whoever still holds an old plane keeps it alive, detached from
    // the volume.
    Planes planes;
    planes.reserve(other.m_planes.size());
    for (const auto& plane : other.m_planes)
        planes.push_back(std::make_shared<Image<T>>(*plane));
    m_planes = std::move(planes);
    ShareCopiedParts(other.GetAttributes());
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator=(ImageVolume&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

template <class T>
void ImageVolume<T>::MoveFrom(ImageVolume&& other)
{
    if (this == &other)
        return;
    VerifyMoveFrom(other);
    // An owning volume takes over the other's plane list whatever its size: moving 5 planes into a
    // volume of 3 gives depth 5 and leaves the other with 0.
    if (HasOwnerShip()) {
        m_planes = std::move(other.m_planes);
        other.m_planes.clear();
        return;
    }
    // Planes that view foreign memory stay in place and are assigned image by image. The other
    // keeps its planes here, so a move does not always empty its source.
    for (std::size_t z = 0; z < m_planes.size(); ++z)
        *m_planes[z] = *other.m_planes[z];
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator=(T value)
{
    for (const auto& plane : m_planes)
        *plane = value;
    return *this;
}

// The dispatcher turns the source's data type into a compile-time type S. For S equal to T the
// values are copied; otherwise a converted temporary is built and moved in, so an owning volume
// ends up with new plane objects even when the sizes match.
template <class T>
void ImageVolume<T>::Assign(const ImageVolumeVariant& other)
{
    Private::DispatchPixelType(other.GetDataType(), QStringLiteral("Unsupported image type"), [&](auto type) {
        using S = typename decltype(type)::type;
        const auto* source = dynamic_cast<const ImageVolume<S>*>(&other);
        RTE_VERIFY(source, QStringLiteral("bad image volume cast"));
        if constexpr (std::is_same_v<S, T>)
            DeepCopyFrom(*source);
        else
            MoveFrom(ImageVolume(*source));
    });
}

template <class T>
std::unique_ptr<ImageVolumeVariant> ImageVolume<T>::CreateCopy() const
{
    return std::make_unique<ImageVolume>(*this);
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator*=(double x)
{
    for (const auto& plane : m_planes)
        *plane *= x;
    return *this;
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator+=(double x)
{
    for (const auto& plane : m_planes)
        *plane += x;
    return *this;
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator-=(double x)
{
    for (const auto& plane : m_planes)
        *plane -= x;
    return *this;
}

template <class T>
ImageVolume<T>& ImageVolume<T>::operator/=(double x)
{
    for (const auto& plane : m_planes)
        *plane /= x;
    return *this;
}

// Applies the in-place operator to a deep copy, so this volume keeps its values.
template <class T>
ImageVolume<T> ImageVolume<T>::operator*(double x) const
{
    ImageVolume result(*this);
    result *= x;
    return result;
}

template <class T>
ImageVolume<T> ImageVolume<T>::operator+(double x) const
{
    ImageVolume result(*this);
    result += x;
    return result;
}

template <class T>
ImageVolume<T> ImageVolume<T>::operator-(double x) const
{
    ImageVolume result(*this);
    result -= x;
    return result;
}

template <class T>
ImageVolume<T> ImageVolume<T>::operator/(double x) const
{
    ImageVolume result(*this);
    result /= x;
    return result;
}

template <class T>
Math::Size3T<unsigned int> ImageVolume<T>::GetSize() const
{
    return Math::Size3T<unsigned int>(GetWidth(), GetHeight(), GetDepth());
}

template <class T>
E_DataType ImageVolume<T>::GetDataType() const
{
    return PixelTypeOf<T>();
}

template <class T>
const Image<T>& ImageVolume<T>::getPlane(unsigned int z) const
{
    RTE_VERIFY(z < m_planes.size(), QStringLiteral("z-plane does not exist"));
    return *m_planes[z];
}

template <class T>
Image<T>& ImageVolume<T>::getPlane(unsigned int z)
{
    RTE_VERIFY(z < m_planes.size(), QStringLiteral("z-plane does not exist"));
    return *m_planes[z];
}

template <class T>
std::shared_ptr<ImageVariant> ImageVolume<T>::getPlaneSPtr(unsigned int z) const
{
    return getPlaneSPtrT(z);
}

// Shares ownership, so the plane outlives the volume if the pointer does. The image is writable
// even when fetched through a const volume.
template <class T>
std::shared_ptr<Image<T>> ImageVolume<T>::getPlaneSPtrT(unsigned int z) const
{
    RTE_VERIFY(z < m_planes.size(), QStringLiteral("z-plane does not exist"));
    return m_planes[z];
}

// One viewing plane is enough for false. With no planes the result is true.
template <class T>
bool ImageVolume<T>::HasOwnerShip() const
{
    return std::all_of(m_planes.begin(), m_planes.end(),
                       [](const auto& plane) { return plane->GetImageData().HasOwnerShip(); });
}

// A different size needs new planes, which would cut the link to viewed memory, so it is refused
// unless all planes own their pixels. A 4 x 4 x 2 view takes values from another 4 x 4 x 2 volume
// but not from a 4 x 4 x 3 one.
template <class T>
void ImageVolume<T>::VerifyDeepCopyFrom(const ImageVolume& other) const
{
    if (this == &other)
        return;
    if (SameSize(GetSize(), other.GetSize()))
        VerifyPlaneSizes(other);
    else
        RTE_VERIFY(HasOwnerShip(),
                   QStringLiteral("Assigment of non owning image volume with different size not possible"));
}

// An owning volume accepts any size, since its planes are replaced whole. Otherwise the depths are
// compared before VerifyPlaneSizes, which indexes the other's planes.
template <class T>
void ImageVolume<T>::VerifyMoveFrom(const ImageVolume& other) const
{
    if (this == &other || HasOwnerShip())
        return;
    RTE_VERIFY(m_planes.size() == other.m_planes.size(), QStringLiteral("Depth of image volumes has to be identical!"));
    VerifyPlaneSizes(other);
}

// Instantiating the class does not instantiate its member templates, so each converting
// constructor needs a line of its own.
#define BRINDLE_VOLUME_FROM(T, S) template ImageVolume<T>::ImageVolume(const ImageVolume<S>&);

// Each type with the converting constructors from the five others.
#define BRINDLE_VOLUME(T, S1, S2, S3, S4, S5)                                       \
    template class ImageVolume<T>;                                                  \
    BRINDLE_VOLUME_FROM(T, S1)                                                      \
    BRINDLE_VOLUME_FROM(T, S2)                                                      \
    BRINDLE_VOLUME_FROM(T, S3)                                                      \
    BRINDLE_VOLUME_FROM(T, S4)                                                      \
    BRINDLE_VOLUME_FROM(T, S5)

// The six types match the extern template lines of the header; a new one belongs in both places,
// and among the sources of each existing type.
BRINDLE_VOLUME(unsigned char, unsigned short, int, unsigned int, float, double)
BRINDLE_VOLUME(unsigned short, unsigned char, int, unsigned int, float, double)
BRINDLE_VOLUME(int, unsigned char, unsigned short, unsigned int, float, double)
BRINDLE_VOLUME(unsigned int, unsigned char, unsigned short, int, float, double)
BRINDLE_VOLUME(float, unsigned char, unsigned short, int, unsigned int, double)
BRINDLE_VOLUME(double, unsigned char, unsigned short, int, unsigned int, float)

#undef BRINDLE_VOLUME
#undef BRINDLE_VOLUME_FROM

} // namespace DataObjects
