#pragma once

// What the fuzz targets of whole sets read of one item of a set: its structure and attributes,
// and, unless it is larger than the harness asks for, its buffer and data object. Each step may
// refuse the input with an RTE::Exception.

#include "fuzz_support.h"

#include "Cohort/I_Set.h"

#include "Stratum/I_Buffer.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/Variant.h"

#include <algorithm>
#include <cstdint>

namespace SetItems {

// Items of more pixels than this are not loaded: buffers are the harness's request.
constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 20;

inline void Read(const SetApi::I_Set& set, unsigned int index)
{
    using FuzzSupport::Quietly;
    DataObjects::BufferStructureInformation structure;
    Quietly([&] { structure = set.GetBufferStructureInformation(index); });
    Quietly([&] { set.GetAttributes(index); });
    const std::uint64_t pixels = std::uint64_t(std::max(structure.frameCount, 1u)) * std::max(structure.sizeX, 1u) *
                                 std::max(structure.sizeY, 1u) * std::max(structure.sizeZ, 1u);
    if (pixels > MaxPixels)
        return;
    Quietly([&] { set.LoadBuffer(index); });
    Quietly([&] { set.load(index); });
}

} // namespace SetItems
