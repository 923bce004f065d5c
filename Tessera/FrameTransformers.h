#pragma once

#include "Tessera/FrameTransformer.h"
#include "Tessera/Prototypes.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace DataObjects {

// One default-constructed prototype of each transformer class, in the order of
// registration, looked up by exact identifier. No lock: filled while the library loads and
// only read afterwards.
class FrameTransformers
{
public:
    FrameTransformers();
    FrameTransformers(const FrameTransformers&) = delete;
    FrameTransformers& operator=(const FrameTransformers&) = delete;
    ~FrameTransformers();

    // A clone of the prototype in its default state; empty when no prototype has the id.
    std::optional<std::unique_ptr<FrameTransformer>> create(const QString& id) const;
    bool exists(const QString& id) const;
    // The identifiers in registration order.
    QStringList ids() const;

    // Adds a default-constructed T; throws for an empty or taken identifier and then leaves
    // the registry as it was.
    template <class T>
    int registerTransformer()
    {
        m_prototypes.add(std::make_unique<T>());
        return 0;
    }

private:
    Private::Prototypes<FrameTransformer> m_prototypes;
};

// The process-wide registry, created on first use.
FrameTransformers& frameTransformers();

} // namespace DataObjects
