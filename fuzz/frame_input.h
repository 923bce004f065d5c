#pragma once

// The layout of the frame-input fuzz inputs, shared by the target and its seed writer. The
// first byte chooses the reader; the rest is what that reader gets.
//   0 word frame file, 1 float frame file: the file's bytes.
//   2 decoder configuration, 3 transformer configuration: the XML text.
//   4 + k, decoder k of frameInputDecoder: width and height (16 bits each, low byte first), the
//   destination's pixel count (16 bits), then the encoded bytes.

#include "Tessera/FrameDecoders/Mono10p.h"
#include "Tessera/FrameDecoders/Mono10pmsb.h"
#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Mono12packed.h"
#include "Tessera/FrameDecoders/Mono12pmsb.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameDecoders/Raw8.h"
#include "Tessera/FrameDecoders/Rgb24.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum FrameInputKind : std::uint8_t
{
    WordFrameFile = 0,
    FloatFrameFile = 1,
    DecoderConfigurationText = 2,
    TransformerConfigurationText = 3,
    FirstDecoder = 4,
};

constexpr std::size_t frameInputDecoderCount = 8;
constexpr std::size_t frameInputKinds = FirstDecoder + frameInputDecoderCount;
constexpr std::size_t frameInputDecoderHeader = 1 + 6;

// The decoders in the order of their table, the unregistered "rgb-24" last.
inline std::unique_ptr<DataObjects::FrameDecoder::I_FrameDecoder> frameInputDecoder(std::size_t k)
{
    using namespace DataObjects::FrameDecoder;
    switch (k) {
    case 0:
        return std::make_unique<Mono10p>();
    case 1:
        return std::make_unique<Mono10pmsb>();
    case 2:
        return std::make_unique<Mono12p>();
    case 3:
        return std::make_unique<Mono12packed>();
    case 4:
        return std::make_unique<Mono12pmsb>();
    case 5:
        return std::make_unique<Raw16>();
    case 6:
        return std::make_unique<Raw8>();
    default:
        return std::make_unique<Rgb24>();
    }
}
