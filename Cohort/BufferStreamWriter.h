#pragma once

#include "Cohort/I_Set.h"
#include "Cohort/StreamSetConfiguration.h"

#include "Stratum/DataType.h"

#include "Tessera/ImageBufferWriter.h"

#include "Trellis/LinearScale.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {
class ImageBufferVariant;
class ImageDataVariant;
class RecordedImage;
} // namespace DataObjects

namespace SetApi {

class ParallelFrameWriter;

namespace Private {
class AttributeRecordingWriter;
class GeneralImageWriter;
class MaskWriter;
class ScalarFieldWriter;
class ScaleRecordingWriter;
} // namespace Private

// Writes a recording into a stream set: per frame index an image stream, optional mask and
// scalar-field streams, a scale file and an attribute stream, and one attribute stream for the
// global attributes. The first stored image fixes the layout; every later one is checked against
// it, whole, before any of its frames is written. A writer takes either buffers and image buffers
// or recorded camera frames, which it writes undecoded, each frame on a thread of its own.
// An image is stored whole or not at all: when any of its writes fails (a full disk), every stream
// goes back to the images stored before it, which stay readable, and the failure is thrown.
class BufferStreamWriter : public DataObjects::ImageBufferWriter
{
public:
    // Creates the set file and folder; their failures pass through.
    BufferStreamWriter(const QString& path, I_Set::E_SetType setType, BufferApi::BufferPackType_t packType);
    BufferStreamWriter(const BufferStreamWriter&) = delete;
    BufferStreamWriter& operator=(const BufferStreamWriter&) = delete;
    // Closes as Close does; a failure is logged.
    ~BufferStreamWriter() override;

    // Finishes every stream; throws the failures of those that could not be finished.
    void Close();

    // Refused with RTE::VerificationFailed once the first image is stored.
    void SetCompressionTypeWord(BufferApi::BufferPackType_t packType);
    void SetCompressionTypeFloat(BufferApi::BufferPackType_t packType);
    void EnableLazyMaskStorage();
    void DisableMaskStorage();

    void Store(const DataObjects::ImageBufferVariant& buffer);
    void Store(const DataObjects::RecordedImage& image);
    void Store(const BufferApi::I_Buffer* buffer);
    void Store(std::shared_ptr<const BufferApi::I_Buffer> buffer);
    void write(const DataObjects::ImageBufferVariant& buffer) override;

private:
    struct ScalarLayout
    {
        QString name;
        BufferApi::E_DataType dataType = BufferApi::DT_UNKNOWN;
        unsigned int width = 0;
        unsigned int height = 0;
        Mv::LinearScale scale;
        // The input's values, only while the input is stored.
        const void* values = nullptr;
    };
    // One frame of an input as the streams take it.
    struct FrameLayout
    {
        unsigned int width = 0;
        unsigned int height = 0;
        BufferApi::E_DataType dataType = BufferApi::DT_UNKNOWN;
        bool mask = false;
        std::vector<ScalarLayout> scalars;
        Mv::LinearScale scaleX;
        Mv::LinearScale scaleY;
        Mv::LinearScale scaleZ;
        Mv::LinearScale scaleI;
        // The input's pixels and mask values, only while the input is stored.
        const void* pixels = nullptr;
        const void* maskValues = nullptr;
    };
    enum class InputKind
    {
        Buffer,
        ImageBuffer
    };
    // What the streams were set up from; fixed by the first stored image.
    struct FrameStructure
    {
        std::vector<QSize> recordedFrameSizes;
        std::vector<FrameLayout> bufferFrames;
    };

    std::vector<FrameLayout> describe(const BufferApi::I_Buffer& buffer) const;
    std::vector<FrameLayout> describe(const DataObjects::ImageBufferVariant& buffer) const;
    void check(const std::vector<FrameLayout>& frames, InputKind kind) const;
    void checkRecorded(const DataObjects::RecordedImage& image) const;
    // Checks the input against the layout and sets the streams up from the first.
    void setUp(const std::vector<FrameLayout>& frames, InputKind kind);
    // Runs the writes of one image; when they fail, takes back what they wrote and throws.
    void storeImage(const std::function<void()>& write);
    // Throws when a stream cannot be taken back.
    void takeBackImage(const std::exception_ptr& failure);
    void appendFrames(const std::vector<FrameLayout>& frames);

    void initializeWriters(const std::vector<FrameLayout>& frames);
    void initializeWriters(const DataObjects::RecordedImage& image);
    void initializeParallelWrites(unsigned int frameCount);
    void registerAttributeWriters(unsigned int frameCount);
    void openAttributeWriters();
    void verifyNotSetUp() const;
    void beginSetUp();
    QString GetCompressionPlugin(bool isFloat) const;
    static const void* GetRawPointerFromImageDataVariant(const DataObjects::ImageDataVariant& data);

    StreamSetConfiguration m_configuration;
    BufferApi::BufferPackType_t m_packTypeWord;
    BufferApi::BufferPackType_t m_packTypeFloat = 0;
    bool m_lazyMaskStorage = false;
    bool m_maskStorage = true;
    bool m_setUpStarted = false;
    bool m_setUp = false;
    unsigned int m_storedImages = 0;
    // Set when a failed image could not be taken back from every stream: no image is stored then.
    QString m_rollBackFailure;
    FrameStructure m_structure;
    std::unique_ptr<ParallelFrameWriter> m_parallelWriter;
    std::vector<std::shared_ptr<Private::GeneralImageWriter>> m_imageWriters;
    std::vector<std::unique_ptr<Private::MaskWriter>> m_maskWriters;
    std::vector<std::unique_ptr<Private::ScalarFieldWriter>> m_scalarFieldWriters;
    std::vector<std::unique_ptr<Private::ScaleRecordingWriter>> m_scaleWriters;
    std::vector<std::unique_ptr<Private::AttributeRecordingWriter>> m_attributeWriters;
};

} // namespace SetApi
