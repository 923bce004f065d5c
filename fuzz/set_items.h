#pragma once

// What the fuzz targets of whole sets share: the set of a tree of files from the input (see
// folder_input.h) opened through the set factory, and what they read of one item of a set: its
// structure and attributes, and, unless it is larger than the harness asks for, its buffer and
// data object. Each step may refuse the input with an RTE::Exception.

#include "folder_input.h"
#include "fuzz_support.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/I_Set.h"

#include "Stratum/I_Buffer.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/Variant.h"

#include <QDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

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

// Unpacks the input into an emptied folder, opens the set of the name there (cached by the
// factory or not) and reads it; the factory then forgets it, as the next input holds other sets
// under the same paths.
inline void ReadUnpacked(const std::uint8_t* data, std::size_t size, const QString& name, bool cache,
                         const std::function<void(SetApi::I_Set&)>& read)
{
    const QString root = FuzzSupport::EmptyInputFolder(QStringLiteral("tree"));
    QDir().mkpath(root);
    FolderInput::Unpack(root, data, size);
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    FuzzSupport::Quietly([&] {
        if (const std::shared_ptr<SetApi::I_Set> set = factory.Open(root + QLatin1Char('/') + name, cache))
            read(*set);
    });
    factory.ClearCache();
}

} // namespace SetItems
