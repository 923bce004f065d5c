#pragma once

#include <QString>

namespace SetApi {

// One scan value of a multi-set's sub-set. Values compare and order by name only.
class ScanValueInfo
{
public:
    ScanValueInfo() = default;
    ScanValueInfo(QString name, QString label, QString value, QString unit);

    bool operator==(const ScanValueInfo& other) const;
    bool operator!=(const ScanValueInfo& other) const;
    // Case-sensitive order of the names' UTF-16 code units.
    bool operator<(const ScanValueInfo& other) const;

    QString name;
    QString label;
    QString value;
    QString unit;
};

} // namespace SetApi
