/*
 * Defines name strings, of which each including source file gets its own copy.
 */
#pragma once

#include <string>

namespace DataObjects {

const std::string frameProcessingName = "FrameProcessing";
const std::string frameRotationName = "FrameRotation";
const std::string aoiUsedName = "AOIused";

} // namespace DataObjects
