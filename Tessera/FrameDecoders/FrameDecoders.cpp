/*
 * Registers decoders as prototypes and hands out clones, so a caller's decoder is independent of
 * the registry. Lookups go straight to the Prototypes member, which gets the texts of its two
 * refusals on construction.
 */
#include "Tessera/FrameDecoders/FrameDecoders.h"

#include "Keel/Exception.h"

namespace DataObjects::FrameDecoder {

// The taken-id message has no closing parenthesis; hosts may match it as it is.
FrameDecoders::FrameDecoders()
    : m_decoders("Decoder has invalid ID", "Frame decoder '%1' is already registered (id: %2")
{
}

FrameDecoders::~FrameDecoders() = default;

std::optional<std::unique_ptr<I_FrameDecoder>> FrameDecoders::create(const QString& id) const
{
    return m_decoders.create(id);
}

bool FrameDecoders::exists(const QString& id) const
{
    return m_decoders.find(id) != nullptr;
}

QStringList FrameDecoders::ids() const
{
    return m_decoders.ids();
}

int FrameDecoders::deregisterDecoder(const QString& id)
{
    // Tested first so that an empty id gets its own message.
    if (id.isEmpty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("ID must not be empty"));
    if (!m_decoders.remove(id))
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("No frame decoder with id '%1' has been registered").arg(id));
    return 0;
}

FrameDecoders& frameDecoders()
{
    // The language makes this construction happen once even when several threads call first; later
    // changes get no such protection.
    static FrameDecoders registry;
    return registry;
}

} // namespace DataObjects::FrameDecoder
