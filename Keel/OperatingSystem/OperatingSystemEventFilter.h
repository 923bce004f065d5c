#pragma once

#include <QAbstractNativeEventFilter>

namespace RTE {

// Turns the platform's power and end-of-session messages into the service's signals; every
// message still goes on to Qt.
class OperatingSystemEventFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

} // namespace RTE
