#pragma once

#include <QObject>
#include <QString>

namespace RTE::Logging {

// Passes diagnostic texts on to the host, but only at the developer visibility level.
class DeveloperInfoText : public QObject
{
    Q_OBJECT

public:
    DeveloperInfoText() = default;

    static DeveloperInfoText& instance();

    void logInfoText(const QString& text);

signals:
    void reportInfoText(const QString& text);
};

} // namespace RTE::Logging
