#pragma once

#include "Keel/Point2T.h"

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
