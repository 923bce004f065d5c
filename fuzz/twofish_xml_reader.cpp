// Enciphered files read back as XML and as plain payload. The first input byte chooses the
// form of the rest: 0 the file's bytes as they are (mostly refused or garbage after deciphering),
// anything else the deciphered container, which is enciphered with the target's key first so
// that pad counts and documents reach the readers unchanged.
#include "Keel/Twofish.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string key = "0123456789abcdef";

QString scratchFile(const char* name)
{
    return QDir::tempPath()
        + QStringLiteral("/brindle_twofish_fuzz_%1_%2").arg(QCoreApplication::applicationPid()).arg(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    static const QString input = scratchFile("input");
    static const QString output = scratchFile("output");
    QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] != 0) {
        file.truncate(file.size() / 16 * 16);
        auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
        Cipher::TwofishEncrypt(bytes, std::uint64_t(file.size()), bytes,
                               reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size()));
    }
    QFile target(input);
    if (!target.open(QIODevice::WriteOnly) || target.write(file) != file.size())
        return 0;
    target.close();

    pugi::xml_document document;
    Cipher::TwofishDecryptToXml(input, key, document);
    Cipher::TwofishDecryptFile(input, output, reinterpret_cast<const std::uint8_t*>(key.data()), 16);
    QFile::remove(output);
    QFile::remove(input);
    return 0;
}
