/*
 * Stores a mixed collection of shapes in a settings node and rebuilds it. Each shape writes its
 * own child node, marked with its type identifier; reading hands that identifier to ShapeFactory
 * to get an object of the right kind, which then reads its fields from the child.
 */
#include "Tessera/Shapes.h"

#include "Tessera/ShapeFactory.h"

#include "Keel/Exception.h"

namespace DataObjects {

namespace {
const QString collectionClass = QStringLiteral("Shapes");
const QString shapeKey = QStringLiteral("Shape");
} // namespace

void Shapes::Add(std::shared_ptr<ShapeBase> shape)
{
    m_shapes.push_back(std::move(shape));
}

Storage::Settings& Shapes::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(collectionClass);
    // A plain child would keep every shape out of the collection.
    if (!m_shapes.empty() && node.Contains(shapeKey) && !node.IsCollection(shapeKey))
        node.Remove(shapeKey);
    for (const auto& shape : m_shapes)
        shape->SerializeTo(*node.AppendCollectionNode(shapeKey));
    return node;
}

void Shapes::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(collectionClass)) {
        m_shapes.clear();
        return;
    }
    const unsigned long long count = node.Count(shapeKey);
    for (unsigned long long i = 0; i < count; ++i) {
        const QString typeId = node.GetClass(shapeKey, i);
        try {
            std::shared_ptr<ShapeBase> shape = ShapeFactory::instance().createShape(typeId);
            if (node.Contains(shapeKey) && node.IsCollection(shapeKey) && i < node.Count(shapeKey))
                shape->DeserializeFrom(*node.GetCollectionNode(shapeKey, i));
            // Reached only when creating and reading have both succeeded. A shape that throws an
            // RTE::Exception is reported on the node and left out, and the loop goes on with the
            // next one.
            m_shapes.push_back(std::move(shape));
        } catch (const RTE::Exception& error) {
            node.Report(error.message());
        }
    }
}

} // namespace DataObjects
