// The buffer of one image of a stream set, the buffer of all its traces, and the attribute-only
// view of an image.
#include "Cohort/BufferAttributeSinkWithDevDataRenumbering.h"
#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/SkippingAttributeSink.h"
#include "Cohort/ReaderWriter/I_AttributeReader.h"
#include "Cohort/ReaderWriter/I_MaskReader.h"
#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/I_ScaleReader.h"
#include "Cohort/ReaderWriter/I_TraceReader.h"
#include "Cohort/ReaderWriter/ImsStreamLayout.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/StreamSetReader.h"

#include "Keel/Exception.h"
#include "Stratum/BufferAttributeSink.h"
#include "Stratum/C_TypedScalarFrame.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/PlaneMemory.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/FrameData.h"
#include "Tessera/Trace.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace SetApi::Private {

namespace {

const QString FramesNotAssociated = QStringLiteral("FrameReader is not associated with frames.");

// Finds the component by name and hands back the memory of one of its planes. A negative index
// stands for an absent component; that, a missing plane and a plane without data all end in the
// same exception, so callers can write to the result without a test of their own.
void* PlaneData(BufferApi::I_Frame& frame, const std::string& component, unsigned int plane)
{
    const int index = frame.GetComponentIndex(component);
    BufferApi::I_PlaneBase* data = index < 0 ? nullptr : frame.GetPlane(index, plane);
    RTE_VERIFY(data && data->GetData(), QStringLiteral("Frame has no plane %1 of '%2'.")
                                            .arg(plane)
                                            .arg(QString::fromStdString(component)));
    return data->GetData();
}

// What CreateEmptyFrames needs to know of a scalar field before any of its pixels is read: the
// pixel type of the planes to create and the intensity scale to put on them.
struct ScalarFieldEntry
{
    BufferApi::E_DataType type;
    Mv::LinearScale scale;
};

} // namespace

// Valid indices run from 0 to m_imageCount - 1, so a set without images refuses every index. The
// message carries the path because the caller may have several sets open.
void StreamSetReader::checkImage(unsigned int image) const
{
    if (image >= m_imageCount)
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Invalid image index: %1 >= %2\n%3").arg(image).arg(m_imageCount).arg(m_path));
}

void StreamSetReader::checkImagesHeld(std::uint32_t width, std::uint32_t height, std::uint32_t depth) const
{
    // The bytes per pixel follow the same precedence as frameType(): word before float, and double
    // when neither flag is set. The two have to change together, or the size tested here is not
    // the size of the frames created later.
    const std::uint64_t element = m_wordData ? 2 : m_floatData ? 4 : 8;
    if (!ImsImagesHeld(m_framesPerImage, width, height, depth, element, m_storedBytes))
        RTE_THROW(RTE::VerificationFailed,
                  QStringLiteral("Images of %1 frames of %2 x %3 pixels in %4 plane(s) are more than the files of %5 "
                                 "hold.")
                      .arg(m_framesPerImage)
                      .arg(width)
                      .arg(height)
                      .arg(depth)
                      .arg(m_path));
}

// Guards the loops over a stream's frames, which index the frames of the image without a further
// test. It has to run before such a loop. Callers whose reader has no frame count to compare pass
// a null kind, and readerFrames is then ignored.
void StreamSetReader::checkRange(const ContentPurpose& purpose, const char* kind, unsigned int readerFrames) const
{
    if (!purpose.isAssociatedToFrames())
        RTE_THROW(RTE::VerificationFailed, FramesNotAssociated);
    if (kind && readerFrames != purpose.frameCount())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Detected frame count inconsistency: %1-FrameCount=%2 / "
                                                          "ContentPurpose-FrameCount=%3")
                                               .arg(QLatin1String(kind))
                                               .arg(readerFrames)
                                               .arg(purpose.frameCount()));
    // The index could name frames that an image does not have.
    if (purpose.endFrame() >= m_framesPerImage)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Frames %1 to %2 of a stream lie beyond the %3 frames of "
                                                          "an image.")
                                               .arg(purpose.startFrame())
                                               .arg(purpose.endFrame())
                                               .arg(m_framesPerImage));
}

// Gives the one pixel type that all image planes of a buffer share. ReadFrames picks its LoadPlane
// overload and its element size by the same order of flags, so a change here alone would let it
// write pixels of the wrong width.
BufferApi::E_DataType StreamSetReader::frameType() const
{
    return m_wordData ? BufferApi::DT_WORD : m_floatData ? BufferApi::DT_FLOAT : BufferApi::DT_DOUBLE;
}

// CreateEmptyFrames creates the planes with this type and ReadFrames compares each reader against
// it, so both sides of that comparison come from the same rule.
BufferApi::E_DataType StreamSetReader::scalarFieldType(const I_ScalarFieldReader& reader)
{
    return reader.IsDoubleData() ? BufferApi::DT_DOUBLE : reader.IsFloatData() ? BufferApi::DT_FLOAT : BufferApi::DT_WORD;
}

// Rows move from the last to the first, so none is overwritten before it moved.
void StreamSetReader::padFrame(void* destination, std::size_t element, std::uint32_t W, std::uint32_t H,
                               std::uint32_t w, std::uint32_t h)
{
    // Needs w <= W and h <= H: the differences below are unsigned and would wrap to huge lengths
    // otherwise. The callers compare the sizes before they load a frame.
    if (w == W && h == H)
        return;
    auto* bytes = static_cast<unsigned char*>(destination);
    // With W = 4, H = 3, w = 2, h = 2 and 2-byte elements, row 1 moves from byte 4 to byte 8 and
    // bytes 12 to 15 become zero; row 0 stays in place and bytes 4 to 7 become zero. When the
    // widths are equal the rows already lie where they belong and the loop is skipped.
    if (w != W)
        for (std::uint32_t r = h; r-- > 0;) {
            // The old and new place of a row can overlap: with w = 3 and W = 4, row 1 goes from
            // elements 3 to 5 to elements 4 to 6. That rules out memcpy.
            std::memmove(bytes + std::size_t(r) * W * element, bytes + std::size_t(r) * w * element,
                         std::size_t(w) * element);
            std::memset(bytes + (std::size_t(r) * W + w) * element, 0, std::size_t(W - w) * element);
        }
    // Clears the H - h rows below the frame. In the example above that is row 2, the 8 bytes from
    // byte 16 on. With h equal to H the length is 0.
    std::memset(bytes + std::size_t(W) * h * element, 0, std::size_t(W) * (H - h) * element);
}

std::unique_ptr<BufferApi::I_Buffer> StreamSetReader::LoadBuffer(unsigned int image) const
{
    // Shares its mutex with GetAttributes, so the two do not use the readers at the same time. A
    // std::mutex is not recursive: nothing called from here may lock m_loadMutex again.
    std::lock_guard<std::mutex> lock(m_loadMutex);
    checkImage(image);
    // Comes before any frame is created, so that sizes the files cannot back up are refused before
    // memory is requested for them.
    checkImagesHeld(m_frameWidth, m_frameHeight, m_frameDepth);
    return m_folder.read([&] {
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        // Has to be first, since it creates the frames. ReadScales and ReadAttributes fetch them
        // by index from the buffer and write to them.
        ReadFrames(*buffer, image);
        ReadScales(*buffer, image);
        ReadAttributes(*buffer, image);
        ReadTraces(*buffer, image);
        return buffer;
    });
}

std::vector<BufferApi::I_FrameImage*> StreamSetReader::CreateEmptyFrames(BufferApi::I_Buffer& buffer) const
{
    // One entry per field name. emplace leaves an existing entry alone, so when several readers
    // carry the same name, the type and scale of the first one count. ReadFrames later refuses a
    // reader of that name with another pixel type.
    std::map<QString, ScalarFieldEntry> catalogue;
    for (const auto& [reader, purpose] : m_scalarFieldReaders)
        catalogue.emplace(reader->GetNameOfScalarField(), ScalarFieldEntry{scalarFieldType(*reader),
                                                                           reader->GetIntensityScale()});
    // A single mask stream of either kind gives every frame a mask, also frames outside its range.
    // PlaneData throws for a frame without that component, so the mask must exist before
    // ReadFrames loads into it.
    const bool masks = !m_maskFrameReaders.empty() || !m_maskReaders.empty();
    // The frames that a frame reader fills, every plane and pixel, padding included: their
    // planes need not be zeroed first.
    std::vector<bool> filled(m_framesPerImage, false);
    const auto fill = [&](const ContentPurpose& purpose) {
        // The ranges are not checked yet; ReadFrames does that after the frames exist. An
        // unsuitable range is passed over here, because marking it would write past the end of the
        // vector.
        if (purpose.isAssociatedToFrames() && purpose.endFrame() < m_framesPerImage)
            std::fill(filled.begin() + purpose.startFrame(), filled.begin() + purpose.endFrame() + 1, true);
    };
    for (const auto& [reader, purpose] : m_imageFrameReaders)
        fill(purpose);
    for (const auto& [reader, purpose] : m_recordingFrameReaders)
        fill(purpose);
    std::vector<BufferApi::I_FrameImage*> frames;
    for (std::uint32_t n = 0; n < m_framesPerImage; ++n) {
        BufferApi::I_FrameImage* frame = nullptr;
        // Frames that no reader marked, and frames with an empty side, take the other branch and
        // are created by the buffer itself.
        if (filled[n] && m_frameWidth > 0 && m_frameHeight > 0 && m_frameDepth > 0) {
            // The PlaneMemory objects own their planes until Release() gives up the pointers. The
            // raw pointers are then passed on to the new frame.
            std::vector<BufferApi::Private::PlaneMemory> planes;
            for (std::uint32_t d = 0; d < m_frameDepth; ++d)
                planes.emplace_back(frameType(), m_frameWidth, m_frameHeight);
            std::vector<void*> memory;
            for (BufferApi::Private::PlaneMemory& plane : planes)
                memory.push_back(plane.Release());
            std::unique_ptr<BufferApi::I_FrameImage> created(
                BufferApi::CreateImageFrameWithPlaneMemory(frameType(), m_frameWidth, m_frameHeight, memory));
            RTE_VERIFY(created, QStringLiteral("Could not create image frame."));
            buffer.AddFrame(created.get());
            // Confirms that the frame sits at index n, which the loops in ReadFrames, ReadScales
            // and ReadAttributes depend on. Only after that does the unique_ptr let go of it; if
            // it kept the frame, the frame would be deleted while the buffer still refers to it.
            RTE_VERIFY(buffer.GetFrame(n) == static_cast<BufferApi::I_Frame*>(created.get()),
                       QStringLiteral("Could not create image frame."));
            frame = created.release();
        } else {
            frame = buffer.CreateImageFrame(m_frameWidth, m_frameHeight, m_frameDepth, frameType());
        }
        RTE_VERIFY(frame, QStringLiteral("Could not create image frame."));
        if (masks)
            frame->CreateMask();
        // Every frame gets every scalar field of the set, whichever frames its reader covers, so
        // all frames of the buffer have the same components.
        for (const auto& [name, entry] : catalogue) {
            const std::string latin1 = name.toLatin1().toStdString();
            BufferApi::CreateTypedScalarInFrame(frame, latin1, entry.type);
            BufferApi::C_TypedScalarFrame(frame, latin1)
                .SetLinearScale(entry.scale.getFactor(), entry.scale.getOffset(), entry.scale.getUnit(),
                                entry.scale.getDescription());
        }
        frames.push_back(frame);
    }
    return frames;
}

// Loads one frame of 16-bit pixels, runs it through the transformer chain and lays the result into
// the destination plane. The detour through FrameData is needed because a transformed frame can
// differ in size from the stored one, so the stored pixels cannot go straight to the destination.
void StreamSetReader::ReadPlane(unsigned int image, unsigned int plane, unsigned int frame,
                                I_RecordingFrameReader& reader, bool asPlane,
                                const DataObjects::FrameTransformerChain& chain, unsigned short* destination) const
{
    DataObjects::FrameData data(reader.frameSize());
    if (asPlane)
        dynamic_cast<I_ImageFrameReader&>(reader).LoadPlane(image, plane, frame, data.data());
    else
        reader.LoadFrame(image, frame, data.data());
    const DataObjects::FrameData transformed = chain.transformed(std::move(data));
    // Must precede the copy: the destination has room for m_frameWidth x m_frameHeight pixels and
    // no more.
    RTE_VERIFY(transformed.width() <= m_frameWidth && transformed.height() <= m_frameHeight,
               QStringLiteral("Reader frame exceeds destination frame size."));
    // An empty result skips the copy, as it may have no memory to copy from. padFrame then gets a
    // size of 0 x 0 and clears the whole plane.
    if (transformed.dataSize() > 0)
        std::memcpy(destination, transformed.data(), transformed.dataSize());
    padFrame(destination, sizeof(unsigned short), m_frameWidth, m_frameHeight, std::uint32_t(transformed.width()),
             std::uint32_t(transformed.height()));
}

// Creates the frames and fills them from the five kinds of pixel streams. Each loop follows one
// pattern: check the range, check that the reader's frame fits, load the pixels packed at the
// start of the plane, then let padFrame spread them to the full row width. Loading before the size
// check could write past the plane.
void StreamSetReader::ReadFrames(BufferApi::I_Buffer& buffer, unsigned int image) const
{
    const std::vector<BufferApi::I_FrameImage*> frames = CreateEmptyFrames(buffer);
    const auto fits = [this](unsigned int w, unsigned int h) {
        RTE_VERIFY(w <= m_frameWidth && h <= m_frameHeight, QStringLiteral("Reader frame exceeds destination frame size."));
    };
    for (const auto& [reader, purpose] : m_imageFrameReaders) {
        checkRange(purpose, "FrameReader", reader->GetFramesPerImageCount());
        const unsigned int w = reader->GetFrameWidth();
        const unsigned int h = reader->GetFrameHeight();
        for (std::uint32_t i = purpose.startFrame(); i <= purpose.endFrame(); ++i) {
            // Readers count frames from the start of their own range. For a stream covering frames
            // 3 to 5, frame 4 of the image is frame 1 of the reader.
            const unsigned int j = i - purpose.startFrame();
            const DataObjects::FrameTransformerChain& chain = transformerChainFor(i);
            for (std::uint32_t d = 0; d < m_frameDepth; ++d) {
                void* destination = frames[i]->GetImagePlaneData(d);
                // Transformer chains work on 16-bit pixels, so they apply to word data only; float
                // and double planes are loaded as stored. ReadPlane checks the transformed size
                // itself, which is why the check of the reader's own size comes after this branch.
                if (m_wordData && !chain.empty()) {
                    ReadPlane(image, d, j, *reader, true, chain, static_cast<unsigned short*>(destination));
                    continue;
                }
                fits(w, h);
                if (m_wordData)
                    reader->LoadPlane(image, d, j, static_cast<unsigned short*>(destination));
                else if (m_floatData)
                    reader->LoadPlane(image, d, j, static_cast<float*>(destination));
                else
                    reader->LoadPlane(image, d, j, static_cast<double*>(destination));
                const std::size_t element = m_wordData ? 2 : m_floatData ? 4 : 8;
                padFrame(destination, element, m_frameWidth, m_frameHeight, w, h);
            }
        }
    }
    for (const auto& [reader, purpose] : m_recordingFrameReaders) {
        checkRange(purpose, "FrameReader", reader->GetFramesPerImageCount());
        for (std::uint32_t i = purpose.startFrame(); i <= purpose.endFrame(); ++i) {
            const unsigned int j = i - purpose.startFrame();
            const DataObjects::FrameTransformerChain& chain = transformerChainFor(i);
            // A recording reader delivers 16-bit pixels without a plane argument, and they go to
            // plane 0. The frames must therefore have been created as DT_WORD.
            auto* destination = static_cast<unsigned short*>(frames[i]->GetImagePlaneData(0));
            if (!chain.empty()) {
                ReadPlane(image, 0, j, *reader, false, chain, destination);
                continue;
            }
            const unsigned int w = reader->GetFrameWidth();
            const unsigned int h = reader->GetFrameHeight();
            fits(w, h);
            reader->LoadFrame(image, j, destination);
            padFrame(destination, 2, m_frameWidth, m_frameHeight, w, h);
        }
    }
    for (const auto& [reader, purpose] : m_maskFrameReaders) {
        checkRange(purpose, "MaskFrameReader", reader->GetFramesPerImageCount());
        const unsigned int w = reader->GetFrameWidth();
        const unsigned int h = reader->GetFrameHeight();
        fits(w, h);
        // Mask pixels are one byte each. The padding makes everything outside a smaller mask zero,
        // that is false.
        for (std::uint32_t i = purpose.startFrame(); i <= purpose.endFrame(); ++i)
            for (std::uint32_t d = 0; d < m_frameDepth; ++d) {
                void* destination = PlaneData(*frames[i], BufferApi::I_Frame::COMPONENT_MASK, d);
                reader->LoadPlane(image, d, i - purpose.startFrame(), static_cast<bool*>(destination));
                padFrame(destination, 1, m_frameWidth, m_frameHeight, w, h);
            }
    }
    for (const auto& [reader, purpose] : m_maskReaders) {
        if (!purpose.isAssociatedToFrames())
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("Mask is not associated with frames."));
        checkRange(purpose, nullptr, 0);
        const QSize size = reader->frameSize();
        fits(unsigned(std::max(size.width(), 0)), unsigned(std::max(size.height(), 0)));
        for (std::uint32_t i = purpose.startFrame(); i <= purpose.endFrame(); ++i)
            for (std::uint32_t d = 0; d < m_frameDepth; ++d) {
                void* destination = PlaneData(*frames[i], BufferApi::I_Frame::COMPONENT_MASK, d);
                // LoadMask takes no plane, so the same mask is loaded once for each plane of the
                // frame.
                reader->LoadMask(image, i - purpose.startFrame(), static_cast<unsigned char*>(destination));
                padFrame(destination, 1, m_frameWidth, m_frameHeight, unsigned(size.width()), unsigned(size.height()));
            }
    }
    for (const auto& [reader, purpose] : m_scalarFieldReaders) {
        checkRange(purpose, "ScalarFieldFrameReader", reader->GetFramesPerImageCount());
        const unsigned int w = reader->GetFrameWidth();
        const unsigned int h = reader->GetFrameHeight();
        fits(w, h);
        // CreateEmptyFrames creates the field under its bare name, while the component is looked
        // up with the prefix. Both use the Latin-1 form of the name; another conversion on one
        // side would make the lookup fail.
        const std::string component = BufferApi::TYPED_SCALAR_PREFIX + reader->GetNameOfScalarField().toLatin1().toStdString();
        for (std::uint32_t i = purpose.startFrame(); i <= purpose.endFrame(); ++i) {
            const unsigned int j = i - purpose.startFrame();
            // The typed scalar has the type of the first reader of its name; a reader of another
            // pixel type would not fit its planes.
            const int index = frames[i]->GetComponentIndex(component);
            RTE_VERIFY(index >= 0 && frames[i]->GetComponentDataType(index) == scalarFieldType(*reader),
                       QStringLiteral("Scalar field '%1' is stored with different pixel types.")
                           .arg(reader->GetNameOfScalarField()));
            for (std::uint32_t d = 0; d < m_frameDepth; ++d) {
                void* destination = PlaneData(*frames[i], component, d);
                // The element size has to match the overload chosen below, since padFrame computes
                // its row offsets from it.
                std::size_t element = 2;
                if (reader->IsWordData()) {
                    reader->LoadPlane(image, d, j, static_cast<unsigned short*>(destination));
                } else if (reader->IsFloatData()) {
                    reader->LoadPlane(image, d, j, static_cast<float*>(destination));
                    element = 4;
                } else if (reader->IsDoubleData()) {
                    reader->LoadPlane(image, d, j, static_cast<double*>(destination));
                    element = 8;
                }
                padFrame(destination, element, m_frameWidth, m_frameHeight, w, h);
            }
        }
    }
}

// A scale stream is read once per image, and its four scales go to each frame of its range. Where
// ranges overlap, the later reader's scales replace the earlier ones. The frames must already be
// in the buffer.
void StreamSetReader::ReadScales(BufferApi::I_Buffer& buffer, unsigned int image) const
{
    for (const auto& [reader, purpose] : m_scaleReaders) {
        if (!purpose.isAssociatedToFrames())
            RTE_THROW(RTE::VerificationFailed, QStringLiteral("ScaleReader is not associated with frames."));
        checkRange(purpose, nullptr, 0);
        Mv::LinearScale x, y, z, i;
        reader->ReadScales(image, x, y, z, i);
        for (std::uint32_t f = purpose.startFrame(); f <= purpose.endFrame(); ++f) {
            BufferApi::I_Frame* frame = buffer.GetFrame(f);
            frame->SetScaleX(x);
            frame->SetScaleY(y);
            frame->SetScaleZ(z);
            frame->SetScaleI(i);
        }
    }
}

void StreamSetReader::ReadAttributes(BufferApi::I_Buffer& buffer, unsigned int image) const
{
    for (const auto& [reader, purpose] : m_attributeReaders) {
        // Attributes of the entire image go to the buffer, those linked to frames go to the single
        // frames. Any other purpose is an error, not something to skip.
        if (purpose.isAssociatedToEntireImage()) {
            BufferAttributeSinkWithDevDataRenumbering target(&buffer);
            SkippingAttributeSink sink(target, m_path);
            reader->ReadAttributes(image, sink);
            DataObjects::BufferAttributes attributes(buffer);
            ConvertAcqTimeAttribute(attributes);
        } else if (purpose.isAssociatedToFrames()) {
            checkRange(purpose, nullptr, 0);
            // The stream is read again for every frame of the range, because each sink writes to
            // one frame. A range of 100 frames thus means 100 reads of the same attributes.
            for (std::uint32_t f = purpose.startFrame(); f <= purpose.endFrame(); ++f) {
                BufferApi::I_Frame* frame = buffer.GetFrame(f);
                BufferApi::Private::C_FrameAttributeSink target(frame);
                SkippingAttributeSink sink(target, m_path);
                reader->ReadAttributes(image, sink);
                DataObjects::BufferAttributes attributes(*frame);
                // Lets the chain adapt the attributes to the transformed frame. It comes after the
                // read, as there would be nothing to adapt before, and before the conversion,
                // which then sees the adapted values.
                transformerChainFor(f).update(attributes);
                ConvertAcqTimeAttribute(attributes);
            }
        } else {
            RTE_THROW(RTE::Exception, QStringLiteral("Attribute reader has invalid content purpose."));
        }
    }
}

void StreamSetReader::ReadTraces(BufferApi::I_Buffer& buffer, unsigned int image) const
{
    if (m_traceReaders.empty())
        return;
    // One sink serves all trace readers, so its state carries over from one to the next.
    // Compacting and recounting follow each reader, so the next one adds its snippets to an
    // already tidied buffer.
    BufferAttributeSinkWithDevDataRenumbering sink(&buffer);
    for (const std::shared_ptr<I_TraceReader>& reader : m_traceReaders) {
        reader->AddSnippetsToImage(image, sink);
        sink.compactIndices();
        sink.recountSources();
    }
}

std::unique_ptr<BufferApi::I_Buffer> StreamSetReader::LoadFullTracesBuffer() const
{
    RTE_VERIFY(!m_traceReaders.empty(), QStringLiteral("No traces available."));
    std::vector<std::shared_ptr<DataObjects::I_Trace>> traces = loadTraces();
    // All frames get the length of the longest trace. A null trace counts as 0 here but still gets
    // a frame below, so that frame n belongs to trace n.
    std::uint64_t length = 0;
    for (const auto& trace : traces)
        length = std::max(length, trace ? trace->size() : 0);
    RTE_VERIFY(length > 0, QStringLiteral("Trace length is 0."));
    // A frame holds length x 2 values. The limit of 2147483647 keeps that product, at most
    // 4294967294, within an unsigned int.
    RTE_VERIFY(length <= std::numeric_limits<unsigned int>::max() / 2, QStringLiteral("Trace is too long."));
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (const auto& trace : traces) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(unsigned(length), 2, 1, BufferApi::DT_FLOAT);
        RTE_VERIFY(frame, QStringLiteral("Could not create image frame."));
        auto* values = static_cast<float*>(frame->GetImagePlaneData(0));
        std::memset(values, 0, sizeof(float) * length * 2);
        if (!trace)
            continue;
        const QList<QPointF>& points = trace->constData();
        // For traces of 3 and 5 points the length is 5: the first trace puts its Y values at 0 to
        // 2 and its X values at 5 to 7, and positions 3, 4, 8 and 9 keep the zeros set above.
        for (qsizetype k = 0; k < points.size() && std::uint64_t(k) < length; ++k) {
            values[k] = float(points[k].y());
            values[length + std::uint64_t(k)] = float(points[k].x());
        }
        const DataObjects::I_Trace::ScaleProperties x = trace->xScaleProperties();
        const DataObjects::I_Trace::ScaleProperties y = trace->yScaleProperties();
        // Factor 1 and offset 0, because the frame already holds the actual X and Y values; the
        // scales only carry unit and description.
        frame->SetScaleX(Mv::LinearScale(1.0, 0.0, x.unit, x.description));
        frame->SetScaleI(Mv::LinearScale(1.0, 0.0, y.unit, y.description));
    }
    return buffer;
}

// Runs the same attribute, trace and scale steps as LoadBuffer, but on frames of a single pixel,
// so no image data is read. The frames have to exist because those steps fetch them by index.
DataObjects::GlobalAndFrameAttributes StreamSetReader::GetAttributes(unsigned int image) const
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    RTE_VERIFY(image < m_imageCount, QStringLiteral("Invalid image index"));
    // Even one pixel per frame adds up when the index claims a huge number of frames, so the count
    // is tested against the stored bytes before the frames are created.
    checkImagesHeld(1, 1, 1);
    return m_folder.read([&] {
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        for (std::uint32_t n = 0; n < m_framesPerImage; ++n)
            RTE_VERIFY(buffer->CreateImageFrame(1, 1, 1, BufferApi::DT_WORD),
                       QStringLiteral("Could not create image frame."));
        ReadAttributes(*buffer, image);
        ReadTraces(*buffer, image);
        ReadScales(*buffer, image);
        return DataObjects::GetBufferAttributes(*buffer);
    });
}

// Lists the traces reader by reader in the order of m_traceReaders, and within a reader by trace
// index. Without trace readers the list is empty, whereas LoadFullTracesBuffer throws in that
// case.
std::vector<std::shared_ptr<DataObjects::I_Trace>> StreamSetReader::loadTraces() const
{
    return m_folder.read([&] {
        std::vector<std::shared_ptr<DataObjects::I_Trace>> traces;
        for (const std::shared_ptr<I_TraceReader>& reader : m_traceReaders)
            for (unsigned long long t = 0; t < reader->GetTraceCount(); ++t)
                traces.push_back(reader->GetTrace(unsigned(t)));
        return traces;
    });
}

} // namespace SetApi::Private
