/*
 * Checks the decoders that turn packed camera bytes into 16-bit pixels. Bit tables describe seven
 * of the layouts, and a slow packer and unpacker driven by these tables act as the reference for
 * random pixels and random bytes. Further tests fix known values by hand, cover Rgb24, which has
 * no table, and compare sizes, ids and labels. The refusal cases check the exact message for each
 * bad input and, for decodes into a given destination, that no pixel was written.
 */
#include "Tessera/FrameData.h"
#include "Tessera/FrameDecoders/InvalidDecoder.h"
#include "Tessera/FrameDecoders/Mono10p.h"
#include "Tessera/FrameDecoders/Mono10pmsb.h"
#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Mono12packed.h"
#include "Tessera/FrameDecoders/Mono12pmsb.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/FrameDecoders/Raw8.h"
#include "Tessera/FrameDecoders/Rgb24.h"

#include "Keel/Exception.h"
#include "Keel/UnmanagedMemory.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace frame_decoders_test_file {

using namespace DataObjects::FrameDecoder;

namespace {

using DecoderBytes = std::vector<unsigned char>;
using DecoderPixels = std::vector<std::uint16_t>;

// Fill value for destinations. It is above 4095, so no 10-bit or 12-bit pixel can be mistaken for
// it.
constexpr std::uint16_t DecoderCanary = 0xBEEF;

// Only a view: the bytes must outlive the call that uses it.
Mv::span<const unsigned char> decoderSpan(const DecoderBytes& bytes)
{
    return {bytes.data(), bytes.size()};
}

// Decodes into a destination of that many pixels, all set to the canary first.
DecoderPixels decodeInto(const I_FrameDecoder& decoder, const DecoderBytes& source, std::size_t pixels)
{
    // The memory size is given in bytes, hence two per pixel. A pixel the decoder leaves alone
    // still shows the canary in the result.
    DecoderPixels destination(pixels, DecoderCanary);
    decoder.decode(decoderSpan(source), RTE::UnmanagedMemory(destination.data(), pixels * 2));
    return destination;
}

DecoderPixels frameValues(const DataObjects::FrameData& frame)
{
    return DecoderPixels(frame.begin(), frame.end());
}

// One run of bits of the layout tables: bits firstBit .. firstBit + count - 1 of byte `byte`
// of a group become bits pixelBit .. of pixel `pixel` of the group.
struct DecoderLayoutBits
{
    int pixel;
    int byte;
    int firstBit;
    int count;
    int pixelBit;
};

// One packed format: a group is the smallest run of whole bytes that holds whole pixels, such as 5
// bytes for four 10-bit pixels. The runs in bits describe a single group and repeat for the next
// ones.
struct DecoderLayout
{
    const char* name;
    // A factory instead of an object, because the layouts are copied as test parameters and each
    // test makes its own decoder.
    std::function<std::unique_ptr<I_FrameDecoder>()> make;
    std::size_t groupBytes;
    std::size_t groupPixels;
    int depth;
    std::vector<DecoderLayoutBits> bits;
    // Pixel counts that the encoded size takes, and that decoding takes.
    std::uint64_t sizeMultiple;
    // Differs from sizeMultiple only for Mono10pmsb, which gives a size for 4 pixels but decodes
    // only multiples of 8.
    std::uint64_t decodeMultiple;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const DecoderLayout& layout, std::ostream* os)
{
    *os << layout.name;
}

template <class T>
std::function<std::unique_ptr<I_FrameDecoder>()> makeDecoder()
{
    return [] { return std::make_unique<T>(); };
}

// The layouts as the format tables write them down, run by run.
const std::vector<DecoderLayout>& decoderLayouts()
{
    // Built once on first use, so the returned reference stays valid. The run {0, 1, 0, 2, 8} of
    // Mono10p means that bits 0 and 1 of byte 1 become bits 8 and 9 of pixel 0. The order of the
    // runs does not matter, as they are combined with OR, but the order of the layouts does: a
    // test below picks Mono10pmsb by index 1.
    static const std::vector<DecoderLayout> layouts = {
        {"Mono10p", makeDecoder<Mono10p>(), 5, 4, 10,
         {{0, 0, 0, 8, 0}, {0, 1, 0, 2, 8}, {1, 1, 2, 6, 0}, {1, 2, 0, 4, 6},
          {2, 2, 4, 4, 0}, {2, 3, 0, 6, 4}, {3, 3, 6, 2, 0}, {3, 4, 0, 8, 2}},
         4, 4},
        {"Mono10pmsb", makeDecoder<Mono10pmsb>(), 5, 4, 10,
         {{0, 0, 0, 8, 2}, {0, 1, 6, 2, 0}, {1, 1, 0, 6, 4}, {1, 2, 4, 4, 0},
          {2, 2, 0, 4, 6}, {2, 3, 2, 6, 0}, {3, 3, 0, 2, 8}, {3, 4, 0, 8, 0}},
         4, 8},
        {"Mono12p", makeDecoder<Mono12p>(), 3, 2, 12, {{0, 0, 0, 8, 0}, {0, 1, 0, 4, 8}, {1, 1, 4, 4, 0}, {1, 2, 0, 8, 4}}, 2, 2},
        {"Mono12packed", makeDecoder<Mono12packed>(), 3, 2, 12,
         {{0, 0, 0, 8, 4}, {0, 1, 0, 4, 0}, {1, 2, 0, 8, 4}, {1, 1, 4, 4, 0}}, 1, 1},
        {"Mono12pmsb", makeDecoder<Mono12pmsb>(), 3, 2, 12,
         {{0, 0, 0, 8, 4}, {0, 1, 4, 4, 0}, {1, 1, 0, 4, 8}, {1, 2, 0, 8, 0}}, 2, 2},
        {"Raw16", makeDecoder<Raw16>(), 2, 1, 16, {{0, 0, 0, 8, 0}, {0, 1, 0, 8, 8}}, 1, 1},
        {"Raw8", makeDecoder<Raw8>(), 1, 1, 8, {{0, 0, 0, 8, 0}}, 1, 1},
    };
    return layouts;
}

// The lowest count bits set: 4 gives 15, 12 gives 4095. The count must stay below the width of
// unsigned, or the shift is undefined.
unsigned layoutMask(int count)
{
    return (1u << count) - 1;
}

// Rounds up, so 3 pixels in groups of 2 need (3 + 1) / 2 = 2 groups.
std::size_t layoutGroups(const DecoderLayout& layout, std::size_t pixels)
{
    return (pixels + layout.groupPixels - 1) / layout.groupPixels;
}

// The pixels packed by the tables; a last group is filled up with 0.
DecoderBytes referencePack(const DecoderLayout& layout, const DecoderPixels& pixels)
{
    // The bytes must start at 0 because the runs are ORed in. That also leaves the unused bits of
    // a last, partly filled group at 0.
    DecoderBytes bytes(layoutGroups(layout, pixels.size()) * layout.groupBytes, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t group = i / layout.groupPixels;
        // Picks the runs of this pixel's place in its group. For Mono12packed, pixel 0 = 0x124
        // puts its upper eight bits, 0x12, in byte 0 and its lower four, 4, in the low half of
        // byte 1.
        for (const DecoderLayoutBits& run : layout.bits)
            if (std::size_t(run.pixel) == i % layout.groupPixels)
                bytes[group * layout.groupBytes + run.byte] |=
                    static_cast<unsigned char>(((pixels[i] >> run.pixelBit) & layoutMask(run.count)) << run.firstBit);
    }
    return bytes;
}

// The first `pixels` pixels unpacked by the tables.
DecoderPixels referenceUnpack(const DecoderLayout& layout, const DecoderBytes& bytes, std::size_t pixels)
{
    // The reverse of referencePack: each run is shifted down, masked and moved to its place in the
    // pixel, which must start at 0. The byte array has to hold the group of the last pixel.
    DecoderPixels values(pixels, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::size_t group = i / layout.groupPixels;
        for (const DecoderLayoutBits& run : layout.bits)
            if (std::size_t(run.pixel) == i % layout.groupPixels)
                values[i] |= static_cast<std::uint16_t>(
                    ((bytes[group * layout.groupBytes + run.byte] >> run.firstBit) & layoutMask(run.count)) << run.pixelBit);
    }
    return values;
}

// Runs once per layout, with the layout as parameter.
class DecoderRoundTrip : public ::testing::TestWithParam<DecoderLayout>
{
};

// Widths 1, odd and even, with one and several rows; the larger ones long enough for the
// vector loops, with a rest of single groups behind them.
const QSize decoderSizes[] = {{1, 1}, {1, 4}, {1, 8}, {3, 1}, {3, 4}, {4, 1}, {4, 3},
                              {5, 2}, {8, 2}, {7, 8}, {64, 3}, {37, 8}, {33, 7}};

TEST_P(DecoderRoundTrip, PixelsPackedByTheTablesComeBack)
{
    const DecoderLayout& layout = GetParam();
    const auto decoder = layout.make();
    // A fixed seed makes a failure repeat with the same pixels and bytes.
    std::mt19937 random(55);
    for (const QSize& size : decoderSizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const std::size_t n = std::size_t(size.width()) * std::size_t(size.height());
        // A count that the format cannot pack must be refused already when the size is asked for.
        // For Mono10p this is the 1 x 1 frame, as 1 is not a multiple of 4.
        if (n % layout.sizeMultiple != 0) {
            EXPECT_THROW(decoder->encodedSize(size), RTE::InvalidArgumentError);
            continue;
        }
        DecoderPixels pixels(n);
        // Pixels are cut to the depth of the format, because higher bits would be lost in packing
        // and could not come back.
        for (auto& pixel : pixels)
            pixel = static_cast<std::uint16_t>(random() & layoutMask(layout.depth));
        const DecoderBytes packed = referencePack(layout, pixels);
        EXPECT_EQ(decoder->encodedSize(size), packed.size());
        // Reached only by Mono10pmsb, for instance with 4 x 1: the encoded size is 5 bytes, yet
        // decoding wants a multiple of 8 pixels and must say so.
        if (n % layout.decodeMultiple != 0) {
            EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { decoder->decode(decoderSpan(packed), size); }),
                      QStringLiteral("Pixel count %1 is not a multiple of %2").arg(n).arg(layout.decodeMultiple));
            continue;
        }
        EXPECT_EQ(frameValues(decoder->decode(decoderSpan(packed), size)), pixels);

        // Any bytes, every bit set somewhere: the decoder reads them as the tables do.
        DecoderBytes bytes(packed.size());
        // Random bytes also fill the bits that packing leaves at 0 in a last, incomplete group.
        // The decoder must ignore them just as the unpacker does.
        for (auto& byte : bytes)
            byte = static_cast<unsigned char>(random());
        EXPECT_EQ(frameValues(decoder->decode(decoderSpan(bytes), size)), referenceUnpack(layout, bytes, n));
    }
}

// The layout name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, DecoderRoundTrip, ::testing::ValuesIn(decoderLayouts()),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected values worked out apart from the tables, so an error in a table cannot hide here.
TEST(DecoderValues, KnownBytesGiveTheirPixels)
{
    const DecoderBytes five{0x01, 0x02, 0x03, 0x04, 0x05};
    const DecoderBytes three{0x12, 0x34, 0x56};
    const DecoderBytes ones(5, 0xFF);
    // Pixel 0 is 0x01 plus the two low bits of 0x02 moved up by 8: 1 + 512 = 513. Pixel 1 takes
    // the low half of 0x03 moved up by 6, which is 192.
    EXPECT_EQ(decodeInto(Mono10p(), five, 4), (DecoderPixels{513, 192, 64, 20}));
    // Room for 8 pixels is required although five bytes hold only 4, so the second half keeps the
    // canary. Pixel 2 is 3 << 6 plus 0x04 >> 2, which makes 193.
    EXPECT_EQ(decodeInto(Mono10pmsb(), five, 8), (DecoderPixels{4, 32, 193, 5, DecoderCanary, DecoderCanary,
                                                                DecoderCanary, DecoderCanary}));
    EXPECT_EQ(decodeInto(Mono10p(), ones, 4), DecoderPixels(4, 1023));
    EXPECT_EQ(decodeInto(Mono10pmsb(), ones, 8)[3], 1023);
    // The same three bytes tell the 12-bit layouts apart. Mono12p gives 0x412 and 0x563,
    // Mono12packed 0x124 and 0x563, Mono12pmsb 0x123 and 0x456.
    EXPECT_EQ(decodeInto(Mono12p(), three, 2), (DecoderPixels{1042, 1379}));
    EXPECT_EQ(decodeInto(Mono12packed(), three, 2), (DecoderPixels{292, 1379}));
    EXPECT_EQ(decodeInto(Mono12pmsb(), three, 2), (DecoderPixels{291, 1110}));
    EXPECT_EQ(decodeInto(Raw8(), {0xFF}, 1), (DecoderPixels{255}));
    // The low byte comes first.
    EXPECT_EQ(decodeInto(Raw16(), {0x34, 0x12}, 1), (DecoderPixels{0x1234}));
}

TEST(DecoderValues, Rgb24WeighsTheMiddleByteLeast)
{
    // The first pixel is 10 * 29.89 + 20 * 11.4 + 30 * 58.7 = 2287.9, and the fraction is cut off.
    // White gives 25497, well inside 16 bits. The last three pixels set one byte each to 1 and so
    // show the three weights alone: 29, 11 and 58.
    EXPECT_EQ(decodeInto(Rgb24(), {10, 20, 30, 255, 255, 255, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 5),
              (DecoderPixels{2287, 25497, 29, 11, 58}));

    // Against double precision: single precision may round across a whole number, no further.
    std::mt19937 random(24);
    DecoderBytes bytes(3 * 4000);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(random());
    const DecoderPixels grey = decodeInto(Rgb24(), bytes, 4000);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const double exact = bytes[3 * i] * 29.89 + bytes[3 * i + 1] * 11.4 + bytes[3 * i + 2] * 58.7;
        // A rounding error near a whole number can move the cut result by one, so a difference of
        // 1 is accepted.
        EXPECT_LE(std::abs(double(grey[i]) - std::floor(exact)), 1.0) << i;
    }
}

TEST(DecoderValues, OnlyWholeGroupsAreWrittenAndTheRestKeepsItsValue)
{
    // Three pixels wanted from two groups: the third is the first pixel of the second group.
    EXPECT_EQ(decodeInto(Mono12packed(), {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}, 3), (DecoderPixels{292, 1379, 0xABD}));
    // The seventh byte is no whole pixel, and Rgb24 passes over it without an error.
    EXPECT_EQ(decodeInto(Rgb24(), {10, 20, 30, 255, 255, 255, 7}, 2), (DecoderPixels{2287, 25497}));
    // Mono12p accepts a source that fills only part of the destination: one group gives 2 pixels,
    // and the other two stay as they were.
    EXPECT_EQ(decodeInto(Mono12p(), {0x12, 0x34, 0x56}, 4), (DecoderPixels{1042, 1379, DecoderCanary, DecoderCanary}));
    DecoderPixels untouched(2, DecoderCanary);
    // Gives the empty span a non-null pointer, so this is the case of no data and not the refusal
    // of a null source.
    const unsigned char byte = 1;
    Raw8().decode(Mv::span<const unsigned char>{&byte, 0}, RTE::UnmanagedMemory(untouched.data(), 4));
    EXPECT_EQ(untouched, (DecoderPixels{DecoderCanary, DecoderCanary}));
}

// 12 pixels make 3 groups of 5 bytes for the 10-bit formats and 6 groups of 3 bytes for the 12-bit
// ones. The largest size has an even width because Mono12p wants an even pixel count. Its result
// is count / 2 * 3, while the count times 12 bits would not fit into 64 bits.
TEST(DecoderValues, EncodedSizesOfAFourByThreeFrameInTableOrder)
{
    // The order must match the list of expected sizes below.
    const std::unique_ptr<I_FrameDecoder> decoders[] = {
        std::make_unique<Mono10p>(),     std::make_unique<Mono10pmsb>(), std::make_unique<Mono12p>(),
        std::make_unique<Mono12packed>(), std::make_unique<Mono12pmsb>(), std::make_unique<Raw16>(),
        std::make_unique<Raw8>(),        std::make_unique<Rgb24>()};
    std::vector<std::uint64_t> sizes;
    for (const auto& decoder : decoders)
        sizes.push_back(decoder->encodedSize(QSize(4, 3)));
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{15, 15, 18, 18, 18, 24, 12, 36}));
    // Mono12packed takes an odd count and rounds up to whole groups: 9 pixels need 5 groups, 15
    // bytes.
    EXPECT_EQ(Mono12packed().encodedSize(QSize(3, 3)), 15u);
    // The largest frame size: no product overflows.
    EXPECT_EQ(Mono12p().encodedSize(QSize(2147483646, 2147483647)), 6917529017977405443u);
    // Zero and negative sides are refused alike, before the pixel count is looked at.
    for (const auto& decoder : decoders) {
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { decoder->encodedSize(QSize(-1, 5)); }),
                  "Frame size is invalid");
        EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { decoder->encodedSize(QSize(0, 5)); }),
                  "Frame size is invalid");
    }
}

// A call that must throw, with its full message. The name also serves as the test name.
struct DecoderRefusal
{
    const char* name;
    std::function<void()> call;
    QString message;
};

void PrintTo(const DecoderRefusal& refusal, std::ostream* os)
{
    *os << refusal.name;
}

class DecoderRefusals : public ::testing::TestWithParam<DecoderRefusal>
{
};

TEST_P(DecoderRefusals, ThrowTheirMessage)
{
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>(GetParam().call), GetParam().message);
}

// Every refusal of a decode must leave the whole destination as it was.
std::function<void()> decodeUnchanged(std::function<std::unique_ptr<I_FrameDecoder>()> make, DecoderBytes source,
                                      std::size_t pixels, bool nullSource = false)
{
    // Everything is captured by value, because the parameters are built when the tests are
    // registered and the call runs later, after the arguments are gone.
    return [=] {
        DecoderPixels destination(pixels, DecoderCanary);
        // With nullSource the span keeps its size and loses only its pointer, so the null check is
        // met and not the case of an empty source.
        const Mv::span<const unsigned char> from{nullSource ? nullptr : source.data(), source.size()};
        try {
            make()->decode(from, RTE::UnmanagedMemory(destination.data(), pixels * 2));
        } catch (const RTE::Exception&) {
            // Compares the destination first and then throws again, so that the caller still sees
            // the exception and its message.
            EXPECT_EQ(destination, DecoderPixels(pixels, DecoderCanary));
            throw;
        }
    };
}

std::function<void()> encodedSizeOf(std::function<std::unique_ptr<I_FrameDecoder>()> make, QSize size)
{
    return [=] { make()->encodedSize(size); };
}

std::function<void()> decodeFrame(std::function<std::unique_ptr<I_FrameDecoder>()> make, DecoderBytes source, QSize size)
{
    // The span looks into the copy of the source held by the closure, which lives as long as the
    // call.
    return [=] { make()->decode(decoderSpan(source), size); };
}

// Each case breaks one rule, and its message shows which check answers. For destination_too_small,
// 10 bytes hold 8 pixels, or 16 bytes, and 7 pixels offer only 14. In frame_of_a_huge_size the
// count is 2^32, which would wrap to 0 in 32 bits and let the 4 bytes pass. In
// frame_with_zero_side the word frame has no array, so the decode into it reports null memory and
// not an invalid size.
INSTANTIATE_TEST_SUITE_P(
    Messages, DecoderRefusals,
    ::testing::Values(
        DecoderRefusal{"source_not_whole_groups", decodeUnchanged(makeDecoder<Mono10p>(), DecoderBytes(7), 8),
                       "Source size 7 is not a multiple of 5 bytes"},
        DecoderRefusal{"destination_too_small", decodeUnchanged(makeDecoder<Mono10p>(), DecoderBytes(10), 7),
                       "Destination too small: need 16 bytes, but got 14 bytes"},
        DecoderRefusal{"null_source", decodeUnchanged(makeDecoder<Raw16>(), DecoderBytes(2), 1, true),
                       "Null pointer for source"},
        DecoderRefusal{"mono12p_odd_count", encodedSizeOf(makeDecoder<Mono12p>(), QSize(3, 3)),
                       "Mono12p: Invalid frame dimensions (9)"},
        DecoderRefusal{"mono12pmsb_odd_count", encodedSizeOf(makeDecoder<Mono12pmsb>(), QSize(3, 3)),
                       "Mono12pmsb: Invalid frame dimensions (9)"},
        DecoderRefusal{"mono10p_count", encodedSizeOf(makeDecoder<Mono10p>(), QSize(3, 3)),
                       "Mono10p: Invalid frame dimensions (9x1)"},
        DecoderRefusal{"mono10pmsb_count", encodedSizeOf(makeDecoder<Mono10pmsb>(), QSize(3, 2)),
                       "Mono10pmsb: Invalid frame dimensions (6x1)"},
        DecoderRefusal{"mono10pmsb_four_pixels", decodeFrame(makeDecoder<Mono10pmsb>(), DecoderBytes(5), QSize(2, 2)),
                       "Pixel count 4 is not a multiple of 8"},
        DecoderRefusal{"mono12pmsb_odd_destination", decodeUnchanged(makeDecoder<Mono12pmsb>(), DecoderBytes(3), 3),
                       "Pixel count 3 is not a multiple of 2"},
        DecoderRefusal{"mono12packed_source_too_small",
                       decodeUnchanged(makeDecoder<Mono12packed>(), DecoderBytes(3), 3),
                       "Source too small: need 6 bytes for 3 pixels, but got 3 bytes"},
        DecoderRefusal{"mono12packed_no_whole_pixel",
                       [] {
                           // The destination is declared one byte long, half a pixel, so the
                           // number of whole pixels is 0.
                           DecoderPixels one(1, DecoderCanary);
                           const DecoderBytes source(3);
                           Mono12packed().decode(decoderSpan(source), RTE::UnmanagedMemory(one.data(), 1));
                       },
                       "Frame size is invalid"},
        // A frame is allocated only for a source that holds it whole, so no pixel stays unset.
        DecoderRefusal{"frame_source_too_small", decodeFrame(makeDecoder<Mono10p>(), DecoderBytes(10), QSize(4, 3)),
                       "Source too small: need 15 bytes for 12 pixels, but got 10 bytes"},
        DecoderRefusal{"frame_of_a_huge_size", decodeFrame(makeDecoder<Raw8>(), DecoderBytes(4), QSize(65536, 65536)),
                       "Source too small: need 4294967296 bytes for 4294967296 pixels, but got 4 bytes"},
        DecoderRefusal{"frame_with_zero_side", decodeFrame(makeDecoder<Raw16>(), DecoderBytes(2), QSize(0, 5)),
                       "Memory is null"}),
    [](const auto& info) { return std::string(info.param.name); });

// 4 x 2 is the smallest count Mono10pmsb decodes, 8 pixels from two groups of 5 bytes. The index 1
// must stay the place of Mono10pmsb in the layout list.
TEST(DecoderValues, FramesDecodeWhenTheSourceHoldsThem)
{
    const DecoderBytes packed{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22};
    const DataObjects::FrameData frame = Mono10pmsb().decode(decoderSpan(packed), QSize(4, 2));
    EXPECT_EQ(frame.frameSize(), QSize(4, 2));
    EXPECT_EQ(frameValues(frame), referenceUnpack(decoderLayouts()[1], packed, 8));
}

// This decoder reports a size of 0 without throwing, even for a normal frame size. Only decoding
// throws, and with a LogicError instead of the InvalidArgumentError that the other decoders use
// for bad input.
TEST(DecoderValues, InvalidDecoderHasNothingToDecode)
{
    const InvalidDecoder decoder;
    EXPECT_EQ(decoder.encodedSize(QSize(640, 480)), 0u);
    EXPECT_EQ(decoder.id(), QString());
    EXPECT_EQ(decoder.label(), "INVALID");
    EXPECT_EQ(decoder.minimalNoRixVersion(), QVersionNumber(10, 2, 0));
    EXPECT_EQ(thrownMessage<RTE::LogicError>(decodeUnchanged(makeDecoder<InvalidDecoder>(), DecoderBytes(4), 2)),
              "The associated device does not provide frame data");
    EXPECT_EQ(decoder.clone()->label(), "INVALID");
}

TEST(DecoderValues, IdentitiesInTableOrder)
{
    const std::unique_ptr<I_FrameDecoder> decoders[] = {
        std::make_unique<Mono10p>(),     std::make_unique<Mono10pmsb>(), std::make_unique<Mono12p>(),
        std::make_unique<Mono12packed>(), std::make_unique<Mono12pmsb>(), std::make_unique<Raw16>(),
        std::make_unique<Raw8>(),        std::make_unique<Rgb24>()};
    QStringList described;
    for (const auto& decoder : decoders) {
        // The texts are read from a clone, so a clone() that returns another type or loses its
        // identity fails here as well.
        const auto clone = decoder->clone();
        described << clone->id() + " | " + clone->label() + " | " + clone->minimalNoRixVersion().toString();
    }
    EXPECT_EQ(described, (QStringList{"mono-10p | Mono10p to 16 bit | 10.2.0", "mono-10pmsb | Mono10pmsb to 16 bit | 10.2.0",
                                      "mono-12p | Mono12p to 16 bit | 10.2.0",
                                      "mono-12packed | Mono12packed to 16 bit | 10.2.0",
                                      "mono-12pmsb | Mono12pmsb to 16 bit | 10.2.0", "raw-16-bit | Raw 16 bit | 10.0.3",
                                      "raw-8-bit | 8 to 16 bit | 10.2.0", "rgb-24 | RGB 24 | 10.2.1"}));
}

} // namespace

} // namespace frame_decoders_test_file
