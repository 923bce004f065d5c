#pragma once

#include "Trellis/LinearScale.h"

#include <QString>

namespace SetApi::Private {

// What the meta-data file says about one trace: the key that names its data file, its name and
// the scales that turn raw samples into points and give the axis texts.
struct TraceMetaData
{
    unsigned int deviceDataKey = 0;
    QString name;
    Mv::LinearScale scaleX;
    Mv::LinearScale scaleY;
};

} // namespace SetApi::Private
