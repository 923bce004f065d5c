#pragma once

#include <QObject>

namespace Service {

// Announces every change of the visibility level; one process-wide object.
class ServiceLevelChangedSender : public QObject
{
    Q_OBJECT

public:
    static ServiceLevelChangedSender& getInstance();

    void emitVisibilityChanged();

signals:
    void visibilityChanged();

private:
    ServiceLevelChangedSender() = default;
};

} // namespace Service
