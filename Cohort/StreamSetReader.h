#pragma once

// The reader of a stream set: it loads the index of the set folder, creates one reader plug-in
// per stream through the plug-in factory (category and name as the index gives them), opens
// each on its stream and records what it found broken or too new. It then assembles images as
// buffers or single planes as data objects, and repairs a set whose side streams are broken.

#include "Cohort/ReaderWriter/ImsStreamLayout.h"
#include "Cohort/StreamSetIndex.h"

#include "Keel/OperatingSystem/HeldFolder.h"
#include "Keel/Size2T.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/FrameTransformerChain.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include <QFileInfo>
#include <QList>
#include <QSize>
#include <QString>
#include <QVersionNumber>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace BufferApi {
class I_Buffer;
class I_Frame;
class I_FrameImage;
} // namespace BufferApi

namespace DataObjects {
class I_Trace;
class ImageDataVariant;
class MaskStrategy;
class ScalarFields;
} // namespace DataObjects

namespace SetApi {

class I_AttributeReader;
class I_ImageFrameReader;
class I_MaskReader;
class I_RecordingFrameReader;
class I_ScalarFieldReader;
class I_ScaleReader;
class I_TraceReader;

namespace Private {

class StreamSetReader
{
public:
    // A frame reader's stream: what its table of contents holds, the images that a reader of
    // another kind counts as whole, or nothing for a stream that failed.
    struct FrameStream
    {
        QString prefix;
        ImsStreamContents contents;
    };

    struct CorruptionStates
    {
        bool configurationCorrupt = false;
        bool noStreamFiles = false;
        // The most whole images of a frame stream.
        std::uint32_t recordedImageCount = 0;
        // The fewest images that a frame stream offers: the images of the set.
        std::uint32_t availableImageCount = 0;
        std::vector<std::uint32_t> imageCountsOfFrameReaders;
        // In configuration order, as imageCountsOfFrameReaders.
        std::vector<FrameStream> frameStreams;
        bool globalAttributesCorrupt = false;
        std::vector<std::uint32_t> corruptAttributeFrames;
        bool masksCorrupt = false;
        bool scalesCorrupt = false;
        bool tracesCorrupt = false;
        bool scalarFieldsCorrupt = false;
    };

    struct VersionConflictStates
    {
        bool frameReaderConflict = false;
        bool globalAttributesConflict = false;
        std::vector<std::uint32_t> attributeFramesWithConflict;
        bool maskConflict = false;
        bool scaleConflict = false;
        bool traceConflict = false;
        bool scalarFieldConflict = false;
        bool indexVersionUnsupported = false;
        QVersionNumber minimumNoRixVersion;
        bool missingReaderPlugin = false;
        QString missingReaderPluginName;
    };

    // The path of the index file; an empty one is refused. Opens at once: a missing or broken
    // index, stream or plug-in is recorded in the states, never thrown. The set's folder is held
    // from then on: a read after a store replaced the set raises, naming it, instead of giving
    // what the new set holds.
    explicit StreamSetReader(const QString& path);
    StreamSetReader(const StreamSetReader&) = delete;
    StreamSetReader& operator=(const StreamSetReader&) = delete;
    ~StreamSetReader();

    unsigned int GetImageCount() const { return m_imageCount; }
    const CorruptionStates& GetCorruptionStates() const { return m_corruptionStates; }
    const VersionConflictStates& GetVersionConflictStates() const { return m_versionConflictStates; }
    bool HasFullTraces() const { return !m_traceReaders.empty(); }
    bool useDifferentFrameSizes() const { return m_differentFrameSizes; }

    // Buffers: frames of the largest frame size, smaller frames top-left with zeros around them.
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int image) const;
    // One float frame of (longest trace) x 2 per trace: Y values in row 0, X values in row 1.
    std::unique_ptr<BufferApi::I_Buffer> LoadFullTracesBuffer() const;
    DataObjects::GlobalAndFrameAttributes GetAttributes(unsigned int image) const;

    // Data objects: a plane keeps the size of its reader or of its transformed frame.
    std::unique_ptr<DataObjects::ImageDataVariant> loadImagePlane(unsigned int image, unsigned int frame,
                                                                  unsigned int plane) const;
    // Of the given size, the size of the image that will own it; a mask stream of another size
    // keeps its top-left area, the rest invalid.
    std::unique_ptr<DataObjects::MaskStrategy> loadMaskPlane(unsigned int image, unsigned int frame,
                                                             unsigned int plane,
                                                             const Math::Size2T<unsigned int>& size) const;
    // Empty when the set has no scalar-field stream.
    std::unique_ptr<DataObjects::ScalarFields> loadScalarFieldsPlane(unsigned int image, unsigned int frame,
                                                                     unsigned int plane,
                                                                     const Math::Size2T<unsigned int>& size) const;
    std::vector<std::shared_ptr<DataObjects::I_Trace>> loadTraces() const;
    DataObjects::BufferStructureInformation GetBufferStructureInformation(unsigned int image) const;
    QList<QFileInfo> GetExternalDataFiles() const;

    // Consistency and repair.
    bool IsCorrupt() const;
    bool HasVersionConflict() const;
    // Whether a repair would leave the set sound: every frame stream can be made to hold its whole
    // images and nothing else, they all hold as many, and no reader plug-in is missing.
    bool RepairEndsSound() const;
    // Changes nothing and returns false unless the repair ends sound. Else drops the broken side
    // streams from the index and their files from the folder, makes every frame stream whose
    // table of contents says other than it holds hold its whole images and nothing else, marks the
    // index repaired and opens again; true when something was dropped or recounted. The streams are
    // recounted first, each file replaced whole, then the new index is saved, and only then is a
    // file deleted: a failure keeps every whole image and every file of a dropped stream.
    bool Repair();
    bool HasBeenRepaired() const;
    QString GetDetailsOfRepair() const;

private:
    template <class Reader>
    using Readers = std::vector<std::pair<std::shared_ptr<Reader>, ContentPurpose>>;

    void Open();
    // What Open reads of the set in the folder, once.
    void OpenReaders(const QString& folder);
    void clearReaders();
    template <class Reader>
    std::shared_ptr<Reader> createReader(const ReaderInfo& reader, const char* category);
    // The descriptor's reader, opened on its stream; descriptors that name one stream with one
    // plug-in during an Open share one reader, opened once, and the failure of its opening is
    // thrown for each of them. Empty when the plug-in is missing.
    template <class Reader>
    std::shared_ptr<Reader> openReader(const ReaderInfo& reader, const char* category, const QString& folder);
    void ConfigureImageFrameReader(const ReaderInfo& reader, bool& first, const QList<TransformerInfo>& transformers,
                                   const QString& folder);
    // Opens the stream of an index entry of the category into the readers; a stream that does not
    // open marks its kind corrupt, and one of another version sets the conflict.
    template <class Reader>
    void configureStreamReader(const ReaderInfo& reader, const char* category, const QString& folder,
                               Readers<Reader>& readers, bool& corrupt, bool& conflict);
    void ConfigureScaleReader(const ReaderInfo& reader, const QString& folder);
    void ConfigureAttributeReader(const ReaderInfo& reader, const QString& folder);
    // Reads the attributes of the image into a probe buffer of one frame; throws what the stream
    // cannot read.
    static void probeAttributes(I_AttributeReader& attributes, unsigned int image, bool frameLinked,
                                const QString& stream);
    void ConfigureRecordingTraceReader(const ReaderInfo& reader, const QString& folder);
    void setMissingReaderPluginState(const QString& name);
    // Stores the chains of the frames of the range, each transformer loaded once; returns the
    // largest transformed size of a frame of the given size.
    QSize storeTransformerChains(const ContentPurpose& range, const QList<TransformerInfo>& transformers,
                                 const QSize& own, const QString& folder);
    static std::unique_ptr<DataObjects::FrameTransformer> loadTransformer(const TransformerInfo& transformer,
                                                                          const QString& folder);
    // The chain of frames first to last.
    void storeTransformerChain(std::uint64_t first, std::uint64_t last, DataObjects::FrameTransformerChain chain);
    const DataObjects::FrameTransformerChain& transformerChainFor(std::uint64_t frame) const;

    void checkImage(unsigned int image) const;
    // Images of frames of the given size must fit in the set's files; see ImsImagesHeld.
    void checkImagesHeld(std::uint32_t width, std::uint32_t height, std::uint32_t depth) const;
    // Linked to frames, the range inside the image, and (unless 0) the reader's frame count that
    // of its range.
    void checkRange(const ContentPurpose& purpose, const char* kind, unsigned int readerFrames) const;
    BufferApi::E_DataType frameType() const;
    // The pixel type of a scalar-field stream: double, else float, else word.
    static BufferApi::E_DataType scalarFieldType(const I_ScalarFieldReader& reader);
    // The w x h elements at the start of the destination spread to rows of W elements, the rest
    // of the W x H elements zero; a frame of the full size stays as it is.
    static void padFrame(void* destination, std::size_t element, std::uint32_t W, std::uint32_t H, std::uint32_t w,
                         std::uint32_t h);

    std::vector<BufferApi::I_FrameImage*> CreateEmptyFrames(BufferApi::I_Buffer& buffer) const;
    void ReadFrames(BufferApi::I_Buffer& buffer, unsigned int image) const;
    void ReadScales(BufferApi::I_Buffer& buffer, unsigned int image) const;
    void ReadAttributes(BufferApi::I_Buffer& buffer, unsigned int image) const;
    void ReadTraces(BufferApi::I_Buffer& buffer, unsigned int image) const;
    void ReadPlane(unsigned int image, unsigned int plane, unsigned int frame, I_RecordingFrameReader& reader,
                   bool asPlane, const DataObjects::FrameTransformerChain& chain, unsigned short* destination) const;

    QString m_path;
    StreamSetIndex m_index;
    Readers<I_RecordingFrameReader> m_recordingFrameReaders;
    Readers<I_ImageFrameReader> m_imageFrameReaders;
    Readers<I_ImageFrameReader> m_maskFrameReaders;
    Readers<I_MaskReader> m_maskReaders;
    Readers<I_ScalarFieldReader> m_scalarFieldReaders;
    Readers<I_ScaleReader> m_scaleReaders;
    Readers<I_AttributeReader> m_attributeReaders;
    std::vector<std::shared_ptr<I_TraceReader>> m_traceReaders;
    // While Open runs: by category, plug-in name and file prefix, the reader opened on a stream or
    // the failure of its opening; and by reader, probed image and link, the failure of a probe.
    struct OpenStream
    {
        std::shared_ptr<void> reader;
        std::exception_ptr failure;
    };
    using StreamKey = std::tuple<QString, QString, QString>;
    std::map<StreamKey, OpenStream> m_openStreams;
    std::map<std::tuple<const void*, unsigned int, bool>, std::exception_ptr> m_attributeProbes;
    // By first frame: the last frame and the chain of the frames from the first to the last.
    std::map<std::uint64_t, std::pair<std::uint64_t, DataObjects::FrameTransformerChain>> m_transformerChains;
    bool m_differentFrameSizes = false;
    std::uint32_t m_framesPerImage = 0;
    std::uint32_t m_frameWidth = 0;
    std::uint32_t m_frameHeight = 0;
    std::uint32_t m_frameDepth = 0;
    std::uint32_t m_imageCount = 0;
    RTE::FileSystem::HeldFolder m_folder;
    // The bytes of the files in the set folder and of the recordings' files outside it.
    std::uint64_t m_storedBytes = 0;
    bool m_wordData = false;
    bool m_floatData = false;
    bool m_doubleData = false;
    mutable std::mutex m_loadMutex;
    CorruptionStates m_corruptionStates;
    VersionConflictStates m_versionConflictStates;
};

} // namespace Private

} // namespace SetApi
