/*
 * Keeps the name of a shape, compares it and moves it to and from a settings node whose class is
 * the shape's type identifier.
 */
#include "Tessera/ShapeBase.h"

namespace DataObjects {

namespace {
const QString nameKey = QStringLiteral("Name");
}

QString ShapeBase::GetName() const
{
    return m_name;
}

void ShapeBase::SetName(const QString& name)
{
    m_name = name;
}

bool ShapeBase::operator==(const I_Shape& other) const
{
    // The pointer cast yields null for an I_Shape that is no ShapeBase, which then counts as
    // unequal instead of throwing.
    const auto* shape = dynamic_cast<const ShapeBase*>(&other);
    return shape != nullptr && m_name == shape->m_name;
}

bool ShapeBase::operator!=(const I_Shape& other) const
{
    // Goes through the virtual operator==, so a derived comparison is followed here too.
    return !(*this == other);
}

Storage::Settings& ShapeBase::SerializeTo(Storage::Settings& node) const
{
    node.Set(nameKey, m_name);
    node.SetClass(GetTypeId());
    return node;
}

void ShapeBase::DeserializeFrom(const Storage::Settings& node)
{
    if (node.IsClass(GetTypeId()))
        m_name = node.Get(nameKey, QString());
    else
        m_name.clear();
}

} // namespace DataObjects
