/*
 * Turns a caller's packed 4-byte colour pixels into 16-bit values or into a copy of the bytes,
 * delivered as image data or as a new one-frame buffer. Each entry point checks for an empty field
 * before it allocates anything. Both 16-bit variants then share FillWords, so they give the same
 * numbers for the same field.
 */
#include "Tessera/RGBFieldToBuffer.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"

#include <cstring>

namespace DataObjects {

namespace {

void VerifyNotEmpty(const RGBField& field)
{
    RTE_VERIFY(field.width != 0 && field.height != 0 && field.data != nullptr,
               QStringLiteral("Source image is empty"));
}

void FillWords(const RGBField& field, bool sum, unsigned short* out)
{
    // Widened before multiplying, so the product of two large 32-bit sizes does not wrap.
    const std::uint64_t count = std::uint64_t(field.width) * field.height;
    const unsigned char* in = field.data;
    for (std::uint64_t i = 0; i < count; ++i, in += 4) {
        const unsigned int b = in[0];
        const unsigned int g = in[1];
        const unsigned int r = in[2];
        // The weights add up to 1000 and the shift divides by 4, so a grey of v gives 250 * v:
        // white, 255, gives 63750, which still fits 16 bits. The plain sum reaches at most 765.
        out[i] = static_cast<unsigned short>(sum ? b + g + r : (587 * g + 299 * r + 114 * b) >> 2);
    }
}

} // namespace

ImageData<unsigned short> CreateImageDataWordFromRGBField(const RGBField& field, bool sum)
{
    VerifyNotEmpty(field);
    ImageData<unsigned short> data(field.width, field.height);
    FillWords(field, sum, data.GetRawPointer());
    return data;
}

std::unique_ptr<BufferApi::I_Buffer> CreateWordBufferFromRGBField(const RGBField& field, bool sum)
{
    VerifyNotEmpty(field);
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(field.width, field.height, 1, BufferApi::DT_WORD);
    RTE_VERIFY(frame != nullptr, QStringLiteral("Failed to create frame"));
    FillWords(field, sum, static_cast<unsigned short*>(frame->GetImagePlaneData(0)));
    return buffer;
}

std::unique_ptr<BufferApi::I_Buffer> CreateRGBBufferFromRGBField(const RGBField& field)
{
    VerifyNotEmpty(field);
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameRGB32* frame = buffer->CreateRGBFrame(field.width, field.height, 1);
    RTE_VERIFY(frame != nullptr, QStringLiteral("Failed to create frame"));
    // Copies the rows as one block, so the frame's plane must hold them without gaps, 4 bytes per
    // pixel.
    std::memcpy(frame->GetImagePlaneData(0), field.data, std::size_t(field.width) * field.height * 4);
    return buffer;
}

} // namespace DataObjects
