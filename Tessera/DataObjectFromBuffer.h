#pragma once

#include <memory>

namespace BufferApi {
class I_Buffer;
}

namespace DataObjects {

class ProfileDataList;
class Variant;

// The data object that frame 0 of the buffer calls for: a vector buffer for vector frames,
// an RGB image buffer for RGB frames, an image buffer of frame 0's pixel type for image frames. The buffer is taken
// over and destroyed before the function returns, also when it fails; the object returned
// refers to none of its memory.
std::unique_ptr<Variant> GetDataObjectFromBuffer(std::unique_ptr<BufferApi::I_Buffer> buffer);
// The same for image data, where an image frame marked as a Bayer pattern ("RGBFrame"
// neither empty nor "0") also gives an RGB image buffer.
std::unique_ptr<Variant> GetDataObjectAsRGBFromBuffer(std::unique_ptr<BufferApi::I_Buffer> buffer);
// A new buffer of an image buffer or a vector buffer (masks included), an RGB image
// buffer (RGB frames) or a profile list; empty for every other kind.
std::unique_ptr<BufferApi::I_Buffer> createBufferFromVariant(const Variant& object);
// The profile buffer of the list: the display mode as the one-element integer list
// "PreferredDisplayMode", then the list's attributes; one double frame of height 1 per
// profile that has values, holding the raw values with the x scale and the y scale as
// intensity scale, the profile's attributes and its title as "_Title".
std::unique_ptr<BufferApi::I_Buffer> CreateBufferFromProfileData(const ProfileDataList& list);

} // namespace DataObjects
