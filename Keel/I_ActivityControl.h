#pragma once

#include <QObject>

namespace RTE {

// Through a control the caller cancels a long operation, from any thread; the
// operation polls isCanceled at its checkpoints.
class I_ActivityControl : public QObject
{
    Q_OBJECT

public:
    I_ActivityControl() = default;

    virtual void cancel() = 0;
    virtual bool isCanceled() const = 0;
    virtual void reset() = 0;

signals:
    void canceled() const;
};

} // namespace RTE
