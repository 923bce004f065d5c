/*
 * Defines frame-size name strings, of which each including source has its own copy.
 */
#pragma once

#include <string>

namespace DataObjects {

const std::string realFrameSizeName = "RealFrameSize";
const std::string cameraMaxNxName = "CameraMaxNx";
const std::string cameraMaxNyName = "CameraMaxNy";

} // namespace DataObjects
