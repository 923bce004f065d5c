#pragma once

// Builds stream-set folders for the reader's tests, the fuzz seeds and the benchmark: the ".set"
// file, the image streams (assembled from the IMS layout table, not by the stream writer), the
// side files and the index that names them. Frame streams take the next frames of an image in
// the order they are added; every pixel holds PixelValue(image, frame, x, y).

#include "ImsStreamFixtures.h"
#include "SideStreamFixtures.h"

#include "Cohort/StreamSetIndex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace StreamSetFolders {

inline const QString FrameReaderType = QStringLiteral("Cohort.Recording.FrameReader");
inline const QString MaskFrameReaderType = QStringLiteral("Cohort.Recording.MaskFrameReader");
inline const QString ScalarFieldReaderType = QStringLiteral("Cohort.Recording.ScalarFieldFrameReader");
inline const QString ScaleReaderType = QStringLiteral("Cohort.Recording.ScaleReader");
inline const QString AttributeReaderType = QStringLiteral("Cohort.Recording.AttributeReader");
inline const QString TraceReaderType = QStringLiteral("Cohort.Recording.TraceReader");
// The mask frame reader that the recording writers name for their mask streams.
inline const QString MaskReaderName = QStringLiteral("Masks");

enum class Pixel { Word, Float };

inline std::uint16_t PixelValue(unsigned image, unsigned frame, unsigned x, unsigned y)
{
    return std::uint16_t(1 + image * 31 + frame * 1009 + x * 3 + y * 7);
}

// Valid where x + y + image is even.
inline bool MaskValue(unsigned image, unsigned x, unsigned y)
{
    return (x + y + image) % 2 == 0;
}

class Builder
{
public:
    // path is the set path: the folder is made, the ".set" file beside it holds the set type and,
    // when given, the title.
    explicit Builder(const QString& path, const QString& title = QString()) : m_path(path)
    {
        QDir().mkpath(path);
        QByteArray text = "SetType = 4352;\n";
        if (!title.isEmpty())
            text += "SetTitle = \"" + title.toUtf8() + "\";\n";
        ImsFixtures::WriteFile(path + QStringLiteral(".set"), text);
    }

    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    unsigned frames() const { return m_frames; }

    // One camera of framesPerImage frames per image; returns its first frame.
    unsigned addFrameStream(unsigned width, unsigned height, unsigned images, Pixel pixel = Pixel::Word,
                            unsigned framesPerImage = 1)
    {
        const unsigned frame = m_frames;
        m_frames += framesPerImage;
        const QString prefix = QStringLiteral("Camera%1").arg(++m_cameras);
        std::vector<QByteArray> stored;
        for (unsigned i = 0; i < images; ++i)
            for (unsigned k = 0; k < framesPerImage; ++k) {
                SideStreamFixtures::Bytes bytes;
                for (unsigned y = 0; y < height; ++y)
                    for (unsigned x = 0; x < width; ++x) {
                        const std::uint16_t value = PixelValue(i, frame + k, x, y);
                        if (pixel == Pixel::Word)
                            bytes.u16(value);
                        else
                            bytes.f32(float(value) + 0.5f);
                    }
                stored.push_back(bytes);
            }
        ImsFixtures::Header header = pixel == Pixel::Word ? ImsFixtures::WordHeader(width, height)
                                                          : ImsFixtures::FloatHeader(width, height);
        header.framesPerImage = framesPerImage;
        ImsFixtures::WriteStream(file(prefix), header, stored);
        addReader(QStringLiteral("Images_16bit_8Bit"), FrameReaderType, prefix,
                  SetApi::createFrameLink(frame, frame + framesPerImage - 1));
        return frame;
    }

    // A bool stream of masks for one frame.
    void addMaskStream(unsigned frame, unsigned width, unsigned height, unsigned images)
    {
        const QString prefix = QStringLiteral("Mask%1").arg(++m_masks);
        std::vector<QByteArray> stored;
        for (unsigned i = 0; i < images; ++i) {
            QByteArray bytes;
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x)
                    bytes += char(MaskValue(i, x, y) ? 1 : 0);
            stored.push_back(bytes);
        }
        ImsFixtures::WriteStream(file(prefix), ImsFixtures::BoolHeader(width, height), stored);
        addReader(MaskReaderName, MaskFrameReaderType, prefix, SetApi::createFrameLink(frame));
    }

    // A float scalar field of one frame, values PixelValue + 0.25, with the name and a scale of
    // factor 2 in its side file.
    void addScalarField(unsigned frame, const QByteArray& name, unsigned width, unsigned height, unsigned images)
    {
        const QString prefix = QStringLiteral("ScalarField%1").arg(++m_fields);
        std::vector<QByteArray> stored;
        for (unsigned i = 0; i < images; ++i) {
            SideStreamFixtures::Bytes bytes;
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x)
                    bytes.f32(float(PixelValue(i, frame, x, y)) + 0.25f);
            stored.push_back(bytes);
        }
        ImsFixtures::WriteStream(file(prefix), ImsFixtures::FloatHeader(width, height), stored);
        ImsFixtures::WriteFile(file(prefix + QStringLiteral("-0.sfn")),
                               SideStreamFixtures::XmlDeclaration() + "<ScalarField>\n    <Name Name=\"" + name +
                                   "\"/>\n    <ScaleI Factor=\"2\" Offset=\"0\" Unit=\"1/s\" Description=\"w\"/>\n"
                                   "</ScalarField>\n");
        addReader(QStringLiteral("ScalarField"), ScalarFieldReaderType, prefix, SetApi::createFrameLink(frame));
    }

    void addScales(unsigned frame, const std::vector<SideStreamFixtures::ScalesEntry>& entries)
    {
        const QString prefix = QStringLiteral("CameraScale%1").arg(++m_scales);
        ImsFixtures::WriteFile(file(prefix + QStringLiteral(".scales")), SideStreamFixtures::ScalesFile(entries));
        addReader(QStringLiteral("ScaleReaderV1"), ScaleReaderType, prefix, SetApi::createFrameLink(frame));
    }

    // Attributes of the buffer (frame < 0) or of one frame, one block per image.
    void addAttributes(int frame, const std::vector<std::vector<SideStreamFixtures::AttrItem>>& blocks)
    {
        const QString prefix = QStringLiteral("MetaData%1").arg(++m_attributes);
        ImsFixtures::WriteFile(file(prefix + QStringLiteral(".attr")), SideStreamFixtures::AttrFile(blocks));
        addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, prefix,
                  frame < 0 ? SetApi::createGlobalAttributesLink() : SetApi::createFrameLink(unsigned(frame)));
    }

    // Traces of pairs, one ".trc" file per entry, keys from 0.
    void addTraces(const std::vector<SideStreamFixtures::TraceEntry>& traces,
                   const std::vector<std::vector<std::pair<double, double>>>& points,
                   const std::vector<SideStreamFixtures::SnippetEntry>& snippets = {})
    {
        const QString prefix = QStringLiteral("ADC%1").arg(++m_traces);
        ImsFixtures::WriteFile(file(prefix + QStringLiteral("-meta.xml")),
                               SideStreamFixtures::TraceMetaFile(traces, snippets));
        for (std::size_t t = 0; t < traces.size(); ++t)
            ImsFixtures::WriteFile(file(prefix + QStringLiteral("-%1.trc").arg(traces[t].key)),
                                   SideStreamFixtures::TracePairFile(points[t]));
        addReader(QStringLiteral("TraceReaderV1"), TraceReaderType, prefix, SetApi::createTracesLink());
    }

    void addReader(const QString& name, const QString& type, const QString& prefix, const SetApi::ContentPurpose& purpose)
    {
        m_index.append(SetApi::ReaderInfo(name, type, prefix, QStringLiteral("test stream"), purpose));
    }

    // Writes the index under the name of its version; returns its path.
    QString save() const
    {
        const QString path = file(m_index.version() == 1 ? QStringLiteral("ReaderConfiguration.xml")
                                                         : QStringLiteral("StreamSet.xml"));
        m_index.save(path);
        return path;
    }

    SetApi::StreamSetIndex& index() { return m_index; }

private:
    QString m_path;
    SetApi::StreamSetIndex m_index;
    unsigned m_frames = 0;
    unsigned m_cameras = 0;
    unsigned m_masks = 0;
    unsigned m_fields = 0;
    unsigned m_scales = 0;
    unsigned m_attributes = 0;
    unsigned m_traces = 0;
};

// Fuzz input of the stream-set target: records of a u8 index into these names, a u32 length and
// that many bytes of the file.
inline const std::vector<QString>& FuzzFileNames()
{
    static const std::vector<QString> names = {
        QStringLiteral("ReaderConfiguration.xml"), QStringLiteral("StreamSet.xml"),
        QStringLiteral("Camera1-0.ims"),           QStringLiteral("Camera1-1.ims"),
        QStringLiteral("Camera2-0.ims"),           QStringLiteral("Camera2-1.ims"),
        QStringLiteral("Camera3-0.ims"),           QStringLiteral("Camera3-1.ims"),
        QStringLiteral("Camera4-0.ims"),           QStringLiteral("Camera4-1.ims"),
        QStringLiteral("Mask1-0.ims"),             QStringLiteral("Mask1-1.ims"),
        QStringLiteral("ScalarField1-0.ims"),      QStringLiteral("ScalarField1-1.ims"),
        QStringLiteral("ScalarField1-0.sfn"),      QStringLiteral("CameraScale1.scales"),
        QStringLiteral("MetaData1.attr"),          QStringLiteral("MetaData2.attr"),
        QStringLiteral("ADC1-meta.xml"),           QStringLiteral("ADC1-0.trc"),
        QStringLiteral("ADC1-1.trc"),
    };
    return names;
}

// The files of the builder's folder that the names list, in its order.
inline QByteArray FuzzInput(const Builder& set)
{
    SideStreamFixtures::Bytes input;
    const std::vector<QString>& names = FuzzFileNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        QFile file(set.file(names[i]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        input.raw(QByteArray(1, char(i))).u32(std::uint32_t(bytes.size())).raw(bytes);
    }
    return input;
}

} // namespace StreamSetFolders
