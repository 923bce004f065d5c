#pragma once

// The on-disk records of a Cine movie file: the file header, the bitmap header and the setup
// fields behind the setup mark, each laid out byte for byte as stored (little-endian, no padding),
// plus the tagged-block and image constants that the reader walks by.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace SetApi::Cine {

static_assert(std::endian::native == std::endian::little, "Cine records are read by copying little-endian bytes");

#pragma pack(push, 1)

struct FileHeader
{
    std::uint16_t type;
    std::uint16_t headerSize;
    std::uint16_t compression;
    std::uint16_t version;
    std::int32_t firstMovieImage;
    std::uint32_t totalImageCount;
    std::int32_t firstImageNumber;
    std::uint32_t imageCount;
    std::uint32_t imageHeaderOffset;
    std::uint32_t setupOffset;
    std::uint32_t imageOffsetsOffset;
    std::uint32_t triggerTimeFraction;
    std::uint32_t triggerTimeSeconds;
};

// Laid out as the Windows BITMAPINFOHEADER.
struct BitmapHeader
{
    std::uint32_t structureSize;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t imageSize;
    std::int32_t xPixelsPerMetre;
    std::int32_t yPixelsPerMetre;
    std::uint32_t coloursUsed;
    std::uint32_t coloursImportant;
};

// The fields behind the "ST" mark of the setup block.
struct SetupFields
{
    std::uint16_t length; // setup offset to the first tagged block
    std::uint16_t reserved0;
    std::uint16_t signalOptions;
    std::int16_t binaryChannels;
    std::uint8_t samplesPerImage;
    char binaryNames[88];
    std::uint16_t analogOption;
    std::int16_t analogChannels;
    std::uint8_t reserved1;
    std::uint8_t analogBoard;
    std::int16_t channelOptions[8];
    float analogGains[8];
    char analogUnits[8][6];
    char analogNames[8][11];
    std::int32_t firstImageInRange;
    std::uint32_t imageCountInRange;
    std::int16_t quality;
    std::uint16_t cineFileType;
    char savePaths[4][65];
    std::uint16_t mainsFrequency;
    std::uint8_t timeCode;
    std::uint8_t priority;
    std::uint16_t leapSecondDayOfYear;
    double timeCodeDelay;
    double ppsDelay;
    std::uint16_t generalBits;
    std::int32_t reserved2[3];
    std::uint16_t imageWidth;
    std::uint16_t imageHeight;
    std::uint16_t edrShutter16;
    std::uint32_t serial;
    std::int32_t saturation;
    std::uint8_t reserved3;
    std::uint32_t autoExposure;
    std::uint32_t flippedHorizontally;
    std::uint32_t flippedVertically;
    std::uint32_t grid;
    std::uint32_t frameRate;
    std::uint32_t shutter;
    std::uint32_t edrShutter;
    std::uint32_t postTriggerFrames;
    std::uint32_t frameDelay;
    std::uint32_t colourEnabled;
    std::uint32_t cameraVersion;
    std::uint32_t firmwareVersion;
    std::uint32_t softwareVersion;
    std::int32_t recordingTimeZone;
    std::uint32_t colourFilterArray;
    std::int32_t brightness;
    std::int32_t contrast;
    std::int32_t gamma;
    std::uint32_t reserved4;
    std::uint32_t autoExposureLevel;
    std::uint32_t autoExposureSpeed;
    std::int32_t storedAutoExposureRect[4]; // left, top, right, bottom; the setup record keeps 16 bits
    float whiteBalanceGains[4][2];    // red and blue gain
    std::int32_t rotate;
    float viewingWhiteBalance[2];
    std::uint32_t realBitsPerPixel;
    std::uint32_t conversion8Minimum;
    std::uint32_t conversion8Maximum;
    std::int32_t filterCode;
    std::int32_t filterParameter;
    std::uint8_t userFilter[112];
    std::uint32_t blackCalibrationVersion;
    std::uint32_t whiteCalibrationVersion;
    std::uint32_t grayCalibrationVersion;
    std::uint32_t stampTime;
    std::uint32_t soundDestination;
    std::uint32_t frameRateProfileSteps;
    std::int32_t frameRateProfileImages[16];
    std::int32_t frameRateProfileRates[16];
    std::int32_t frameRateProfileExposures[16];
    std::int32_t memoryPartitionCount;
    float memoryPartitionPercentages[64];
    std::uint32_t currentImageCalibrated;
    std::uint32_t calibrationWidth;
    std::uint32_t calibrationHeight;
    std::uint32_t calibrationRate;
    std::uint32_t calibrationExposure;
    std::uint32_t calibrationEdr;
    std::uint32_t calibrationTemperature;
    std::uint32_t headSerials[4];
    std::uint32_t rangeCode;
    std::uint32_t rangeSize;
    std::uint32_t decimation;
    std::uint32_t masterSerial;
    std::uint32_t sensor;
    std::uint32_t shutterNs;
    std::uint32_t edrShutterNs;
    std::uint32_t frameDelayNs;
    std::uint32_t acquisitionX;
    std::uint32_t acquisitionY;
    std::uint32_t acquisitionWidth;
    std::uint32_t acquisitionHeight;
    char description[4096];
    std::uint32_t risingEdge;
    std::uint32_t filterTime;
    std::uint32_t longReady;
    std::uint32_t shutterOff;
    std::uint8_t reserved5[16];
    std::uint32_t metaWhiteBalance;
    std::int32_t hue;
    std::int32_t blackLevel;
    std::int32_t whiteLevel;
    char lensDescription[256];
    float lensAperture;
    float lensFocusDistance;
    float lensFocalLength;
    float offset;
    float gain;
    float saturationFactor;
    float hueFactor;
    float gammaFactor;
    float gammaRed;
    float gammaBlue;
    float flare;
    float pedestalRed;
    float pedestalGreen;
    float pedestalBlue;
    float chroma;
    std::uint8_t unused[768 + 24 + 256 + 4];
    std::uint32_t trailing[2];
};

#pragma pack(pop)

static_assert(sizeof(FileHeader) == 44);
static_assert(sizeof(BitmapHeader) == 40);
static_assert(sizeof(SetupFields) == 6974);
static_assert(offsetof(SetupFields, binaryNames) == 9);
static_assert(offsetof(SetupFields, firstImageInRange) == 287);
static_assert(offsetof(SetupFields, mainsFrequency) == 559);
static_assert(offsetof(SetupFields, imageWidth) == 595);
static_assert(offsetof(SetupFields, autoExposure) == 610);
static_assert(offsetof(SetupFields, storedAutoExposureRect) == 694);
static_assert(offsetof(SetupFields, realBitsPerPixel) == 754);
static_assert(offsetof(SetupFields, blackCalibrationVersion) == 886);
static_assert(offsetof(SetupFields, memoryPartitionCount) == 1102);
static_assert(offsetof(SetupFields, currentImageCalibrated) == 1362);
static_assert(offsetof(SetupFields, description) == 1454);
static_assert(offsetof(SetupFields, risingEdge) == 5550);
static_assert(offsetof(SetupFields, blackLevel) == 5590);
static_assert(offsetof(SetupFields, whiteLevel) == 5594);
static_assert(offsetof(SetupFields, lensDescription) == 5598);
static_assert(offsetof(SetupFields, lensAperture) == 5854);
static_assert(offsetof(SetupFields, unused) == 5914);
static_assert(offsetof(SetupFields, trailing) == 6966);

// "CI" read as a little-endian 16-bit value.
inline constexpr std::uint16_t FileType = 0x4943;
inline constexpr std::size_t FileHeaderSize = sizeof(FileHeader);
// The mark may begin this many bytes behind the setup offset, no further.
inline constexpr std::size_t SetupMarkReach = 4096;

// Bitmap compression values of the packed 16-bit forms.
inline constexpr std::uint32_t Packed10Bit = 256;
inline constexpr std::uint32_t Packed12Bit = 1024;

// Tagged blocks: an 8-byte head (u32 size including the head, u16 type, u16 reserved).
inline constexpr std::size_t TaggedBlockHeadSize = 8;
inline constexpr std::uint16_t TimeStampBlock = 1002;
inline constexpr std::uint16_t ExposureBlock = 1003;
inline constexpr std::uint16_t FirstTaggedBlock = 1000;
inline constexpr std::uint16_t LastTaggedBlock = 1007;

// A stored image starts with its annotation size; 8 means no annotation.
inline constexpr std::uint32_t PlainAnnotationSize = 8;

// Bit counts of 16-bit values and of three values per pixel.
inline constexpr bool Is16BitCount(std::uint16_t bitCount)
{
    return bitCount == 16 || bitCount == 48;
}
inline constexpr bool IsThreeValueCount(std::uint16_t bitCount)
{
    return bitCount == 24 || bitCount == 48;
}

} // namespace SetApi::Cine
