/*
 * Reads an attribute stream from its end: the last bytes give the number of image blocks, the
 * table of block offsets stands right before them, and both are loaded once while opening. Open
 * and OpenBytes differ in the device they hand to OpenDevice, which fills the path, version and
 * offsets that ReadAttributes depends on. ReadAttributes builds a device of its own per call,
 * seeks to the block and passes items to the sink until an end item comes. No device outlives a
 * call, so Close has nothing to release.
 */
#include "Cohort/ReaderWriter/C_AttributeReader.h"

#include "Cohort/ReaderWriter/AttributeStreamLayout.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <cstring>
#include <optional>
#include <vector>

namespace SetApi::Private {

using AttributeItem::AttributeType;

namespace {

const QString CorruptData = QStringLiteral("Corrupt data.");

// Bytes read already, read as the file they came from: a position past their end can be taken, and
// reads there give nothing.
class FileBytes : public QBuffer
{
public:
    explicit FileBytes(const QByteArray& bytes)
    {
        // The data must be set before the buffer is opened: QBuffer refuses setData while it is
        // open.
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    // QBuffer::seek fails past the end of a read-only buffer, while a QFile accepts such a
    // position. The base class version just moves the position, so bad offsets surface in the next
    // read for both kinds of device.
    bool seek(qint64 position) override { return position > size() ? QIODevice::seek(position) : QBuffer::seek(position); }
};

// Reads exactly the given number of bytes; the length comes from the file, so it is checked
// against what the file still holds before anything is allocated.
QByteArray ReadField(QIODevice& file, std::uint32_t length)
{
    // With 12 bytes left, a length of 40 stops here, and a length of 0 passes and gives an empty
    // field. Widening to qint64 keeps lengths above 2^31 positive in the signed comparison.
    RTE_VERIFY(qint64(length) <= file.size() - file.pos(), CorruptData);
    const QByteArray bytes = file.read(qint64(length));
    RTE_VERIFY(bytes.size() == qint64(length), CorruptData);
    return bytes;
}

template <class T>
void Deliver(RTE::I_AttributesSink& sink, const QString& name, const QByteArray& data)
{
    // Whole elements count: 10 bytes of four-byte ints give 2 values and the last 2 bytes are
    // dropped. The bytes are copied, not cast, because the byte array promises no alignment for T.
    std::vector<T> values(std::size_t(data.size()) / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), data.constData(), values.size() * sizeof(T));
    sink.AddArray(name, values.size(), values.data());
}

// Delivers one item; false at the end of the block.
bool DeliverItem(QIODevice& file, RTE::I_AttributesSink& sink)
{
    AttributeItemHead head;
    RTE_VERIFY(file.read(reinterpret_cast<char*>(&head), sizeof head) == qint64(sizeof head), CorruptData);
    const std::int32_t type = head.type;
    // Checked before the cast to the enum below. A new type numbered outside these two bounds is
    // refused until the bounds are moved.
    if (type < AttributeItem::EndOfImage || type > AttributeItem::DoubleArray)
        RTE_THROW(RTE::Exception, QStringLiteral("Attribute of type %1 is unknown.").arg(type));
    // Name and data follow the head in this order, and they are read for end items too, so their
    // lengths are verified like those of other items.
    const QString name = QString::fromUtf8(ReadField(file, head.nameLength));
    const QByteArray data = ReadField(file, head.dataLength);
    switch (AttributeType(type)) {
    case AttributeItem::Text: {
        // Text stops at its first zero byte, so "abc\0xy" arrives as "abc"; without a zero byte
        // all of it is taken.
        const qsizetype end = data.indexOf('\0');
        sink.Add(name, QString::fromUtf8(end < 0 ? data : data.left(end)));
        return true;
    }
    case AttributeItem::UShortArray:
        Deliver<unsigned short>(sink, name, data);
        return true;
    case AttributeItem::IntArray:
        Deliver<int>(sink, name, data);
        return true;
    case AttributeItem::FloatArray:
        Deliver<float>(sink, name, data);
        return true;
    case AttributeItem::DoubleArray:
        Deliver<double>(sink, name, data);
        return true;
    case AttributeItem::EndOfImage:
    case AttributeItem::EndOfData:
        break;
    }
    return false;
}

} // namespace

C_AttributeReader::C_AttributeReader() = default;
C_AttributeReader::C_AttributeReader(const C_AttributeReader& other) = default;
C_AttributeReader& C_AttributeReader::operator=(const C_AttributeReader& other) = default;
C_AttributeReader::~C_AttributeReader() = default;

void C_AttributeReader::Open(const QString& basePath)
{
    const QString path = basePath + AttributeFileExtension;
    // Bytes kept by an earlier OpenBytes would otherwise be read by ReadAttributes in place of
    // this file.
    m_bytes.reset();
    QFile file(path);
    RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Can't open %1: %2").arg(path, file.errorString()));
    OpenDevice(file, path);
}

void C_AttributeReader::OpenBytes(const QString& basePath, const QByteArray& bytes)
{
    const QString path = basePath + AttributeFileExtension;
    // The device below ends with this call, so the bytes are kept for the ones that ReadAttributes
    // builds.
    m_bytes = bytes;
    FileBytes file(bytes);
    OpenDevice(file, path);
}

void C_AttributeReader::OpenDevice(QIODevice& file, const QString& path)
{
    m_fileName = path;
    // Cleared before anything can throw: after a failed opening no offsets of the previous file
    // remain and the version does not count as valid.
    m_imageOffsets.clear();
    m_validVersion = false;
    m_version = std::int32_t(ReadAttributeHeader(file, path).version);
    // Another version is no error here. The table stays empty, and the caller learns of it through
    // IsValidVersion.
    if (m_version != 1)
        return;

    const QString corrupt = QStringLiteral("Attribute file is corrupt '") + path + QLatin1Char('\'');
    const qint64 countPosition = file.size() - AttributeCountSize;
    quint32_le count(0u);
    RTE_VERIFY(countPosition >= 0 && file.seek(countPosition) &&
                   file.read(reinterpret_cast<char*>(&count), sizeof count) == qint64(sizeof count),
               corrupt);
    const std::uint32_t blocks = count;
    // Tested before the table is allocated. Three eight-byte offsets take 24 bytes, so the count
    // must start beyond byte 24; the product is formed in 64 bits and cannot overflow.
    RTE_VERIFY(blocks != 0 && qint64(blocks) * AttributeOffsetSize < countPosition, corrupt);
    std::vector<qint64_le> table(blocks);
    const qint64 tableBytes = qint64(blocks) * AttributeOffsetSize;
    RTE_VERIFY(file.seek(countPosition - tableBytes) &&
                   file.read(reinterpret_cast<char*>(table.data()), tableBytes) == tableBytes,
               corrupt);
    QList<std::int64_t> offsets;
    offsets.reserve(qsizetype(blocks));
    for (std::uint32_t j = 0; j < blocks; ++j) {
        const std::int64_t offset = table[j];
        // A block begins behind the header and before the count; anything else is no block.
        RTE_VERIFY(offset >= AttributeHeaderSize && offset < countPosition,
                   QStringLiteral("Attributes of image %1 are corrupt in file '%2'").arg(j).arg(path));
        offsets.push_back(offset);
    }
    // Stored once every offset has passed, so a partly checked table is never used.
    m_imageOffsets = offsets;
    m_validVersion = true;
}

bool C_AttributeReader::IsValidVersion() const
{
    return m_validVersion;
}

void C_AttributeReader::ReadAttributes(unsigned int imageIndex, RTE::I_AttributesSink& sink)
{
    RTE_VERIFY(m_fileName.has_value(), QStringLiteral("C_AttributeReader hasn't been properly initialized with Open"));
    QFile file(*m_fileName);
    // Declared outside the branch because the device pointer must stay valid through the loop
    // below.
    std::optional<FileBytes> bytes;
    QIODevice* device = &file;
    if (m_bytes) {
        device = &bytes.emplace(*m_bytes);
    } else {
        RTE_VERIFY(RTE::FileSystem::OpenToRead(file), QStringLiteral("Can't open ") + *m_fileName);
    }
    // This test comes after the opening, so a file that cannot be opened throws even for an index
    // without a block.
    if (imageIndex >= std::uint64_t(m_imageOffsets.size()))
        return;
    RTE_VERIFY(device->seek(m_imageOffsets[qsizetype(imageIndex)]), CorruptData);
    // Nothing gives the number of items: the loop ends at an end item, or by an exception when the
    // data runs out first.
    while (DeliverItem(*device, sink)) {
    }
}

void C_AttributeReader::Close() {}

} // namespace SetApi::Private
