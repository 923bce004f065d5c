#pragma once

#include <QString>

namespace RTE {

// A manual and a named destination inside it.
class ManualInfo
{
public:
    explicit ManualInfo(const QString& manual = QString(), const QString& destination = QString())
        : manual(manual), destination(destination)
    {
    }

    QString manual;
    QString destination;
};

} // namespace RTE
