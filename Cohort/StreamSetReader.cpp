#include "Cohort/StreamSetReader.h"

#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/ReaderWriter/I_AttributeReader.h"
#include "Cohort/ReaderWriter/I_MaskReader.h"
#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/I_ScaleReader.h"
#include "Cohort/ReaderWriter/I_TraceReader.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/FeatureFlags.h"
#include "Keel/PluginFactory.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/FrameTransformers.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <set>
#include <limits>

namespace SetApi::Private {

namespace {

const char* const FrameReaderCategory = "Cohort.Recording.FrameReader";
const char* const MaskFrameReaderCategory = "Cohort.Recording.MaskFrameReader";
const char* const MaskReaderCategory = "Cohort.Recording.MaskReader";
const char* const ScalarFieldReaderCategory = "Cohort.Recording.ScalarFieldFrameReader";
const char* const ScaleReaderCategory = "Cohort.Recording.ScaleReader";
const char* const AttributeReaderCategory = "Cohort.Recording.AttributeReader";
const char* const TraceReaderCategory = "Cohort.Recording.TraceReader";

// Files that only a recording leaves in a folder: an index, the image, scalar-field and side
// streams, and the raw files of the cameras.
bool HasStreamFiles(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^.*\\.(xml|attr|trc|cine|mraw|graw|ims|scales|sfn)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return std::any_of(names.begin(), names.end(), [](const QString& name) { return pattern.match(name).hasMatch(); });
}

// Whether the file name belongs to the stream of the prefix: the prefix followed by "-" or ".",
// so that the files of "Camera10" never pass for those of "Camera1".
bool BelongsToStream(const QString& fileName, const QString& prefix)
{
    if (fileName.size() <= prefix.size() || !fileName.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QChar next = fileName.at(prefix.size());
    return next == QLatin1Char('-') || next == QLatin1Char('.');
}

} // namespace

StreamSetReader::StreamSetReader(const QString& path) : m_path(path)
{
    RTE_VERIFY(!m_path.isEmpty(), QStringLiteral("Destination folder of the stream set is empty"));
    Open();
}

StreamSetReader::~StreamSetReader() = default;

void StreamSetReader::clearReaders()
{
    m_recordingFrameReaders.clear();
    m_imageFrameReaders.clear();
    m_maskFrameReaders.clear();
    m_maskReaders.clear();
    m_scalarFieldReaders.clear();
    m_scaleReaders.clear();
    m_attributeReaders.clear();
    m_traceReaders.clear();
}

void StreamSetReader::Open()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    m_differentFrameSizes = Service::FeatureFlags::instance().isValid(DifferentFrameSizesFlag);
    m_corruptionStates = CorruptionStates();
    try {
        m_index = StreamSetIndex::load(m_path);
        m_corruptionStates.configurationCorrupt = m_index.empty();
        m_versionConflictStates.indexVersionUnsupported = !m_index.versionSupported();
        m_versionConflictStates.minimumNoRixVersion = m_index.minNoRixVersion();
    } catch (...) {
        m_corruptionStates.configurationCorrupt = true;
        m_corruptionStates.noStreamFiles = !HasStreamFiles(folder);
    }
    m_framesPerImage = 0;
    bool first = true;
    for (const ReaderInfo& reader : m_index) {
        const QList<TransformerInfo> transformers = m_index.transformersFor(reader.purpose);
        ConfigureImageFrameReader(reader, first, transformers, folder);
        configureStreamReader(reader, MaskFrameReaderCategory, folder, m_maskFrameReaders,
                              m_corruptionStates.masksCorrupt, m_versionConflictStates.maskConflict);
        configureStreamReader(reader, MaskReaderCategory, folder, m_maskReaders, m_corruptionStates.masksCorrupt,
                              m_versionConflictStates.maskConflict);
        configureStreamReader(reader, ScalarFieldReaderCategory, folder, m_scalarFieldReaders,
                              m_corruptionStates.scalarFieldsCorrupt, m_versionConflictStates.scalarFieldConflict);
        ConfigureScaleReader(reader, folder);
        ConfigureAttributeReader(reader, folder);
        ConfigureRecordingTraceReader(reader, folder);
    }
    m_imageCount = m_corruptionStates.availableImageCount;
    m_storedBytes = 0;
    QList<QFileInfo> files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const auto& [reader, purpose] : m_recordingFrameReaders)
        files += reader->GetExternalDataFiles();
    for (const QFileInfo& file : files)
        m_storedBytes += std::uint64_t(std::max<qint64>(file.size(), 0));
}

template <class Reader>
std::shared_ptr<Reader> StreamSetReader::createReader(const ReaderInfo& reader, const char* category)
{
    std::unique_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(category, reader.name.toLatin1().toStdString());
    std::shared_ptr<Reader> typed;
    if (auto* cast = dynamic_cast<Reader*>(plugin.get())) {
        plugin.release();
        typed.reset(cast);
    }
    if (!typed)
        setMissingReaderPluginState(reader.name);
    return typed;
}

void StreamSetReader::setMissingReaderPluginState(const QString& name)
{
    m_versionConflictStates.missingReaderPlugin = true;
    m_versionConflictStates.missingReaderPluginName = name;
    m_corruptionStates.availableImageCount = 0;
}

void StreamSetReader::ConfigureImageFrameReader(const ReaderInfo& reader, bool& first,
                                                const QList<TransformerInfo>& transformers, const QString& folder)
{
    if (reader.type != QLatin1String(FrameReaderCategory))
        return;
    std::shared_ptr<I_RecordingFrameReader> frames = createReader<I_RecordingFrameReader>(reader, FrameReaderCategory);
    if (!frames)
        return;
    std::uint32_t count = 0;
    try {
        frames->Open(folder + QLatin1Char('/') + reader.filePrefix);
        const unsigned int framesPerImage = frames->GetFramesPerImageCount();
        m_framesPerImage = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(m_framesPerImage) + framesPerImage,
                                                                 std::numeric_limits<std::uint32_t>::max()));
        std::uint32_t width = frames->GetFrameWidth();
        std::uint32_t height = frames->GetFrameHeight();
        // Every frame of the range has a chain; the frame size is the largest that any of them
        // gives, so that no transformed frame is larger than the buffer's. Frames that the same
        // transformers cover share one chain, so the range is walked by the transformers' ends,
        // never frame by frame. A range whose count is not the reader's is refused when an image
        // is read, and is not walked here.
        if (!transformers.isEmpty() && reader.purpose.isAssociatedToFrames() &&
            reader.purpose.frameCount() == framesPerImage) {
            const std::uint64_t start = reader.purpose.startFrame();
            const std::uint64_t end = reader.purpose.endFrame();
            std::set<std::uint64_t> starts{start};
            for (const TransformerInfo& transformer : transformers) {
                if (!transformer.purpose.isAssociatedToFrames())
                    continue;
                for (const std::uint64_t bound :
                     {std::uint64_t(transformer.purpose.startFrame()), std::uint64_t(transformer.purpose.endFrame()) + 1})
                    if (bound > start && bound <= end)
                        starts.insert(bound);
            }
            std::uint32_t largestWidth = 0;
            std::uint32_t largestHeight = 0;
            const QSize own(int(frames->GetFrameWidth()), int(frames->GetFrameHeight()));
            for (auto first = starts.begin(); first != starts.end(); ++first) {
                const auto next = std::next(first);
                const std::uint64_t last = next == starts.end() ? end : *next - 1;
                DataObjects::FrameTransformerChain chain = buildTransformerChain(*first, transformers, folder);
                const QSize size = chain.transformed(own);
                largestWidth = std::max(largestWidth, std::uint32_t(std::max(size.width(), 0)));
                largestHeight = std::max(largestHeight, std::uint32_t(std::max(size.height(), 0)));
                storeTransformerChain(*first, last, std::move(chain));
            }
            width = largestWidth;
            height = largestHeight;
        }
        m_frameWidth = std::max(m_frameWidth, width);
        m_frameHeight = std::max(m_frameHeight, height);
        if (auto image = std::dynamic_pointer_cast<I_ImageFrameReader>(frames)) {
            m_frameDepth = std::max(m_frameDepth, image->GetFrameDepth());
            m_wordData = image->IsWordData();
            m_floatData = image->IsFloatData();
            m_doubleData = image->IsDoubleData();
            m_imageFrameReaders.emplace_back(image, reader.purpose);
        } else {
            m_frameDepth = 1;
            m_wordData = true;
            m_floatData = false;
            m_doubleData = false;
            m_recordingFrameReaders.emplace_back(frames, reader.purpose);
        }
        count = frames->GetImageCount();
        if (!m_versionConflictStates.frameReaderConflict)
            m_versionConflictStates.frameReaderConflict = !frames->IsValidVersion();
    } catch (const RTE::Exception&) {
        count = 0;
    }
    m_corruptionStates.imageCountsOfFrameReaders.push_back(count);
    m_corruptionStates.recordedImageCount = std::max(m_corruptionStates.recordedImageCount, count);
    m_corruptionStates.availableImageCount = first ? count : std::min(m_corruptionStates.availableImageCount, count);
    first = false;
}

template <class Reader>
void StreamSetReader::configureStreamReader(const ReaderInfo& reader, const char* category, const QString& folder,
                                            Readers<Reader>& readers, bool& corrupt, bool& conflict)
{
    if (reader.type != QLatin1String(category))
        return;
    std::shared_ptr<Reader> stream = createReader<Reader>(reader, category);
    if (!stream)
        return;
    try {
        stream->Open(folder + QLatin1Char('/') + reader.filePrefix);
        readers.emplace_back(stream, reader.purpose);
        if (!conflict)
            conflict = !stream->IsValidVersion();
    } catch (const RTE::Exception&) {
        corrupt = true;
    }
}

void StreamSetReader::ConfigureScaleReader(const ReaderInfo& reader, const QString& folder)
{
    if (reader.type != QLatin1String(ScaleReaderCategory))
        return;
    std::shared_ptr<I_ScaleReader> scales = createReader<I_ScaleReader>(reader, ScaleReaderCategory);
    if (!scales)
        return;
    try {
        scales->Open(folder + QLatin1Char('/') + reader.filePrefix);
        m_scaleReaders.emplace_back(scales, reader.purpose);
    } catch (const RTE::Exception&) {
        m_corruptionStates.scalesCorrupt = true;
    }
}

void StreamSetReader::ConfigureAttributeReader(const ReaderInfo& reader, const QString& folder)
{
    if (reader.type != QLatin1String(AttributeReaderCategory))
        return;
    std::shared_ptr<I_AttributeReader> attributes = createReader<I_AttributeReader>(reader, AttributeReaderCategory);
    if (!attributes)
        return;
    const bool frameLinked = reader.purpose.isAssociatedToFrames();
    try {
        attributes->Open(folder + QLatin1Char('/') + reader.filePrefix);
        std::unique_ptr<BufferApi::I_Buffer> probe(BufferApi::CreateBuffer());
        BufferApi::I_FrameImage* frame = probe->CreateImageFrame(1, 1, 1, BufferApi::DT_WORD);
        RTE_VERIFY(frame, QStringLiteral("Could not create image frame."));
        const unsigned int image =
            m_corruptionStates.recordedImageCount == 0 ? 0 : m_corruptionStates.recordedImageCount - 1;
        if (frameLinked) {
            BufferApi::Private::C_FrameAttributeSink sink(frame);
            attributes->ReadAttributes(image, sink);
            DataObjects::BufferAttributes view(*static_cast<BufferApi::I_Frame*>(frame));
            ConvertAcqTimeAttribute(view);
        } else {
            BufferApi::Private::C_BufferAttributeSink sink(probe.get());
            attributes->ReadAttributes(image, sink);
            DataObjects::BufferAttributes view(*probe);
            ConvertAcqTimeAttribute(view);
        }
        m_attributeReaders.emplace_back(attributes, reader.purpose);
        if (!attributes->IsValidVersion()) {
            if (frameLinked)
                m_versionConflictStates.attributeFramesWithConflict.push_back(reader.purpose.startFrame());
            else
                m_versionConflictStates.globalAttributesConflict = true;
        }
    } catch (const RTE::Exception&) {
        if (frameLinked)
            m_corruptionStates.corruptAttributeFrames.push_back(reader.purpose.startFrame());
        else
            m_corruptionStates.globalAttributesCorrupt = true;
    }
}

void StreamSetReader::ConfigureRecordingTraceReader(const ReaderInfo& reader, const QString& folder)
{
    if (reader.type != QLatin1String(TraceReaderCategory))
        return;
    std::shared_ptr<I_TraceReader> traces = createReader<I_TraceReader>(reader, TraceReaderCategory);
    if (!traces)
        return;
    try {
        traces->Open(folder + QLatin1Char('/') + reader.filePrefix);
        m_traceReaders.push_back(traces);
    } catch (const RTE::Exception&) {
        m_corruptionStates.tracesCorrupt = true;
    }
}

DataObjects::FrameTransformerChain StreamSetReader::buildTransformerChain(std::uint64_t frame,
                                                                          const QList<TransformerInfo>& transformers,
                                                                          const QString& folder) const
{
    DataObjects::FrameTransformerChain chain;
    for (const TransformerInfo& transformer : transformers) {
        if (!transformer.purpose.isAssociatedToFrames() || frame < transformer.purpose.startFrame() ||
            frame > transformer.purpose.endFrame())
            continue;
        std::optional<std::unique_ptr<DataObjects::FrameTransformer>> created =
            DataObjects::frameTransformers().create(transformer.id);
        if (!created || !*created)
            RTE_THROW(RTE::LogicError, QStringLiteral("Frame transformer '%1' is not available. Use at least NoRix %2!")
                                           .arg(transformer.label, transformer.minimalNoRixVersion.toString()));
        (*created)->load(folder + QLatin1Char('/') + transformer.filePrefix);
        chain = chain.with(std::move(*created));
    }
    return chain;
}

void StreamSetReader::storeTransformerChain(std::uint64_t first, std::uint64_t last,
                                            DataObjects::FrameTransformerChain chain)
{
    // The frames take the new chain in place of any they had; what an older entry holds outside
    // them stays.
    std::vector<std::pair<std::uint64_t, std::pair<std::uint64_t, DataObjects::FrameTransformerChain>>> kept;
    auto entry = m_transformerChains.upper_bound(first);
    if (entry != m_transformerChains.begin())
        --entry;
    while (entry != m_transformerChains.end() && entry->first <= last) {
        const std::uint64_t start = entry->first;
        const std::uint64_t end = entry->second.first;
        if (end < first) {
            ++entry;
            continue;
        }
        if (start < first)
            kept.emplace_back(start, std::make_pair(first - 1, entry->second.second));
        if (end > last)
            kept.emplace_back(last + 1, std::make_pair(end, entry->second.second));
        entry = m_transformerChains.erase(entry);
    }
    for (auto& remainder : kept)
        m_transformerChains.insert(std::move(remainder));
    m_transformerChains.emplace(first, std::make_pair(last, std::move(chain)));
}

const DataObjects::FrameTransformerChain& StreamSetReader::transformerChainFor(std::uint64_t frame) const
{
    static const DataObjects::FrameTransformerChain empty;
    auto found = m_transformerChains.upper_bound(frame);
    if (found == m_transformerChains.begin())
        return empty;
    --found;
    return frame <= found->second.first ? found->second.second : empty;
}

bool StreamSetReader::IsCorrupt() const
{
    const CorruptionStates& s = m_corruptionStates;
    return s.configurationCorrupt || s.availableImageCount != s.recordedImageCount || s.globalAttributesCorrupt ||
           !s.corruptAttributeFrames.empty() || s.scalesCorrupt || s.tracesCorrupt || s.masksCorrupt ||
           s.scalarFieldsCorrupt;
}

bool StreamSetReader::HasVersionConflict() const
{
    const VersionConflictStates& s = m_versionConflictStates;
    return s.frameReaderConflict || s.globalAttributesConflict || !s.attributeFramesWithConflict.empty() ||
           s.maskConflict || s.scaleConflict || s.traceConflict || s.scalarFieldConflict ||
           s.indexVersionUnsupported || s.missingReaderPlugin;
}

bool StreamSetReader::HasBeenRepaired() const
{
    return m_index.hasBeenRepaired();
}

QString StreamSetReader::GetDetailsOfRepair() const
{
    return m_index.repairDetails();
}

bool StreamSetReader::Repair()
{
    if (m_corruptionStates.configurationCorrupt)
        return false;
    const CorruptionStates& s = m_corruptionStates;
    QString details;
    QStringList dropped;
    QStringList kept;
    StreamSetIndex repaired = m_index;
    while (!repaired.empty())
        repaired.removeReaderAt(0);
    for (const ReaderInfo& reader : m_index) {
        bool drop = false;
        if (reader.type == QLatin1String(MaskFrameReaderCategory) && s.masksCorrupt) {
            drop = true;
            details += QStringLiteral("masks,");
        } else if (reader.type == QLatin1String(ScalarFieldReaderCategory) && s.scalarFieldsCorrupt) {
            drop = true;
            details += QStringLiteral("scalar fields,");
        } else if (reader.type == QLatin1String(ScaleReaderCategory) && s.scalesCorrupt) {
            drop = true;
            details += QStringLiteral("scales,");
        } else if (reader.type == QLatin1String(AttributeReaderCategory) && reader.purpose.isAssociatedToFrames()) {
            for (std::uint32_t frame : s.corruptAttributeFrames)
                if (frame == reader.purpose.startFrame()) {
                    drop = true;
                    details += QStringLiteral("attributes of frame %1, ").arg(frame);
                }
        } else if (reader.type == QLatin1String(AttributeReaderCategory) && s.globalAttributesCorrupt) {
            drop = true;
            details += QStringLiteral("global attributes,");
        } else if (reader.type == QLatin1String(TraceReaderCategory) && s.tracesCorrupt) {
            drop = true;
            details += QStringLiteral("traces,");
        }
        if (drop) {
            dropped.append(reader.filePrefix);
        } else {
            kept.append(reader.filePrefix);
            repaired.append(reader);
        }
    }
    // The index goes first: a failed save leaves the set, its index and every file as they were.
    repaired.markAsRepaired(details);
    repaired.save(m_path);
    clearReaders();
    const QDir folder(QFileInfo(m_path).absolutePath());
    const QString indexName = QFileInfo(m_path).fileName();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            continue;
        const auto matches = [&name](const QString& prefix) {
            return isPlainName(prefix) && BelongsToStream(name, prefix);
        };
        if (std::any_of(dropped.begin(), dropped.end(), matches) && std::none_of(kept.begin(), kept.end(), matches))
            QFile::remove(folder.filePath(name));
    }
    Open();
    return !details.isEmpty() || !dropped.isEmpty();
}

} // namespace SetApi::Private
