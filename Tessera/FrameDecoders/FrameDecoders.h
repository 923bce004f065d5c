#pragma once

#include "Tessera/FrameDecoders/I_FrameDecoder.h"
#include "Tessera/Prototypes.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace DataObjects::FrameDecoder {

// The decoders known by identifier, in the order of registration, at most one per
// identifier. Identifiers compare exactly. No lock: filled while the library loads and only
// read afterwards; a host that changes it does so while no other thread uses it.
class FrameDecoders
{
public:
    FrameDecoders();
    FrameDecoders(const FrameDecoders&) = delete;
    FrameDecoders& operator=(const FrameDecoders&) = delete;
    ~FrameDecoders();

    // A clone of the decoder of that identifier; empty when none is registered.
    std::optional<std::unique_ptr<I_FrameDecoder>> create(const QString& id) const;
    bool exists(const QString& id) const;
    // The identifiers in registration order.
    QStringList ids() const;
    // Removes and destroys the decoder of that identifier; throws for an empty or unknown one.
    int deregisterDecoder(const QString& id);

    // Registers a new decoder of class T; throws for an empty or taken identifier and then
    // leaves the registry as it was.
    template <class T>
    int registerDecoder()
    {
        m_decoders.add(std::make_unique<T>());
        return 0;
    }

private:
    Private::Prototypes<I_FrameDecoder> m_decoders;
};

// The process-wide registry, created on first use.
FrameDecoders& frameDecoders();

} // namespace DataObjects::FrameDecoder
