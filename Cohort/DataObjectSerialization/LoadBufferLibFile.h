#pragma once

#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"

#include <QString>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DataObjects {
class ImageVariant;
class Variant;
class VectorBuffer;
template <class T>
class Image;
template <class T>
class ImageBuffer;
} // namespace DataObjects

namespace SetApi {

namespace Private {
class SectionStarts;
struct PlaneScalarTable;
struct TypedScalarSections;
} // namespace Private

// Reads one IM7/VC7 buffer file straight into data objects. The constructor reads the header,
// the attributes and the layout; a file it refuses is closed, with the reason in error().
// Every data object returned is new and the caller's.
class LoadBufferLibFile
{
public:
    // Attribute name to text value; each entry becomes a global attribute of what load returns.
    using Options = std::map<std::string, QString>;

    // With setLegacyProfile the stored version is not read, and a one-frame unsigned short or
    // float image of several rows that its attributes mark as an older profile is reported and
    // loaded as one frame per row; with convertByteToWord byte images load as unsigned short.
    LoadBufferLibFile(const QString& path, bool setLegacyProfile, bool convertByteToWord);
    ~LoadBufferLibFile();
    LoadBufferLibFile(const LoadBufferLibFile&) = delete;
    LoadBufferLibFile& operator=(const LoadBufferLibFile&) = delete;

    bool isValid() const;
    QString error() const;
    const DataObjects::GlobalAndFrameAttributes& attributes() const { return m_attributes; }
    const DataObjects::BufferStructureInformation& bufferStructureInformation() const { return m_structure; }

    // The whole file as an image buffer of its pixel type, an RGB image buffer or a vector
    // buffer; empty when the file is not open.
    std::unique_ptr<DataObjects::Variant> load(const Options& options);
    // One plane of one frame of an image file; empty when the file is not open, holds no images
    // or has no such plane.
    std::unique_ptr<DataObjects::ImageVariant> loadPlane(unsigned int frame, unsigned int plane,
                                                         bool addLoadPlaneAttributes);

private:
    struct FileCloser
    {
        void operator()(FILE* file) const { std::fclose(file); }
    };

    void readHeader();
    void readForeignHeader();
    void readAttributes();
    void postLoadAttributeModifications(int packType);
    void readScalarInformation();
    void setError(const QString& message);

    std::unique_ptr<DataObjects::Variant> loadWholeData(const Options& options);
    // The rows of frame 0 of an unsigned short or float image buffer as frames; others as they are.
    std::unique_ptr<DataObjects::Variant> splitLegacyProfile(std::unique_ptr<DataObjects::Variant> object);
    void handOver(DataObjects::Variant& object, const Options& options) const;
    std::unique_ptr<DataObjects::Variant> loadFromImageFileWithPlaneTables(const Options& options);
    std::unique_ptr<DataObjects::Variant> loadFromVectorFileWithPlaneTables(const Options& options);
    template <class T>
    std::unique_ptr<DataObjects::ImageBuffer<T>> loadImageBufferWithPlaneTables();
    std::unique_ptr<DataObjects::ImageVariant> loadPlaneFromFileWithPlaneTables(unsigned int frame, unsigned int plane);
    std::unique_ptr<DataObjects::ImageVariant> loadPlaneFromUncompressedData(unsigned int frame, unsigned int plane);
    std::unique_ptr<DataObjects::ImageVariant> readPlaneImage(std::uint64_t position, unsigned int width,
                                                              unsigned int height, bool packed);

    // Width, height and depth of a frame: its entry of the frame-size table, else the header's.
    unsigned int frameWidth(unsigned int frame) const;
    unsigned int frameHeight(unsigned int frame) const;
    unsigned int frameDepth(unsigned int frame) const;
    std::uint64_t position(std::size_t slot) const { return m_table[slot]; }
    bool hasStoredMasks() const;
    int typedScalarBaseIndex() const;
    Private::TypedScalarSections typedScalarSections() const;
    const std::vector<std::uint64_t>& planeTable();
    const std::vector<std::uint64_t>& maskTable();
    const Private::PlaneScalarTable& scalarTable();

    QString m_path;
    std::unique_ptr<FILE, FileCloser> m_file;
    std::unique_ptr<BufferApi::IM7::FileSource> m_source;
    std::unique_ptr<Private::SectionStarts> m_sections;
    QString m_errorText;
    DataObjects::BufferStructureInformation m_structure;
    DataObjects::GlobalAndFrameAttributes m_attributes;
    BufferApi::IM7::IM7Header m_header{};
    BufferApi::IM7::OffsetTable m_table{};
    const BufferApi::IM7::FormatInfo* m_format = nullptr;
    BufferApi::E_DataType m_elementType = BufferApi::DT_UNKNOWN;
    int m_packType = 0;
    int m_secondPackType = 0;
    bool m_setLegacyProfile;
    bool m_legacyProfile;
    bool m_convertByteToWord;
    // Tables read once per file, on first use.
    std::optional<std::vector<std::uint64_t>> m_planeTable;
    std::optional<std::vector<std::uint64_t>> m_maskTable;
    std::unique_ptr<Private::PlaneScalarTable> m_scalarTable;
};

} // namespace SetApi
