#pragma once

#include <QObject>

namespace RTE::Parameter {

// A plain Qt object that serves as the context object of signal connections to parameter nodes;
// destroying it ends those connections.
class LegacySignalBridge : public QObject
{
    Q_OBJECT

public:
    LegacySignalBridge();
    ~LegacySignalBridge() override;
};

} // namespace RTE::Parameter
