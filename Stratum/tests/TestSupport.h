#pragma once

#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// The message of the library exception an action raises.
inline QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RTE::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

// A buffer of count unsigned-16-bit image frames of the given size.
inline std::unique_ptr<BufferApi::I_Buffer> ImageBuffer(unsigned count, unsigned sizeX = 2, unsigned sizeY = 2,
                                                        unsigned sizeZ = 1,
                                                        BufferApi::E_DataType type = BufferApi::DT_WORD)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned i = 0; i < count; ++i)
        buffer->CreateImageFrame(sizeX, sizeY, sizeZ, type);
    return buffer;
}

// The bytes of a file; none when it cannot be read.
inline std::vector<std::uint8_t> FileBytes(const QString& path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary folder whose files, hidden ones included, a test can list.
class Folder
{
public:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
};
