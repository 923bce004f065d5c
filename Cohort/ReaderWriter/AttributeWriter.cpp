#include "Cohort/ReaderWriter/AttributeWriter.h"

#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/FileSpace.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/SystemAttributes.h"

#include <algorithm>
#include <limits>

namespace SetApi {

using namespace Private;
using Private::AttributeItem::AttributeType;

namespace {

const QString NotOpened = QStringLiteral("Open not called");

} // namespace

AttributeWriter::AttributeWriter() = default;

AttributeWriter::~AttributeWriter()
{
    CloseInDestructor([this] { Close(); });
}

void AttributeWriter::EnableSystemAttributes()
{
    m_systemAttributes = true;
}

void AttributeWriter::KeepImagesOnFailure()
{
    m_keepImages = true;
}

void AttributeWriter::Open(const QString& basePath)
{
    OpenFile(basePath, false);
}

void AttributeWriter::OpenInPlace(const QString& basePath)
{
    OpenFile(basePath, true);
}

void AttributeWriter::OpenFile(const QString& basePath, bool inPlace)
{
    Close();
    const QString path = basePath + AttributeFileExtension;
    m_inPlace = inPlace;
    // Named each by its own setFileName, which a save file does not override.
    if (inPlace)
        m_placed.setFileName(path);
    else
        m_file.setFileName(path);
    QFile& file = Out();
    const bool opened = file.open(inPlace ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly);
    RTE_VERIFY(opened, QStringLiteral("Opening file '") + path + QStringLiteral("' for writing failed: ") +
                           file.errorString());
    try {
        m_reserved = 0;
        m_offsets.clear();
        Reserve(AttributeHeaderSize);
        AttributeHeaderBytes header{};
        header.version = m_header.version;
        Write(&header, sizeof header);
        StartBlock();
    } catch (...) {
        Drop();
        throw;
    }
    m_images = 0;
    m_lastImage = {file.pos(), m_offsets.size()};
}

QFile& AttributeWriter::Out()
{
    return m_inPlace ? m_placed : m_file;
}

void AttributeWriter::Write(const void* data, std::size_t bytes)
{
    if (!m_inPlace) {
        WriteAttributeBytes(m_file, data, bytes);
        return;
    }
    if (bytes != 0 && m_placed.write(static_cast<const char*>(data), qint64(bytes)) != qint64(bytes))
        ThrowWriteFailure(m_placed.errorString());
}

void AttributeWriter::Drop()
{
    if (m_inPlace)
        m_placed.close();
    else
        RTE::FileSystem::Discard(m_file);
}

void AttributeWriter::StartBlock()
{
    m_offsets.push_back(Out().pos());
    if (!m_systemAttributes)
        return;
    for (const auto& [name, value] : SystemAttributes::Get())
        Add(name, value);
}

void AttributeWriter::Add(const QString& name, const QString& value)
{
    const QByteArray text = value.toUtf8();
    WriteItem(AttributeItem::Text, name, std::uint64_t(text.size()), text.constData());
}

template <class T>
void AttributeWriter::WriteArray(AttributeType type, const QString& name, unsigned long long count, const T* values)
{
    // Counts so large that their byte length does not fit 64 bits are refused as too long as well.
    const std::uint64_t byteLength = count > std::numeric_limits<std::uint64_t>::max() / sizeof(T)
                                         ? std::numeric_limits<std::uint64_t>::max()
                                         : std::uint64_t(count) * sizeof(T);
    WriteItem(type, name, byteLength, values);
}

void AttributeWriter::AddArray(const QString& name, unsigned long long count, const double* values)
{
    WriteArray(AttributeItem::DoubleArray, name, count, values);
}

void AttributeWriter::AddArray(const QString& name, unsigned long long count, const float* values)
{
    WriteArray(AttributeItem::FloatArray, name, count, values);
}

void AttributeWriter::AddArray(const QString& name, unsigned long long count, const int* values)
{
    WriteArray(AttributeItem::IntArray, name, count, values);
}

void AttributeWriter::AddArray(const QString& name, unsigned long long count, const unsigned short* values)
{
    WriteArray(AttributeItem::UShortArray, name, count, values);
}

void AttributeWriter::WriteItem(AttributeType type, const QString& name, std::uint64_t byteLength, const void* data)
{
    RTE_VERIFY(Out().isOpen(), NotOpened);
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("Attribute name is empty."));
    const QByteArray utf8Name = name.toUtf8();
    constexpr std::uint64_t Longest = std::numeric_limits<std::uint32_t>::max();
    // A length cut to 32 bits would make the rest of the file unreadable.
    if (byteLength > Longest || std::uint64_t(utf8Name.size()) > Longest)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Attribute '") + name +
                                                 QStringLiteral("' is too long for an attribute file (") +
                                                 QString::number(byteLength) + QStringLiteral(" bytes)."));
    AttributeItemHead head;
    head.type = type;
    head.nameLength = std::uint32_t(utf8Name.size());
    head.dataLength = data ? std::uint32_t(byteLength) : 0u;
    Reserve(sizeof head + std::uint64_t(utf8Name.size()) + std::uint32_t(head.dataLength));
    Write(&head, sizeof head);
    Write(utf8Name.constData(), std::size_t(utf8Name.size()));
    if (byteLength == 0)
        return;
    RTE_VERIFY(data != nullptr, QStringLiteral("Data pointer is NULL."));
    Write(data, std::size_t(byteLength));
}

void AttributeWriter::WriteRecord(AttributeType type)
{
    AttributeItemHead head;
    head.type = type;
    head.nameLength = 0u;
    head.dataLength = 0u;
    Write(&head, sizeof head);
}

void AttributeWriter::NextImage()
{
    RTE_VERIFY(Out().isOpen(), NotOpened);
    Reserve(sizeof(AttributeItemHead));
    WriteRecord(AttributeItem::EndOfImage);
    StartBlock();
    ++m_images;
    m_imageBefore = m_lastImage;
    m_lastImage = {Out().pos(), m_offsets.size()};
}

void AttributeWriter::RollBackTo(unsigned int images)
{
    RTE_VERIFY(Out().isOpen(), NotOpened);
    RTE_VERIFY(m_keepImages && (images == m_images || (images + 1 == m_images && m_imageBefore.offsets != 0)),
               QStringLiteral("Attribute file '%1' cannot go back to %2 images.").arg(Out().fileName()).arg(images));
    const bool completedOne = images != m_images;
    const Checkpoint target = completedOne ? m_imageBefore : m_lastImage;
    if (!Out().seek(target.position))
        ThrowWriteFailure(Out().errorString());
    m_offsets.resize(target.offsets);
    if (completedOne) {
        m_images = images;
        m_lastImage = target;
        m_imageBefore = {};
    }
}

void AttributeWriter::Reserve(std::uint64_t bytes)
{
    if (!m_keepImages)
        return;
    // Room for one more block offset: the next image's block begins without a write.
    const qint64 needed = Out().pos() + qint64(bytes) + qint64(sizeof(AttributeItemHead)) +
                          qint64(m_offsets.size() + 1) * AttributeOffsetSize + AttributeCountSize;
    if (needed <= m_reserved)
        return;
    // Held in steps, so that a long recording asks the file system seldom; the step is given up
    // before the bytes themselves are.
    constexpr qint64 Step = 4096;
    QString reason;
    for (const qint64 room : {needed + std::max(Step, needed / 8), needed}) {
        if (ReserveFileSpace(Out(), room, reason)) {
            m_reserved = room;
            return;
        }
    }
    ThrowWriteFailure(reason);
}

void AttributeWriter::ThrowWriteFailure(const QString& reason) const
{
    RTE_THROW(RTE::VerificationFailed, QStringLiteral("Writing to file '") +
                                           (m_inPlace ? m_placed.fileName() : m_file.fileName()) +
                                           QStringLiteral("' failed: ") + reason);
}

void AttributeWriter::Close()
{
    QFile& file = Out();
    if (!file.isOpen())
        return;
    // The end of the file goes into the room held for it; a file kept on failure is then cut to it.
    try {
        WriteRecord(AttributeItem::EndOfData);
        std::vector<qint64_le> offsets(m_offsets.begin(), m_offsets.end());
        Write(offsets.data(), offsets.size() * sizeof(qint64_le));
        const quint32_le count(std::uint32_t(m_offsets.size()));
        Write(&count, sizeof count);
        if (m_keepImages && !file.resize(file.pos()))
            ThrowWriteFailure(file.errorString());
    } catch (...) {
        Drop();
        throw;
    }
    const QString name = file.fileName();
    QString reason;
    bool written = false;
    if (m_inPlace) {
        written = m_placed.flush();
        reason = m_placed.errorString();
        m_placed.close();
    } else {
        written = RTE::FileSystem::Commit(m_file, &reason);
    }
    if (!written)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Writing to file '") + name + QStringLiteral("' failed: ") + reason);
}

QString AttributeWriter::GetCorrespondingReaderName() const
{
    return QString::fromLatin1(Private::C_AttributeReader::PluginName);
}

QString AttributeWriter::GetCorrespondingReaderType() const
{
    return QString::fromLatin1(Private::C_AttributeReader::Category);
}

QString AttributeWriter::GetFormatDescription() const
{
    return QStringLiteral("Attribute streaming file");
}

} // namespace SetApi
