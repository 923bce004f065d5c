#pragma once

#include "Keel/Size3T.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RTE {
class Exception;
class QFileAsFILE;
namespace FileSystem {
class PartFile;
}
}

namespace DataObjects {
class Attributes;
class ImageBufferVariant;
class RGBImageBuffer;
class ScalarFields;
class Variant;
class VectorBuffer;
} // namespace DataObjects

namespace SetApi {

// The enabled flags of single-choice vectors, stored whole as the typed scalar "isValid":
// frameCount x depth x height x width values 1 or 0; data is null when there is none.
struct IsValidScalarField
{
    const std::uint16_t* data = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int depth = 0;
    unsigned int frameCount = 0;
};

// The scales of one frame: X, Y, Z and intensity.
struct FrameScales
{
    Mv::LinearScale scaleX;
    Mv::LinearScale scaleY;
    Mv::LinearScale scaleZ;
    Mv::LinearScale scaleI;
};

// Writes one data object (an image buffer, an RGB image buffer or a vector buffer) as an
// IM7/VC7 buffer file.
// The file is written beside the target under a temporary name and takes the target's place
// only when every byte of it is written; a failed store leaves what was at the path.
class StoreBufferLibFile
{
public:
    struct ErrorInfo
    {
        bool ok = false;
        QString message;
        // A codec cannot take a block of the size asked for: a caller may retry plane-wise or
        // uncompressed.
        bool compressionRefused = false;
    };

    explicit StoreBufferLibFile(const QString& path);
    ~StoreBufferLibFile();
    StoreBufferLibFile(const StoreBufferLibFile&) = delete;
    StoreBufferLibFile& operator=(const StoreBufferLibFile&) = delete;

    // Opens a fresh temporary file when none is open and resets the last result; a store
    // always closes it, so a second store of the same object needs this first. A store after a
    // reopen that failed fails for the same reason; every failure to write names the path.
    void reopen();
    bool isValid() const;
    // Writes the whole file and closes it; true when the file is in place.
    bool store(const DataObjects::Variant& object);
    ErrorInfo error() const { return m_result; }

    void setPackType(BufferApi::BufferPackType_t packType) { m_requestedPackType = packType; }
    BufferApi::BufferPackType_t getPackType() const { return m_requestedPackType; }
    void setPlaneWiseStorage(bool on) { m_planeWise = on; }
    bool getPlaneWiseStorage() const { return m_planeWise; }
    void disableMaskStorage() { m_maskStorage = false; }

    // Per frame, per plane: a plane's mask bytes or scalar fields; null where a smaller frame
    // has no such plane.
    using PlaneMasks = std::vector<std::vector<const bool*>>;
    using PlaneScalarFields = std::vector<std::vector<const DataObjects::ScalarFields*>>;

private:
    void setError(const QString& message, bool compressionRefused);
    // A failure of writing, which the object does not tell: the message names the file.
    QString namingTheFile(const QString& message) const;
    // The message of a failure of the store, naming the file; a write that the system refused
    // ends in its reason.
    QString namingTheFile(RTE::Exception& failure) const;
    void closeAndDiscard();
    // Hands the last bytes to the system, closes the temporary file and renames it into the
    // target's place; false, with the error set and the temporary file gone, when any of these fails.
    bool commit();

    // Vector data: choices 1 or 4 (0 for images), with or without Vz, on their grid.
    struct VectorLayout
    {
        unsigned int choices = 0;
        bool hasVz = false;
        unsigned int gridX = 1;
        unsigned int gridY = 1;
        unsigned int gridZ = 1;
    };
    bool storeHeader(BufferApi::E_DataType dataType, const Math::Size3T<unsigned int>& size,
                     const std::vector<Math::Size3T<unsigned int>>& frameSizes, bool differentFrameSizes,
                     const VectorLayout& vectors);
    bool storeImageBufferVariant(const DataObjects::ImageBufferVariant& buffer);
    // All planes of all frames as one packed block, frame after frame.
    bool storeWholeImageBlock(const DataObjects::ImageBufferVariant& buffer, unsigned int sizeZ,
                              std::uint64_t planeBytes, BufferApi::BufferPackType_t packType, unsigned int columns);
    bool storeRGBImageBuffer(const DataObjects::RGBImageBuffer& buffer);
    bool storeVectorBuffer(const DataObjects::VectorBuffer& buffer);
    bool storeMasks(const PlaneMasks& masks, const Math::Size3T<unsigned int>& size,
                    const std::vector<Math::Size3T<unsigned int>>& frameSizes);
    bool storeScalarFields(const PlaneScalarFields& fields, const std::vector<FrameScales>& scales,
                           const IsValidScalarField& isValid, unsigned int componentIndexBase, unsigned int sizeZ,
                           unsigned int frameCount);
    void storeAttributeBlock(const std::vector<FrameScales>& scales, const DataObjects::Attributes& global,
                             const std::vector<const DataObjects::Attributes*>& frameAttributes);
    bool storeOffsetTable();
    // Compresses and writes one block; false with the error set when it fails.
    bool storeBlock(const void* data, std::uint64_t bytes, BufferApi::BufferPackType_t packType, unsigned int columns,
                    bool blockPrefix, bool byteData, const QString& failurePrefix = QString());
    // The pack type of a block that holds a whole object: the parallel DEZ form where it was
    // asked for and the header says DEZ.
    BufferApi::BufferPackType_t wholeBlockPackType() const;
    // What typed scalars are packed with: their values are not words, so a pack type that keeps
    // only a field of each word leaves them unpacked.
    BufferApi::BufferPackType_t scalarPackValue() const;

    std::uint64_t position() const;
    void write(const void* data, std::size_t bytes);
    void writeI32(std::int32_t value);

    QString m_path;
    // The part beside the file that the store writes, and the stream on it.
    std::unique_ptr<RTE::FileSystem::PartFile> m_part;
    std::unique_ptr<RTE::QFileAsFILE> m_file;
    // Why the last reopen could not open the file; empty when it could.
    QString m_openFailure;
    ErrorInfo m_result;
    std::array<std::uint64_t, 11> m_sections{};
    std::uint64_t m_bytesPerPixel = 0;
    BufferApi::BufferPackType_t m_requestedPackType = 0;
    BufferApi::BufferPackType_t m_effectivePackType = 0;
    bool m_planeWise = false;
    bool m_maskStorage = true;
    // Set by the header for single-choice vector data stored whole.
    bool m_singleChoiceValidity = false;
};

} // namespace SetApi
