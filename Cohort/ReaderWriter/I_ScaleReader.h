#pragma once

#include "Keel/I_Plugin.h"
#include "Trellis/LinearScale.h"

#include <QString>

namespace SetApi {

// The reader plug-in of a scale stream: the X, Y, Z and intensity scales of any image.
class I_ScaleReader : public RTE::I_Plugin
{
public:
    virtual void Open(const QString& basePath) = 0;
    virtual void ReadScales(unsigned int imageIndex, Mv::LinearScale& x, Mv::LinearScale& y, Mv::LinearScale& z,
                            Mv::LinearScale& i) = 0;
    virtual void Close() = 0;
};

} // namespace SetApi
