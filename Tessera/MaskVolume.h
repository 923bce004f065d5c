#pragma once

#include "Keel/Point3T.h"
#include "Keel/Size3T.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

class Mask;

// A z-stack of masks, plane z at index z, at least one plane. Planes are shared objects:
// two volumes may hold the same mask. Element access checks nothing.
class MaskVolume
{
public:
    using Planes = std::vector<std::shared_ptr<Mask>>;

    // depth new masks whose elements are not set.
    explicit MaskVolume(const Math::Size3T<unsigned int>& size);
    MaskVolume(unsigned int width, unsigned int height, unsigned int depth);
    // Shares the masks in order; the size is plane 0's, the depth their number.
    explicit MaskVolume(const Planes& planes);
    explicit MaskVolume(std::shared_ptr<Mask> plane);
    explicit MaskVolume(const Mask& plane);
    explicit MaskVolume(Mask&& plane);
    // New masks copied from the other's planes.
    MaskVolume(const MaskVolume& other);
    // Shares the other's planes; the other keeps them.
    MaskVolume(MaskVolume&& other);
    virtual ~MaskVolume();

    // New masks copied from the other's planes; the sizes must agree. Whoever shares the
    // old masks keeps their values.
    MaskVolume& operator=(const MaskVolume& other);
    void DeepCopyFrom(const MaskVolume& other);
    // Takes the other's size and shares its planes; the other keeps them.
    MaskVolume& operator=(MaskVolume&& other);
    void MoveFrom(MaskVolume&& other);
    // Every element of every plane, in the shared masks themselves.
    MaskVolume& operator=(bool valid);
    MaskVolume& operator&=(const MaskVolume& other);

    bool IsValid(unsigned int x, unsigned int y, unsigned int z) const;
    bool IsValid(const Math::Point3T<int>& position) const;
    void SetValid(unsigned int x, unsigned int y, unsigned int z, bool valid);
    void SetValid(const Math::Point3T<int>& position, bool valid);

    Mask& GetMask(unsigned int z) { return *m_planes[z]; }
    const Mask& GetMask(unsigned int z) const { return *m_planes[z]; }
    std::shared_ptr<Mask>& operator[](std::uint64_t z) { return m_planes[z]; }
    const std::shared_ptr<Mask>& operator[](std::uint64_t z) const { return m_planes[z]; }

    unsigned int GetWidth() const { return m_size.width; }
    unsigned int GetHeight() const { return m_size.height; }
    unsigned int GetDepth() const { return m_size.depth; }
    const Math::Size3T<unsigned int>& GetSize() const { return m_size; }
    std::uint64_t size() const { return m_planes.size(); }
    bool empty() const { return m_planes.empty(); }
    Planes::iterator begin() { return m_planes.begin(); }
    Planes::iterator end() { return m_planes.end(); }
    Planes::const_iterator begin() const { return m_planes.begin(); }
    Planes::const_iterator end() const { return m_planes.end(); }

private:
    friend class MaskVolumeList;

    bool HasSameSize(const MaskVolume& other) const;

    Planes m_planes;
    Math::Size3T<unsigned int> m_size;
};

} // namespace DataObjects
