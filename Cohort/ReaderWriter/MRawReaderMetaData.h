#pragma once

#include <QString>

#include <cstdint>

namespace SetApi {

// The XML side file of an MRAW recording: where the camera's raw file lies and the shape of
// its images.
struct MRawReaderMetaData
{
    MRawReaderMetaData();

    // Starts from the defaults; malformed XML ends the reading with what was read.
    void load(const QString& path);
    // The file takes its place only when all of it was written.
    void store(const QString& path) const;
    // None of frames per image, bits per pixel, width, height and image count is 0.
    bool isValid() const;

    std::uint32_t version;
    std::uint32_t framesPerImage;
    std::uint32_t bitsPerPixel;
    std::uint32_t imageWidth;
    std::uint32_t imageHeight;
    std::uint32_t imageCount;
    std::uint32_t startImage;
    QString rawDataPath;

private:
    void init();
};

} // namespace SetApi
