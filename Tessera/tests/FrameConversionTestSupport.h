/*
 * Builds buffer frames and data-object images with known contents, and reads frames and masks back
 * as plain values that a test can compare. The readers go from a component name to a plane, then
 * to one element, a copied vector or the bare address. SampleImage fills pixels, mask, scales,
 * attributes and a scalar field with distinct values, so that a part lost or swapped in a
 * conversion shows up. Nothing is shared between the helpers except the two component names.
 */
#pragma once

#include "Tessera/Attributes.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Frames and images for the conversions between data objects and buffer frames.

inline const std::string PixelComponent = BufferApi::I_FrameImage::COMPONENT_PIXEL;
inline const std::string MaskComponent = BufferApi::I_Frame::COMPONENT_MASK;

// The factory hands back a raw pointer, and the unique_ptr takes ownership of it at once.
inline std::unique_ptr<BufferApi::I_FrameImage> NewFrame(BufferApi::E_DataType type, unsigned width,
                                                         unsigned height, unsigned planes)
{
    return std::unique_ptr<BufferApi::I_FrameImage>(BufferApi::CreateImageFrame(type, width, height, planes));
}

// Element (x, y) of plane z of the named component.
inline double Value(const BufferApi::I_Frame& frame, const std::string& component, unsigned int x, unsigned int y,
                    unsigned int z = 0)
{
    // The component and the plane must exist, since both results are used without a check.
    return frame.GetComponentByName(component)->GetPlane(z)->GetValue(x, y);
}

// The elements of plane z of the named component.
template <class T>
std::vector<T> PlaneValues(const BufferApi::I_Frame& frame, const std::string& component, unsigned z)
{
    // T must be the element type of the plane, because the data pointer is cast without looking at
    // the frame's type. The result is a copy and outlives the frame.
    BufferApi::I_PlaneBase* plane = frame.GetComponentByName(component)->GetPlane(z);
    const T* data = static_cast<const T*>(plane->GetData());
    // One factor is widened to 64 bits first, so the product of the sides is not cut to 32 bits.
    return std::vector<T>(data, data + std::uint64_t(plane->GetWidth()) * plane->GetHeight());
}

// Gives the address instead of the values, which lets a caller tell a shared plane from a copied
// one.
inline const void* PlaneMemory(const BufferApi::I_Frame& frame, const std::string& component, unsigned z)
{
    return frame.GetComponentByName(component)->GetPlane(z)->GetData();
}

inline std::vector<unsigned char> MaskBytes(const DataObjects::Mask& mask)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(mask.GetRawPointer());
    return std::vector<unsigned char>(bytes, bytes + mask.GetRawSize());
}

// The names of the frame's attributes as a data-object view shows them.
inline std::vector<std::string> AttributeNames(BufferApi::I_Frame& frame)
{
    std::vector<std::string> names;
    for (const auto& attribute : DataObjects::BufferAttributes(frame).toStdVector())
        names.push_back(attribute.name);
    return names;
}

inline Mv::LinearScale Scale(double factor, double offset, const char* unit, const char* description)
{
    return Mv::LinearScale(factor, offset, QString::fromUtf8(unit), QString::fromUtf8(description));
}

// Pixels 1, 2, 3, ... times step; pixel (1, 0) invalid; scales of their own; attribute
// "Source" = 7; a float scalar field "s" of values 10, 11, ... with scale factor 0.5.
template <class T>
DataObjects::Image<T> SampleImage(unsigned width, unsigned height, T step = T(1))
{
    DataObjects::Image<T> image(width, height, true);
    // With step 2 the pixels are 2, 4, 6 and so on. The sum is made in the wider type and then
    // cast to T, so a narrow T wraps on large images.
    for (std::uint64_t k = 0; k < image.size(); ++k)
        image[k] = T((k + 1) * step);
    // Needs a width of at least 2.
    image.SetMaskValid(1, 0, false);
    // The five scales, with that of the field, have different factors, so one put in the place of
    // another is noticed.
    image.SetScaleX(Scale(2.0, 1.0, "mm", "X"));
    image.SetScaleY(Scale(3.0, -1.0, "mm", "Y"));
    image.SetScaleZ(Scale(4.0, 0.5, "m", "Z"));
    image.SetScaleI(Scale(0.25, 0.0, "counts", "I"));
    image.GetAttributes().setAttributeValue("Source", 7);
    auto field = image.GetScalarFields().Add(QStringLiteral("s"));
    for (std::uint64_t k = 0; k < field->size(); ++k)
        (*field)[k] = float(10 + k);
    field->SetScaleI(Scale(0.5, 0.0, "K", "temperature"));
    return image;
}
