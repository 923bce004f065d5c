/*
 * Copies images and pixel blocks into new frames or into one plane of an existing frame, and
 * supplies helpers that the moving functions share. The variant functions choose the element type
 * and call the typed templates, which copy pixels and masks through Private::CopyIntoPlane. That
 * function does not compare the byte count with the plane, so the size and type tests made earlier
 * are what keeps a write in bounds. Copies into an existing frame first look up and test the
 * planes and fields they need, then write.
 */
#include "Tessera/ImageToBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageDataFromBuffer.h"
#include "Tessera/ImageData.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/ScalarFieldsOnFrame.h"

#include "Keel/Exception.h"
#include "Stratum/C_TypedScalarFrame.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"
#include "Trellis/LinearScale.h"

#include <cstring>

namespace DataObjects {

namespace {

const QString unsupportedImage = QStringLiteral("Unsupported image type");
const QString unsupportedImageData = QStringLiteral("Unsupported image data type");
const QString invalidPlane = QStringLiteral("Invalid destination plane.");
const QString sizeDiffers = QStringLiteral("Size of image and image plane must be equal.");
const QString multiPlaneRemoval =
    QStringLiteral("Assignment not possible: Removing scalar fields of multi-plane-frames is not supported.");

// The count is in elements and is turned into bytes in 64 bits: a float block of 640 x 480 has
// 307200 elements and gives 1228800 bytes.
template <class T>
void CopyElements(const T* source, BufferApi::I_PlaneBase& plane, std::uint64_t count)
{
    Private::CopyIntoPlane(plane, source, count * sizeof(T));
}

// Plane z of "PIXEL", checked to take the block: it exists, has its size and element type.
template <class T>
BufferApi::I_PlaneBase& PixelPlaneFor(const ImageData<T>& data, BufferApi::I_FrameImage& frame, unsigned int z)
{
    BufferApi::I_PlaneBase* plane = frame.GetPlane(frame.GetComponentIndex(BufferApi::I_FrameImage::COMPONENT_PIXEL), z);
    RTE_VERIFY(plane, invalidPlane);
    // Width and height must each match because the block is copied as one run; with a differing
    // width the rows would land shifted even if the number of elements fitted.
    RTE_VERIFY(data.GetWidth() == plane->GetWidth() && data.GetHeight() == plane->GetHeight(), sizeDiffers);
    RTE_VERIFY(BufferApi::IsOfType<T>(*plane), QStringLiteral("Date type of image and image plane must be equal."));
    return *plane;
}

// Plane z of "MASK" when the frame has a mask, checked to exist; else null.
BufferApi::I_PlaneBase* MaskPlaneOf(const BufferApi::I_Frame& frame, unsigned int z)
{
    if (!frame.HasMask())
        return nullptr;
    BufferApi::I_PlaneBase* plane = frame.GetPlane(frame.GetComponentIndex(BufferApi::I_Frame::COMPONENT_MASK), z);
    RTE_VERIFY(plane, invalidPlane);
    return plane;
}

void CopyMask(const Mask& mask, BufferApi::I_PlaneBase& plane)
{
    CopyElements(reinterpret_cast<const unsigned char*>(mask.GetRawPointer()), plane, mask.GetRawSize());
}

void SetScales(BufferApi::I_Frame& frame, const ImageVariant& image)
{
    Private::SetFrameScales(frame, image.GetScaleX(), image.GetScaleY(), image.GetScaleZ(), image.GetScaleI());
}

template <class T>
const Image<T>& ImageOf(const ImageVariant& image)
{
    return dynamic_cast<const Image<T>&>(image);
}

} // namespace

namespace Private {

void SetFrameScales(BufferApi::I_Frame& frame, const Mv::LinearScale& x, const Mv::LinearScale& y,
                    const Mv::LinearScale& z, const Mv::LinearScale& i)
{
    frame.SetScaleX(x);
    frame.SetScaleY(y);
    frame.SetScaleZ(z);
    frame.SetScaleI(i);
}

bool HasFrameSize(const Math::Size2T<unsigned int>& size, const BufferApi::I_Frame& frame)
{
    return size.width == frame.GetSizeX() && size.height == frame.GetSizeY();
}

void CopyIntoPlane(BufferApi::I_PlaneBase& plane, const void* source, std::uint64_t bytes)
{
    // A null source is accepted only for zero bytes. A block whose array has been moved out keeps
    // its size, so it is caught here before memcpy reads from null.
    RTE_VERIFY(source || bytes == 0, QStringLiteral("The source holds no data: it has been moved."));
    // A view onto the plane itself, like an empty source, has nothing to copy.
    if (bytes != 0 && plane.GetData() != source)
        std::memcpy(plane.GetData(), source, bytes);
}

std::unique_ptr<BufferApi::I_FrameImage> CreateImageFrameOrFail(BufferApi::E_DataType type, unsigned int width,
                                                                unsigned int height, unsigned int planes)
{
    std::unique_ptr<BufferApi::I_FrameImage> frame(BufferApi::CreateImageFrame(type, width, height, planes));
    RTE_VERIFY(frame, QStringLiteral("Invalid data type for image frame."));
    return frame;
}

void AppendFrame(BufferApi::I_Buffer& buffer, std::unique_ptr<BufferApi::I_FrameImage> frame)
{
    // The unique_ptr lets go only after AddFrame has returned; if AddFrame throws, the frame is
    // still deleted here.
    buffer.AddFrame(frame.get());
    frame.release();
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferHolding(std::unique_ptr<BufferApi::I_FrameImage> frame)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    AppendFrame(*buffer, std::move(frame));
    return buffer;
}

void ReplaceFrameAttributes(BufferApi::I_Frame& frame, const Attributes& attributes)
{
    // Taken first: the attributes may be a view onto this very frame.
    const AttributesContainer incoming(attributes);
    // The target works on the frame itself, so clear() and merge() change the frame directly.
    // Clearing first is what drops attributes that the incoming set lacks.
    BufferAttributes target(frame);
    target.clear();
    target.merge(incoming, true);
}

void VerifyScalarFieldsCopy(const BufferApi::I_Frame& frame, const ScalarFields& fields)
{
    RTE_VERIFY(HasFrameSize(fields.GetSizeOfScalarFields(), frame),
               QStringLiteral("Source's frame size must be identical to target's frame size."));
    // What could be lost are the values on planes other than the one being written. A single plane
    // has no others, so the loop is needed only for deeper frames.
    if (frame.GetSizeZ() <= 1)
        return;
    // Walks the frame's scalars, not the fields: a field that the frame lacks is no obstacle. On a
    // frame of three planes with scalars A and B, fields holding only A are refused at B, because
    // dropping B for one plane would drop it for the other two.
    for (const std::string& name : BufferApi::GetNamesOfFrameBoundTypedScalars(&frame)) {
        const QString fieldName = QString::fromLatin1(name);
        const BufferApi::I_Component* component =
            BufferApi::Private::FindComponentExactly(&frame, Private::GetTypedScalarName(name));
        // Contains comes first so that Get is not asked for a missing name. The two enumerations
        // are compared as int, which relies on their using equal numbers for equal types, as the
        // cast in GetImageDataType does.
        if (!fields.Contains(fieldName) ||
            int(component->GetDataType()) != int(fields.Get(fieldName)->GetDataType()))
            RTE_THROW(RTE::Exception, multiPlaneRemoval);
    }
}

} // namespace Private

template <class T>
void CopyImageDataToFrameT(const ImageData<T>& data, BufferApi::I_FrameImage& frame, unsigned int z)
{
    CopyElements(data.GetRawPointer(), PixelPlaneFor(data, frame, z), data.GetRawSize());
}

template <class T>
void CopyImageDataToTypedScalarT(const ImageData<T>& data, BufferApi::I_Frame& frame, const std::string& name,
                                 unsigned int z)
{
    RTE_VERIFY(z < frame.GetSizeZ(), invalidPlane);
    RTE_VERIFY(Private::HasFrameSize(data.GetSize(), frame), sizeDiffers);
    constexpr BufferApi::E_DataType type = BufferApi::GetDataType<T>();
    const std::string componentName = Private::GetTypedScalarName(name);
    const BufferApi::I_Component* existing = BufferApi::Private::FindComponentExactly(&frame, componentName);
    // Must be decided before CreateTypedScalarInFrame, which puts a new component in place of one
    // of another type. A float block for plane 1 of a three-plane unsigned short scalar is
    // refused, but on a one-plane frame such a block takes the scalar's place.
    if (existing && existing->GetDataType() != type && frame.GetSizeZ() > 1)
        RTE_THROW(RTE::Exception, multiPlaneRemoval);

    BufferApi::CreateTypedScalarInFrame(&frame, name, type);
    // Looked up again because the earlier pointer may be null or belong to the component just
    // replaced.
    BufferApi::I_Component* component = BufferApi::Private::FindComponentExactly(&frame, componentName);
    CopyElements(data.GetRawPointer(), *component->GetPlane(z), data.GetRawSize());
}

template <class T>
void CopyImageToFrameT(const Image<T>& image, BufferApi::I_FrameImage& frame, unsigned int z)
{
    BufferApi::I_PlaneBase* plane = frame.GetPlane(frame.GetComponentIndex(BufferApi::I_FrameImage::COMPONENT_PIXEL), z);
    RTE_VERIFY(plane, invalidPlane);
    // The image is a view onto this plane, so the pixels are already in place; mask, attributes
    // and fields are left alone, and none of the checks below is run.
    if (plane->GetData() == image.GetRawPointer()) {
        SetScales(frame, image);
        return;
    }
    // These three statements only check and may throw; the writes start with SetScales. Moving one
    // of them below a write would let a refused image leave the frame half changed.
    BufferApi::I_PlaneBase& pixels = PixelPlaneFor(image.GetImageData(), frame, z);
    BufferApi::I_PlaneBase* mask = MaskPlaneOf(frame, z);
    Private::VerifyScalarFieldsCopy(frame, image.GetScalarFields());

    SetScales(frame, image);
    CopyElements(image.GetRawPointer(), pixels, image.size());
    if (mask)
        CopyMask(image.GetMask(), *mask);
    Private::ReplaceFrameAttributes(frame, image.GetAttributes());
    GetScalarFields(frame, z)->DeepCopyFrom(image.GetScalarFields());
}

template <class T>
void CopyImageToTypedScalarT(const Image<T>& image, BufferApi::I_Frame& frame, const std::string& name,
                             unsigned int z)
{
    // The pixels go first because this call creates the typed scalar when it is missing, and the
    // scale set below needs it to exist.
    CopyImageDataToTypedScalar(image.GetImageData(), frame, name, z);
    const Mv::LinearScale& scale = image.GetScaleI();
    BufferApi::C_TypedScalarFrame(&frame, name)
        .SetLinearScale(scale.getFactor(), scale.getOffset(), scale.getUnit(), scale.getDescription());
}

template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageDataT(const ImageData<T>& data)
{
    // The scales stay as the factory set them, unlike in the moving overload, which sets the
    // presets. The unique_ptr deletes the frame if the copy throws.
    auto frame = Private::CreateImageFrameOrFail(BufferApi::GetDataType<T>(), data.GetWidth(), data.GetHeight(), 1);
    CopyElements(data.GetRawPointer(), *frame->GetImagePlane(0), data.GetRawSize());
    return frame.release();
}

template <class T>
BufferApi::I_FrameImage* CreateFrameFromImageT(const Image<T>& image, bool withMask)
{
    std::unique_ptr<BufferApi::I_FrameImage> frame(CreateFrameFromImageDataT(image.GetImageData()));
    if (withMask) {
        RTE_VERIFY(frame->AddMaskComponent({}), QStringLiteral("The mask could not be added to the frame."));
        // The mask component was added without memory and is filled here. MaskPlaneOf returns null
        // only for a frame that has no mask, which the check above rules out, so its result can be
        // dereferenced.
        CopyMask(image.GetMask(), *MaskPlaneOf(*frame, 0));
    }
    SetScales(*frame, image);
    BufferAttributes(*frame).merge(image.GetAttributes(), true);
    GetScalarFields(*frame, 0)->DeepCopyFrom(image.GetScalarFields());
    return frame.release();
}

template <class T>
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageDataT(const ImageData<T>& data)
{
    return Private::CreateBufferHolding(std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageDataT(data)));
}

template <class T>
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageT(const Image<T>& image, bool withMask)
{
    return Private::CreateBufferHolding(
        std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageT(image, withMask)));
}

void CopyImageDataToTypedScalar(const ImageDataVariant& data, BufferApi::I_Frame& frame, const std::string& name,
                                unsigned int z)
{
    Private::DispatchPixelType(data.GetDataType(), unsupportedImageData, [&](auto type) {
        CopyImageDataToTypedScalarT(ImageDataCast<typename decltype(type)::type>(data), frame, name, z);
    });
}

void CopyImageToFrame(const ImageVariant& image, BufferApi::I_FrameImage& frame, unsigned int z)
{
    Private::DispatchPixelType(image.GetDataType(), unsupportedImage, [&](auto type) {
        CopyImageToFrameT(ImageOf<typename decltype(type)::type>(image), frame, z);
    });
}

void CopyImageToTypedScalar(const ImageVariant& image, BufferApi::I_Frame& frame, const std::string& name,
                            unsigned int z)
{
    Private::DispatchPixelType(image.GetDataType(), unsupportedImage, [&](auto type) {
        CopyImageToTypedScalarT(ImageOf<typename decltype(type)::type>(image), frame, name, z);
    });
}

// Overload resolution picks this copying function for lvalues and const images; a non-const rvalue
// goes to the ImageVariant&& overload when ImageMoveToBuffer.h is included.
BufferApi::I_FrameImage* CreateFrameFromImage(const ImageVariant& image, bool withMask)
{
    return Private::DispatchPixelType(image.GetDataType(), unsupportedImage, [&](auto type) {
        return CreateFrameFromImageT(ImageOf<typename decltype(type)::type>(image), withMask);
    });
}

BufferApi::I_FrameImage* CreateFrameFromImageData(const ImageDataVariant& data)
{
    return Private::DispatchPixelType(data.GetDataType(), unsupportedImageData, [&](auto type) {
        return CreateFrameFromImageDataT(ImageDataCast<typename decltype(type)::type>(data));
    });
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImage(const ImageVariant& image, bool withMask)
{
    // The inner call returns a raw owning pointer, and wrapping it at once means the frame is
    // deleted if making the buffer or adding the frame throws.
    return Private::CreateBufferHolding(std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImage(image, withMask)));
}

std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageData(const ImageDataVariant& data)
{
    return Private::CreateBufferHolding(std::unique_ptr<BufferApi::I_FrameImage>(CreateFrameFromImageData(data)));
}

BufferApi::E_DataType GetImageDataType(const ImageDataVariant& data)
{
    switch (data.GetDataType()) {
    case DT_BYTE:
    case DT_WORD:
    case DT_INT32:
    case DT_UINT32:
    case DT_FLOAT:
    case DT_DOUBLE:
        // The cast keeps the number and changes only the enumeration, so the six cases must have
        // the same values in both. Any other type becomes DT_UNKNOWN, which the checks made before
        // moving scalar fields test for.
        return BufferApi::E_DataType(data.GetDataType());
    default:
        return BufferApi::DT_UNKNOWN;
    }
}

BufferApi::E_DataType GetImageDataType(const ImageVariant& image)
{
    return GetImageDataType(image.GetImageData());
}

// The template bodies are in this source file, so each element type that other translation units
// use needs an instantiation here. The list covers the same six types as GetImageDataType.
#define BRINDLE_IMAGE_TO_BUFFER(T)                                                                                 \
    template void CopyImageDataToFrameT<T>(const ImageData<T>&, BufferApi::I_FrameImage&, unsigned int);           \
    template void CopyImageDataToTypedScalarT<T>(const ImageData<T>&, BufferApi::I_Frame&, const std::string&,     \
                                                 unsigned int);                                                    \
    template void CopyImageToFrameT<T>(const Image<T>&, BufferApi::I_FrameImage&, unsigned int);                   \
    template void CopyImageToTypedScalarT<T>(const Image<T>&, BufferApi::I_Frame&, const std::string&,             \
                                             unsigned int);                                                        \
    template BufferApi::I_FrameImage* CreateFrameFromImageDataT<T>(const ImageData<T>&);                            \
    template BufferApi::I_FrameImage* CreateFrameFromImageT<T>(const Image<T>&, bool);                              \
    template std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageDataT<T>(const ImageData<T>&);               \
    template std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromImageT<T>(const Image<T>&, bool);
BRINDLE_IMAGE_TO_BUFFER(unsigned char)
BRINDLE_IMAGE_TO_BUFFER(unsigned short)
BRINDLE_IMAGE_TO_BUFFER(int)
BRINDLE_IMAGE_TO_BUFFER(unsigned int)
BRINDLE_IMAGE_TO_BUFFER(float)
BRINDLE_IMAGE_TO_BUFFER(double)
#undef BRINDLE_IMAGE_TO_BUFFER

} // namespace DataObjects
