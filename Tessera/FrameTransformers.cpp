#include "Tessera/FrameTransformers.h"

namespace DataObjects {

// The taken-id message has no closing parenthesis; hosts may match it as it is.
FrameTransformers::FrameTransformers()
    : m_prototypes("Transformer has invalid ID", "Frame transformer '%1' is already registered (id: %2")
{
}

FrameTransformers::~FrameTransformers() = default;

std::optional<std::unique_ptr<FrameTransformer>> FrameTransformers::create(const QString& id) const
{
    return m_prototypes.create(id);
}

bool FrameTransformers::exists(const QString& id) const
{
    return m_prototypes.find(id) != nullptr;
}

QStringList FrameTransformers::ids() const
{
    return m_prototypes.ids();
}

FrameTransformers& frameTransformers()
{
    static FrameTransformers registry;
    return registry;
}

} // namespace DataObjects
