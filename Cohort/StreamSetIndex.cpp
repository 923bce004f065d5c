/*
 * Keeps the list of readers and transformers of a stream set and converts it to and from XML.
 * Loading walks the elements and passes the entries through the same append checks that new
 * entries meet, so an index read from disk obeys the same rules as one built in memory. Version 1
 * is the starting state; a transformer or the use of decoders moves the index to version 2, which
 * changes the root element and adds a minimum version on saving. ContentPurpose ties an entry to a
 * frame range, to the entire image or to all images, and its containment test selects
 * transformers.
 */
#include "Cohort/StreamSetIndex.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"

#include "Tessera/FrameTransformer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SetApi {

namespace {

const QString ContentPurposeElement = QStringLiteral("ContentPurpose");

QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Any ".." is refused, even inside a longer name such as "a..b", and both kinds of slash are
// refused on every platform, so a set means the same wherever it is read.
void CheckFilePrefix(const QString& prefix)
{
    RTE_VERIFY(!prefix.isEmpty(), QStringLiteral("File prefix is empty"));
    // A prefix names files in the set folder, never elsewhere.
    RTE_VERIFY(!prefix.contains(u'/') && !prefix.contains(u'\\') && !prefix.contains(QStringLiteral("..")),
               QStringLiteral("File prefix '%1' is not a file name in the set folder").arg(prefix));
}

// The reader must stand on the start of the element and is left on its end, which lets the caller
// go on with the next sibling.
ContentPurpose ReadPurpose(QXmlStreamReader& xml)
{
    RTE_VERIFY(xml.isStartElement() && xml.name() == ContentPurposeElement,
               QStringLiteral("Current XML-element is no 'ContentPurpose'-node."));
    const QXmlStreamAttributes a = xml.attributes();
    // Only the exact text "true" counts; a missing attribute reads as false, and a missing or
    // unreadable number as 0.
    auto flag = [&](const char* name) { return a.value(QLatin1String(name)) == QStringLiteral("true"); };
    auto number = [&](const char* name) { return a.value(QLatin1String(name)).toUInt(); };
    const ContentPurpose purpose(flag("IsAssociatedToFrames"), flag("IsAssociatedToEntireImage"),
                                 flag("IsAssociatedToAllImages"), number("StartFrame"), number("EndFrame"));
    xml.skipCurrentElement();
    return purpose;
}

// The children of a reader or transformer element: the last "ContentPurpose" counts.
ContentPurpose ReadChildren(QXmlStreamReader& xml)
{
    ContentPurpose purpose;
    // Returns false at the end of the parent element, so each child has to be consumed completely;
    // otherwise the loop would stop at the end of a child instead.
    while (xml.readNextStartElement()) {
        if (xml.name() == ContentPurposeElement)
            purpose = ReadPurpose(xml);
        else
            xml.skipCurrentElement();
    }
    return purpose;
}

void WritePurpose(QXmlStreamWriter& xml, const ContentPurpose& purpose)
{
    xml.writeStartElement(ContentPurposeElement);
    xml.writeAttribute(QStringLiteral("IsAssociatedToFrames"), Flag(purpose.isAssociatedToFrames()));
    xml.writeAttribute(QStringLiteral("IsAssociatedToEntireImage"), Flag(purpose.isAssociatedToEntireImage()));
    xml.writeAttribute(QStringLiteral("IsAssociatedToAllImages"), Flag(purpose.isAssociatedToAllImages()));
    // startFrame and endFrame throw for a purpose without frames, so the range may only be asked
    // for under this condition.
    if (purpose.isAssociatedToFrames()) {
        xml.writeAttribute(QStringLiteral("StartFrame"), QString::number(purpose.startFrame()));
        xml.writeAttribute(QStringLiteral("EndFrame"), QString::number(purpose.endFrame()));
    }
    xml.writeEndElement();
}

} // namespace

// ContentPurpose

ContentPurpose::ContentPurpose(bool associatedToFrames, bool associatedToEntireImage, bool associatedToAllImages,
                               std::uint32_t startFrame, std::uint32_t endFrame)
    : m_frames(associatedToFrames), m_entireImage(associatedToEntireImage), m_allImages(associatedToAllImages),
      m_startFrame(associatedToFrames ? startFrame : 0), m_endFrame(associatedToFrames ? endFrame : 0)
{
    // A purpose of no frames has no frame range: none is written, none may tell two apart.
}

bool ContentPurpose::isAssociatedToFrames() const
{
    return m_frames;
}

bool ContentPurpose::isAssociatedToEntireImage() const
{
    return m_entireImage;
}

bool ContentPurpose::isAssociatedToAllImages() const
{
    return m_allImages;
}

std::uint32_t ContentPurpose::startFrame() const
{
    RTE_VERIFY(m_frames, QStringLiteral("Content purpose not associated with frames."));
    return m_startFrame;
}

std::uint32_t ContentPurpose::endFrame() const
{
    RTE_VERIFY(m_frames, QStringLiteral("Content purpose not associated with frames."));
    return m_endFrame;
}

// Both ends count: frames 2 to 5 give 4. The sum is done in 64 bits because the full range 0 to
// 4294967295 has 4294967296 frames, which 32 bits would turn into 0.
std::uint64_t ContentPurpose::frameCount() const
{
    RTE_VERIFY(m_frames, QStringLiteral("Content purpose not associated with frames."));
    return std::uint64_t(std::int64_t(m_endFrame) - std::int64_t(m_startFrame) + 1);
}

// Both ends belong to the range. Unlike the range getters this answers false, and does not throw,
// when there are no frames.
bool ContentPurpose::contains(unsigned int frame) const
{
    return m_frames && m_startFrame <= frame && frame <= m_endFrame;
}

// One shared image-wide flag is enough, whatever the frame ranges are. Otherwise the other range
// must lie completely inside this one: 0 to 3 contains 1 to 2 but not 2 to 4.
bool ContentPurpose::contains(const ContentPurpose& other) const
{
    if ((m_entireImage && other.m_entireImage) || (m_allImages && other.m_allImages))
        return true;
    if (!m_frames || !other.m_frames)
        return false;
    return m_startFrame <= other.m_startFrame && other.m_endFrame <= m_endFrame;
}

ContentPurpose createFrameLink(std::uint32_t frame)
{
    return ContentPurpose(true, false, false, frame, frame);
}

// Both frames are part of the link; they are taken as given, without a check of their order.
ContentPurpose createFrameLink(std::uint32_t startFrame, std::uint32_t endFrame)
{
    return ContentPurpose(true, false, false, startFrame, endFrame);
}

// Marks the entry with the entire-image flag alone, so it has no frame range and contains(frame)
// is false for every frame.
ContentPurpose createGlobalAttributesLink()
{
    return ContentPurpose(false, true, false, 0, 0);
}

// Uses the all-images flag alone, which keeps traces apart from global attributes: neither link
// contains the other.
ContentPurpose createTracesLink()
{
    return ContentPurpose(false, false, true, 0, 0);
}

ReaderInfo::ReaderInfo(const QString& name, const QString& type, const QString& filePrefix,
                       const QString& formatDescription, const ContentPurpose& purpose)
    : name(name), type(type), filePrefix(filePrefix), formatDescription(formatDescription), purpose(purpose)
{
}

TransformerInfo::TransformerInfo(const QString& label, const QString& id, const QVersionNumber& minimalNoRixVersion,
                                 const QString& filePrefix, const ContentPurpose& purpose)
    : label(label), id(id), minimalNoRixVersion(minimalNoRixVersion), filePrefix(filePrefix), purpose(purpose)
{
}

// Copies label, id and version out of the transformer, so the entry does not depend on its
// lifetime.
TransformerInfo::TransformerInfo(const DataObjects::FrameTransformer& transformer, const QString& filePrefix,
                                 const ContentPurpose& purpose)
    : label(transformer.label()), id(transformer.id()), minimalNoRixVersion(transformer.minimalNoRixVersion()),
      filePrefix(filePrefix), purpose(purpose)
{
}

// StreamSetIndex

StreamSetIndex::StreamSetIndex() = default;

bool StreamSetIndex::operator==(const StreamSetIndex& other) const
{
    return m_readers == other.m_readers && m_repaired == other.m_repaired;
}

bool StreamSetIndex::operator!=(const StreamSetIndex& other) const
{
    return !(*this == other);
}

// Steps through the document token by token, going into the root without checking its name and
// passing over unknown elements. Children of reader and transformer entries are consumed by
// ReadChildren and do not come up in this loop.
StreamSetIndex StreamSetIndex::load(QIODevice& device)
{
    RTE_VERIFY(device.isReadable(), QStringLiteral("Device is not readable."));
    StreamSetIndex index;
    QXmlStreamReader xml(&device);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        auto text = [&](const char* name) { return a.value(QLatin1String(name)).toString(); };
        if (xml.name() == QStringLiteral("ReaderInfo")) {
            ReaderInfo reader(text("Name"), text("Type"), text("FilePrefix"), text("FormatDescription"));
            reader.purpose = ReadChildren(xml);
            // Throws for an entry with an empty field or a prefix with a path in it, so one bad
            // entry makes the whole load fail.
            index.append(reader);
        } else if (xml.name() == QStringLiteral("Transformer")) {
            TransformerInfo transformer(text("Label"), text("ID"), QVersionNumber::fromString(text("MinNoRixVersion")),
                                        text("FilePrefix"));
            transformer.purpose = ReadChildren(xml);
            index.append(transformer);
        } else if (xml.name() == QStringLiteral("Version")) {
            // Without this element the index keeps version 1, unless a transformer entry switches
            // it.
            index.m_version = xml.readElementText(QXmlStreamReader::IncludeChildElements).toUInt();
        } else if (xml.name() == QStringLiteral("MinNorixVersion")) {
            index.m_minNoRixVersion =
                QVersionNumber::fromString(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (xml.name() == QStringLiteral("CorruptionRepaired")) {
            // The presence of the element is the mark; the details may be empty.
            index.m_repaired = true;
            index.m_repairDetails = text("Details");
        }
    }
    // A document that breaks off early ends the loop with an error too, so a partly read index is
    // never returned.
    RTE_VERIFY(!xml.hasError(),
               QStringLiteral("Reading reader-configuration from XML-content failed:\nXML-error is:\n") + xml.errorString());
    return index;
}

StreamSetIndex StreamSetIndex::load(const QString& path)
{
    QFile file(path);
    if (!RTE::FileSystem::OpenToRead(file, QIODevice::ReadOnly | QIODevice::Text))
        RTE_THROW(RTE::FileOpenError, path);
    return load(file);
}

void StreamSetIndex::save(QIODevice& device) const
{
    // The error is put together by hand to replace its message, as nothing has been written that
    // could have failed on the device.
    if (!device.isWritable()) {
        RTE::FileWriteError error(device, QString());
        error.setMessage(QStringLiteral("Device is not writable."));
        RTE::Raise(error, __FILE__, __LINE__);
    }
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    // Version 1 keeps its own root name and carries no minimum version.
    xml.writeStartElement(m_version != 1 ? QStringLiteral("StreamCfg") : QStringLiteral("ReaderCfg"));
    xml.writeTextElement(QStringLiteral("Version"), QString::number(m_version));
    if (m_version > 1)
        xml.writeTextElement(QStringLiteral("MinNorixVersion"), m_minNoRixVersion.toString());
    for (const ReaderInfo& reader : m_readers) {
        xml.writeStartElement(QStringLiteral("ReaderInfo"));
        xml.writeAttribute(QStringLiteral("Name"), reader.name);
        xml.writeAttribute(QStringLiteral("Type"), reader.type);
        xml.writeAttribute(QStringLiteral("FilePrefix"), reader.filePrefix);
        xml.writeAttribute(QStringLiteral("FormatDescription"), reader.formatDescription);
        WritePurpose(xml, reader.purpose);
        xml.writeEndElement();
    }
    for (const TransformerInfo& transformer : m_transformers) {
        xml.writeStartElement(QStringLiteral("Transformer"));
        xml.writeAttribute(QStringLiteral("ID"), transformer.id);
        xml.writeAttribute(QStringLiteral("Label"), transformer.label);
        xml.writeAttribute(QStringLiteral("FilePrefix"), transformer.filePrefix);
        xml.writeAttribute(QStringLiteral("MinNoRixVersion"), transformer.minimalNoRixVersion.toString());
        WritePurpose(xml, transformer.purpose);
        xml.writeEndElement();
    }
    if (m_repaired) {
        xml.writeStartElement(QStringLiteral("CorruptionRepaired"));
        xml.writeAttribute(QStringLiteral("Details"), m_repairDetails);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer remembers a failed write and goes on, so one check at the end covers the whole
    // document.
    if (xml.hasError()) {
        // Only file devices can tell a name; for others, such as a buffer, the error carries an
        // empty one.
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        RTE_THROW(RTE::FileWriteError, device, file ? file->fileName() : QString());
    }
}

// An exception from the inner save leaves before Commit, so an incomplete document does not take
// the place of the old index.
void StreamSetIndex::save(const QString& path) const
{
    RTE::FileSystem::SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        RTE_THROW(RTE::FileWriteError, file, path);
    save(file);
    QString reason;
    if (!RTE::FileSystem::Commit(file, &reason)) {
        RTE::FileWriteError error(path);
        error.setMessage(error.message() + QStringLiteral(": ") + reason);
        RTE::Raise(error, __FILE__, __LINE__);
    }
}

// All checks come before the insertion, so a refused entry leaves the index unchanged.
void StreamSetIndex::append(const ReaderInfo& reader)
{
    RTE_VERIFY(!reader.name.isEmpty(), QStringLiteral("Reader name is empty"));
    RTE_VERIFY(!reader.type.isEmpty(), QStringLiteral("Reader type is empty"));
    CheckFilePrefix(reader.filePrefix);
    RTE_VERIFY(!reader.formatDescription.isEmpty(), QStringLiteral("Format description is empty"));
    m_readers.push_back(reader);
}

void StreamSetIndex::append(const TransformerInfo& transformer)
{
    RTE_VERIFY(!transformer.id.isEmpty(), QStringLiteral("Transformer id is empty"));
    RTE_VERIFY(!transformer.label.isEmpty(), QStringLiteral("Transformer label is empty"));
    CheckFilePrefix(transformer.filePrefix);
    m_transformers.append(transformer);
    // Transformers exist only in version 2, so the first one decides the format of the next save.
    switchTo_v2();
}

// Size, emptiness and iteration cover the readers only; an index holding just transformers has
// size 0 and counts as empty.
std::uint64_t StreamSetIndex::size() const
{
    return m_readers.size();
}

bool StreamSetIndex::empty() const
{
    return m_readers.empty();
}

StreamSetIndex::const_iterator StreamSetIndex::begin() const
{
    return m_readers.begin();
}

StreamSetIndex::const_iterator StreamSetIndex::end() const
{
    return m_readers.end();
}

// Returns a copy, so changing it does not touch the index.
ReaderInfo StreamSetIndex::readerAt(std::uint64_t index) const
{
    RTE_VERIFY(index < m_readers.size(), QStringLiteral("Invalid reader index"));
    return m_readers[index];
}

// Later readers move down by one: after removing index 1, the former reader 2 is at 1. A loop that
// removes while counting upwards must not advance after a removal, and iterators from that
// position on become invalid.
void StreamSetIndex::removeReaderAt(std::uint64_t index)
{
    RTE_VERIFY(index < m_readers.size(), QStringLiteral("Invalid reader index"));
    m_readers.erase(m_readers.begin() + std::ptrdiff_t(index));
}

StreamSetIndex StreamSetIndex::withoutReaders() const
{
    // Works on a copy, so the index it is called on keeps its readers.
    StreamSetIndex index = *this;
    index.m_readers.clear();
    return index;
}

QList<TransformerInfo> StreamSetIndex::transformers() const
{
    return m_transformers;
}

// Finds the transformers whose purpose lies within the one asked for, not the reverse: asking for
// frames 0 to 3 finds a transformer for frame 2, while asking for frame 2 does not find one for 0
// to 3. The order of registration is kept.
QList<TransformerInfo> StreamSetIndex::transformersFor(const ContentPurpose& purpose) const
{
    QList<TransformerInfo> found;
    for (const TransformerInfo& transformer : m_transformers)
        if (purpose.contains(transformer.purpose))
            found.append(transformer);
    return found;
}

std::uint32_t StreamSetIndex::version() const
{
    return m_version;
}

// 2 is the highest version that switchTo_v2 sets; a format with a higher number needs this limit
// raised along with it.
bool StreamSetIndex::versionSupported() const
{
    return m_version <= 2;
}

QVersionNumber StreamSetIndex::minNoRixVersion() const
{
    return m_minNoRixVersion;
}

void StreamSetIndex::setDecodersUsed(bool used)
{
    if (used)
        switchTo_v2();
}

bool StreamSetIndex::hasBeenRepaired() const
{
    return m_repaired;
}

QString StreamSetIndex::repairDetails() const
{
    return m_repairDetails;
}

// A second call replaces the earlier details; nothing here takes the mark away again.
void StreamSetIndex::markAsRepaired(const QString& details)
{
    m_repaired = true;
    m_repairDetails = details;
}

// Version and minimum version change together, because saving writes the minimum for any version
// above 1. Repeated calls have no further effect.
void StreamSetIndex::switchTo_v2()
{
    m_version = 2;
    m_minNoRixVersion = QVersionNumber(10, 2, 0);
}

// The fallback path is returned without a check that it exists, so a name from here does not prove
// that the folder has an index.
QString getStreamSetConfigurationName(const QString& folder)
{
    const QDir dir(folder);
    const QString streamSet = dir.filePath(QStringLiteral("StreamSet.xml"));
    return QFileInfo::exists(streamSet) ? streamSet : dir.filePath(QStringLiteral("ReaderConfiguration.xml"));
}

// One existence check covers both file names: the lookup has already preferred "StreamSet.xml" if
// present, and otherwise the fallback is tested.
bool hasStreamSetConfiguration(const QString& folder)
{
    return QFileInfo::exists(getStreamSetConfigurationName(folder));
}

} // namespace SetApi
