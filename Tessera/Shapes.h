#pragma once

#include "Tessera/ShapeBase.h"

#include "Keel/Settings.h"

#include <memory>
#include <vector>

namespace DataObjects {

// A list of shapes stored in one settings node of class "Shapes", one collection child "Shape"
// per shape. Copies share the shape objects.
class Shapes : public Storage::I_SerializableSettings
{
public:
    Shapes() = default;
    Shapes(const Shapes&) = default;
    Shapes& operator=(const Shapes&) = default;

    void Add(std::shared_ptr<ShapeBase> shape);
    const std::vector<std::shared_ptr<ShapeBase>>& GetShapes() const { return m_shapes; }
    unsigned long long GetSize() const { return m_shapes.size(); }
    bool IsEmpty() const { return m_shapes.empty(); }

    // A single plain "Shape" child already in the node is replaced by the collection.
    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // Appends the stored shapes; a node of another class empties the collection. A shape that
    // cannot be created or read is reported on the node and skipped.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    std::vector<std::shared_ptr<ShapeBase>> m_shapes;
};

} // namespace DataObjects
