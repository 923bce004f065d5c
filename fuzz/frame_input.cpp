// libFuzzer target: camera frame input. The first byte chooses the reader (frame_input.h):
// a frame file read as word or float frame, written and read again, must give the same
// pixels; a configuration that loads must store and load again unchanged; a decoder gets a
// frame size and a destination of exactly its size in memory, so the sanitizer sees any
// access past it, and a refused decode must leave the destination as it was.
#include "fuzz_support.h"
#include "frame_input.h"

#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameDataIo.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/TransformerConfiguration.h"

#include "Keel/Exception.h"
#include "Keel/UnmanagedMemory.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using FuzzSupport::Require;

// Made on the first call and kept until the process ends, so each input overwrites the two frame
// files of the one before.
const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

// The size test must come first: memcmp takes its length from a alone and would run past a smaller
// b. Comparing bytes rather than values lets a NaN pixel equal itself.
template <class Frame>
bool SamePixels(const Frame& a, const Frame& b)
{
    return a.frameSize() == b.frameSize() && std::memcmp(a.data(), b.data(), a.dataSize()) == 0;
}

// The first load may refuse the bytes; the save and second load stand outside the try, so an
// RTE::Exception there escapes and ends the run just as a failed Require does.
template <class Frame, class Load>
void ReadFrameFile(const std::uint8_t* data, std::size_t size, Load load)
{
    const QString path = Folder().filePath(QStringLiteral("input.im7"));
    {
        // The inner block closes the file, and so flushes it, before load opens the same path.
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly));
        Require(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    std::unique_ptr<Frame> frame;
    try {
        frame = load(path);
    } catch (const RTE::Exception&) {
        return;
    }
    if (!frame || frame->empty())
        return;
    const QString again = Folder().filePath(QStringLiteral("again.im7"));
    DataObjects::FrameDataIo::save(again, *frame);
    const std::unique_ptr<Frame> reread = load(again);
    Require(reread && SamePixels(*frame, *reread));
}

// The buffer must arrive closed, as setData has no effect on an open one. It copies the bytes, and
// the returned pointer is the caller's own buffer.
QBuffer* Readable(QBuffer& buffer, const std::uint8_t* data, std::size_t size)
{
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    return &buffer;
}

void ReadDecoderConfiguration(const std::uint8_t* data, std::size_t size)
{
    using DataObjects::FrameDecoder::DecoderConfiguration;
    QBuffer input;
    DecoderConfiguration read;
    try {
        read = DecoderConfiguration::load(*Readable(input, data, size));
    } catch (const RTE::Exception&) {
        return;
    }
    if (!read.isValid())
        return;
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    read.save(written);
    // Reopening puts the position back to 0; without it the load would start behind the text just
    // written.
    written.close();
    written.open(QIODevice::ReadOnly);
    Require(DecoderConfiguration::load(written) == read);
}

void ReadTransformerConfiguration(const std::uint8_t* data, std::size_t size)
{
    using DataObjects::TransformerConfiguration;
    QBuffer input;
    TransformerConfiguration read;
    try {
        read = TransformerConfiguration::load(*Readable(input, data, size));
    } catch (const RTE::Exception&) {
        return;
    }
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    read.store(written);
    written.close();
    written.open(QIODevice::ReadOnly);
    const TransformerConfiguration again = TransformerConfiguration::load(written);
    // With both end iterators given, a differing number of entries also counts as unequal.
    Require(std::equal(read.begin(), read.end(), again.begin(), again.end()));
}

// Low byte first: 0x34 0x12 gives 0x1234. The result is at most 65535, so it fits an int.
unsigned Word(const std::uint8_t* bytes)
{
    return unsigned(bytes[0]) | unsigned(bytes[1]) << 8;
}

// Unlike the other readers, this one gets the input with its kind byte, hence the offsets from 1:
// width at 1, height at 3, pixel count at 5, encoded bytes from 7.
void Decode(std::size_t k, const std::uint8_t* data, std::size_t size)
{
    if (size < frameInputDecoderHeader)
        return;
    const auto decoder = frameInputDecoder(k);
    const QSize frameSize(int(Word(data + 1)), int(Word(data + 3)));
    // Read independently of the frame size, so the destination may be too small or too large for
    // the encoded bytes.
    const std::size_t pixels = Word(data + 5);
    // The encoded bytes in an allocation of their own size, so that reads past them are seen.
    const std::vector<unsigned char> source(data + frameInputDecoderHeader, data + size);
    const Mv::span<const unsigned char> encoded{source.data(), source.size()};

    // If encodedSize throws, this decode is skipped, but the one into raw memory below still runs.
    try {
        (void)decoder->encodedSize(frameSize);
        const DataObjects::FrameData frame = decoder->decode(encoded, frameSize);
        Require(frame.frameSize() == frameSize);
    } catch (const RTE::Exception&) {
    }

    if (pixels == 0)
        return;
    constexpr std::uint16_t canary = 0xA5C3;
    std::unique_ptr<std::uint16_t[]> destination(new std::uint16_t[pixels]);
    std::fill_n(destination.get(), pixels, canary);
    try {
        // The size is in bytes, two per 16-bit pixel: 3 pixels make 6 bytes.
        decoder->decode(encoded, RTE::UnmanagedMemory(destination.get(), pixels * 2));
    } catch (const RTE::Exception&) {
        Require(std::all_of(destination.get(), destination.get() + pixels, [](std::uint16_t p) { return p == canary; }));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The remainder gives every byte value a reader: 17 % 12 is 5, which is decoder 1, Mono10pmsb.
    const std::size_t kind = data[0] % frameInputKinds;
    switch (kind) {
    case WordFrameFile:
        ReadFrameFile<DataObjects::FrameData>(data + 1, size - 1, DataObjects::FrameDataIo::loadWord);
        break;
    case FloatFrameFile:
        ReadFrameFile<DataObjects::FloatFrame>(data + 1, size - 1, DataObjects::FrameDataIo::loadFloat);
        break;
    case DecoderConfigurationText:
        ReadDecoderConfiguration(data + 1, size - 1);
        break;
    case TransformerConfigurationText:
        ReadTransformerConfiguration(data + 1, size - 1);
        break;
    default:
        Decode(kind - FirstDecoder, data, size);
    }
    return 0;
}
