#pragma once

// The layout of the calibration-file fuzz inputs, shared by the target and its seed writer:
// the first byte chooses the transformer (modulo the count), the rest is its file's bytes.

#include "Tessera/AddOffset.h"
#include "Tessera/BackgroundSubtraction.h"
#include "Tessera/Binner.h"
#include "Tessera/DarkImageSubtraction.h"
#include "Tessera/ScmosBlinkerCorrection.h"
#include "Tessera/ScmosDarkImageSubtraction.h"
#include "Tessera/WhiteImageCorrection.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum CalibrationKind : std::uint8_t
{
    OffsetFile = 0,
    BinningFile = 1,
    BackgroundFile = 2,
    DarkFile = 3,
    WhiteFile = 4,
    ScmosDarkFile = 5,
    CorrectionOffsetsFile = 6,
};

constexpr std::size_t calibrationKinds = 7;

// The suffix of the kind's file behind the prefix.
inline const char* calibrationSuffix(std::size_t kind)
{
    constexpr const char* suffixes[calibrationKinds] = {"-offset.xml", "-binning.xml", "-bgnd.im7",    "-dark.im7",
                                                        "-white.im7",  "-scmos-1.im7", "-scmos-2.dat"};
    return suffixes[kind];
}

// A transformer of the kind in its default state.
inline std::unique_ptr<DataObjects::FrameTransformer> calibrationTransformer(std::size_t kind)
{
    using namespace DataObjects;
    switch (kind) {
    case OffsetFile:
        return std::make_unique<AddOffset>();
    case BinningFile:
        return std::make_unique<Binner>();
    case BackgroundFile:
        return std::make_unique<BackgroundSubtraction>();
    case DarkFile:
        return std::make_unique<DarkImageSubtraction>();
    case WhiteFile:
        return std::make_unique<WhiteImageCorrection>();
    case ScmosDarkFile:
        return std::make_unique<ScmosDarkImageSubtraction>();
    default:
        return std::make_unique<ScmosBlinkerCorrection>();
    }
}
