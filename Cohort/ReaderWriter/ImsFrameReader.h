#pragma once

#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/ImsStreamLayout.h"
#include "Cohort/ReaderWriter/ReaderPlugin.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QFile;

namespace RTE {
class I_Compression;
}

namespace DataObjects::FrameDecoder {
class I_FrameDecoder;
}

namespace SetApi {

// The reader plug-in "Images_16bit_8Bit" of IMS streams: 16- and 8-bit, float, double and bool
// frames, compressed or not, and encoded camera frames that a frame decoder turns into 16-bit
// pixels. Open reads the whole table of contents; every load opens the data file of the frame.
// A stored frame shorter than its frame leaves the pixels it does not reach zero.
class ImsFrameReader : public Private::ReaderPlugin<ImsFrameReader, I_ImageFrameReader>
{
public:
    static constexpr const char* Category = "Cohort.Recording.FrameReader";
    static constexpr const char* PluginName = "Images_16bit_8Bit";
    static constexpr const char* Description =
        "Reader for raw images with 16- or 8-bit, optionally compressed, for float and for double and for bool images.";

    using I_ImageFrameReader::LoadFrame;

    ImsFrameReader();
    ImsFrameReader(const ImsFrameReader&) = delete;
    ImsFrameReader& operator=(const ImsFrameReader&) = delete;
    ~ImsFrameReader() override;

    void Open(const QString& prefix) override;
    void Close();

    bool IsValidVersion() const override;
    unsigned int GetFrameWidth() const override;
    unsigned int GetFrameHeight() const override;
    QSize frameSize() const override;
    unsigned int GetFramesPerImageCount() const override;
    // The whole images, no more than the header counts.
    unsigned int GetImageCount() const override;
    // What the table of contents holds beside what its header says; all zero for a stream of a
    // version that this reader does not know, which it leaves alone.
    const Private::ImsStreamContents& contents() const;
    // Makes the stream's files hold its whole images and nothing else: its header lets the table of
    // contents count them, and the table holds their entries only. The reader itself stays as it was.
    void CountWholeImagesByEntries() const;
    bool IsDataConsistent() const override;
    QList<QFileInfo> GetExternalDataFiles() const override;
    // 1 for a frame depth of 0 or 1.
    unsigned int GetFrameDepth() const override;

    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination) override;
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, bool* destination) override;
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, double* destination) override;
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, float* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex, bool* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                   double* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                   float* destination) override;
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                   unsigned short* destination) override;

    bool IsWordData() const override;
    bool IsFloatData() const override;
    bool IsDoubleData() const override;
    bool IsBoolData() const override;

private:
    void InitializeCompressionPlugin();
    void SetupFrameOffsetsAndSizes(QFile& file);
    // Refuses a header whose image of frames the stream's files could not have made.
    void checkFramesHeld(std::uint64_t tocBytes, const std::map<std::uint32_t, std::uint64_t>& fileSizes) const;
    void countWholeImages(const std::map<std::uint32_t, std::uint64_t>& fileSizes);
    // The sizes of the data files that the entries name; 0 for a missing one.
    std::map<std::uint32_t, std::uint64_t> dataFileSizes() const;
    void initFrameDecoder(const QString& prefix);
    // The destination holds the given number of bytes.
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, void* destination, std::uint64_t capacity);
    void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex, void* destination,
                   std::uint64_t capacity);
    void Unpack8BitDataTo16BitData(unsigned char* destination, std::uint64_t capacity) const;

    // Of an image and frame that checkIndices passed.
    FrameDescriptor descriptor(unsigned int imageIndex, unsigned int frameIndex) const;
    void checkIndices(unsigned int imageIndex, unsigned int frameIndex) const;
    std::uint64_t pixelCount() const;
    // The bytes of a raw frame or plane in the destination: its pixels as stored, at most capacity.
    std::uint64_t rawBytes(std::uint64_t capacity) const;
    // Whether a block of the size holds every pixel of an encoded frame; none does for a decoder
    // that refuses the frame size.
    bool holdsEncodedFrame(std::uint64_t size) const;
    [[noreturn]] void throwCorrupt(unsigned int imageIndex, unsigned int frameIndex) const;

    QString m_prefix;
    ImageHeader m_header;
    ImageHeaderV2 m_header2;
    bool m_validVersion = false;
    // The whole entries in file order; image i holds the entries i * framesPerImage onwards.
    std::vector<FrameDescriptor> m_toc;
    // The images of whole entries.
    std::uint64_t m_imagesHeld = 0;
    Private::ImsStreamContents m_contents;
    std::shared_ptr<RTE::I_Compression> m_codec;
    std::unique_ptr<DataObjects::FrameDecoder::I_FrameDecoder> m_decoder;
};

} // namespace SetApi
