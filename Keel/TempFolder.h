#pragma once

#include <QString>

namespace RTE {

// A scratch folder of its own, removed with everything in it on destruction.
class TempFolder
{
public:
    // Under parent, or under the process's temporary folder when parent is empty.
    explicit TempFolder(const QString& parent = QString());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    QString GetPath() const { return m_path; }

    // "yyyyMMdd_hhmmsszzz_" and a pseudo-random number.
    static QString getRandomFileName();

private:
    QString m_path;
    bool m_created = false;
};

} // namespace RTE
