#pragma once

#include "Keel/Point2T.h"

#include <map>
#include <optional>
#include <vector>

namespace DataObjects {

class Attributes;

// The used area of interest of a camera sensor: its corner and its extent.
struct AoiInfo
{
    Math::Point2T<double> position;
    double width = 0.0;
    double height = 0.0;
};

// How transformers record their effect in frame attributes. Each utility checks before it
// writes, so an attribute it refuses stays as it was.

// "FrameProcessing" "0" when missing.
void initFrameProcessing(Attributes& attributes);
// Sets bit 0 to 31 of the unsigned bit set "FrameProcessing", which must exist.
void setFrameProcessingBit(Attributes& attributes, unsigned int bit);
// Records the geometric change once: the same code again is accepted, another one refused.
void setFrameRotation(Attributes& attributes, int code);
// "RGBFrame" replaced by the value that formatMap gives for its colour format.
void adjustRGBFrame(Attributes& attributes, std::map<int, int> formatMap);
// Width and height of "RealFrameSize" exchanged.
void swapRealFrameSize(Attributes& attributes);
// Whether the guard "Acq.AttributesTransformed" is missing or not 0: nothing is to be recorded.
bool attributesAlreadyTransformed(const Attributes& attributes);
// Sets the guard from 0 to "1"; throws when it is missing or not 0.
void markAttributesTransformed(Attributes& attributes);
// "AOIused" as four int, from a list of any number kind (fractions truncated toward zero);
// empty when missing, not a list of four numbers, or beyond int.
std::optional<std::vector<int>> getIntegerAoiUsed(const Attributes& attributes);
void setIntegerAoiUsed(Attributes& attributes, const std::vector<int>& value);

// Whether the frame's processing forbids an "AOIused": bit 2 of "FrameProcessing",
// or "CorrectionMode" "1".
bool isAoiUsedSuppressed(const Attributes& attributes);

// "AOIused" as x, y, width, height (and any further values of a stored list); 0, 0, 1, 1
// when missing or unreadable. Width and height are never below 2^-10.
std::vector<double> GetAOIusedList(const Attributes& attributes);
AoiInfo GetAOIused(const Attributes& attributes);
void GetAOIused(const Attributes& attributes, Math::Point2T<double>& position, double& width, double& height);

// Replaces "AOIused": a list of int when all four values are whole numbers, else of double.
// The default 0, 0, 1, 1 is not stored, and a suppressed frame keeps none.
void SetAOIused(Attributes& attributes, const AoiInfo& info);
// The first four values as x, y, width, height; fewer than four remove "AOIused".
template <class T>
void SetAOIused(Attributes& attributes, const std::vector<T>& values);

extern template void SetAOIused<int>(Attributes&, const std::vector<int>&);
extern template void SetAOIused<float>(Attributes&, const std::vector<float>&);
extern template void SetAOIused<double>(Attributes&, const std::vector<double>&);

// Width times xFactor, height times yFactor; the corner stays.
void ScaleAOIusedByFactor(Attributes& attributes, double xFactor, double yFactor);

bool hasAOIused(const Attributes& attributes);

} // namespace DataObjects
