#pragma once

#include "Keel/I_Plugin.h"

#include <QSize>
#include <QString>

namespace SetApi {

// A reader of one mask per frame, one byte per pixel (0 invalid, anything else valid), opened
// with the stream's prefix. No plug-in of this kind is registered by the library.
class I_MaskReader : public RTE::I_Plugin
{
public:
    virtual void Open(const QString& prefix) = 0;
    virtual bool IsValidVersion() const = 0;
    virtual unsigned int GetFramesPerImageCount() const = 0;
    virtual unsigned int GetImageCount() const = 0;
    virtual QSize frameSize() const = 0;
    // Fills frameSize() bytes, row by row.
    virtual void LoadMask(unsigned int imageIndex, unsigned int frameIndex, unsigned char* destination) = 0;
};

} // namespace SetApi
