/*
 * Opens a stream set from its index file and keeps a list of ready readers for each kind of
 * stream, along with what was found damaged or in conflict with this version. Construction runs
 * Open, which has OpenReaders load the index and offer each descriptor to the Configure methods,
 * where only the one matching its type acts. During that pass, descriptors naming the same stream
 * share one reader through m_openStreams. Frame readers set the image counts and the transformer
 * chains that transformerChainFor later looks up. Repair relies on the states of the last pass,
 * rewrites index and files, then opens the set again.
 */
#include "Cohort/StreamSetReader.h"

#include "Cohort/AdditionalSettings.h"
#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/ReaderWriter/I_AttributeReader.h"
#include "Cohort/ReaderWriter/I_MaskReader.h"
#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/I_ScaleReader.h"
#include "Cohort/ReaderWriter/I_TraceReader.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/SetTools.h"
#include "Cohort/SkippingAttributeSink.h"

#include "Keel/Exception.h"
#include "Keel/FeatureFlags.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/PluginFactory.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/FrameTransformers.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace SetApi::Private {

namespace {

// Each of these strings does double duty: it is compared with the type of an index descriptor and
// is also the category under which the plugin factory is asked for the reader. A changed string
// would therefore miss both the descriptors of existing sets and the registered plugins.
const char* const FrameReaderCategory = "Cohort.Recording.FrameReader";
const char* const MaskFrameReaderCategory = "Cohort.Recording.MaskFrameReader";
const char* const MaskReaderCategory = "Cohort.Recording.MaskReader";
const char* const ScalarFieldReaderCategory = "Cohort.Recording.ScalarFieldFrameReader";
const char* const ScaleReaderCategory = "Cohort.Recording.ScaleReader";
const char* const AttributeReaderCategory = "Cohort.Recording.AttributeReader";
const char* const TraceReaderCategory = "Cohort.Recording.TraceReader";

// Files that only a recording leaves in a folder: an index, the image, scalar-field and side
// streams, and the raw files of the cameras. The set's own settings files are none of them: the
// set writes them itself, also into a folder that lost its recording.
bool HasStreamFiles(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^.*\\.(xml|attr|trc|cine|mraw|graw|ims|scales|sfn)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Hidden files count too, so a folder whose only stream file is hidden is still taken to hold
    // a recording.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return pattern.match(name).hasMatch() && !AdditionalSettings::isSettingsFileName(name);
    });
}

// The plain prefixes, letters folded, to compare without regard to case.
QSet<QString> FoldedPrefixes(const QStringList& prefixes)
{
    QSet<QString> folded;
    // A prefix that is not a plain name is left out of both sets that Repair builds, so it neither
    // condemns nor protects a file.
    for (const QString& prefix : prefixes)
        if (isPlainName(prefix))
            folded.insert(prefix.toCaseFolded());
    return folded;
}

// Whether the file name belongs to a stream of the prefixes: a prefix followed by "-" or ".", so
// that the files of "Camera10" never pass for those of "Camera1". Each beginning of the name is
// looked up once, whatever the number of prefixes.
bool BelongsToStreams(const QString& fileName, const QSet<QString>& folded)
{
    // The search starts at a length of one, so an empty prefix matches nothing. For
    // "Camera10-1.ims" the first separator stands at 8, and "camera10" is looked up, never
    // "camera1". The loop goes on after a miss because a prefix may itself contain "-" or ".".
    for (qsizetype end = 1; end < fileName.size(); ++end)
        if ((fileName.at(end) == QLatin1Char('-') || fileName.at(end) == QLatin1Char('.')) &&
            folded.contains(fileName.left(end).toCaseFolded()))
            return true;
    return false;
}

// The transformer descriptors whose purposes lie within a purpose, in index order, as
// StreamSetIndex::transformersFor finds them, without a walk over every descriptor for each
// reader: the candidates linked to frames are found by their first frame, and ContentPurpose::contains
// decides for every candidate.
class TransformerLookup
{
public:
    explicit TransformerLookup(const QList<TransformerInfo>& transformers) : m_transformers(transformers)
    {
        // A purpose can have more than one kind of link, so these tests are independent and one
        // descriptor may enter several lists; within removes the repeats.
        for (qsizetype i = 0; i < transformers.size(); ++i) {
            const ContentPurpose& purpose = transformers[i].purpose;
            if (purpose.isAssociatedToFrames())
                m_byStart.emplace_back(purpose.startFrame(), i);
            if (purpose.isAssociatedToEntireImage())
                m_entireImage.push_back(i);
            if (purpose.isAssociatedToAllImages())
                m_allImages.push_back(i);
        }
        // Pairs sort by start frame and then by index, which is the order that the binary search
        // in within needs.
        std::sort(m_byStart.begin(), m_byStart.end());
    }

    QList<TransformerInfo> within(const ContentPurpose& purpose) const
    {
        std::vector<qsizetype> found;
        if (purpose.isAssociatedToEntireImage())
            found.insert(found.end(), m_entireImage.begin(), m_entireImage.end());
        if (purpose.isAssociatedToAllImages())
            found.insert(found.end(), m_allImages.begin(), m_allImages.end());
        // A descriptor that starts outside the range cannot lie within it, so only starts from
        // startFrame to endFrame are gathered. For frames 4 to 7 and descriptors starting at 2, 4,
        // 6 and 9, those at 4 and 6 become candidates; one of them that runs past 7 is left to
        // contains to refuse. The zero in the search key is the smallest index, so no descriptor
        // starting exactly at startFrame is skipped.
        if (purpose.isAssociatedToFrames())
            for (auto at = std::lower_bound(m_byStart.begin(), m_byStart.end(), std::make_pair(purpose.startFrame(), qsizetype(0)));
                 at != m_byStart.end() && at->first <= purpose.endFrame(); ++at)
                found.push_back(at->second);
        // Sorting restores index order, on which storeTransformerChains depends to choose between
        // transformers of one category. Removing repeats keeps a descriptor found through two
        // lists from being returned twice.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        QList<TransformerInfo> within;
        within.reserve(qsizetype(found.size()));
        for (const qsizetype i : found)
            if (purpose.contains(m_transformers[i].purpose))
                within.append(m_transformers[i]);
        return within;
    }

private:
    // The list is held by value, so the positions stored in the three vectors stay valid whatever
    // becomes of the caller's list.
    const QList<TransformerInfo> m_transformers;
    std::vector<std::pair<std::uint32_t, qsizetype>> m_byStart;
    std::vector<qsizetype> m_entireImage;
    std::vector<qsizetype> m_allImages;
};

} // namespace

StreamSetReader::StreamSetReader(const QString& path) : m_path(path)
{
    // Everything that follows derives the folder from this path, so an empty one is refused before
    // any file is touched.
    RTE_VERIFY(!m_path.isEmpty(), QStringLiteral("Destination folder of the stream set is empty"));
    Open();
}

StreamSetReader::~StreamSetReader() = default;

// Drops the set's own references to its readers. The Configure methods only append, so this must
// run before a set that was already opened is opened again, or each reader would be listed twice.
// The transformer chains are not touched here.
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
    // The path names the index file; the streams lie beside it in the same folder.
    const QString folder = QFileInfo(m_path).absolutePath();
    // The set is opened whole, the old one or the new one should a store replace it meanwhile; a
    // second attempt starts from what the first one found.
    const auto start = std::make_tuple(m_frameWidth, m_frameHeight, m_frameDepth, m_wordData, m_floatData,
                                       m_doubleData, m_versionConflictStates);
    bool again = false;
    RTE::FileSystem::ReadSetWhole(folder, [&] {
        // The first attempt skips this block, so it keeps the values that the object held when
        // Open was called.
        if (again) {
            clearReaders();
            m_transformerChains.clear();
            std::tie(m_frameWidth, m_frameHeight, m_frameDepth, m_wordData, m_floatData, m_doubleData,
                     m_versionConflictStates) = start;
        }
        again = true;
        m_folder = RTE::FileSystem::HeldFolder(folder);
        OpenReaders(folder);
        return true;
    });
}

// Runs one full pass over the index. Damage to a single stream is noted in the states and the pass
// goes on, so the sound streams of a damaged set stay usable. The descriptors are handled in index
// order, and that order matters: the attribute probe uses the image count gathered from the frame
// readers handled before it.
void StreamSetReader::OpenReaders(const QString& folder)
{
    m_differentFrameSizes = Service::FeatureFlags::instance().isValid(DifferentFrameSizesFlag);
    m_corruptionStates = CorruptionStates();
    try {
        m_index = StreamSetIndex::load(m_path);
        // An index that loads but lists no reader counts as corrupt too, the same as one that
        // cannot be loaded.
        m_corruptionStates.configurationCorrupt = m_index.empty();
        m_versionConflictStates.indexVersionUnsupported = !m_index.versionSupported();
        m_versionConflictStates.minimumNoRixVersion = m_index.minNoRixVersion();
    } catch (...) {
        m_corruptionStates.configurationCorrupt = true;
        m_corruptionStates.noStreamFiles = !HasStreamFiles(folder);
    }
    m_framesPerImage = 0;
    bool first = true;
    // Both caches serve a single pass. They are emptied here as well as after the loop, because an
    // exception that leaves the loop would skip the later clearing.
    m_openStreams.clear();
    m_attributeProbes.clear();
    const TransformerLookup lookup(m_index.transformers());
    for (const ReaderInfo& reader : m_index) {
        // Only frame readers take transformers.
        const QList<TransformerInfo> transformers = reader.type == QLatin1String(FrameReaderCategory)
                                                        ? lookup.within(reader.purpose)
                                                        : QList<TransformerInfo>();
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
    // The caches are released together and only now: m_attributeProbes is keyed by the address of
    // a reader, and m_openStreams keeps even a reader that failed its probe alive, so that no
    // later reader can take over the same address during the pass.
    m_openStreams.clear();
    m_attributeProbes.clear();
    // The count is taken after the loop, when every frame stream has had its chance to lower it.
    m_imageCount = m_corruptionStates.availableImageCount;
    m_storedBytes = 0;
    QList<QFileInfo> files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    // Frame readers may keep data outside the set's folder; those files are added so that the
    // stored size covers them as well.
    for (const auto& [reader, purpose] : m_recordingFrameReaders)
        files += reader->GetExternalDataFiles();
    for (const QFileInfo& file : files)
        if (!RTE::FileSystem::IsPartName(file.fileName()))
            m_storedBytes += std::uint64_t(std::max<qint64>(file.size(), 0));
}

// Has the factory make the plugin and moves its ownership to a typed pointer. A plugin that does
// not exist and one that is not a Reader end the same way: the missing plugin state is set and
// null is returned. In the second case the unique pointer still owns the object and destroys it.
template <class Reader>
std::shared_ptr<Reader> StreamSetReader::createReader(const ReaderInfo& reader, const char* category)
{
    std::unique_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(category, reader.name.toLatin1().toStdString());
    std::shared_ptr<Reader> typed;
    if (auto* cast = dynamic_cast<Reader*>(plugin.get())) {
        // Ownership is given up only after the cast has succeeded, so exactly one pointer owns the
        // object.
        plugin.release();
        typed.reset(cast);
    }
    if (!typed)
        setMissingReaderPluginState(reader.name);
    return typed;
}

// Returns the one reader for a combination of category, name and file prefix, opening it at the
// first request only. Null means that the plugin is missing, while a stream that cannot be opened
// throws. Callers rely on this difference: null makes them return without marking the stream as
// corrupt.
template <class Reader>
std::shared_ptr<Reader> StreamSetReader::openReader(const ReaderInfo& reader, const char* category,
                                                   const QString& folder)
{
    const StreamKey key(QString::fromLatin1(category), reader.name, reader.filePrefix);
    auto opened = m_openStreams.find(key);
    if (opened == m_openStreams.end()) {
        const std::shared_ptr<Reader> created = createReader<Reader>(reader, category);
        // A missing plugin is not entered in the cache, so the next descriptor of the same kind
        // asks the factory again.
        if (!created)
            return nullptr;
        OpenStream stream{created, nullptr};
        try {
            created->Open(folder + QLatin1Char('/') + reader.filePrefix);
        } catch (const RTE::Exception&) {
            // The failure is stored with the stream and thrown again for each descriptor that
            // shares it. Thus every one of them records its own damage, although the files are
            // opened only once.
            stream.failure = std::current_exception();
        }
        opened = m_openStreams.emplace(key, std::move(stream)).first;
    }
    if (opened->second.failure)
        std::rethrow_exception(opened->second.failure);
    // The static cast holds because the category is part of the key and each category is requested
    // with a single Reader type. Using one category with two types would break it.
    return std::static_pointer_cast<Reader>(opened->second.reader);
}

void StreamSetReader::setMissingReaderPluginState(const QString& name)
{
    m_versionConflictStates.missingReaderPlugin = true;
    // With several missing plugins, the name of the latest one replaces the earlier names.
    m_versionConflictStates.missingReaderPluginName = name;
    m_corruptionStates.availableImageCount = 0;
}

// Opens a frame stream and merges its size, depth, sample type and image count into those of the
// set. A stream that fails with an RTE exception still gets its entry in frameStreams and
// imageCountsOfFrameReaders, with a count of zero, so that the damage shows in the totals. A
// missing plugin returns earlier and adds no entry.
void StreamSetReader::ConfigureImageFrameReader(const ReaderInfo& reader, bool& first,
                                                const QList<TransformerInfo>& transformers, const QString& folder)
{
    if (reader.type != QLatin1String(FrameReaderCategory))
        return;
    std::uint32_t count = 0;
    FrameStream stream{reader.filePrefix, {}};
    try {
        const std::shared_ptr<I_RecordingFrameReader> frames =
            openReader<I_RecordingFrameReader>(reader, FrameReaderCategory, folder);
        if (!frames)
            return;
        const unsigned int framesPerImage = frames->GetFramesPerImageCount();
        // The sum is formed in 64 bits and held at the 32-bit maximum, because a wrapped sum would
        // make a huge set look small.
        m_framesPerImage = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(m_framesPerImage) + framesPerImage,
                                                                 std::numeric_limits<std::uint32_t>::max()));
        std::uint32_t width = frames->GetFrameWidth();
        std::uint32_t height = frames->GetFrameHeight();
        // Every frame of the range has a chain; the frame size is the largest that any of them
        // gives, so that no transformed frame is larger than the buffer's. A range whose count is
        // not the reader's is refused when an image is read, and is not walked here.
        if (!transformers.isEmpty() && reader.purpose.isAssociatedToFrames() &&
            reader.purpose.frameCount() == framesPerImage) {
            // The returned size replaces the reader's own and is not merely compared with it, so
            // transformers that shrink every frame also shrink the reported size. If every frame
            // of a stream 100 wide comes out 60 wide, the stream contributes 60.
            const QSize size = storeTransformerChains(
                reader.purpose, transformers, QSize(int(frames->GetFrameWidth()), int(frames->GetFrameHeight())),
                folder);
            width = std::uint32_t(size.width());
            height = std::uint32_t(size.height());
        }
        m_frameWidth = std::max(m_frameWidth, width);
        m_frameHeight = std::max(m_frameHeight, height);
        // A reader that also offers the image interface tells its own depth and sample type. Any
        // other is treated as a single plane of word data and goes to the separate list whose
        // external files OpenReaders counts.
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
        // An IMS stream holds its whole images, whatever its header says; a stream of another
        // kind holds what it offers.
        if (const auto* ims = dynamic_cast<const ImsFrameReader*>(frames.get()))
            stream.contents = ims->contents();
        else
            stream.contents.entryImages = stream.contents.wholeImages = count;
        // The flag is only ever raised, so a later reader with a valid version does not hide an
        // earlier conflict.
        if (!m_versionConflictStates.frameReaderConflict)
            m_versionConflictStates.frameReaderConflict = !frames->IsValidVersion();
    } catch (const RTE::Exception&) {
        count = 0;
        stream.contents = ImsStreamContents();
    }
    m_corruptionStates.imageCountsOfFrameReaders.push_back(count);
    // The recorded count is the largest number of whole images in any stream, while the available
    // count below is the smallest number that the streams offer. Two streams with 10 and 8 images
    // give 10 recorded and 8 available, and IsCorrupt reports the difference.
    m_corruptionStates.recordedImageCount =
        std::max(m_corruptionStates.recordedImageCount, stream.contents.wholeImages);
    m_corruptionStates.frameStreams.push_back(std::move(stream));
    // The first stream sets the count outright, because a minimum taken with the initial state
    // would not reflect any stream.
    m_corruptionStates.availableImageCount = first ? count : std::min(m_corruptionStates.availableImageCount, count);
    first = false;
}

// Handles the kinds of stream that differ only in their lists and flags; the caller passes those
// in. A reader whose version is not valid is still listed and merely raises the conflict flag,
// whereas one that cannot be opened is left out and raises the corrupt flag.
template <class Reader>
void StreamSetReader::configureStreamReader(const ReaderInfo& reader, const char* category, const QString& folder,
                                            Readers<Reader>& readers, bool& corrupt, bool& conflict)
{
    if (reader.type != QLatin1String(category))
        return;
    try {
        const std::shared_ptr<Reader> stream = openReader<Reader>(reader, category, folder);
        if (!stream)
            return;
        readers.emplace_back(stream, reader.purpose);
        if (!conflict)
            conflict = !stream->IsValidVersion();
    } catch (const RTE::Exception&) {
        corrupt = true;
    }
}

// One scale stream that cannot be opened raises a flag for all of them: Repair then drops every
// scale descriptor, not only the failing one.
void StreamSetReader::ConfigureScaleReader(const ReaderInfo& reader, const QString& folder)
{
    if (reader.type != QLatin1String(ScaleReaderCategory))
        return;
    try {
        const std::shared_ptr<I_ScaleReader> scales = openReader<I_ScaleReader>(reader, ScaleReaderCategory, folder);
        if (!scales)
            return;
        m_scaleReaders.emplace_back(scales, reader.purpose);
    } catch (const RTE::Exception&) {
        m_corruptionStates.scalesCorrupt = true;
    }
}

// Reads the attributes of one image into a throwaway buffer with a one by one frame, then converts
// the acquisition time, so that damage shows while the set is opened and not at the first real
// read. The result is the absence of an exception; whatever was read is discarded with the buffer.
void StreamSetReader::probeAttributes(I_AttributeReader& attributes, unsigned int image, bool frameLinked,
                                      const QString& stream)
{
    std::unique_ptr<BufferApi::I_Buffer> probe(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = probe->CreateImageFrame(1, 1, 1, BufferApi::DT_WORD);
    RTE_VERIFY(frame, QStringLiteral("Could not create image frame."));
    // The probe finds what the stream cannot read; a name that the probe cannot hold is no fault of
    // the stream.
    if (frameLinked) {
        // Attributes linked to frames are read into the frame, the others into the buffer, so the
        // probe takes the sink that fits the descriptor.
        BufferApi::Private::C_FrameAttributeSink target(frame);
        SkippingAttributeSink sink(target, stream);
        attributes.ReadAttributes(image, sink);
        DataObjects::BufferAttributes view(*static_cast<BufferApi::I_Frame*>(frame));
        ConvertAcqTimeAttribute(view);
    } else {
        BufferApi::Private::C_BufferAttributeSink target(probe.get());
        SkippingAttributeSink sink(target, stream);
        attributes.ReadAttributes(image, sink);
        DataObjects::BufferAttributes view(*probe);
        ConvertAcqTimeAttribute(view);
    }
}

// Opens an attribute stream and accepts it only after a trial read. Damage is recorded by start
// frame for streams linked to frames and as one flag for the others, which is the distinction
// Repair uses when it decides what to drop.
void StreamSetReader::ConfigureAttributeReader(const ReaderInfo& reader, const QString& folder)
{
    if (reader.type != QLatin1String(AttributeReaderCategory))
        return;
    const bool frameLinked = reader.purpose.isAssociatedToFrames();
    try {
        const std::shared_ptr<I_AttributeReader> attributes =
            openReader<I_AttributeReader>(reader, AttributeReaderCategory, folder);
        if (!attributes)
            return;
        // The last image that a frame stream holds whole, whatever its header says, so that a
        // repair that makes the streams hold their whole images finds what this probe found.
        const std::uint32_t held = m_corruptionStates.recordedImageCount;
        // Images count from zero, so 12 held images give image 11. With none held the subtraction
        // would wrap, and image 0 is probed instead.
        const unsigned int image = held == 0 ? 0 : held - 1;
        // Descriptors that share the stream share the outcome of its probe.
        const auto probed = m_attributeProbes.try_emplace(
            std::make_tuple(static_cast<const void*>(attributes.get()), image, frameLinked), nullptr);
        if (probed.second) {
            try {
                probeAttributes(*attributes, image, frameLinked, folder + QLatin1Char('/') + reader.filePrefix);
            } catch (const RTE::Exception&) {
                probed.first->second = std::current_exception();
            }
        }
        // The stored failure is thrown again here, so that the first descriptor and those sharing
        // its result take the same way into the handler below.
        if (probed.first->second)
            std::rethrow_exception(probed.first->second);
        m_attributeReaders.emplace_back(attributes, reader.purpose);
        // An unsupported version does not exclude the reader, which was listed just before; it is
        // only reported.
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

// Trace readers are kept without their purpose, unlike the other kinds. As with scales, a single
// failure makes Repair drop all trace descriptors.
void StreamSetReader::ConfigureRecordingTraceReader(const ReaderInfo& reader, const QString& folder)
{
    if (reader.type != QLatin1String(TraceReaderCategory))
        return;
    try {
        const std::shared_ptr<I_TraceReader> traces = openReader<I_TraceReader>(reader, TraceReaderCategory, folder);
        if (!traces)
            return;
        m_traceReaders.push_back(traces);
    } catch (const RTE::Exception&) {
        m_corruptionStates.tracesCorrupt = true;
    }
}

// Splits the range into runs of frames covered by the same transformers, stores one chain per run
// and returns the largest size that any chain gives for a frame of size own. All transformers are
// loaded before the first chain is stored, so a transformer that fails to load leaves
// m_transformerChains as it was.
QSize StreamSetReader::storeTransformerChains(const ContentPurpose& range, const QList<TransformerInfo>& transformers,
                                              const QSize& own, const QString& folder)
{
    // Frame numbers are widened to 64 bits so that last + 1 cannot wrap at the highest 32-bit
    // number.
    const std::uint64_t start = range.startFrame();
    const std::uint64_t end = range.endFrame();
    // Every transformer of the range, loaded once, with the frames of the range it covers.
    struct Covering
    {
        std::uint64_t first;
        std::uint64_t last;
        std::unique_ptr<DataObjects::FrameTransformer> transformer;
    };
    std::vector<Covering> covering;
    // Frames that the same transformers cover share one chain, so the range is walked by the
    // transformers' ends, never frame by frame.
    std::vector<std::uint64_t> starts{start};
    for (const TransformerInfo& transformer : transformers) {
        if (!transformer.purpose.isAssociatedToFrames())
            continue;
        // A transformer may reach beyond the range; only the overlap counts, and one without
        // overlap is not even loaded.
        const std::uint64_t first = std::max<std::uint64_t>(start, transformer.purpose.startFrame());
        const std::uint64_t last = std::min<std::uint64_t>(end, transformer.purpose.endFrame());
        if (first > last)
            continue;
        covering.push_back({first, last, loadTransformer(transformer, folder)});
        // A run begins where a transformer begins and right after one ends. In a range 0 to 9,
        // transformers over 0 to 5 and 3 to 9 give the starts 0, 3 and 6, hence the runs 0 to 2, 3
        // to 5 and 6 to 9.
        starts.push_back(first);
        if (last < end)
            starts.push_back(last + 1);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Two orders of the same positions let the loop below move forward once through each, adding
    // transformers as they begin and taking them out as they end. The transformers themselves stay
    // in index order, since their positions decide which one wins.
    std::vector<std::size_t> byFirst(covering.size());
    std::iota(byFirst.begin(), byFirst.end(), std::size_t(0));
    std::vector<std::size_t> byLast = byFirst;
    std::stable_sort(byFirst.begin(), byFirst.end(),
                     [&](std::size_t a, std::size_t b) { return covering[a].first < covering[b].first; });
    std::stable_sort(byLast.begin(), byLast.end(),
                     [&](std::size_t a, std::size_t b) { return covering[a].last < covering[b].last; });
    // A chain holds one transformer per category: of those that cover a run of frames, the last in
    // index order, as adding them one by one in that order leaves it.
    std::map<DataObjects::FrameTransformer::Category, std::set<std::size_t>> active;
    auto entering = byFirst.begin();
    auto leaving = byLast.begin();
    QSize largest(0, 0);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::uint64_t first = starts[k];
        const std::uint64_t last = k + 1 < starts.size() ? starts[k + 1] - 1 : end;
        // Every beginning and every end lies on a run boundary, so a transformer that is active at
        // the first frame of a run covers the whole run.
        for (; entering != byFirst.end() && covering[*entering].first <= first; ++entering)
            active[covering[*entering].transformer->category()].insert(*entering);
        for (; leaving != byLast.end() && covering[*leaving].last < first; ++leaving)
            active[covering[*leaving].transformer->category()].erase(*leaving);
        DataObjects::FrameTransformerChain chain;
        for (const auto& [category, indices] : active)
            if (!indices.empty())
                chain = std::move(chain).with(covering[*indices.rbegin()].transformer->clone());
        const QSize size = chain.transformed(own);
        // Negative sizes are raised to zero, because the caller converts the result to unsigned
        // and would otherwise get an enormous frame.
        largest = largest.expandedTo(QSize(std::max(size.width(), 0), std::max(size.height(), 0)));
        storeTransformerChain(first, last, std::move(chain));
    }
    return largest;
}

// Creates a transformer by its id and loads its data from the set's folder. An id that yields no
// transformer throws, with a message naming the transformer and the least version that has it.
std::unique_ptr<DataObjects::FrameTransformer> StreamSetReader::loadTransformer(const TransformerInfo& transformer,
                                                                                const QString& folder)
{
    std::optional<std::unique_ptr<DataObjects::FrameTransformer>> created =
        DataObjects::frameTransformers().create(transformer.id);
    if (!created || !*created)
        RTE_THROW(RTE::LogicError, QStringLiteral("Frame transformer '%1' is not available. Use at least NoRix %2!")
                                       .arg(transformer.label, transformer.minimalNoRixVersion.toString()));
    (*created)->load(folder + QLatin1Char('/') + transformer.filePrefix);
    return std::move(*created);
}

// Keeps m_transformerChains a map of runs that do not overlap: the key is the first frame, and the
// value holds the last frame and the chain. Storing 4 to 6 over an entry of 0 to 9 leaves 0 to 3
// and 7 to 9 with the old chain and puts the new one between them.
void StreamSetReader::storeTransformerChain(std::uint64_t first, std::uint64_t last,
                                            DataObjects::FrameTransformerChain chain)
{
    // The frames take the new chain in place of any they had; what an older entry holds outside
    // them stays.
    std::vector<std::pair<std::uint64_t, std::pair<std::uint64_t, DataObjects::FrameTransformerChain>>> kept;
    // Only the entry just before this position can begin at or before first and still reach into
    // the frames, so the walk starts one step back.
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

// Finds the last run that starts at or before the frame and then checks that the run reaches it,
// since there can be gaps between runs. A frame in no run gets an empty chain; that one is static
// so that the returned reference stays valid.
const DataObjects::FrameTransformerChain& StreamSetReader::transformerChainFor(std::uint64_t frame) const
{
    static const DataObjects::FrameTransformerChain empty;
    auto found = m_transformerChains.upper_bound(frame);
    if (found == m_transformerChains.begin())
        return empty;
    --found;
    return frame <= found->second.first ? found->second.second : empty;
}

// Besides the explicit flags, two signs count as corruption: streams that do not offer as many
// images as the fullest one holds, and a frame stream whose contents differ from what it says it
// holds.
bool StreamSetReader::IsCorrupt() const
{
    const CorruptionStates& s = m_corruptionStates;
    return s.configurationCorrupt || s.availableImageCount != s.recordedImageCount || s.globalAttributesCorrupt ||
           !s.corruptAttributeFrames.empty() || s.scalesCorrupt || s.tracesCorrupt || s.masksCorrupt ||
           s.scalarFieldsCorrupt || std::any_of(s.frameStreams.begin(), s.frameStreams.end(), [](const FrameStream& f) {
               return !f.contents.saysWhatItHolds();
           });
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

// Tells beforehand whether Repair may start. It needs a readable index, all reader plugins and
// frame streams that agree on their whole images, and no stream may report a whole image beyond
// the others it counts.
bool StreamSetReader::RepairEndsSound() const
{
    const std::vector<FrameStream>& streams = m_corruptionStates.frameStreams;
    const auto differ = [](const FrameStream& a, const FrameStream& b) {
        return a.contents.wholeImages != b.contents.wholeImages;
    };
    const auto gap = [](const FrameStream& f) { return f.contents.wholeImageBeyond; };
    return !m_corruptionStates.configurationCorrupt && !m_versionConflictStates.missingReaderPlugin &&
           std::adjacent_find(streams.begin(), streams.end(), differ) == streams.end() &&
           std::none_of(streams.begin(), streams.end(), gap);
}

// Drops the descriptors of damaged side streams, corrects the frame streams, saves the new index,
// deletes the files that nothing kept needs and opens the set again. False means either that the
// repair was refused or that there was nothing to change; in the second case the index has still
// been saved and marked.
bool StreamSetReader::Repair()
{
    if (!RepairEndsSound())
        return false;
    const CorruptionStates& s = m_corruptionStates;
    QString details;
    QStringList dropped;
    QStringList kept;
    StreamSetIndex repaired = m_index.withoutReaders();
    // Several descriptors can start at the same frame and each adds its own entry, so the entries
    // are counted per frame for the description.
    std::map<std::uint32_t, int> corruptFrames;
    for (const std::uint32_t frame : s.corruptAttributeFrames)
        ++corruptFrames[frame];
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
            // Attributes linked to frames are tested before the global ones, so the flag for
            // global attributes never removes them; they are dropped only when their start frame
            // was recorded as corrupt.
            details += QStringLiteral("scales,");
        } else if (reader.type == QLatin1String(AttributeReaderCategory) && reader.purpose.isAssociatedToFrames()) {
            const auto corrupt = corruptFrames.find(reader.purpose.startFrame());
            drop = corrupt != corruptFrames.end();
            for (int entry = 0; drop && entry < corrupt->second; ++entry)
                details += QStringLiteral("attributes of frame %1, ").arg(corrupt->first);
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
    // Frame streams whose tables of contents say other than they hold are made to hold their whole
    // images and nothing else. They go first and the index next, so a failure of either keeps
    // every whole image, and deletes no file.
    std::set<std::shared_ptr<ImsFrameReader>> miscounted;
    for (const auto& [frames, purpose] : m_imageFrameReaders)
        if (auto ims = std::dynamic_pointer_cast<ImsFrameReader>(frames); ims && !ims->contents().saysWhatItHolds())
            miscounted.insert(ims);
    for (const std::shared_ptr<ImsFrameReader>& ims : miscounted)
        ims->CountWholeImagesByEntries();
    repaired.markAsRepaired(details);
    repaired.save(m_path);
    // The readers let go of their streams before files are deleted, as some platforms refuse to
    // delete an open file. It also empties the lists that Open is about to fill again.
    clearReaders();
    const QDir folder(QFileInfo(m_path).absolutePath());
    const QString indexName = QFileInfo(m_path).fileName();
    const QSet<QString> droppedPrefixes = FoldedPrefixes(dropped);
    const QSet<QString> keptPrefixes = FoldedPrefixes(kept);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        // The index is passed over by name, because a dropped prefix could match it as well.
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            continue;
        // A file goes only if it belongs to a dropped stream and to no kept one. Descriptors can
        // share a prefix, and the files of a shared prefix must remain while one of them is kept.
        if (BelongsToStreams(name, droppedPrefixes) && !BelongsToStreams(name, keptPrefixes))
            QFile::remove(folder.filePath(name));
    }
    // Reopening replaces the states found before the repair with those of the files as they are
    // now, so the object can be used further without being built anew.
    Open();
    return !details.isEmpty() || !dropped.isEmpty() || !miscounted.empty();
}

} // namespace SetApi::Private
