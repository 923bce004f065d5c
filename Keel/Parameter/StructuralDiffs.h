#pragma once

#include <QList>
#include <QString>

namespace RTE::Parameter {

class C_Tree;

// How two trees differ in structure: the paths of the nodes that each one lacks.
struct StructuralDiffs
{
    StructuralDiffs(const C_Tree& sourceTree, C_Tree& targetTree) : source(sourceTree), target(targetTree) {}

    bool empty() const { return missingInSource.isEmpty() && missingInTarget.isEmpty(); }

    const C_Tree& source;
    QList<QString> missingInSource;
    C_Tree& target;
    QList<QString> missingInTarget;
};

} // namespace RTE::Parameter
