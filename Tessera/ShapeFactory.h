#pragma once

#include "Tessera/ShapeBase.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace DataObjects {

// The process-wide table of shape creators by type identifier. The library fills it at load;
// afterwards it is only read, unless the host registers or clears while no shape is created.
class ShapeFactory
{
public:
    using Creator = std::function<std::unique_ptr<ShapeBase>()>;

    ShapeFactory(const ShapeFactory&) = delete;
    ShapeFactory& operator=(const ShapeFactory&) = delete;

    static ShapeFactory& instance();

    // Returns 0; a refused registration leaves the factory as it was.
    int registerCreator(const QString& typeId, Creator creator);
    // Type identifiers match case-sensitively.
    std::unique_ptr<ShapeBase> createShape(const QString& typeId) const;
    void clear();

private:
    ShapeFactory() = default;
    ~ShapeFactory() = default;

    QHash<QString, Creator> m_creators;
};

} // namespace DataObjects
