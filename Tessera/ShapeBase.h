#pragma once

#include "Tessera/I_Shape.h"

#include "Keel/Settings.h"

#include <memory>

namespace DataObjects {

// The named part of every shape and its settings form: "Name" and the node's class.
class ShapeBase : public I_Shape, public Storage::I_SerializableSettings
{
public:
    ShapeBase() = default;
    ShapeBase(const ShapeBase&) = default;
    ShapeBase& operator=(const ShapeBase&) = default;

    QString GetName() const override;
    void SetName(const QString& name) override;
    // Equal names of two shapes; each kind adds its own fields.
    bool operator==(const I_Shape& other) const override;
    bool operator!=(const I_Shape& other) const override;

    // A new shape of the same kind, without the name.
    virtual std::unique_ptr<ShapeBase> Clone() const = 0;

    Storage::Settings& SerializeTo(Storage::Settings& node) const override;
    // The name is read only from a node of the shape's own class; otherwise it is cleared.
    void DeserializeFrom(const Storage::Settings& node) override;

private:
    QString m_name;
};

} // namespace DataObjects
