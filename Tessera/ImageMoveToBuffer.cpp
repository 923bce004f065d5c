/*
 * Turns images, pixel blocks, masks and scalar fields into frame components by handing over their
 * arrays wherever the source owns them. The variant functions pick the element type at run time
 * and call the typed templates, which either release the raw pointer into a new plane or fall back
 * to Private::CopyIntoPlane. Fields of an image or volume are handled in two passes: the Verify
 * functions look at all of them first, then the Move functions release arrays, so a field of wrong
 * size or type is refused while the source is still whole.
 */
#include "Tessera/ImageMoveToBuffer.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"
#include "Trellis/LinearScale.h"

#include <vector>

namespace DataObjects {

namespace {

const QString unsupportedImage = QStringLiteral("Image has unsupported data type");
const QString unsupportedImageData = QStringLiteral("Unsupported image data type");
const QString fieldSizeDiffers = QStringLiteral("Size of scalar field and frame size must be equal!");

std::string TypedScalarComponentName(const QString& name)
{
    return BufferApi::TYPED_SCALAR_PREFIX + name.toLatin1().toStdString();
}

template <class T>
const ImageData<T>& BlockOf(const ScalarFieldVariant& field)
{
    return dynamic_cast<const ImageData<T>&>(field.GetData());
}

// The cast is on a reference, so a field whose block has another element type throws std::bad_cast
// instead of giving a null pointer. MoveVolumeFields therefore fetches all blocks of a name before
// it releases one.
template <class T>
ImageData<T>& BlockOf(ScalarFieldVariant& field)
{
    return dynamic_cast<ImageData<T>&>(field.GetData());
}

// The frame over the block's array when it owns one, else over a copy; the block's size
// must be one that a frame can have, or the array would be released for nothing.
template <class T>
std::unique_ptr<BufferApi::I_FrameImage> FrameFromBlock(ImageData<T>&& data)
{
    constexpr BufferApi::E_DataType type = BufferApi::GetDataType<T>();
    const unsigned int width = data.GetWidth();
    const unsigned int height = data.GetHeight();
    // All conditions must hold before the array is given up: a view has nothing to give, a zero
    // width or height is left for the factory call below to judge, and a null pointer means there
    // are no pixels to adopt.
    if (data.HasOwnerShip() && width != 0 && height != 0 && data.GetRawPointer()) {
        std::unique_ptr<BufferApi::I_FrameImage> frame(
            BufferApi::CreateImageFrameWithPlaneMemory(type, width, height, data.ReleaseRawPointer()));
        RTE_VERIFY(frame, QStringLiteral("Invalid data type for image frame."));
        return frame;
    }
    auto frame = Private::CreateImageFrameOrFail(type, width, height, 1);
    Private::CopyIntoPlane(*frame->GetImagePlane(0), data.GetRawPointer(), data.GetRawSize() * sizeof(T));
    return frame;
}

void SetPresetScales(BufferApi::I_Frame& frame)
{
    Private::SetFrameScales(frame, Mv::LinearScale(Mv::ScalePreset::X), Mv::LinearScale(Mv::ScalePreset::Y),
                            Mv::LinearScale(Mv::ScalePreset::Z), Mv::LinearScale(Mv::ScalePreset::I));
}

bool SameSize(const Math::Size2T<unsigned int>& a, const Math::Size2T<unsigned int>& b)
{
    return a.width == b.width && a.height == b.height;
}

// Changes nothing, so it can run ahead of every release. The size that the collection reports and
// the size of each block are tested separately, and one field of an unsupported type is enough to
// refuse them all.
void VerifyFieldsOfImage(const ScalarFields& fields, const Math::Size2T<unsigned int>& frameSize)
{
    RTE_VERIFY(SameSize(fields.GetSizeOfScalarFields(), frameSize), fieldSizeDiffers);
    for (const auto& [name, field] : fields.GetMapping()) {
        if (GetImageDataType(field->GetData()) == BufferApi::DT_UNKNOWN)
            RTE_THROW(RTE::Exception, unsupportedImage);
        RTE_VERIFY(SameSize(field->GetData().GetSize(), frameSize), fieldSizeDiffers);
    }
}

// Expects fields that VerifyFieldsOfImage has passed. The scale is set after the move because
// GetComponentIndex can find the component only once it has been added; it comes from the field,
// not from the block that gave up its array.
void MoveVerifiedFields(ScalarFields& fields, BufferApi::I_Frame& frame)
{
    for (const auto& [name, field] : fields.GetMapping()) {
        MoveScalarFieldToFrame(field->GetData(), frame, name);
        frame.SetComponentScale(frame.GetComponentIndex(TypedScalarComponentName(name)), field->GetScaleI());
    }
}

// T is the pixel type of the volume and serves only to reach its planes; each field name is
// dispatched again on its own type F, so a volume of unsigned short can carry float fields. Plane
// 0 supplies the names, types and scales for the whole stack.
template <class T>
void MoveVolumeFields(ImageVolume<T>& volume, BufferApi::I_Frame& frame)
{
    const unsigned int depth = volume.GetDepth();
    const Image<T>& first = volume.getPlane(0);
    for (const QString& name : first.GetScalarFields().GetNames()) {
        const Mv::LinearScale scale = first.GetScalarFields().Get(name)->GetScaleI();
        const E_DataType dataType = first.GetScalarFields().Get(name)->GetData().GetDataType();
        Private::DispatchPixelType(dataType, unsupportedImage, [&](auto type) {
            using F = typename decltype(type)::type;
            // Collecting pointers first keeps the decision common to all planes. With three planes
            // of which plane 1 holds a view, owned goes true, false, false: nothing is released
            // and all three blocks are copied. Releasing inside this loop would leave plane 0
            // without its array by the time the view was met.
            std::vector<ImageData<F>*> blocks;
            bool owned = true;
            for (unsigned int z = 0; z < depth; ++z) {
                blocks.push_back(&BlockOf<F>(*volume.getPlane(z).GetScalarFields().Get(name)));
                owned = owned && blocks.back()->HasOwnerShip() && blocks.back()->GetRawPointer();
            }
            const std::string componentName = TypedScalarComponentName(name);
            const int existing = frame.GetComponentIndex(componentName);
            if (existing != -1)
                frame.RemoveComponent(existing);
            // The vector holds one pointer for each z-plane in ascending z, or stays empty when
            // the blocks are to be copied; in that case the component's planes are filled after
            // AddComponent.
            std::vector<void*> memory;
            if (owned)
                for (ImageData<F>* block : blocks)
                    memory.push_back(block->ReleaseRawPointer());
            frame.AddComponent(componentName, BufferApi::GetDataType<F>(), memory);
            BufferApi::I_Component* component = frame.GetComponentByName(componentName);
            if (!owned)
                for (unsigned int z = 0; z < depth; ++z)
                    Private::CopyIntoPlane(*component->GetPlane(z), blocks[z]->GetRawPointer(),
                                           blocks[z]->GetRawSize() * sizeof(F));
            component->SetScale(scale);
        });
    }
}

template <class T>
ImageVolume<T>& VolumeOf(ImageVolumeVariant& volume)
{
    return dynamic_cast<ImageVolume<T>&>(volume);
}

} // namespace

namespace Private {

void AddMasks(BufferApi::I_Frame& frame, const std::vector<Mask*>& masks)
{
    // One mask that is a view, empty or without an array makes all of them be copied. An empty
    // list leaves owned true, so the mask component is added without memory and the function
    // returns before the copy loop.
    bool owned = true;
    for (const Mask* mask : masks)
        owned = owned && mask->HasOwnerShip() && mask->GetRawPointer() && mask->GetRawSize() != 0;
    std::vector<void*> memory;
    if (owned)
        for (Mask* mask : masks)
            memory.push_back(mask->ReleaseRawPointer());
    RTE_VERIFY(frame.AddMaskComponent(memory), QStringLiteral("The mask could not be added to the frame."));
    if (owned)
        return;
    BufferApi::I_Component* component = frame.GetComponentByName(BufferApi::I_Frame::COMPONENT_MASK);
    for (unsigned int z = 0; z < masks.size(); ++z)
        Private::CopyIntoPlane(*component->GetPlane(z), masks[z]->GetRawPointer(), masks[z]->GetRawSize());
}

// Names are compared in both directions against plane 0, because MoveVolumeFields asks each plane
// for exactly plane 0's names. A name missing on a later plane would otherwise come up after
// earlier fields had been moved.
void VerifyScalarFieldsOfVolume(const ImageVolumeVariant& volume)
{
    const Math::Size2T<unsigned int> size(volume.GetWidth(), volume.GetHeight());
    const ScalarFields& first = volume.getPlane(0).GetScalarFields();
    for (unsigned int z = 0; z < volume.GetDepth(); ++z) {
        const ScalarFields& fields = volume.getPlane(z).GetScalarFields();
        // A name that plane 0 lacks fails the lookup there rather than being left behind.
        for (const QString& name : fields.GetNames())
            first.Get(name);
        for (const QString& name : first.GetNames()) {
            const auto field = fields.Get(name);
            const ScalarFieldVariant& model = *first.Get(name);
            if (GetImageDataType(model.GetData()) == BufferApi::DT_UNKNOWN)
                RTE_THROW(RTE::Exception, unsupportedImage);
            if (field->GetData().GetDataType() != model.GetData().GetDataType())
                throw std::bad_cast();
            RTE_VERIFY(SameSize(field->GetData().GetSize(), size), fieldSizeDiffers);
        }
    }
}

} // namespace Private

template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageDataT(ImageData<T>&& data)
{
    auto frame = FrameFromBlock(std::move(data));
    SetPresetScales(*frame);
    return frame.release();
}

template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageT(Image<T>&& image, bool withMask)
{
    const unsigned int width = image.GetWidth();
    const unsigned int height = image.GetHeight();
    ScalarFields& fields = image.GetScalarFields();
    // Must come before the pixel block is moved: a field of wrong size or type found later would
    // leave the image without its pixels.
    VerifyFieldsOfImage(fields, Math::Size2T<unsigned int>(width, height));

    auto frame = FrameFromBlock(std::move(image.GetImageData()));
    if (withMask)
        Private::AddMasks(*frame, {&image.GetMask()});
    Private::SetFrameScales(*frame, image.GetScaleX(), image.GetScaleY(), image.GetScaleZ(), image.GetScaleI());
    BufferAttributes(*frame).merge(image.GetAttributes(), true);
    MoveVerifiedFields(fields, *frame);
    return frame.release();
}

template <class T>
void MoveScalarFieldToFrameT(ImageData<T>& data, BufferApi::I_Frame& frame, const QString& name)
{
    // Both checks precede the removal of an old component, so a block refused here leaves the
    // frame as it was.
    RTE_VERIFY(Private::HasFrameSize(data.GetSize(), frame), fieldSizeDiffers);
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("Empty scalar field names (\"TS:\") are not allowed."));
    const std::string componentName = TypedScalarComponentName(name);
    const int existing = frame.GetComponentIndex(componentName);
    if (existing != -1)
        frame.RemoveComponent(existing);
    constexpr BufferApi::E_DataType type = BufferApi::GetDataType<T>();
    // An array can be adopted only if it covers the whole component. On a frame of 4 x 3 with 5
    // planes the block has 12 elements while the component needs 60, so the block is copied into
    // plane 0 and keeps its array.
    if (frame.GetSizeZ() == 1 && data.HasOwnerShip() && data.GetRawPointer()) {
        frame.AddComponent(componentName, type, {data.ReleaseRawPointer()});
        return;
    }
    frame.AddComponent(componentName, type);
    Private::CopyIntoPlane(*frame.GetComponentByName(componentName)->GetPlane(0), data.GetRawPointer(),
                           data.GetRawSize() * sizeof(T));
}

BufferApi::I_FrameImage* CreateFrameFromImage(ImageVariant&& image, bool withMask)
{
    return Private::DispatchPixelType(GetImageDataType(image), unsupportedImage, [&](auto type) {
        using T = typename decltype(type)::type;
        // std::move only casts here; the arrays change hands further down, in FrameFromBlock,
        // AddMasks and MoveScalarFieldToFrameT. A failing cast throws before that.
        return CreateFrameFromImageT(std::move(dynamic_cast<Image<T>&>(image)), withMask);
    });
}

BufferApi::I_FrameImage* CreateFrameFromImageData(ImageDataVariant&& data)
{
    return Private::DispatchPixelType(data.GetDataType(), unsupportedImageData, [&](auto type) {
        return CreateFrameFromImageDataT(std::move(ImageDataCast<typename decltype(type)::type>(data)));
    });
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImage(ImageVariant&& image, bool withMask)
{
    return Private::CreateBufferHolding(
        std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImage(std::move(image), withMask)));
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageData(ImageDataVariant&& data)
{
    return Private::CreateBufferHolding(
        std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageData(std::move(data))));
}

void MoveScalarFieldToFrame(ImageDataVariant& data, BufferApi::I_Frame& frame, const QString& name)
{
    Private::DispatchPixelType(data.GetDataType(), unsupportedImageData, [&](auto type) {
        MoveScalarFieldToFrameT(ImageDataCast<typename decltype(type)::type>(data), frame, name);
    });
}

void MoveScalarFieldsToFrame(ScalarFields&& fields, BufferApi::I_FrameImage& frame)
{
    // The whole collection is checked before its first field moves, so a third field of wrong size
    // does not leave two already gone.
    VerifyFieldsOfImage(fields, Math::Size2T<unsigned int>(frame.GetSizeX(), frame.GetSizeY()));
    MoveVerifiedFields(fields, frame);
}

void MoveScalarFieldsFromVolumeToFrame(ImageVolumeVariant& volume, BufferApi::I_FrameImage& frame)
{
    RTE_VERIFY(frame.GetSizeX() == volume.GetWidth() && frame.GetSizeY() == volume.GetHeight() &&
                   frame.GetSizeZ() == volume.GetDepth(),
               QStringLiteral("Size of volume and frame size must be equal!"));
    Private::VerifyScalarFieldsOfVolume(volume);
    Private::DispatchPixelType(volume.GetDataType(), QStringLiteral("Unsupported image type"), [&](auto type) {
        MoveVolumeFields(VolumeOf<typename decltype(type)::type>(volume), frame);
    });
}

// The template bodies are in this source file, so other translation units link against these
// instantiations. A further pixel type needs a line here as well as a case in GetImageDataType.
#define BRINDLE_IMAGE_MOVE_TO_BUFFER(T)                                                                            \
    template BufferApi::I_FrameImage* CreateFrameFromImageDataT<T>(ImageData<T>&&);                                 \
    template BufferApi::I_FrameImage* CreateFrameFromImageT<T>(Image<T>&&, bool);                                   \
    template void MoveScalarFieldToFrameT<T>(ImageData<T>&, BufferApi::I_Frame&, const QString&);
BRINDLE_IMAGE_MOVE_TO_BUFFER(unsigned char)
BRINDLE_IMAGE_MOVE_TO_BUFFER(unsigned short)
BRINDLE_IMAGE_MOVE_TO_BUFFER(int)
BRINDLE_IMAGE_MOVE_TO_BUFFER(unsigned int)
BRINDLE_IMAGE_MOVE_TO_BUFFER(float)
BRINDLE_IMAGE_MOVE_TO_BUFFER(double)
#undef BRINDLE_IMAGE_MOVE_TO_BUFFER

} // namespace DataObjects
