#pragma once

// The stream writers of a recording as the stream-set configuration registers them: each adapter
// wraps one stream writer, forwards the reader it names and keeps the destination until the
// buffer stream writer opens the stream.

#include "Cohort/I_RecordingWriter.h"
#include "Cohort/ReaderWriter/AttributeWriter.h"
#include "Cohort/ReaderWriter/C_ScaleWriter.h"
#include "Cohort/ReaderWriter/ImageWriter.h"
#include "Cohort/ReaderWriter/MaskWriter.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"

#include "Tessera/RecordedFrameWriter.h"

#include <QString>

#include <vector>

namespace BufferApi {
class I_AttributeBase;
class I_Buffer;
} // namespace BufferApi

namespace DataObjects {
class AttributesContainer;
}

namespace SetApi::Private {

class GeneralImageWriter : public I_RecordingWriter, public DataObjects::RecordedFrameWriter
{
public:
    GeneralImageWriter(unsigned int width, unsigned int height, ImageWriter::E_BitsPerPixel bitsPerPixel,
                       const QString& compressor);

    void SetDestination(const QString& destination) override;
    QString GetCorrespondingReaderType() const override;
    QString GetCorrespondingReaderName() const override;
    QString GetFormatDescription() const override;
    bool usesDecoders() const override;
    bool writesTraces() const override;
    // Appends the block as one frame.
    void write(const RTE::MemoryBlock& encodedFrame) override;

    void open();
    ImageWriter& stream() { return m_streamWriter; }

private:
    ImageWriter m_streamWriter;
    QString m_destination;
};

class MaskWriter : public I_RecordingWriter
{
public:
    MaskWriter(unsigned int width, unsigned int height);

    void SetDestination(const QString& destination) override;
    QString GetCorrespondingReaderType() const override;
    QString GetCorrespondingReaderName() const override;
    QString GetFormatDescription() const override;
    bool usesDecoders() const override { return false; }
    bool writesTraces() const override { return false; }

    void open();
    SetApi::MaskWriter& stream() { return m_streamWriter; }

private:
    SetApi::MaskWriter m_streamWriter;
    QString m_destination;
};

class ScalarFieldWriter : public I_RecordingWriter
{
public:
    ScalarFieldWriter(unsigned int width, unsigned int height, ImageWriter::E_BitsPerPixel bitsPerPixel,
                      const QString& name, const Mv::LinearScale& intensityScale, const QString& compressor);

    void SetDestination(const QString& destination) override;
    QString GetCorrespondingReaderType() const override;
    QString GetCorrespondingReaderName() const override;
    QString GetFormatDescription() const override;
    bool usesDecoders() const override { return false; }
    bool writesTraces() const override { return false; }

    void open();
    SetApi::ScalarFieldWriter& stream() { return m_streamWriter; }

private:
    SetApi::ScalarFieldWriter m_streamWriter;
    QString m_destination;
};

class ScaleRecordingWriter : public I_RecordingWriter
{
public:
    ScaleRecordingWriter();

    void SetDestination(const QString& destination) override;
    QString GetCorrespondingReaderType() const override;
    QString GetCorrespondingReaderName() const override;
    QString GetFormatDescription() const override;
    bool usesDecoders() const override { return false; }
    bool writesTraces() const override { return false; }

    C_ScaleWriter& stream() { return m_streamWriter; }

private:
    C_ScaleWriter m_streamWriter;
};

// Writes one record per image into an attribute stream. The stream is opened by open() or by
// the first write; the global stream also stores the system attributes. A failed write costs only
// the image it belongs to.
class AttributeRecordingWriter : public I_RecordingWriter
{
public:
    AttributeRecordingWriter();

    void SetDestination(const QString& destination) override;
    QString GetCorrespondingReaderType() const override;
    QString GetCorrespondingReaderName() const override;
    QString GetFormatDescription() const override;
    bool usesDecoders() const override { return false; }
    bool writesTraces() const override { return false; }

    // Creates the stream's file, empty, unless it is open already.
    void open(bool isGlobal);
    // Text attributes and planes of double, float, int or unsigned short values; the provenance
    // names are left out.
    void write(const std::vector<BufferApi::I_AttributeBase*>& attributes, bool isGlobal);
    // Scalars as text and the four kinds of lists, every name.
    void write(const DataObjects::AttributesContainer& attributes, bool isGlobal);
    // The buffer's global attributes, in name order.
    void write(const BufferApi::I_Buffer& buffer);
    // Back to the given number of images: those written or one less.
    void rollBackTo(unsigned int images);
    // Finishes the stream; throws when it could not be written.
    void close();

private:
    bool m_notOpened = true;
    AttributeWriter m_streamWriter;
    QString m_destination;
};

} // namespace SetApi::Private
