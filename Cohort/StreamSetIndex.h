#pragma once

// The index of a stream set: "StreamSet.xml" (root "StreamCfg", version 2, with frame decoders
// or transformers) or "ReaderConfiguration.xml" (root "ReaderCfg", version 1) in the set folder.
// It names for every stream the reader plug-in, the file prefix and what the stream belongs to,
// and for every frame transformer its identifier and file prefix.

#include <QList>
#include <QString>
#include <QVersionNumber>

#include <cstdint>
#include <vector>

class QIODevice;

namespace DataObjects {
class FrameTransformer;
}

namespace SetApi {

class ContentPurpose
{
public:
    explicit ContentPurpose(bool associatedToFrames = false, bool associatedToEntireImage = false,
                            bool associatedToAllImages = false, std::uint32_t startFrame = 0, std::uint32_t endFrame = 0);

    bool operator==(const ContentPurpose&) const = default;

    bool isAssociatedToFrames() const;
    bool isAssociatedToEntireImage() const;
    bool isAssociatedToAllImages() const;
    // Throw RTE::VerificationFailed when not associated to frames.
    std::uint32_t startFrame() const;
    std::uint32_t endFrame() const;
    std::uint64_t frameCount() const;
    bool contains(unsigned int frame) const;
    bool contains(const ContentPurpose& other) const;

private:
    bool m_frames;
    bool m_entireImage;
    bool m_allImages;
    std::uint32_t m_startFrame;
    std::uint32_t m_endFrame;
};

ContentPurpose createFrameLink(std::uint32_t frame);
ContentPurpose createFrameLink(std::uint32_t startFrame, std::uint32_t endFrame);
ContentPurpose createGlobalAttributesLink();
ContentPurpose createTracesLink();

class ReaderInfo
{
public:
    explicit ReaderInfo(const QString& name = QString(), const QString& type = QString(),
                        const QString& filePrefix = QString(), const QString& formatDescription = QString(),
                        const ContentPurpose& purpose = ContentPurpose());

    bool operator==(const ReaderInfo&) const = default;

    QString name;
    QString type;
    QString filePrefix;
    QString formatDescription;
    ContentPurpose purpose;
};

struct TransformerInfo
{
    explicit TransformerInfo(const QString& label = QString(), const QString& id = QString(),
                             const QVersionNumber& minimalNoRixVersion = QVersionNumber(0),
                             const QString& filePrefix = QString(), const ContentPurpose& purpose = ContentPurpose());
    TransformerInfo(const DataObjects::FrameTransformer& transformer, const QString& filePrefix,
                    const ContentPurpose& purpose);

    QString label;
    QString id;
    QVersionNumber minimalNoRixVersion;
    QString filePrefix;
    ContentPurpose purpose;
};

class StreamSetIndex
{
public:
    using const_iterator = std::vector<ReaderInfo>::const_iterator;

    StreamSetIndex();

    // Readers and the repaired flag; transformers, versions and details do not take part.
    bool operator==(const StreamSetIndex& other) const;
    bool operator!=(const StreamSetIndex& other) const;

    static StreamSetIndex load(QIODevice& device);
    static StreamSetIndex load(const QString& path);
    void save(QIODevice& device) const;
    // Written beside the file and renamed over it: a failed save leaves the old index.
    void save(const QString& path) const;

    // Refuse entries with empty fields, and file prefixes that would leave the set folder.
    void append(const ReaderInfo& reader);
    void append(const TransformerInfo& transformer);

    std::uint64_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    ReaderInfo readerAt(std::uint64_t index) const;
    void removeReaderAt(std::uint64_t index);
    // Everything of the index (transformers, versions, repair mark) but its reader descriptors.
    StreamSetIndex withoutReaders() const;

    QList<TransformerInfo> transformers() const;
    QList<TransformerInfo> transformersFor(const ContentPurpose& purpose) const;

    std::uint32_t version() const;
    bool versionSupported() const;
    QVersionNumber minNoRixVersion() const;
    // True switches to version 2; an index never goes back to version 1.
    void setDecodersUsed(bool used);

    bool hasBeenRepaired() const;
    QString repairDetails() const;
    void markAsRepaired(const QString& details);

private:
    void switchTo_v2();

    std::vector<ReaderInfo> m_readers;
    bool m_repaired = false;
    QString m_repairDetails;
    QList<TransformerInfo> m_transformers;
    std::uint32_t m_version = 1;
    QVersionNumber m_minNoRixVersion;
};

// "StreamSet.xml" in the folder when it exists, else "ReaderConfiguration.xml".
QString getStreamSetConfigurationName(const QString& folder);
bool hasStreamSetConfiguration(const QString& folder);

} // namespace SetApi
