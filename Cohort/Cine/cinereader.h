#pragma once

// Cine movie files: the loader reads the headers, the setup block with its tagged blocks and the
// image offsets, then single stored images on demand; the stream reader presents a Cine
// recording (a side file beside the movie file) as a recording frame reader with its values
// scaled between the camera's black and white levels.

#include "Cohort/Cine/CineLayout.h"
#include "Cohort/ReaderWriter/CineMetaData.h"
#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"

#include "Keel/Exception.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFile;

namespace SetApi::Cine {

// The setup fields together with what the tagged blocks hold.
struct Setup : SetupFields
{
    Setup();

    std::uint16_t autoExposureRect[4]; // the low halves of the stored left, top, right, bottom
    std::vector<double> timeStamps;    // seconds after the first
    std::vector<float> exposures;      // seconds
};

// One stored image: 16-bit or 8-bit values row by row, three interleaved values per pixel for
// 24 and 48 bits per pixel. Only the vector of the image's width is filled.
struct Image
{
    bool is16Bit = false;
    std::vector<std::uint8_t> values8;
    std::vector<std::uint16_t> values16;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The setup mark is not where the setup block should start. An RTE::Exception, so that callers
// catching the system's errors catch it too.
class exceptionMarkNotFound : public RTE::Exception
{
public:
    exceptionMarkNotFound();
    ~exceptionMarkNotFound() override;
};

// How values are stored: a byte each, two 12-bit values in 3 bytes, or 16-bit words.
enum class Packing { Bytes, Packed12, Words };

// Whether values are converted in vector lanes where the processor has them, or value by value;
// both give the same values.
enum class Lanes { Available, Scalar };

// Bytes that count values take in the packed forms.
std::size_t packed10BitSize(std::size_t count);
std::size_t packed12BitSize(std::size_t count);
// Unpacks count values from packed10BitSize(count) bytes: 10-bit fields from the most
// significant bit on, not yet linearised.
void unpack10Bit(const std::uint8_t* bytes, std::size_t count, std::uint16_t* values);
// Unpacks count values from packed12BitSize(count) bytes: two 12-bit values per 3 bytes.
void unpack12Bit(const std::uint8_t* bytes, std::size_t count, std::uint16_t* values,
                 Lanes lanes = Lanes::Available);
// Widens count bytes to 16-bit values.
void widen8Bit(const std::uint8_t* bytes, std::size_t count, std::uint16_t* values, Lanes lanes = Lanes::Available);

// Maps stored values onto the camera's bit depth between its black and white levels.
struct Normalization
{
    // Packed 10-bit files are scaled as 12 bits between 64 and 4064; a white level not above the
    // black level, or a depth over 16 bits, is refused.
    static Normalization forFile(const BitmapHeader& bitmap, const SetupFields& setup);

    double operator()(double value) const
    {
        const double y = value * scale + offset;
        return y > maximum ? maximum : (y < 0.0 ? 0.0 : y);
    }

    double scale = 1.0;
    double offset = 0.0;
    double maximum = 65535.0;
};

// The precision in which normalize computes. Double is the formula of Normalization itself;
// Single gives the same values only for some levels, which a caller checks before it uses it.
enum class Precision { Double, Single };

// Each of count values through the normalization, truncated, computed in vector lanes where the
// processor has them: in double precision the values of std::uint16_t(normalization(v)).
void normalize(const Normalization& normalization, const std::uint16_t* from, std::size_t count, std::uint16_t* to,
               Precision precision = Precision::Double);

// A normalization in sixteen 16-bit integer lanes: with d = min(v - black, reach), 0 below black,
// the value is min(d x whole + floor(d x f), maximum), where f is fraction / 2^(16 + shift) for a
// narrow fraction of 16 bits and fraction / 2^32 for a wide one. It holds the values of the double
// formula only for some levels: integerScaling finds one that gives every value of a table.
struct IntegerScaling
{
    std::uint16_t black = 0;
    std::uint16_t reach = 0;
    std::uint16_t whole = 0;
    std::uint16_t maximum = 0;
    std::uint32_t fraction = 0;
    int shift = 0;
    bool narrow = true;
};

// An integer scaling near the normalization whose values equal table[v] for every v of 0 to
// 65535; none where no candidate gives them all, which is then best computed otherwise.
std::optional<IntegerScaling> integerScaling(const Normalization& normalization, const std::uint16_t* table);

// Each of count values through the integer scaling, in vector lanes where the processor has them.
void scaleIntegers(const IntegerScaling& scaling, const std::uint16_t* from, std::size_t count, std::uint16_t* to);

// A normalization computed in vector lanes together with the precision that gives its values, and
// the integer scaling that gives the same values where there is one.
struct LaneScaling
{
    Normalization normalization;
    Precision precision = Precision::Double;
    std::optional<IntegerScaling> integer;
};

// count values stored with the packing in the file from the position on, in their stored order,
// unpacked or widened into to, and with a map converted as Loader::read converts them; false where
// the file does not hold them all (found before anything is written) or a read fails.
bool readValues(int handle, std::uint64_t position, Packing packing, std::size_t count, std::uint16_t* to,
                const std::uint16_t* map = nullptr, const LaneScaling* scaling = nullptr,
                Lanes lanes = Lanes::Available);

class Loader
{
public:
    explicit Loader(const QString& path = QString());
    Loader(Loader&&) noexcept;
    Loader& operator=(Loader&&) noexcept;
    ~Loader();

    void load(const QString& path);

    explicit operator bool() const;
    // The stored image of this Cine image number.
    Image operator()(std::int64_t imageNumber);
    // The same image's values widened to 16 bits into destination, which holds valueCount();
    // with a map of 65536 entries each value v becomes map[v]. A scaling given beside the map,
    // whose values the map holds, computes them in vector lanes instead where the processor has
    // them.
    void read(std::int64_t imageNumber, std::uint16_t* destination, const std::uint16_t* map = nullptr,
              const LaneScaling* scaling = nullptr);

    const FileHeader& fileHeader() const { return m_fileHeader; }
    const BitmapHeader& bitmapHeader() const { return m_bitmapHeader; }
    const Setup& setup() const { return m_setup; }
    int frameWidth() const;
    int frameHeight() const;
    bool is16Bit() const;
    std::uint32_t size() const;
    // Values of one image: width x height, three times that for 24 and 48 bits per pixel.
    std::uint64_t valueCount() const;

private:
    // Where the pixel data of an image lies and how much of it the image holds.
    struct Stored;

    void loadCineHeader();
    void loadBitmapHeader();
    void loadSetup();
    void loadTaggedBlocks();
    void loadOffsets();
    bool readExact(void* destination, std::uint64_t bytes);
    Stored locate(std::int64_t imageNumber);
    void readPixels(const Stored& stored, void* destination);
    void read16(const Stored& stored, std::uint16_t* destination, const std::uint16_t* map,
                const LaneScaling* scaling);
    void readRowsUpright(const Stored& stored, std::uint16_t* destination, const std::uint16_t* map,
                         const LaneScaling* scaling);

    std::unique_ptr<QFile> m_file;
    std::uint64_t m_fileSize = 0;
    FileHeader m_fileHeader{};
    BitmapHeader m_bitmapHeader{};
    std::vector<std::uint64_t> m_offsets;
    Setup m_setup;
};

// The frame reader "CINE" of Cine recordings. Made by hosts with its default constructor; no
// plug-in factory knows it.
class StreamReader : public I_RecordingFrameReader
{
public:
    static constexpr const char* Category = "Cohort.Recording.FrameReader";
    static constexpr const char* PluginName = "CINE";
    static constexpr const char* Description = "Reads Vision Research cine X format.";

    StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader() override;

    // Reads the side file path + ".xml" and opens the Cine file that it names.
    void Open(const QString& path) override;
    bool IsValidVersion() const override;
    unsigned int GetFrameWidth() const override;
    unsigned int GetFrameHeight() const override;
    QSize frameSize() const override;
    unsigned int GetFramesPerImageCount() const override;
    unsigned int GetImageCount() const override;
    // Width x height normalised values; refused for three values per pixel, before Open, and
    // for indices past the side file's counts.
    void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination) override;
    bool IsDataConsistent() const override;
    QList<QFileInfo> GetExternalDataFiles() const override;

private:
    std::string GetPluginName() const override;
    std::string GetPluginType() const override;
    std::string GetPluginDescription() const override;

    QString m_cinePath;
    CineMetaData m_metaData;
    Loader m_loader;
    // The normalised value of every 16-bit stored value.
    std::vector<std::uint16_t> m_scaled;
    // Whether the table gives every value back as it is.
    bool m_identity = false;
    // The table's values computed in vector lanes: in integer lanes or single precision where they
    // give them all.
    LaneScaling m_lanes;
};

} // namespace SetApi::Cine
