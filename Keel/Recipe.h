#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace RTE {

// The record of one recipe, as the recipe list and "meta.xml" keep it.
struct Recipe
{
    QUuid id;
    QString label;
    QString comment;
    bool archived = false;
    QDateTime archivedTime;
    QUuid successor;
    // The recipe's folder inside the recipes folder; empty means "{identifier}".
    QString folderName;
};

} // namespace RTE
