/*
 * Enciphers and deciphers buffers block by block and builds a file container on top of that. The
 * container holds one byte with the padding count, the payload, and zeros up to a multiple of the
 * key length. Writing goes from the XML document through its text and the container to an
 * enciphered file; readPayload reverses this for both the XML reader and the plain file reader.
 * Buffers may use 24-byte keys, files may not.
 */
#include "Keel/Twofish.h"

#include "Keel/MvPugi.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/PugiXmlWriters.h"
#include "Keel/TwofishCipher.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace Cipher {

namespace {

constexpr std::size_t blockSize = Private::TwofishCipher::BlockSize;
constexpr char xmlDeclaration[] = "<?xml version";

bool isFileKeyLength(std::size_t keyLength)
{
    // File sizes are multiples of the key length and must also be whole cipher blocks, which
    // multiples of 24 need not be.
    return keyLength == 16 || keyLength == 32;
}

// The file format keys the cipher with the bytes at 0, 4, 8, ... and zeros between them.
std::optional<Private::TwofishCipher> makeCipher(const std::uint8_t* key, int keyLength)
{
    if ((keyLength != 16 && keyLength != 24 && keyLength != 32) || key == nullptr)
        return std::nullopt;
    std::array<std::uint8_t, 32> material{};
    for (int i = 0; i < keyLength; i += 4)
        material[i] = key[i];
    return Private::TwofishCipher(material.data(), std::size_t(keyLength));
}

template <class Step>
bool runBlocks(const std::uint8_t* input, std::uint64_t length, std::uint8_t* output, const std::uint8_t* key,
               int keyLength, Step step)
{
    // Null buffers are accepted only for a length of zero, which succeeds if the key is valid.
    if (length % blockSize != 0 || (length > 0 && (input == nullptr || output == nullptr)))
        return false;
    const auto cipher = makeCipher(key, keyLength);
    if (!cipher)
        return false;
    std::array<std::uint8_t, blockSize> block;
    for (std::uint64_t at = 0; at < length; at += blockSize) {
        // The copy lets input and output be the same buffer, as the file functions use it.
        std::copy_n(input + at, blockSize, block.begin());
        step(*cipher, block.data(), output + at);
    }
    return true;
}

// The payload of an enciphered file.
std::optional<QByteArray> readPayload(const QString& path, const std::uint8_t* key, std::size_t keyLength)
{
    if (!isFileKeyLength(keyLength))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0 || std::uint64_t(info.size()) % keyLength != 0)
        return std::nullopt;
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file))
        return std::nullopt;
    QByteArray container = file.readAll();
    // A short read would shift no error to the cipher, so the size is compared with the one
    // checked above.
    if (container.size() != info.size())
        return std::nullopt;
    auto* bytes = reinterpret_cast<std::uint8_t*>(container.data());
    if (!TwofishDecrypt(bytes, std::uint64_t(container.size()), bytes, key, int(keyLength)))
        return std::nullopt;
    const qsizetype padding = bytes[0];
    // Keeps the payload length from going negative; QByteArray::mid takes a length of -1 as
    // everything to the end. A padding of size - 1 is still accepted and means an empty payload.
    if (padding >= container.size())
        return std::nullopt;
    return container.mid(1, container.size() - padding - 1);
}

bool readXml(const QString& path, const std::uint8_t* key, std::size_t keyLength, pugi::xml_document& document)
{
    const auto payload = readPayload(path, key, keyLength);
    // Deciphering with a wrong key still yields bytes, so the XML declaration serves as the sign
    // that the key fits.
    if (!payload || !payload->startsWith(xmlDeclaration))
        return false;
    return bool(MvPugi::loadBuffer(document, payload->constData(), std::size_t(payload->size())));
}

} // namespace

bool TwofishEncrypt(const std::uint8_t* input, std::uint64_t length, std::uint8_t* output, const std::uint8_t* key,
                    int keyLength)
{
    return runBlocks(input, length, output, key, keyLength,
                     [](const Private::TwofishCipher& cipher, const std::uint8_t* in, std::uint8_t* out) {
                         cipher.encryptBlock(in, out);
                     });
}

bool TwofishDecrypt(const std::uint8_t* input, std::uint64_t length, std::uint8_t* output, const std::uint8_t* key,
                    int keyLength)
{
    return runBlocks(input, length, output, key, keyLength,
                     [](const Private::TwofishCipher& cipher, const std::uint8_t* in, std::uint8_t* out) {
                         cipher.decryptBlock(in, out);
                     });
}

bool TwofishEncryptFromXml(const QString& path, const std::string& key, const pugi::xml_document& document)
{
    // The reader would not take it back.
    if (MvPugi::nestsTooDeep(document))
        return false;
    Storage::Private::PugiXmlWriterToQByteArray writer;
    // The default format writes an XML declaration when the document has none, and readXml
    // requires one at the start.
    document.save(writer, "\t", pugi::format_default, pugi::encoding_auto);
    const QByteArray& text = writer.bytes();
    if (text.isEmpty() || !isFileKeyLength(key.size()))
        return false;
    const qsizetype keyLength = qsizetype(key.size());
    // Rounds text plus count byte up to a multiple of the key length. For 50 bytes and a 32-byte
    // key, (50 + 1 + 31) / 32 * 32 = 64, and the padding is 64 - 1 - 50 = 13. It stays below the
    // key length, so it fits in the one byte.
    const qsizetype total = (text.size() + 1 + keyLength - 1) / keyLength * keyLength;
    QByteArray container(total, '\0');
    container[0] = char(total - 1 - text.size());
    std::copy(text.begin(), text.end(), container.begin() + 1);
    auto* bytes = reinterpret_cast<std::uint8_t*>(container.data());
    if (!TwofishEncrypt(bytes, std::uint64_t(total), bytes, reinterpret_cast<const std::uint8_t*>(key.data()),
                        int(keyLength)))
        return false;
    return RTE::FileSystem::SaveBytes(path, container);
}

bool TwofishDecryptToXml(const QString& path, const std::string& key, pugi::xml_document& document)
{
    if (key.size() < 16)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    // Files of one writer are keyed with the whole key string, those of another with its first 16 bytes.
    if (isFileKeyLength(key.size()) && readXml(path, bytes, key.size(), document))
        return true;
    // A 16-byte key was already tried above, so a second attempt would only repeat it. Lengths
    // such as 20 skip the first attempt and use their first 16 bytes here.
    return key.size() != 16 && readXml(path, bytes, 16, document);
}

bool TwofishDecryptFile(const QString& source, const QString& target, const std::uint8_t* key,
                        std::uint32_t keyLength)
{
    // Takes any payload, XML or not, and writes the target only after the whole source has been
    // deciphered.
    const auto payload = readPayload(source, key, keyLength);
    if (!payload || payload->isEmpty())
        return false;
    return RTE::FileSystem::SaveBytes(target, *payload);
}

} // namespace Cipher
