#pragma once

// MRAW camera recordings: a headerless file of raw frames beside XML side files that give the
// frame size, bit depth and frame count. The loader finds the raw file and unpacks frames into
// 16-bit values as stored; the stream reader presents the recording as a recording frame reader.

#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/MRawReaderMetaData.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <string>

namespace SetApi::MRAW {

// Bytes of one stored frame of this many pixels and bits per pixel (any depth but 8, 12 and 24
// is stored as 16 bits).
std::uint64_t frameBytes(std::uint64_t pixels, std::uint32_t bitsPerPixel);

class Loader
{
public:
    explicit Loader(const QString& path = QString());
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    ~Loader();

    // Reads the set side file (sideFilePath, or path + ".xml" when empty), the recording side
    // file when the raw file lies in another folder, and opens the raw file.
    void load(const QString& path, const QString& sideFilePath);
    // One frame as stored: width x height values for 8, 12 and 16 bits per pixel, width x
    // height x 3 bytes for 24.
    void loadFrame(std::uint32_t imageIndex, std::uint32_t frameIndex, std::uint16_t* destination);

    bool isOpen() const { return m_file.isOpen(); }
    int frameWidth() const { return int(m_metaData.imageWidth); }
    int frameHeight() const { return int(m_metaData.imageHeight); }
    int frameFramesPerImage() const { return int(m_metaData.framesPerImage); }
    int bitsPerPixel() const { return int(m_metaData.bitsPerPixel); }
    std::uint32_t imageCount() const { return m_metaData.imageCount; }
    std::uint32_t startImage() const { return m_metaData.startImage; }
    bool metaDataVersionSupported() const { return m_metaData.version == 1; }

private:
    // Where the frame starts, refused unless the file holds all of its bytes.
    std::uint64_t frameOffset(std::uint64_t frame, std::uint64_t bytes);
    void readFrame(std::uint64_t offset, void* destination, std::uint64_t bytes);
    std::uint64_t pixels() const;

    QFile m_file;
    MRawReaderMetaData m_metaData;
    MRawReaderMetaData m_recordingMetaData;
};

// The frame reader "MRAW" of MRAW recordings. Made by hosts with its default constructor; no
// plug-in factory knows it.
class StreamReader : public I_RecordingFrameReader
{
public:
    static constexpr const char* Category = "Cohort.Recording.FrameReader";
    static constexpr const char* PluginName = "MRAW";
    static constexpr const char* Description = "Reads Photron MRAW format.";

    StreamReader();
    ~StreamReader() override;

    void Open(const QString& path) override;
    bool IsValidVersion() const override;
    unsigned int GetFrameWidth() const override;
    unsigned int GetFrameHeight() const override;
    QSize frameSize() const override;
    unsigned int GetFramesPerImageCount() const override;
    unsigned int GetImageCount() const override;
    // Width x height values; refused for 24 bits per pixel, before Open, and for indices past
    // the side file's counts.
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination) override;
    bool IsDataConsistent() const override;
    QList<QFileInfo> GetExternalDataFiles() const override;

private:
    std::string GetPluginName() const override;
    std::string GetPluginType() const override;
    std::string GetPluginDescription() const override;

    Loader m_loader;
};

} // namespace SetApi::MRAW
