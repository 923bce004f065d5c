#pragma once

#include <QString>

#include <memory>

namespace DataObjects {

class FloatFrame;
class FrameData;

// One frame as an image file: plane 0 of frame 0 of a buffer file (IM7 unless the path's
// suffix names another type; a path without suffix gets ".im7"). Calibration images are
// stored this way.
namespace FrameDataIo {

// The frame of 16-bit unsigned pixels stored at path; empty when the image holds another
// pixel type. Read errors pass through.
std::unique_ptr<FrameData> loadWord(const QString& path);
// The same for float pixels.
std::unique_ptr<FloatFrame> loadFloat(const QString& path);
// Writes the frame's own pixels, without a copy; the file's folder is created.
void save(const QString& path, const FrameData& frame);
void save(const QString& path, const FloatFrame& frame);

} // namespace FrameDataIo

} // namespace DataObjects
