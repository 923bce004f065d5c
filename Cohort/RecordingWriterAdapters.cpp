/*
 * Adapts stream writers to a scheme in which the destination is set first and the stream opened
 * later. The image, mask and scalar-field adapters just remember the destination until open()
 * passes it on, while the scale adapter forwards it at once. The attribute adapter opens its
 * stream with the first write, sorts attributes into texts and arrays, and finishes each write as
 * one image. Questions about the matching reader and the format go to the wrapped writer, so the
 * answers stay those of the stream itself.
 */
#include "Cohort/RecordingWriterAdapters.h"

#include "Keel/AttributeNames.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_PlaneBase.h"

#include "Tessera/AttributesContainer.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace SetApi::Private {

// Size, pixel depth and compressor are settled here for the whole stream; only the destination can
// follow later.
GeneralImageWriter::GeneralImageWriter(unsigned int width, unsigned int height,
                                       ImageWriter::E_BitsPerPixel bitsPerPixel, const QString& compressor)
    : m_streamWriter(width, height, 1, bitsPerPixel, compressor)
{
}

void GeneralImageWriter::SetDestination(const QString& destination)
{
    // Merely stored: it takes effect with the next open() and does not move a stream that is
    // already open.
    m_destination = destination;
}

QString GeneralImageWriter::GetCorrespondingReaderType() const
{
    return m_streamWriter.GetCorrespondingReaderType();
}

QString GeneralImageWriter::GetCorrespondingReaderName() const
{
    return m_streamWriter.GetCorrespondingReaderName();
}

QString GeneralImageWriter::GetFormatDescription() const
{
    return m_streamWriter.GetFormatDescription();
}

bool GeneralImageWriter::usesDecoders() const
{
    return m_streamWriter.usesDecoders();
}

bool GeneralImageWriter::writesTraces() const
{
    // Answered here and not by the stream writer, unlike the question about decoders above.
    return false;
}

void GeneralImageWriter::write(const RTE::MemoryBlock& encodedFrame)
{
    // The frame has to be encoded already and is passed on unchanged. open() must have been
    // called, as this method does not open the stream by itself.
    m_streamWriter.AppendFrame(encodedFrame);
}

void GeneralImageWriter::open()
{
    m_streamWriter.Open(m_destination);
}

// Takes neither pixel depth nor compressor, so a mask stream is described by its size alone.
MaskWriter::MaskWriter(unsigned int width, unsigned int height) : m_streamWriter(width, height, 1)
{
}

void MaskWriter::SetDestination(const QString& destination)
{
    m_destination = destination;
}

QString MaskWriter::GetCorrespondingReaderType() const
{
    return m_streamWriter.GetCorrespondingReaderType();
}

QString MaskWriter::GetCorrespondingReaderName() const
{
    return m_streamWriter.GetCorrespondingReaderName();
}

QString MaskWriter::GetFormatDescription() const
{
    return m_streamWriter.GetFormatDescription();
}

void MaskWriter::open()
{
    m_streamWriter.Open(m_destination);
}

// The class of the same name in the enclosing namespace also asks for the frames per image; here
// that number is fixed at 1. An exception for an empty name leaves through this constructor, so no
// adapter exists in that case.
ScalarFieldWriter::ScalarFieldWriter(unsigned int width, unsigned int height,
                                     ImageWriter::E_BitsPerPixel bitsPerPixel, const QString& name,
                                     const Mv::LinearScale& intensityScale, const QString& compressor)
    : m_streamWriter(width, height, 1, bitsPerPixel, name, intensityScale, compressor)
{
}

void ScalarFieldWriter::SetDestination(const QString& destination)
{
    m_destination = destination;
}

QString ScalarFieldWriter::GetCorrespondingReaderType() const
{
    return m_streamWriter.GetCorrespondingReaderType();
}

QString ScalarFieldWriter::GetCorrespondingReaderName() const
{
    return m_streamWriter.GetCorrespondingReaderName();
}

QString ScalarFieldWriter::GetFormatDescription() const
{
    return m_streamWriter.GetFormatDescription();
}

void ScalarFieldWriter::open()
{
    // The stream derives the names of its files from this one prefix, so the destination must be
    // set before.
    m_streamWriter.Open(m_destination);
}

// Starts with an empty destination; the real one has to come through SetDestination.
ScaleRecordingWriter::ScaleRecordingWriter() : m_streamWriter(QString())
{
}

void ScaleRecordingWriter::SetDestination(const QString& destination)
{
    // No copy is kept in the adapter: the stream writer itself holds the destination.
    m_streamWriter.SetDestination(destination);
}

QString ScaleRecordingWriter::GetCorrespondingReaderType() const
{
    return m_streamWriter.GetCorrespondingReaderType();
}

QString ScaleRecordingWriter::GetCorrespondingReaderName() const
{
    return m_streamWriter.GetCorrespondingReaderName();
}

QString ScaleRecordingWriter::GetFormatDescription() const
{
    return m_streamWriter.GetFormatDescription();
}

AttributeRecordingWriter::AttributeRecordingWriter() = default;

void AttributeRecordingWriter::SetDestination(const QString& destination)
{
    m_destination = destination;
}

QString AttributeRecordingWriter::GetCorrespondingReaderType() const
{
    return m_streamWriter.GetCorrespondingReaderType();
}

QString AttributeRecordingWriter::GetCorrespondingReaderName() const
{
    return m_streamWriter.GetCorrespondingReaderName();
}

QString AttributeRecordingWriter::GetFormatDescription() const
{
    return m_streamWriter.GetFormatDescription();
}

void AttributeRecordingWriter::open(bool isGlobal)
{
    // Each write comes through here, but only the first one opens. The value of isGlobal therefore
    // counts on that first call alone.
    if (!m_notOpened)
        return;
    if (isGlobal)
        m_streamWriter.EnableSystemAttributes();
    m_streamWriter.KeepImagesOnFailure();
    m_streamWriter.Open(m_destination);
    // Cleared last, so that after an exception from Open the next write tries to open again.
    m_notOpened = false;
}

void AttributeRecordingWriter::rollBackTo(unsigned int images)
{
    // Before the first write no stream is open and there is nothing to take back.
    if (!m_notOpened)
        m_streamWriter.RollBackTo(images);
}

void AttributeRecordingWriter::close()
{
    // m_notOpened stays as it is, so closing does not make a later write open the stream again.
    m_streamWriter.Close();
}

void AttributeRecordingWriter::write(const std::vector<BufferApi::I_AttributeBase*>& attributes, bool isGlobal)
{
    open(isGlobal);
    // Held as std::string, so that the search below compares the text of the names and not
    // addresses.
    const std::string skipped[] = {Attr::sourceFileExp, Attr::sourceFileFix, Attr::comment, Attr::sourceSet,
                                   Attr::sourceSetIndex};
    for (BufferApi::I_AttributeBase* attribute : attributes) {
        const std::string name = attribute->GetName();
        if (std::find(std::begin(skipped), std::end(skipped), name) != std::end(skipped))
            continue;
        const QString qName = QString::fromLatin1(name);
        QString text;
        // Text comes first: whatever can be given as a string is finished here, and only the rest
        // is examined as a plane.
        if (BufferApi::Attributes::GetString(attribute, text)) {
            m_streamWriter.Add(qName, text);
            continue;
        }
        if (attribute->GetType() != BufferApi::AT_PLANE)
            continue;
        const auto* planeAttribute = dynamic_cast<const BufferApi::I_AttributePlane*>(attribute);
        // An attribute may report the plane type and still fail the cast or carry no plane; both
        // cases end as null and are skipped.
        BufferApi::I_PlaneBase* plane = planeAttribute ? planeAttribute->GetPlane() : nullptr;
        if (!plane)
            continue;
        // The first factor is widened before multiplying, since 70000 * 70000 = 4900000000 would
        // not fit into 32 bits.
        const unsigned long long count = std::uint64_t(plane->GetWidth()) * plane->GetHeight();
        // The data type decides how the untyped pointer is read, so each cast must match its case.
        switch (plane->GetDataType()) {
        case BufferApi::DT_DOUBLE:
            m_streamWriter.AddArray(qName, count, static_cast<const double*>(plane->GetData()));
            break;
        case BufferApi::DT_FLOAT:
            m_streamWriter.AddArray(qName, count, static_cast<const float*>(plane->GetData()));
            break;
        case BufferApi::DT_INT32:
            m_streamWriter.AddArray(qName, count, static_cast<const int*>(plane->GetData()));
            break;
        case BufferApi::DT_WORD:
            m_streamWriter.AddArray(qName, count, static_cast<const unsigned short*>(plane->GetData()));
            break;
        // A plane of another type is passed over without an error, and the remaining attributes
        // are still written.
        default:
            break;
        }
    }
    // Reached even when the list was empty or everything in it was skipped, so that one write
    // always advances the stream by one image.
    m_streamWriter.NextImage();
}

// Differs from the overload for buffer attributes in that it skips no names; an attribute is
// passed over only for the type of its value.
void AttributeRecordingWriter::write(const DataObjects::AttributesContainer& attributes, bool isGlobal)
{
    open(isGlobal);
    for (const auto& [name, value] : attributes) {
        const QString qName = QString::fromLatin1(name);
        if (value->IsScalar()) {
            m_streamWriter.Add(qName, value->toString());
            continue;
        }
        switch (value->GetType()) {
        case DataObjects::AttributeValue::UInt16List: {
            // The named vector has to outlive the AddArray call, which reads through its data
            // pointer; the same holds for the three cases below.
            const auto values = value->value<std::vector<unsigned short>>();
            m_streamWriter.AddArray(qName, values.size(), values.data());
            break;
        }
        case DataObjects::AttributeValue::Int32List: {
            const auto values = value->value<std::vector<int>>();
            m_streamWriter.AddArray(qName, values.size(), values.data());
            break;
        }
        case DataObjects::AttributeValue::FloatList: {
            const auto values = value->value<std::vector<float>>();
            m_streamWriter.AddArray(qName, values.size(), values.data());
            break;
        }
        case DataObjects::AttributeValue::DoubleList: {
            const auto values = value->value<std::vector<double>>();
            m_streamWriter.AddArray(qName, values.size(), values.data());
            break;
        }
        // Other list types are ignored here, whereas storeAttributesContainerIntoAttributeSink
        // throws for them.
        default:
            break;
        }
    }
    // Counts the image even if the container was empty, which keeps image numbers in step with the
    // calls.
    m_streamWriter.NextImage();
}

void AttributeRecordingWriter::write(const BufferApi::I_Buffer& buffer)
{
    std::vector<std::string> names;
    std::vector<BufferApi::I_AttributeBase*> list;
    // Fills names and attributes together; the names go unused, because the write below asks each
    // attribute for its own.
    BufferApi::Attributes::GetList(buffer.GetAttributes(), std::string(), names, list);
    // Passing true has the system attributes enabled, provided this is the write that opens the
    // stream.
    write(list, true);
}

} // namespace SetApi::Private
