#pragma once

#include "Tessera/GlobalAndFrameAttributes.h"

#include "Keel/HierarchyPath.h"

#include <QString>

namespace DataObjects {

// How an attribute name is shown: label, units, display level, who may see it and texts
// about it, as the attribute dictionary describes it.
struct AttributeDescriptor
{
    QString name;
    QString label;
    // The unit in which values are stored (a unit id of the unit registry).
    QString unit;
    // The unit in which values are shown; starts as unit.
    QString displayUnit;
    bool unitSwitch = false;
    // Lowest user level that sees the entry: 0 everybody, 1 service, 2 developer.
    unsigned int visibility = 0;
    // None fits every scope.
    AttributeScope scope = AttributeScope::None;
    RTE::HierarchyPath level;
    QString tip;
    QString description;
    QString developerInfo;
    // Read from the dictionary file and valid for the current project type.
    bool active = false;
    QString visualizer = QStringLiteral("text");
    // Empty: any project.
    QString project;

    // The value text with its stored unit removed, converted into the display unit where
    // the units allow, followed by the unit in which it is now given.
    QString getFormattedValue(const QString& value) const;
    // Whether the current user level sees the entry.
    bool isVisible() const;
};

} // namespace DataObjects
