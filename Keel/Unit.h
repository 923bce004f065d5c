#pragma once

#include <QString>

namespace RTE {

// One unit of a unit set: value in the set's base unit = value in this unit * factor + offset.
struct Unit
{
    Unit() = default;
    Unit(const QString& id_, const QString& label_, double factor_, double offset_)
        : id(id_), label(label_), factor(factor_), offset(offset_)
    {
    }

    QString id;    // compared exactly and case-sensitively
    QString label; // the text shown to a person
    double factor = 1.0;
    double offset = 0.0;
    double sortOrder = 0.0; // listing position, smaller first
};

} // namespace RTE
