// Single planes of a stream set as data objects, each of the size of its reader or of its
// transformed frame, and what a buffer of the set would look like.
#include "Cohort/ReaderWriter/I_MaskReader.h"
#include "Cohort/ReaderWriter/I_RecordingFrameReader.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/StreamSetReader.h"

#include "Keel/Exception.h"
#include "Tessera/FrameData.h"
#include "Tessera/ImageData.h"
#include "Tessera/InstantMask.h"
#include "Tessera/LazyMask.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include <algorithm>
#include <cstring>

namespace SetApi::Private {

namespace {

QString InvalidFrame(unsigned int frame)
{
    return QStringLiteral("Invalid frame index %1").arg(frame);
}

// Both ends of the range are inclusive: start 2 and end 4 serve frames 2, 3 and 4. The loaders
// subtract startFrame only after this test, so the unsigned difference cannot wrap and gives the
// reader's own index, here 0 to 2.
bool Serves(const ContentPurpose& purpose, unsigned int frame)
{
    return purpose.startFrame() <= frame && frame <= purpose.endFrame();
}

template <class T>
std::unique_ptr<DataObjects::ImageData<T>> LoadedPlane(I_ImageFrameReader& reader, unsigned int image,
                                                        unsigned int plane, unsigned int frame)
{
    auto data = std::make_unique<DataObjects::ImageData<T>>(reader.GetFrameWidth(), reader.GetFrameHeight());
    reader.LoadPlane(image, plane, frame, data->GetRawPointer());
    return data;
}

// The transformed frame's pixels as image data of its size.
std::unique_ptr<DataObjects::ImageData<unsigned short>> Transformed(DataObjects::FrameData&& frame,
                                                                    const DataObjects::FrameTransformerChain& chain)
{
    // The chain may change width and height, so the image data is sized from its result, not from
    // the frame passed in.
    const DataObjects::FrameData transformed = chain.transformed(std::move(frame));
    auto data = std::make_unique<DataObjects::ImageData<unsigned short>>(unsigned(transformed.width()),
                                                                         unsigned(transformed.height()));
    // dataSize counts bytes, so the copy relies on the transformed pixels being 16 bit wide and
    // packed without row gaps. An empty result skips memcpy, whose pointers must be valid even for
    // zero bytes.
    if (transformed.dataSize() > 0)
        std::memcpy(data->GetRawPointer(), transformed.data(), transformed.dataSize());
    return data;
}

// The mask brought to the size of the image that will own it: the top-left area kept, the rest
// invalid, as in the padded frames of a buffer.
std::unique_ptr<DataObjects::MaskStrategy> Fitted(DataObjects::Mask&& mask, const Math::Size2T<unsigned int>& size)
{
    if (mask.GetWidth() == size.width && mask.GetHeight() == size.height)
        return std::make_unique<DataObjects::InstantMask>(std::move(mask));
    // Starts out invalid throughout, so only the copied area can become valid. A 4 x 3 mask fitted
    // to 6 x 2 copies 4 columns of 2 rows: columns 4 and 5 stay invalid and the third row is
    // dropped.
    DataObjects::Mask fitted(size, false);
    const unsigned int columns = std::min(mask.GetWidth(), size.width);
    const unsigned int rows = std::min(mask.GetHeight(), size.height);
    for (unsigned int y = 0; y < rows; ++y)
        std::copy_n(mask.GetRawPointer() + std::size_t(y) * mask.GetWidth(), columns,
                    fitted.GetRawPointer() + std::size_t(y) * size.width);
    return std::make_unique<DataObjects::InstantMask>(std::move(fitted));
}

// The reader's frame at the start of the field's values.
template <class T>
T* LoadField(I_ScalarFieldReader& reader, DataObjects::ScalarFieldVariant& field, unsigned int image,
             unsigned int plane, unsigned int frame)
{
    // The reference cast throws std::bad_cast when the field holds another pixel type than T;
    // loadScalarFieldsPlane compares the types before it gets here.
    T* destination = dynamic_cast<DataObjects::ImageData<T>&>(field.GetData()).GetRawPointer();
    reader.LoadPlane(image, plane, frame, destination);
    return destination;
}

} // namespace

// Goes through the image frame readers, then the recording frame readers, and keeps the plane of
// the last one whose range holds the frame. The mutex is held for the whole load and shared with
// the mask and scalar field loaders, so loads on one StreamSetReader run one after another.
std::unique_ptr<DataObjects::ImageDataVariant> StreamSetReader::loadImagePlane(unsigned int image, unsigned int frame,
                                                                               unsigned int plane) const
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    checkImage(image);
    return m_folder.read([&] {
        std::unique_ptr<DataObjects::ImageDataVariant> result;
        // The chain is looked up by the set's frame number, while the readers get j, counted from
        // the start of their own range.
        const DataObjects::FrameTransformerChain& chain = transformerChainFor(frame);
        for (const auto& [reader, purpose] : m_imageFrameReaders) {
            checkRange(purpose, "FrameReader", reader->GetFramesPerImageCount());
            if (!Serves(purpose, frame))
                continue;
            const unsigned int j = frame - purpose.startFrame();
            // Without a chain the reader writes straight into the result. The chain is applied to
            // word pixels only: float and double planes come back as the reader delivers them.
            if (m_wordData && chain.empty()) {
                result = LoadedPlane<unsigned short>(*reader, image, plane, j);
            } else if (m_wordData) {
                DataObjects::FrameData data(reader->frameSize());
                reader->LoadPlane(image, plane, j, data.data());
                result = Transformed(std::move(data), chain);
            } else if (m_floatData) {
                result = LoadedPlane<float>(*reader, image, plane, j);
            } else if (m_doubleData) {
                result = LoadedPlane<double>(*reader, image, plane, j);
            }
        }
        for (const auto& [reader, purpose] : m_recordingFrameReaders) {
            checkRange(purpose, "FrameReader", reader->GetFramesPerImageCount());
            if (!Serves(purpose, frame))
                continue;
            // LoadFrame takes no plane, so any plane but 0 is refused here rather than answered
            // with the pixels of plane 0.
            RTE_VERIFY(plane == 0, QStringLiteral("Only one plane existing in recording frames."));
            const unsigned int j = frame - purpose.startFrame();
            if (chain.empty()) {
                auto data = std::make_unique<DataObjects::ImageData<unsigned short>>(reader->GetFrameWidth(),
                                                                                     reader->GetFrameHeight());
                reader->LoadFrame(image, j, data->GetRawPointer());
                result = std::move(data);
            } else {
                DataObjects::FrameData data(reader->frameSize());
                reader->LoadFrame(image, j, data.data());
                result = Transformed(std::move(data), chain);
            }
        }
        RTE_VERIFY(result, InvalidFrame(frame));
        return result;
    });
}

// Looks for a mask in three steps: mask frame readers, mask readers, then a default. A later step
// runs only when the earlier ones gave nothing; within a step the last serving reader wins. Loaded
// masks go through Fitted, so the result has the requested size whatever the reader's is.
std::unique_ptr<DataObjects::MaskStrategy> StreamSetReader::loadMaskPlane(unsigned int image, unsigned int frame,
                                                                          unsigned int plane,
                                                                          const Math::Size2T<unsigned int>& size) const
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    checkImage(image);
    return m_folder.read([&] {
        std::unique_ptr<DataObjects::MaskStrategy> result;
        for (const auto& [reader, purpose] : m_maskFrameReaders) {
            checkRange(purpose, "MaskFrameReader", reader->GetFramesPerImageCount());
            if (!Serves(purpose, frame))
                continue;
            DataObjects::Mask mask(reader->GetFrameWidth(), reader->GetFrameHeight());
            reader->LoadPlane(image, plane, frame - purpose.startFrame(), mask.GetRawPointer());
            result = Fitted(std::move(mask), size);
        }
        if (!result)
            for (const auto& [reader, purpose] : m_maskReaders) {
                checkRange(purpose, nullptr, 0);
                if (!Serves(purpose, frame))
                    continue;
                const QSize frameSize = reader->frameSize();
                // A default-constructed QSize is -1 x -1; without the clamp the cast to unsigned
                // would ask for 4294967295 columns. Clamped, the mask is empty and Fitted returns
                // one that is invalid throughout.
                DataObjects::Mask mask(unsigned(std::max(frameSize.width(), 0)),
                                       unsigned(std::max(frameSize.height(), 0)));
                // LoadMask takes no plane, so every plane of the frame gets the same mask.
                reader->LoadMask(image, frame - purpose.startFrame(),
                                 reinterpret_cast<unsigned char*>(mask.GetRawPointer()));
                result = Fitted(std::move(mask), size);
            }
        // A frame and plane inside the set but without a mask stream count as valid everywhere.
        // Outside the set the result stays null and the check below throws.
        if (!result && frame < m_framesPerImage && plane < m_frameDepth)
            result = std::make_unique<DataObjects::LazyMask>(size.width, size.height, true);
        RTE_VERIFY(result, InvalidFrame(frame));
        return result;
    });
}

// Collects the scalar fields of one plane in one object of the given size. Every serving reader
// counts here: readers with different names add fields, while a second reader of the same name
// loads over the values of the first.
std::unique_ptr<DataObjects::ScalarFields> StreamSetReader::loadScalarFieldsPlane(
    unsigned int image, unsigned int frame, unsigned int plane, const Math::Size2T<unsigned int>& size) const
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    checkImage(image);
    // A set without scalar field streams is no error: the caller gets null, even for a frame index
    // that would fail the check at the end.
    if (m_scalarFieldReaders.empty())
        return {};
    return m_folder.read([&] {
        std::unique_ptr<DataObjects::ScalarFields> fields;
        bool served = false;
        for (const auto& [reader, purpose] : m_scalarFieldReaders) {
            checkRange(purpose, "ScalarFieldFrameReader", reader->GetFramesPerImageCount());
            if (!Serves(purpose, frame))
                continue;
            served = true;
            const QString name = reader->GetNameOfScalarField();
            if (!fields)
                fields = std::make_unique<DataObjects::ScalarFields>(size);
            const BufferApi::E_DataType type = scalarFieldType(*reader);
            if (!fields->Contains(name))
                fields->Add(type, name, nullptr);
            std::shared_ptr<DataObjects::ScalarFieldVariant> field = fields->Get(name);
            // A field keeps the type of the first reader of its name.
            RTE_VERIFY(field && int(field->GetDataType()) == int(type),
                       QStringLiteral("Scalar field '%1' is stored with different pixel types.").arg(name));
            field->SetScaleI(reader->GetIntensityScale());
            const unsigned int w = reader->GetFrameWidth();
            const unsigned int h = reader->GetFrameHeight();
            // LoadField writes w x h values into storage for size.width x size.height, so a larger
            // frame could run past its end. The check has to stay ahead of the load.
            RTE_VERIFY(w <= size.width && h <= size.height,
                       QStringLiteral("Reader frame exceeds destination frame size."));
            const unsigned int j = frame - purpose.startFrame();
            // The second argument is the size of a value in bytes. The reader leaves its rows w
            // values apart, but the field needs them size.width apart: with w 4 and width 6, the
            // second row arrives at value 4 and belongs at value 6.
            if (reader->IsWordData())
                padFrame(LoadField<unsigned short>(*reader, *field, image, plane, j), 2, size.width, size.height, w, h);
            if (reader->IsFloatData())
                padFrame(LoadField<float>(*reader, *field, image, plane, j), 4, size.width, size.height, w, h);
            if (reader->IsDoubleData())
                padFrame(LoadField<double>(*reader, *field, image, plane, j), 8, size.width, size.height, w, h);
        }
        RTE_VERIFY(served, InvalidFrame(frame));
        return fields;
    });
}

// Describes a buffer without loading one. The image index is only checked, as the values filled in
// are the same for all images of the set. sizeX and sizeY are the set's frame size, which a plane
// from loadImagePlane need not have.
DataObjects::BufferStructureInformation StreamSetReader::GetBufferStructureInformation(unsigned int image) const
{
    RTE_VERIFY(image < m_imageCount, QStringLiteral("Invalid image index"));
    checkImagesHeld(m_frameWidth, m_frameHeight, m_frameDepth);
    DataObjects::BufferStructureInformation information;
    information.frameCount = m_framesPerImage;
    information.sizeZ = m_frameDepth;
    information.sizeX = m_frameWidth;
    information.sizeY = m_frameHeight;
    // The buffers' own choice: word, else float, else double.
    information.dataType = frameType();
    information.isImage = true;
    information.readerFlag = true;
    return information;
}

QList<QFileInfo> StreamSetReader::GetExternalDataFiles() const
{
    // Only recording frame readers are asked; without them the list is empty, and a file named by
    // two readers appears twice.
    QList<QFileInfo> files;
    for (const auto& [reader, purpose] : m_recordingFrameReaders)
        files += reader->GetExternalDataFiles();
    return files;
}

} // namespace SetApi::Private
