#pragma once

#include "Keel/I_Plugin.h"

#include <QFileInfo>
#include <QList>
#include <QSize>
#include <QString>

namespace SetApi {

// A reader plug-in of one stream of frames: opened with the stream's prefix, it loads frames
// into memory that the caller provides and sizes.
class I_RecordingFrameReader : public RTE::I_Plugin
{
public:
    virtual void Open(const QString& prefix) = 0;
    virtual bool IsValidVersion() const = 0;
    virtual unsigned int GetFrameWidth() const = 0;
    virtual unsigned int GetFrameHeight() const = 0;
    virtual QSize frameSize() const = 0;
    virtual unsigned int GetFramesPerImageCount() const = 0;
    virtual unsigned int GetImageCount() const = 0;
    // Width x height 16-bit values.
    virtual void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination) = 0;
    virtual bool IsDataConsistent() const = 0;
    virtual QList<QFileInfo> GetExternalDataFiles() const = 0;
};

// Frames of other pixel types, and frames of several planes. Each destination holds width x
// height values of its type.
class I_ImageFrameReader : public I_RecordingFrameReader
{
public:
    using I_RecordingFrameReader::LoadFrame;

    virtual unsigned int GetFrameDepth() const = 0;
    virtual void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, bool* destination) = 0;
    virtual void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, double* destination) = 0;
    virtual void LoadFrame(unsigned int imageIndex, unsigned int frameIndex, float* destination) = 0;
    virtual void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                           bool* destination) = 0;
    virtual void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                           double* destination) = 0;
    virtual void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                           float* destination) = 0;
    virtual void LoadPlane(unsigned int imageIndex, unsigned int planeIndex, unsigned int frameIndex,
                           unsigned short* destination) = 0;
    virtual bool IsWordData() const = 0;
    virtual bool IsFloatData() const = 0;
    virtual bool IsDoubleData() const = 0;
    virtual bool IsBoolData() const = 0;
};

} // namespace SetApi
