#pragma once

#include <QString>

#include <map>
#include <vector>

namespace SetApi {
class I_MultiSet;
}

namespace DataObjects {

// The scan parameters read from one sub-set name: the name=value pairs of its file name joined
// by underscores.
class ScanPoint
{
public:
    ScanPoint() = default;
    // Reads the pairs of the text after its last path separator; pieces without exactly one
    // "=" are passed over, and a later pair of the same parameter wins.
    explicit ScanPoint(const QString& name);

    QString name;
    std::map<QString, QString> parameters;
};

// The scan points of a multi-set, one per sub-set in sub-set order.
class ScanParser
{
public:
    explicit ScanParser(const SetApi::I_MultiSet& multiSet);

    std::vector<ScanPoint> GetAllScanPoints() const;
    // The points grouped along one parameter: one block per distinct set of the other
    // parameters, in order of first appearance, holding every point that has those values.
    std::vector<std::vector<ScanPoint>> GetBlocks(const QString& name) const;

private:
    std::vector<ScanPoint> m_points;
};

} // namespace DataObjects
