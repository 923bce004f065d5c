#pragma once

#include <QObject>
#include <QString>

namespace RTE {

// Through a feedback a long operation reports its progress in percent (0 to 100)
// and short messages.
class I_ActivityFeedback : public QObject
{
    Q_OBJECT

public:
    I_ActivityFeedback() = default;

    virtual void reportProgress(double percent) = 0;
    virtual void reportMessage(const QString& message) = 0;

signals:
    void progressReported(double progress);
    void messageReported(const QString& message);
};

namespace Private {

// Values above 100 become 100 and below 0 become 0; anything else (also a NaN) stays.
inline double ClampPercentage(double value)
{
    if (value > 100.0)
        return 100.0;
    if (value < 0.0)
        return 0.0;
    return value;
}

} // namespace Private

} // namespace RTE
