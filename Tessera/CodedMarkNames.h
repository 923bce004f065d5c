/*
 * Holds name strings for coded markers; CodedMark::getAttributeName returns CodedMarker, so
 * editing that text changes the attribute name its callers get.
 */
#pragma once

#include <string>

namespace DataObjects::CodedMarkNames {

const std::string CodedMarkerList = "CodedMarkerList";
const std::string BufferIndex = "BufferIndex";
const std::string FrameIndex = "FrameIndex";
const std::string CodedMarker = "CodedMarker";
const std::string MarkerId = "MarkerId";
const std::string MarkerPositions = "MarkerPositions";
const std::string Position = "Position";
const std::string Version = "Version";
const std::string FormatVersion = "1.0";

} // namespace DataObjects::CodedMarkNames
