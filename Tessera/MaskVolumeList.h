#pragma once

#include "Keel/Size3T.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DataObjects {

class MaskVolume;

// A list of mask volumes, one per frame; empty only after its volumes were moved away.
class MaskVolumeList
{
public:
    using Volumes = std::vector<std::shared_ptr<MaskVolume>>;

    // count new volumes whose elements are not set.
    MaskVolumeList(const Math::Size3T<unsigned int>& size, unsigned int count);
    MaskVolumeList(unsigned int width, unsigned int height, unsigned int depth, unsigned int count);
    // Shares the volumes given.
    explicit MaskVolumeList(const Volumes& volumes);
    // One new volume per volume given, sharing its planes.
    explicit MaskVolumeList(std::vector<MaskVolume>&& volumes);
    // Shares every volume.
    MaskVolumeList(const MaskVolumeList& other);
    virtual ~MaskVolumeList();

    // Every volume copy-assigned from the other's volume of its index (new masks); the
    // numbers of volumes and all their sizes are compared before the first is assigned.
    MaskVolumeList& operator=(const MaskVolumeList& other);
    void DeepCopyFrom(const MaskVolumeList& other);
    void operator=(bool valid);
    MaskVolumeList& operator&=(const MaskVolumeList& other);
    // Takes the other's volumes; the other is left with none.
    void MoveFrom(MaskVolumeList&& other);

    // Of volume 0; the list must not be empty.
    unsigned int GetWidth() const;
    unsigned int GetHeight() const;
    unsigned int GetDepth() const;
    Math::Size3T<unsigned int> GetVolumeSize() const;

    unsigned int getFrameCount() const { return static_cast<unsigned int>(m_volumes.size()); }
    std::uint64_t size() const { return m_volumes.size(); }
    bool empty() const { return m_volumes.empty(); }
    MaskVolume& GetMaskVolume(unsigned int index) { return *m_volumes[index]; }
    const MaskVolume& GetMaskVolume(unsigned int index) const { return *m_volumes[index]; }
    std::shared_ptr<MaskVolume>& operator[](std::uint64_t index) { return m_volumes[index]; }
    const std::shared_ptr<MaskVolume>& operator[](std::uint64_t index) const { return m_volumes[index]; }
    Volumes::iterator begin() { return m_volumes.begin(); }
    Volumes::iterator end() { return m_volumes.end(); }
    Volumes::const_iterator begin() const { return m_volumes.begin(); }
    Volumes::const_iterator end() const { return m_volumes.end(); }

private:
    Volumes m_volumes;
};

} // namespace DataObjects
