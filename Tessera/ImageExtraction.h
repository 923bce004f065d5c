#pragma once

#include <memory>
#include <vector>

namespace DataObjects {

class ImageDataVariant;
class ImageVariant;
class ImageVolumeVariant;

// Cuts through a volume along one axis plane, at an index of the third axis. Each cut
// is an independent image of the volume's pixel type with copies of the voxels, their
// validity, the scales and the attributes; its Z scale is the cut axis's scale with the
// offset moved to the physical coordinate of the cut. Only the XY cut keeps scalar fields.
// An index past the volume raises RTE::OutOfRangeError.
std::unique_ptr<ImageVariant> ExtractXYImage(const ImageVolumeVariant& volume, unsigned int z);
// Width x depth: pixel (i, j) is voxel (i, y, j).
std::unique_ptr<ImageVariant> ExtractXZImage(const ImageVolumeVariant& volume, unsigned int y);
// Height x depth: pixel (i, j) is voxel (x, i, j).
std::unique_ptr<ImageVariant> ExtractYZImage(const ImageVolumeVariant& volume, unsigned int x);
// Depth x height, the YZ cut transposed: pixel (i, j) is voxel (x, j, i).
std::unique_ptr<ImageVariant> ExtractZYImage(const ImageVolumeVariant& volume, unsigned int x);

// Row y of the block as double values; empty for a row past the last.
std::vector<double> getImageDataLine(const ImageDataVariant& data, unsigned int y);

} // namespace DataObjects
