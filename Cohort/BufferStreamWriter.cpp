/*
 * Stores images as a set of parallel streams: for each frame pixels, optional mask, scalar fields,
 * scales and attributes, plus one stream of global attributes. Buffers and image buffers are first
 * reduced to FrameLayout records; check compares these with the first input, which also decides
 * which streams exist. Camera recordings take a separate path through ParallelFrameWriter, and one
 * writer accepts only one of the two paths. Each image is written inside storeImage, which cuts
 * all streams back to the same length on failure. Compression and mask options must be chosen
 * before the first image.
 */
#include "Cohort/BufferStreamWriter.h"

#include "Cohort/ParallelFrameWriter.h"
#include "Cohort/ReaderWriter/SideStreamFiles.h"
#include "Cohort/RecordingWriterAdapters.h"

#include "Keel/Exception.h"
#include "Keel/UnmanagedMemory.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameTransformer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/RecordedImage.h"
#include "Tessera/ScalarFieldVariant.h"
#include "Tessera/ScalarFields.h"

#include <QStringList>

#include <exception>
#include <string>

namespace SetApi {

namespace {

const QString ParametersFrozen = QStringLiteral("Can't change storage parameters after storage of first image.");

// Decides which of the two compression settings a stream gets; everything else uses the word
// setting.
bool isFloatType(BufferApi::E_DataType type)
{
    return type == BufferApi::DT_FLOAT || type == BufferApi::DT_DOUBLE;
}

// The pixel form of an image stream of that element type; false for a type no stream holds.
bool imageForm(BufferApi::E_DataType type, ImageWriter::E_BitsPerPixel& form)
{
    // form is left unchanged when the result is false.
    switch (type) {
    case BufferApi::DT_BYTE:
        form = ImageWriter::BPP_BYTE;
        return true;
    case BufferApi::DT_WORD:
        form = ImageWriter::BPP_WORD;
        return true;
    case BufferApi::DT_FLOAT:
        form = ImageWriter::BPP_FLOAT;
        return true;
    case BufferApi::DT_DOUBLE:
        form = ImageWriter::BPP_DOUBLE;
        return true;
    default:
        return false;
    }
}

// Scalar fields are stored as words, floats or doubles only.
bool scalarForm(BufferApi::E_DataType type, ImageWriter::E_BitsPerPixel& form)
{
    // Bytes are excluded here although image streams accept them.
    return type != BufferApi::DT_BYTE && imageForm(type, form);
}

std::uint64_t bytesOf(unsigned int width, unsigned int height, std::uint64_t bytesPerPixel)
{
    // Widened before multiplying: 70000 by 70000 pixels of 2 bytes are 9.8 billion bytes, more
    // than 32 bits can hold.
    return std::uint64_t(width) * height * bytesPerPixel;
}

// A view of the caller's memory, handed to a stream for the duration of one call.
void append(ImageWriter& stream, const void* values, unsigned int width, unsigned int height)
{
    // The length follows the stream's pixel size, not the caller's type. The values must therefore
    // have the element type the stream was created with, which check establishes before anything
    // is appended.
    const RTE::UnmanagedMemory view(const_cast<void*>(values), bytesOf(width, height, stream.bytePerPixel()));
    stream.AppendFrame(view);
}

// Keeps the order of the fields, so comparing two results also detects a changed order.
template <class Layout>
std::vector<QString> namesOf(const Layout& frame)
{
    std::vector<QString> names;
    for (const auto& scalar : frame.scalars)
        names.push_back(scalar.name);
    return names;
}

} // namespace

// The set is created at once, but its streams wait for the first image, which supplies their sizes
// and types. The pack type given here is the word setting; float streams have their own.
BufferStreamWriter::BufferStreamWriter(const QString& path, I_Set::E_SetType setType,
                                       BufferApi::BufferPackType_t packType)
    : m_packTypeWord(packType)
{
    m_configuration.createSet(path, setType, QString(), QString(), QStringLiteral("StreamSet"), QString());
    m_configuration.setFrameWriterContext(StreamSetConfiguration::FrameContext);
}

BufferStreamWriter::~BufferStreamWriter()
{
    // Runs while all writers still exist; only then are they released, attribute writers first and
    // image writers last.
    Private::CloseInDestructor([this] { Close(); });
    m_attributeWriters.clear();
    m_scaleWriters.clear();
    m_scalarFieldWriters.clear();
    m_maskWriters.clear();
    m_imageWriters.clear();
}

void BufferStreamWriter::Close()
{
    // The parallel writer feeds the image streams, so it is shut down before they are closed.
    if (m_parallelWriter)
        m_parallelWriter->shutdown();
    for (const auto& writer : m_imageWriters)
        writer->stream().Close();
    // The list has a null entry for a frame without a mask stream.
    for (const auto& writer : m_maskWriters)
        if (writer)
            writer->stream().Close();
    for (const auto& writer : m_scalarFieldWriters)
        writer->stream().Close();
    // Messages are collected so that one failing attribute writer does not keep the others from
    // being closed. The caller gets them all in one exception, a line for each.
    QStringList failures;
    for (const auto& writer : m_attributeWriters) {
        try {
            writer->close();
        } catch (const RTE::Exception& e) {
            failures << e.message();
        }
    }
    if (!failures.isEmpty())
        RTE_THROW(RTE::Exception, failures.join(QStringLiteral("\n")));
}

// The image writers exist once the first image has set up the streams. Their compression and the
// choice of mask streams are fixed from then on.
void BufferStreamWriter::verifyNotSetUp() const
{
    RTE_VERIFY(m_imageWriters.empty(), ParametersFrozen);
}

void BufferStreamWriter::beginSetUp()
{
    // Streams registered by a set-up that failed stay in the index; a second set-up would add
    // another layout beside them.
    RTE_VERIFY(!m_setUpStarted, QStringLiteral("Setting up the stream set failed."));
    // Raised before any stream is registered, so a set-up that throws halfway also counts as
    // started. Each later attempt then ends at the check above.
    m_setUpStarted = true;
}

void BufferStreamWriter::SetCompressionTypeWord(BufferApi::BufferPackType_t packType)
{
    verifyNotSetUp();
    m_packTypeWord = packType;
}

void BufferStreamWriter::SetCompressionTypeFloat(BufferApi::BufferPackType_t packType)
{
    verifyNotSetUp();
    m_packTypeFloat = packType;
}

// With this on, every frame of the first image buffer gets a mask stream, even where no mask
// exists yet. Plain buffers are not affected: there the frame itself says whether it has a mask.
void BufferStreamWriter::EnableLazyMaskStorage()
{
    verifyNotSetUp();
    m_lazyMaskStorage = true;
}

// Takes precedence over lazy storage, since describe requires mask storage before it looks at the
// lazy flag.
void BufferStreamWriter::DisableMaskStorage()
{
    verifyNotSetUp();
    m_maskStorage = false;
}

QString BufferStreamWriter::GetCompressionPlugin(bool isFloat) const
{
    // 0 means no plugin, 2 means Zlib, and any other value, 1 included, means DEZ.
    switch (isFloat ? m_packTypeFloat : m_packTypeWord) {
    case 0:
        return QString();
    case 2:
        return QStringLiteral("Zlib");
    default:
        return QStringLiteral("DEZ");
    }
}

// Tries the element types one after another, since the variant gives no untyped pointer here. It
// runs before check has seen the type, so it covers more types than the streams can store; those
// are refused later. The pointer belongs to the image and is not a copy.
const void* BufferStreamWriter::GetRawPointerFromImageDataVariant(const DataObjects::ImageDataVariant& data)
{
    if (const auto* typed = dynamic_cast<const DataObjects::ImageData<unsigned char>*>(&data))
        return typed->GetRawPointer();
    if (const auto* typed = dynamic_cast<const DataObjects::ImageData<double>*>(&data))
        return typed->GetRawPointer();
    if (const auto* typed = dynamic_cast<const DataObjects::ImageData<float>*>(&data))
        return typed->GetRawPointer();
    if (const auto* typed = dynamic_cast<const DataObjects::ImageData<int>*>(&data))
        return typed->GetRawPointer();
    if (const auto* typed = dynamic_cast<const DataObjects::ImageData<unsigned int>*>(&data))
        return typed->GetRawPointer();
    if (const auto* typed = dynamic_cast<const DataObjects::ImageData<unsigned short>*>(&data))
        return typed->GetRawPointer();
    RTE_THROW(RTE::Exception, QStringLiteral("Unsupported image data type"));
}

// Records the shape of each frame together with pointers into the caller's buffer. Nothing is
// copied, so a layout can be written only while the buffer exists, that is, during the Store call.
std::vector<BufferStreamWriter::FrameLayout> BufferStreamWriter::describe(const BufferApi::I_Buffer& buffer) const
{
    std::vector<FrameLayout> frames;
    for (unsigned int i = 0; i < buffer.GetNumberOfFrames(); ++i) {
        const BufferApi::I_Frame* frame = buffer.GetFrame(i);
        // The cast gives null for a frame of another kind, such as vectors, and that is refused
        // here.
        RTE_VERIFY(dynamic_cast<const BufferApi::I_FrameImage*>(frame),
                   QStringLiteral("Buffer must contain image frames"));
        // The layout and the streams know a single plane per frame; a volume is refused rather
        // than cut to its first plane.
        if (frame->GetSizeZ() != 1)
            RTE_THROW(RTE::Exception, QStringLiteral("Stream set writer: multi-plane storage not supported."));
        FrameLayout layout;
        layout.width = frame->GetSizeX();
        layout.height = frame->GetSizeY();
        layout.dataType = frame->GetDataType();
        const BufferApi::I_Component* pixels =
            BufferApi::Private::PixelsOfSize(frame, layout.width, layout.height, 1);
        // A zero width or height is refused along with missing pixels, so a stream never gets an
        // empty frame size.
        RTE_VERIFY(pixels && layout.width && layout.height, QStringLiteral("Buffer must contain image frames"));
        layout.pixels = pixels->GetPlane(0)->GetData();
        layout.mask = frame->HasMask();
        if (layout.mask) {
            const BufferApi::I_PlaneBase* mask =
                frame->GetComponentByName(BufferApi::I_Frame::COMPONENT_MASK)->GetPlane(0);
            // appendFrames writes the mask with the width and height of the frame and one byte per
            // pixel. A smaller mask or a wider element type would make it read the wrong memory.
            RTE_VERIFY(mask->GetDataType() == BufferApi::DT_BYTE && mask->GetWidth() == layout.width &&
                           mask->GetHeight() == layout.height,
                       QStringLiteral("Mask may not change between existing and not existing"));
            layout.maskValues = const_cast<BufferApi::I_PlaneBase*>(mask)->GetData();
        }
        for (const std::string& name : BufferApi::GetNamesOfFrameBoundTypedScalars(frame)) {
            // The listed names come without the prefix of the component names, so it is put back
            // for the lookup.
            const BufferApi::I_Component* component =
                BufferApi::Private::FindComponentExactly(frame, BufferApi::TYPED_SCALAR_PREFIX + name);
            BufferApi::I_PlaneBase* plane = component->GetPlane(0);
            ScalarLayout scalar;
            scalar.name = QString::fromLatin1(name);
            scalar.dataType = component->GetDataType();
            // A scalar field may differ in size from the image; its own size is recorded and used
            // for its stream.
            scalar.width = plane->GetWidth();
            scalar.height = plane->GetHeight();
            scalar.scale = const_cast<BufferApi::I_Component*>(component)->GetScale();
            scalar.values = plane->GetData();
            layout.scalars.push_back(std::move(scalar));
        }
        // The scales matter for the first image only: initializeWriters writes them once for the
        // whole set, and appendFrames does not look at them.
        layout.scaleX = frame->GetScaleX();
        layout.scaleY = frame->GetScaleY();
        layout.scaleZ = frame->GetScaleZ();
        layout.scaleI = frame->GetScaleI();
        frames.push_back(std::move(layout));
    }
    return frames;
}

std::vector<BufferStreamWriter::FrameLayout>
BufferStreamWriter::describe(const DataObjects::ImageBufferVariant& buffer) const
{
    std::vector<FrameLayout> frames;
    // Before set-up the image itself decides about masks, afterwards the existing streams do. If
    // the first image has a mask on frame 1 only and lazy storage is off, a mask that a later
    // image has on frame 0 is not written.
    const bool setUp = !m_imageWriters.empty();
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i) {
        const DataObjects::ImageVolumeVariant& volume = buffer.getFrame(i);
        if (volume.GetDepth() != 1)
            RTE_THROW(RTE::Exception, QStringLiteral("Stream set writer: multi-plane storage not supported."));
        const DataObjects::ImageVariant& plane = volume.getPlane(0);
        const DataObjects::ImageDataVariant& data = plane.GetImageData();
        FrameLayout layout;
        layout.width = data.GetWidth();
        layout.height = data.GetHeight();
        RTE_VERIFY(layout.width && layout.height, QStringLiteral("Buffer must contain image frames"));
        layout.dataType = BufferApi::E_DataType(data.GetDataType());
        layout.pixels = GetRawPointerFromImageDataVariant(data);
        // Which frames have a mask stream is decided by the first image; every later image writes
        // a mask into each of them, created on access where the image had none.
        layout.mask = setUp ? (i < m_maskWriters.size() && m_maskWriters[i])
                            : m_maskStorage && (plane.IsMaskSpawned() || m_lazyMaskStorage);
        if (layout.mask) {
            const DataObjects::Mask& mask = plane.GetMask();
            // The mask is appended with the size of the frame, so both must agree.
            RTE_VERIFY(mask.GetWidth() == layout.width && mask.GetHeight() == layout.height,
                       QStringLiteral("Image width must not change"));
            layout.maskValues = mask.GetRawPointer();
        }
        const DataObjects::ScalarFields& fields = plane.GetScalarFields();
        for (const QString& name : fields.GetNames()) {
            const auto field = fields.Get(name);
            ScalarLayout scalar;
            scalar.name = name;
            scalar.dataType = BufferApi::E_DataType(field->GetDataType());
            scalar.width = field->GetWidth();
            scalar.height = field->GetHeight();
            scalar.scale = field->GetScaleI();
            // The pointer outlives the local field handle only because the data belongs to the
            // caller's image, which Store keeps referenced throughout.
            scalar.values = GetRawPointerFromImageDataVariant(field->GetData());
            layout.scalars.push_back(std::move(scalar));
        }
        layout.scaleX = volume.GetScaleX();
        layout.scaleY = volume.GetScaleY();
        layout.scaleZ = volume.GetScaleZ();
        layout.scaleI = volume.GetScaleI();
        frames.push_back(std::move(layout));
    }
    return frames;
}

// Changes nothing, so a rejected input leaves the set as it was. The callers have already made
// sure that there is at least one frame.
void BufferStreamWriter::check(const std::vector<FrameLayout>& frames, InputKind kind) const
{
    const bool images = kind == InputKind::ImageBuffer;
    const std::vector<FrameLayout>& recorded = m_structure.bufferFrames;
    // No recorded layout means that this is the first input; initializeWriters fills the record as
    // its last step.
    const bool first = recorded.empty();
    if (first) {
        // The first input fixes the layout: frame 0 must be storable, every frame like frame 0.
        ImageWriter::E_BitsPerPixel form;
        if (!imageForm(frames[0].dataType, form))
            RTE_THROW(RTE::Exception, QStringLiteral("Invalid datatype of image for storage as set in stream format."));
        // Looking at frame 0 is enough, because the loop below requires the same fields and types
        // in the other frames.
        for (const ScalarLayout& scalar : frames[0].scalars) {
            if (!scalarForm(scalar.dataType, form))
                RTE_THROW(RTE::Exception, QStringLiteral("Invalid datatype of scalar field ") + scalar.name +
                                              QStringLiteral(" for storage as set in stream format."));
        }
    } else {
        // Checked before the loop, which uses the frame number as index into the recorded layout.
        RTE_VERIFY(frames.size() == recorded.size(), QStringLiteral("Number of frames must not change"));
    }
    // Only the wording depends on the kind of input and on whether it is the first; the rule is
    // the same.
    const QString scalarTypeChanged = images ? (first ? QStringLiteral("Data type of scalar fields must not change")
                                                      : QStringLiteral("Data type of scalar field must not change"))
                                             : QStringLiteral("Data type of typed scalar must not change");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameLayout& frame = frames[i];
        // The first input is measured against its own frame 0, a later one against the recorded
        // frame of the same number.
        const FrameLayout& reference = first ? frames[0] : recorded[i];
        // Frames of the first input may differ in size. If it has 640x480 and 320x240, every later
        // input must bring these two sizes in the same order.
        if (!first) {
            RTE_VERIFY(frame.width == reference.width, QStringLiteral("Image width must not change"));
            RTE_VERIFY(frame.height == reference.height, QStringLiteral("Image height must not change"));
        }
        RTE_VERIFY(frame.dataType == reference.dataType, QStringLiteral("Data type must not change"));
        // For image buffers describe has already fitted the mask flag to the existing streams, so
        // there is nothing to compare. Plain buffers report what they contain and must keep to it.
        if (!images)
            RTE_VERIFY(frame.mask == reference.mask,
                       QStringLiteral("Mask may not change between existing and not existing"));
        // Equal name lists also mean equal lengths, which the indexing of both scalar lists by j
        // relies on.
        RTE_VERIFY(namesOf(frame) == namesOf(reference), QStringLiteral("List of scalar fields must not change"));
        for (std::size_t j = 0; j < frame.scalars.size(); ++j) {
            RTE_VERIFY(frame.scalars[j].dataType == reference.scalars[j].dataType, scalarTypeChanged);
            // A scalar field has one size per stream: the frame's own in the first input.
            const FrameLayout& sized = first ? frame : reference;
            RTE_VERIFY(frame.scalars[j].width == sized.scalars[j].width, QStringLiteral("Image width must not change"));
            RTE_VERIFY(frame.scalars[j].height == sized.scalars[j].height,
                       QStringLiteral("Image height must not change"));
        }
    }
}

// Everything that can refuse the buffer comes first: its arguments, its description and the
// comparison with the first input. Streams are created after that, and data is appended last.
void BufferStreamWriter::Store(const BufferApi::I_Buffer* buffer)
{
    if (!buffer)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!buffer'"));
    RTE_VERIFY(buffer->GetNumberOfFrames() != 0, QStringLiteral("Buffer must not be empty"));
    // Recorded frame sizes exist only after a camera recording was set up; its streams were made
    // for raw camera data.
    RTE_VERIFY(m_structure.recordedFrameSizes.empty(),
               QStringLiteral("Stream set writer: a recording of camera frames takes no buffers."));
    std::vector<FrameLayout> frames = describe(*buffer);
    setUp(frames, InputKind::Buffer);
    storeImage([&] {
        appendFrames(frames);
        // The last attribute writer is the global one; those before it belong to the frames by
        // number.
        m_attributeWriters.back()->write(*buffer);
        for (unsigned int i = 0; i < buffer->GetNumberOfFrames(); ++i) {
            std::vector<std::string> names;
            std::vector<BufferApi::I_AttributeBase*> attributes;
            BufferApi::C_FrameAttributes(buffer->GetFrame(i)).GetList(names, attributes);
            m_attributeWriters[i]->write(attributes, false);
        }
    });
}

void BufferStreamWriter::Store(std::shared_ptr<const BufferApi::I_Buffer> buffer)
{
    // The data is written before the call returns, so no share of the buffer is kept.
    Store(buffer.get());
}

void BufferStreamWriter::Store(const DataObjects::ImageBufferVariant& buffer)
{
    RTE_VERIFY(buffer.getFrameCount() != 0, QStringLiteral("Buffer must not be empty"));
    RTE_VERIFY(m_structure.recordedFrameSizes.empty(),
               QStringLiteral("Stream set writer: a recording of camera frames takes no buffers."));
    // The layouts point into the image buffer, which has to stay unchanged until storeImage is
    // done.
    std::vector<FrameLayout> frames = describe(buffer);
    setUp(frames, InputKind::ImageBuffer);
    storeImage([&] {
        appendFrames(frames);
        m_attributeWriters.back()->write(DataObjects::AttributesContainer(buffer.GetGlobalAttributes()), true);
        for (unsigned int i = 0; i < buffer.getFrameCount(); ++i)
            m_attributeWriters[i]->write(DataObjects::AttributesContainer(buffer.getFrame(i).GetAttributes()), false);
    });
}

void BufferStreamWriter::write(const DataObjects::ImageBufferVariant& buffer)
{
    Store(buffer);
}

// The comparison runs for each input, the creation of streams for the first only. The flag is set
// last: if initializeWriters throws, it stays false, and beginSetUp refuses the next input.
void BufferStreamWriter::setUp(const std::vector<FrameLayout>& frames, InputKind kind)
{
    check(frames, kind);
    if (!m_setUp) {
        beginSetUp();
        initializeWriters(frames);
        m_setUp = true;
    }
}

void BufferStreamWriter::storeImage(const std::function<void()>& write)
{
    // Once an image could not be taken back, the streams may differ in length, so every further
    // image is refused with the stored message.
    RTE_VERIFY(m_rollBackFailure.isEmpty(), m_rollBackFailure);
    try {
        write();
    } catch (...) {
        // Throws an exception of its own when taking back fails; otherwise the original one
        // continues with the next statement.
        takeBackImage(std::current_exception());
        throw;
    }
    // Counts complete images only. It is the length to which the streams are cut back, so it must
    // not rise before the write has succeeded.
    ++m_storedImages;
}

// Suppose 3 images are stored and the fourth fails after the pixels of frame 0 were appended. That
// stream holds 4 images and the others 3; all are told to go back to 3, which changes nothing for
// those that got no new data.
void BufferStreamWriter::takeBackImage(const std::exception_ptr& failure)
{
    // Every stream goes back to the images stored before, so that all of them hold the same images.
    QStringList failures;
    // Each stream gets its turn even when an earlier one fails, so that as many as possible end at
    // the right length.
    const auto attempt = [&failures](const std::function<void()>& rollBack) {
        try {
            rollBack();
        } catch (const RTE::Exception& e) {
            failures << e.message();
        }
    };
    for (const auto& writer : m_imageWriters)
        attempt([&] { writer->stream().RollBackTo(m_storedImages); });
    for (const auto& writer : m_maskWriters)
        if (writer)
            attempt([&] { writer->stream().RollBackTo(m_storedImages); });
    for (const auto& writer : m_scalarFieldWriters)
        attempt([&] { writer->stream().RollBackTo(m_storedImages); });
    for (const auto& writer : m_attributeWriters)
        attempt([&] { writer->rollBackTo(m_storedImages); });
    if (failures.isEmpty())
        return;
    // Streams of different lengths would pair later frames with the wrong images: none is stored.
    try {
        // Rethrown only to get at its message, which goes in front of the roll-back messages so
        // that the first cause is read first. An exception of another type adds no text.
        std::rethrow_exception(failure);
    } catch (const RTE::Exception& e) {
        failures.prepend(e.message());
    } catch (...) {
    }
    // A non-empty text is also the mark that storeImage tests, so this blocks the writer for good.
    m_rollBackFailure = QStringLiteral("A failed image could not be taken back from every stream:\n") +
                        failures.join(QLatin1Char('\n'));
    RTE_THROW(RTE::Exception, m_rollBackFailure);
}

void BufferStreamWriter::appendFrames(const std::vector<FrameLayout>& frames)
{
    // Taken from frame 0 for all frames; check has made sure that each has the same fields.
    const std::size_t scalarsPerFrame = frames[0].scalars.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameLayout& frame = frames[i];
        append(m_imageWriters[i]->stream(), frame.pixels, frame.width, frame.height);
        // The list is empty when no frame has a mask stream, hence the size test before the
        // access.
        if (i < m_maskWriters.size() && m_maskWriters[i])
            append(m_maskWriters[i]->stream(), frame.maskValues, frame.width, frame.height);
        for (std::size_t j = 0; j < frame.scalars.size(); ++j) {
            const ScalarLayout& scalar = frame.scalars[j];
            // The scalar streams lie frame after frame in one list. With 2 fields per frame, field
            // 0 of frame 1 has index 1 * 2 + 0 = 2; initializeWriters fills the list by the same
            // formula.
            append(m_scalarFieldWriters[i * scalarsPerFrame + j]->stream(), scalar.values, scalar.width,
                   scalar.height);
        }
    }
}

// Works in three stages: every stream is registered with the configuration, the configuration is
// saved, and then the streams are opened. Image, mask and scalar writers stay in local lists until
// the save has succeeded. If it fails, Close finds none of these streams, as they were never
// opened.
void BufferStreamWriter::initializeWriters(const std::vector<FrameLayout>& frames)
{
    const auto frameCount = unsigned(frames.size());
    const std::size_t scalarsPerFrame = frames[0].scalars.size();
    std::vector<std::shared_ptr<Private::GeneralImageWriter>> imageWriters(frameCount);
    std::vector<std::unique_ptr<Private::MaskWriter>> maskWriters;
    std::vector<std::unique_ptr<Private::ScalarFieldWriter>> scalarFieldWriters(scalarsPerFrame * frameCount);
    for (unsigned int b = 0; b < frameCount; ++b) {
        const FrameLayout& frame = frames[b];
        ImageWriter::E_BitsPerPixel form = ImageWriter::BPP_WORD;
        // The result can be ignored: check has already refused types without a form. The same
        // holds for the scalar form below.
        imageForm(frame.dataType, form);
        imageWriters[b] = std::make_shared<Private::GeneralImageWriter>(
            frame.width, frame.height, form, GetCompressionPlugin(isFloatType(frame.dataType)));
        m_configuration.registerWriter(*imageWriters[b], createFrameLink(b));
        // A plain buffer reports its mask even when mask storage is off, so the option has to be
        // tested here as well.
        if (frame.mask && m_maskStorage) {
            // Sized at the first mask to one slot per frame; frames without a mask keep a null
            // slot, and without any mask the list stays empty.
            if (maskWriters.empty())
                maskWriters.resize(frameCount);
            maskWriters[b] = std::make_unique<Private::MaskWriter>(frame.width, frame.height);
            m_configuration.registerWriter(*maskWriters[b], createFrameLink(b));
        }
        for (std::size_t j = 0; j < frame.scalars.size(); ++j) {
            const ScalarLayout& scalar = frame.scalars[j];
            scalarForm(scalar.dataType, form);
            auto& slot = scalarFieldWriters[b * scalarsPerFrame + j];
            slot = std::make_unique<Private::ScalarFieldWriter>(scalar.width, scalar.height, form, scalar.name,
                                                                scalar.scale,
                                                                GetCompressionPlugin(isFloatType(scalar.dataType)));
            m_configuration.registerWriter(*slot, createFrameLink(b));
        }
    }
    m_scaleWriters.resize(frameCount);
    for (unsigned int b = 0; b < frameCount; ++b) {
        m_scaleWriters[b] = std::make_unique<Private::ScaleRecordingWriter>();
        m_configuration.registerWriter(*m_scaleWriters[b], createFrameLink(b));
    }
    // Has to come before the save, so that the attribute streams are part of the saved index.
    registerAttributeWriters(frameCount);
    m_configuration.save();

    m_imageWriters = std::move(imageWriters);
    m_maskWriters = std::move(maskWriters);
    m_scalarFieldWriters = std::move(scalarFieldWriters);
    for (unsigned int b = 0; b < frameCount; ++b) {
        m_imageWriters[b]->open();
        if (b < m_maskWriters.size() && m_maskWriters[b])
            m_maskWriters[b]->open();
    }
    for (const auto& writer : m_scalarFieldWriters)
        writer->open();
    openAttributeWriters();
    for (unsigned int b = 0; b < frameCount; ++b) {
        const FrameLayout& frame = frames[b];
        // Written once for the set with the values of the first image; scales of later images have
        // no effect.
        m_scaleWriters[b]->stream().WriteScalesForAllImages(frame.scaleX, frame.scaleY, frame.scaleZ, frame.scaleI);
    }
    m_structure.bufferFrames = frames;
    // The record serves check as the reference for sizes, types and names. Its data pointers lead
    // into the caller's memory, which may be gone after this call, so they are cleared.
    for (FrameLayout& frame : m_structure.bufferFrames) {
        frame.pixels = nullptr;
        frame.maskValues = nullptr;
        for (ScalarLayout& scalar : frame.scalars)
            scalar.values = nullptr;
    }
}

void BufferStreamWriter::registerAttributeWriters(unsigned int frameCount)
{
    // One writer per frame and a last one for the global attributes: with 2 frames, 0 and 1 belong
    // to the frames and 2 is global. Store and openAttributeWriters depend on this order.
    m_attributeWriters.resize(frameCount + 1);
    for (unsigned int b = 0; b < frameCount; ++b) {
        m_attributeWriters[b] = std::make_unique<Private::AttributeRecordingWriter>();
        m_configuration.registerWriter(*m_attributeWriters[b], createFrameLink(b));
    }
    m_attributeWriters[frameCount] = std::make_unique<Private::AttributeRecordingWriter>();
    m_configuration.registerWriter(*m_attributeWriters[frameCount], createGlobalAttributesLink());
}

// The flag given to open is true for the last writer only, the one for the global attributes.
void BufferStreamWriter::openAttributeWriters()
{
    // The index names every attribute stream: each is made now, so that a recording that ends
    // before its first image is written reads as an empty set.
    for (std::size_t b = 0; b < m_attributeWriters.size(); ++b)
        m_attributeWriters[b]->open(b + 1 == m_attributeWriters.size());
}

void BufferStreamWriter::checkRecorded(const DataObjects::RecordedImage& image) const
{
    const unsigned int frameCount = image.frameCount();
    RTE_VERIFY(frameCount != 0, QStringLiteral("Image must not be empty"));
    const std::vector<QSize>& sizes = m_structure.recordedFrameSizes;
    // Nothing is recorded before the first image, which therefore only has to have a frame.
    if (sizes.empty())
        return;
    RTE_VERIFY(frameCount == sizes.size(), QStringLiteral("Number of frames must not change"));
    for (unsigned int i = 0; i < frameCount; ++i) {
        const QSize size = image.frameSize(i);
        RTE_VERIFY(size.width() == sizes[i].width(), QStringLiteral("Image width must not change"));
        RTE_VERIFY(size.height() == sizes[i].height(), QStringLiteral("Image height must not change"));
    }
}

void BufferStreamWriter::Store(const DataObjects::RecordedImage& image)
{
    // Such an image holds no raw camera frames. It is handed this writer and leaves before any
    // camera stream is set up, so the rules for image buffers apply to it.
    if (image.wrapsImageBuffer()) {
        image.write(*this);
        return;
    }
    checkRecorded(image);
    // Image writers without a parallel writer mean that buffers were stored before, or that an
    // earlier set-up stopped halfway. Either way the camera path is refused.
    RTE_VERIFY(m_imageWriters.empty() || m_parallelWriter, QStringLiteral("Initializing parallel writer failed."));
    const unsigned int frameCount = image.frameCount();
    if (!m_setUp) {
        beginSetUp();
        initializeWriters(image);
        // Needs the image writers of the line before, since it passes them on as targets.
        initializeParallelWrites(frameCount);
        m_setUp = true;
    }
    RTE_VERIFY(m_parallelWriter, QStringLiteral("Initializing parallel writer failed."));

    storeImage([&] {
        // Failures come back as a list of texts rather than as an exception. Throwing them here
        // makes storeImage take the image back from all streams.
        const QList<QString> errors = m_parallelWriter->write(image);
        if (!errors.isEmpty())
            RTE_THROW(RTE::Exception, QStringList(errors).join(QStringLiteral("\n")));
        // Written only after the pixels of all frames have succeeded; the index is that of the
        // global writer, behind those of the frames.
        m_attributeWriters[frameCount]->write(DataObjects::AttributesContainer(image.globalAttributes()), true);
        for (unsigned int i = 0; i < frameCount; ++i)
            m_attributeWriters[i]->write(DataObjects::AttributesContainer(image.frameAttributes(i)), false);
    });
}

// Follows the same stages as the version for buffers: register, save, open. It makes no mask or
// scalar streams, and pixels are words with the word compression.
void BufferStreamWriter::initializeWriters(const DataObjects::RecordedImage& image)
{
    const unsigned int frameCount = image.frameCount();
    std::vector<std::shared_ptr<Private::GeneralImageWriter>> imageWriters(frameCount);
    const QString folder = m_configuration.folderName().value_or(QString());
    m_scaleWriters.resize(frameCount);
    m_attributeWriters.resize(frameCount + 1);
    for (unsigned int i = 0; i < frameCount; ++i) {
        // The stream takes frames in their size before transformation. The transformers are stored
        // beside it, while checkRecorded compares the other size, frameSize, which is recorded at
        // the end.
        const QSize size = image.untransformedSize(i);
        imageWriters[i] = std::make_shared<Private::GeneralImageWriter>(unsigned(size.width()), unsigned(size.height()),
                                                                        ImageWriter::BPP_WORD,
                                                                        GetCompressionPlugin(false));
        imageWriters[i]->stream().setDecoderConfig(image.frameDecoderConfiguration(i));
        m_configuration.registerWriter(*imageWriters[i], createFrameLink(i));
        image.chainFor(i).forEachTransformer([&](const DataObjects::FrameTransformer& transformer) {
            // Registering yields the prefix under which the transformer then stores its data in
            // the set folder, so the index and the stored data use the same name.
            const QString prefix = m_configuration.registerTransformer(transformer, createFrameLink(i));
            transformer.store(folder + QStringLiteral("/") + prefix);
        });
        m_scaleWriters[i] = std::make_unique<Private::ScaleRecordingWriter>();
        m_configuration.registerWriter(*m_scaleWriters[i], createFrameLink(i));
        m_attributeWriters[i] = std::make_unique<Private::AttributeRecordingWriter>();
        m_configuration.registerWriter(*m_attributeWriters[i], createFrameLink(i));
    }
    m_attributeWriters[frameCount] = std::make_unique<Private::AttributeRecordingWriter>();
    m_configuration.registerWriter(*m_attributeWriters[frameCount], createGlobalAttributesLink());
    m_configuration.save();

    m_imageWriters = std::move(imageWriters);
    for (const auto& writer : m_imageWriters)
        writer->open();
    openAttributeWriters();
    for (unsigned int i = 0; i < frameCount; ++i) {
        // The image supplies the scales for x, y and intensity; z gets a fixed scale with factor
        // 1, offset 0 and empty texts.
        m_scaleWriters[i]->stream().WriteScalesForAllImages(image.xScaleForFrame(i), image.yScaleForFrame(i),
                                                            Mv::LinearScale(1, 0, QString(), QString()),
                                                            image.iScaleForFrame(i));
        // From here on the set counts as a camera recording: later images are compared with these
        // sizes, and both buffer versions of Store refuse their input.
        m_structure.recordedFrameSizes.push_back(image.frameSize(i));
    }
}

void BufferStreamWriter::initializeParallelWrites(unsigned int frameCount)
{
    if (!frameCount)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: '!frameCount'"));
    // One target per frame is required, because the position in the list is what ties a target to
    // its frame.
    if (m_imageWriters.size() != frameCount)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Invalid argument: 'm_imageWriters.size() != frameCount'"));
    RTE_VERIFY(!m_parallelWriter, QStringLiteral("Parallel writer already exists."));
    // Copies the shared pointers in frame order and converts them to the interface of the parallel
    // writer. The image writers stay in m_imageWriters too, where Close and takeBackImage reach
    // their streams.
    std::vector<std::shared_ptr<DataObjects::RecordedFrameWriter>> sinks(m_imageWriters.begin(), m_imageWriters.end());
    m_parallelWriter = std::make_unique<ParallelFrameWriter>(sinks);
}

} // namespace SetApi
