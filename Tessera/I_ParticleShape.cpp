/*
 * Keeps one program-wide map from shape id to creator: Register adds or removes entries, and
 * Create looks up an id and calls its creator.
 */
#include "Tessera/I_ParticleShape.h"

#include "Keel/Exception.h"

namespace DataObjects {

I_ParticleShape::~I_ParticleShape() = default;

void I_ParticleShape::Register(unsigned short id, const Creator& creator)
{
    RTE_VERIFY(id != 0, QStringLiteral("Shape of id 0 not allowed"));
    if (!creator) {
        registry.erase(id);
        return;
    }
    // Replacing a creator takes two calls: an empty one to remove the old entry, then the new one.
    RTE_VERIFY(registry.find(id) == registry.end(),
               QStringLiteral("Shape of id %1 already registered").arg(id));
    registry.emplace(id, creator);
}

std::unique_ptr<I_ParticleShape> I_ParticleShape::Create(unsigned short id)
{
    const auto found = registry.find(id);
    RTE_VERIFY(found != registry.end(), QStringLiteral("Unknown shape of id %1").arg(id));
    return found->second();
}

} // namespace DataObjects
