#pragma once

#include "Tessera/Attribute.h"
#include "Tessera/AttributesContainer.h"

#include "Keel/Size2T.h"

#include <QSize>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DataObjects {

class Attributes;
class ImageBufferVariant;
class ImageVariant;
class ImageVolumeVariant;
struct GlobalAndFrameAttributes;
class VectorBuffer;
class VectorField;
class VectorVolume;

// One set per frame, in frame order.
using FrameAttributesList = std::vector<AttributesContainer>;

struct CameraLabelAndNumber
{
    std::string label;
    int number = 0;
};

// The first run of digits in the value's text, with one leading hyphen as its sign; the
// default when there is none or it does not convert (two hyphens, beyond 32 bits).
int GetCameraNumber(const Attribute& attribute, int defaultValue);
// The same for "CameraName".
int GetCameraNumber(const Attributes& attributes, int defaultValue);
bool CouldBeValidCameraNumber(const Attribute& attribute);
bool ContainsValidCameraNumber(const Attributes& attributes);
// The numbers of the ":"-separated pieces of "CameraName", unsigned, each once; a piece
// stops at its first letter.
std::vector<int> GetCameraNumbers(const Attributes& attributes);
// Of every frame, in order of first appearance, each once.
std::vector<int> GetCameraNumbers(const FrameAttributesList& frames);
// The same on the attributes of a vector field or volume, and over the frames of a vector buffer.
int GetCameraNumber(const VectorField& field, int defaultValue);
int GetCameraNumber(const VectorVolume& volume, int defaultValue);
std::vector<int> GetCameraNumbers(const VectorBuffer& buffer);
// "Acq.Camera.Label", else "Camera " and the camera number (-1 without one).
std::string GetCameraLabel(const Attributes& attributes);
std::vector<CameraLabelAndNumber> GetCameraLabelsAndNumber(const FrameAttributesList& frames);
std::map<unsigned int, int> createFrameIndexToCameraMapping(const FrameAttributesList& frames);

// No two frames share a camera number (frames without one share -1).
bool isSingleExposure(const FrameAttributesList& frames);
bool isSingleExposure(const GlobalAndFrameAttributes& attributes);

// "Acq.Camera.Spectrum" holds the element "IR" of its comma-separated list.
bool hasIRAttribute(const Attributes& attributes);
std::vector<unsigned int> indicesOfIRFrames(const FrameAttributesList& frames);
std::vector<unsigned int> indicesOfNonIRFrames(const FrameAttributesList& frames);
std::vector<int> getIRCameraNumbers(const FrameAttributesList& frames);
std::vector<int> getNonIRCameraNumbers(const FrameAttributesList& frames);

// "Acq.Camera.ConversionFactor" and "Acq.Camera.Noise"; the default when missing or unreadable.
double getConversionFactor(const Attributes& attributes, double defaultValue);
double getReadOutNoise(const Attributes& attributes, double defaultValue);

// The first decimal number of the value's text, micrometres given in millimetres; the default
// without one. A number behind two hyphens throws boost::bad_lexical_cast.
double GetCameraPixelSizeInMm(const Attribute& attribute, double defaultValue);
double GetCameraPixelSizeInMm(const Attributes& attributes, double defaultValue);

// Named "RealFrameSize" and an Int32List of at least two entries.
bool IsValidRealFrameSizeAttribute(const Attribute& attribute);
bool ContainsValidRealFrameSizeAttribute(const Attributes& attributes);
// Width and height of a valid attribute; the fallback otherwise, also for a negative entry.
Math::Size2T<unsigned int> GetRealFrameSize(const Attribute& attribute, const Math::Size2T<unsigned int>& fallback);
Math::Size2T<unsigned int> GetRealFrameSize(const Attributes& attributes,
                                            const Math::Size2T<unsigned int>& fallback);
// Only a list of exactly two entries.
std::optional<QSize> getRealFrameSize(const Attributes& attributes);
void setRealFrameSize(Attributes& attributes, const Math::Size2T<unsigned int>& size);
void setRealFrameSize(Attributes& attributes, const QSize& size);

bool ContainsValidSensorSizeAttributes(const Attributes& attributes);
// "CameraMaxNx" and "CameraMaxNy" read as integers over the fallback's sides; a side that is
// missing, unreadable or negative keeps the fallback.
Math::Size2T<unsigned int> GetFullSensorSize(const Attribute& width, const Attribute& height,
                                             const Math::Size2T<unsigned int>& fallback);
Math::Size2T<unsigned int> GetFullSensorSize(const Attributes& attributes,
                                             const Math::Size2T<unsigned int>& fallback);

// The same readings on data objects: an image's attribute set, a volume's (that of its
// plane 0) and, frame by frame, a buffer's frame volumes'.
int GetCameraNumber(const ImageVariant& image, int defaultValue);
int GetCameraNumber(const ImageVolumeVariant& volume, int defaultValue);
// GetCameraNumber of every frame; frames without a number are left out; each number once.
std::vector<int> GetCameraNumbers(const ImageBufferVariant& buffer);
std::string GetCameraLabel(const ImageVariant& image);
std::string GetCameraLabel(const ImageVolumeVariant& volume);
std::vector<std::string> GetCameraLabels(const ImageBufferVariant& buffer);
std::map<unsigned int, int> createFrameIndexToCameraMapping(const ImageBufferVariant& buffer);
bool isSingleExposure(const ImageBufferVariant& buffer);
// An earlier frame has the frame's camera number; false for a frame without one or beyond the count.
bool isSecondExposure(const ImageBufferVariant& buffer, unsigned int frameIndex);
std::vector<unsigned int> indicesOfIRFrames(const ImageBufferVariant& buffer);
std::vector<unsigned int> indicesOfNonIRFrames(const ImageBufferVariant& buffer);
std::vector<int> getNonIRCameraNumbers(const ImageBufferVariant& buffer);
double getConversionFactor(const ImageVariant& image, double defaultValue);
double getReadOutNoise(const ImageVariant& image, double defaultValue);
double GetCameraPixelSizeInMm(const ImageVariant& image, double defaultValue);
// Over the image's size, each side limited to the image's; a volume without planes gives 0 x 0.
Math::Size2T<unsigned int> GetRealFrameSize(const ImageVariant& image);
Math::Size2T<unsigned int> GetRealFrameSize(const ImageVolumeVariant& volume);
Math::Size2T<unsigned int> GetFullSensorSize(const ImageVariant& image);
Math::Size2T<unsigned int> GetFullSensorSize(const ImageVolumeVariant& volume);

} // namespace DataObjects
