#pragma once

#include "Cohort/ReaderWriter/ImageWriter.h"

#include <QString>

namespace SetApi {

// An IMS stream of masks: one byte per pixel of boolean data, never compressed, read back by the
// reader plug-in "Masks".
class MaskWriter : public ImageWriter
{
public:
    MaskWriter(unsigned int width, unsigned int height, unsigned int framesPerImage);
    ~MaskWriter() override;

    QString GetCorrespondingReaderName() const;
    QString GetCorrespondingReaderType() const;
    QString GetFormatDescription() const;
};

} // namespace SetApi
