// Writes the frame-input seeds (layout in frame_input.h): frame files of word and float
// pixels, both configuration files, and a small frame for each decoder: frame_input_seeds <folder>.
#include "frame_input.h"

#include "Tessera/FloatFrame.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameDataIo.h"
#include "Tessera/FrameDecoders/DecoderConfiguration.h"
#include "Tessera/TransformerConfiguration.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <numeric>

namespace {

// Writes one kind byte and then the content, so a reader must strip the first byte before parsing.
// The result is false if the file cannot be opened, the kind byte is refused or fewer bytes are
// accepted than were given.
bool Write(const QString& path, std::uint8_t kind, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.putChar(char(kind)) && file.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, which is the same result as for an empty
// file.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gets the bytes of a frame file by saving a frame into the scratch folder and reading it back.
// One file name serves every call, because the bytes are in memory before the function returns.
template <class Frame>
QByteArray FrameFile(const QTemporaryDir& folder, const QSize& size)
{
    Frame frame(size);
    // Pixels count up from 1 in iteration order, so a 3 x 5 frame ends with 15 and no two pixels
    // are equal.
    std::iota(frame.begin(), frame.end(), 1);
    const QString path = folder.filePath(QStringLiteral("frame.im7"));
    DataObjects::FrameDataIo::save(path, frame);
    return Contents(path);
}

// Builds a header of three 16-bit numbers, low byte first, followed by as many patterned bytes as
// the decoder asks for at this size. Only the low 16 bits of each number survive, so arguments
// must stay below 65536.
QByteArray EncodedFrame(std::size_t decoder, int width, int height, unsigned pixels)
{
    QByteArray bytes;
    // For 4 x 2 with 8 pixels the six bytes are 4, 0, 2, 0, 8, 0.
    for (const unsigned value : {unsigned(width), unsigned(height), pixels}) {
        bytes.append(char(value & 0xFF));
        bytes.append(char(value >> 8));
    }
    const std::uint64_t encoded = frameInputDecoder(decoder)->encodedSize(QSize(width, height));
    // The pattern starts 11, 48, 85 and wraps at 256: i = 7 gives 270, stored as 14.
    for (std::uint64_t i = 0; i < encoded; ++i)
        bytes.append(char(i * 37 + 11));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_input_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
    const QTemporaryDir scratch;
    // The chain stops at the first failure, and later steps test the flag before they write, so
    // one failed file skips the rest and leads to exit code 1.
    bool written = Write(folder + "word_1x1", WordFrameFile, FrameFile<DataObjects::FrameData>(scratch, QSize(1, 1))) &&
                   Write(folder + "word_3x5", WordFrameFile, FrameFile<DataObjects::FrameData>(scratch, QSize(3, 5))) &&
                   Write(folder + "float_4x2", FloatFrameFile, FrameFile<DataObjects::FloatFrame>(scratch, QSize(4, 2)));

    QBuffer decoderText;
    decoderText.open(QIODevice::WriteOnly);
    DataObjects::FrameDecoder::DecoderConfiguration(DataObjects::FrameDecoder::Raw16()).save(decoderText);
    written = written && Write(folder + "decoder_configuration", DecoderConfigurationText, decoderText.data());

    DataObjects::TransformerConfiguration transformers;
    transformers.append(QStringLiteral("add-offset"), QStringLiteral("Add fixed pixel offset"), QVersionNumber(10, 2, 0));
    transformers.append(QStringLiteral("rotate-180"), QStringLiteral("Rotation by 180\u00B0"), QVersionNumber(10, 2, 0));
    QBuffer transformerText;
    transformerText.open(QIODevice::WriteOnly);
    transformers.store(transformerText);
    written = written && Write(folder + "transformer_configuration", TransformerConfigurationText, transformerText.data());

    // The kind byte is FirstDecoder plus the index, so it has to agree with the index handed to
    // EncodedFrame. The first frame names all of its 4 * 2 = 8 pixels, the second only 20 of its 8
    // * 3 = 24.
    for (std::size_t k = 0; k < frameInputDecoderCount; ++k) {
        const QString name = frameInputDecoder(k)->id();
        written = written && Write(folder + name + "_4x2", std::uint8_t(FirstDecoder + k), EncodedFrame(k, 4, 2, 8)) &&
                  Write(folder + name + "_8x3", std::uint8_t(FirstDecoder + k), EncodedFrame(k, 8, 3, 20));
    }
    if (!written) {
        std::fprintf(stderr, "frame_input_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
