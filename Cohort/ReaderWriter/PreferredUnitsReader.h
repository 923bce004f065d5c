#pragma once

#include "Keel/PreferredUnits.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace SetApi::Private {

// Loads a ".units" file into a map from image index to the preferred units of that image.
class PreferredUnitsReader
{
public:
    explicit PreferredUnitsReader(const QString& basePath);
    PreferredUnitsReader(const PreferredUnitsReader&) = delete;
    PreferredUnitsReader& operator=(const PreferredUnitsReader&) = delete;

    static bool exists(const QString& fileName);
    QString fileName() const { return m_fileName; }

    // Replaces the map by the records of the file; records read before a failure stay.
    void load();
    RTE::PreferredUnits& preferredUnits(unsigned int index);

private:
    QString m_fileName;
    // Held in place: a copy of preferred units keeps only the targets the filter shows.
    std::map<std::uint64_t, std::unique_ptr<RTE::PreferredUnits>> m_units;
};

} // namespace SetApi::Private
