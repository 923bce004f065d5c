#include "Stratum/I_FrameImage.h"

namespace BufferApi {

const std::string I_FrameImage::COMPONENT_PIXEL = "PIXEL";
const std::string I_FrameImage::FT_IMAGE = "FT_IMAGE";

} // namespace BufferApi
