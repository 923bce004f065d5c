#pragma once

#include <QString>

namespace RTE {

// Composes a status line about the process's resources for the host; the line goes nowhere.
class ApplicationLogger
{
public:
    static ApplicationLogger& instance();
    static void log(const QString& first, const QString& second);

    ApplicationLogger& operator=(const ApplicationLogger&) = default;

private:
    ApplicationLogger() = default;
    ApplicationLogger(const ApplicationLogger&) = default;

    void logInternal(const QString& first, const QString& second) const;
};

} // namespace RTE
