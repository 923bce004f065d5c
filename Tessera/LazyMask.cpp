/*
 * Delays making a mask until an accessor needs it. Every internal accessor goes through Spawn,
 * which builds the mask under a mutex and announces it by an atomic flag; asking whether it is
 * spawned creates nothing.
 */
#include "Tessera/LazyMask.h"

#include "Tessera/Mask.h"

namespace DataObjects {

LazyMask::LazyMask(unsigned int width, unsigned int height, bool initialize)
    : m_width(width)
    , m_height(height)
    , m_initialize(initialize)
{
}

LazyMask::~LazyMask() = default;

bool LazyMask::IsMaskSpawned() const
{
    return m_spawned.load(std::memory_order_acquire);
}

void LazyMask::initializeLater()
{
    m_initialize = true;
}

void LazyMask::Spawn() const
{
    if (m_spawned.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have made the mask while this one waited for the lock; without this
    // second test it would be replaced after being handed out.
    if (m_spawned.load(std::memory_order_relaxed))
        return;
    auto mask = m_initialize ? std::make_shared<Mask>(m_width, m_height, true)
                             : std::make_shared<Mask>(m_width, m_height);
    m_mask = std::move(mask);
    // The mask is stored before the flag: whoever sees the flag sees the whole mask.
    m_spawned.store(true, std::memory_order_release);
}

std::shared_ptr<Mask> LazyMask::sptr_internal() const
{
    Spawn();
    return m_mask;
}

const Mask& LazyMask::ref_internal() const
{
    Spawn();
    return *m_mask;
}

Mask& LazyMask::ref_internal()
{
    Spawn();
    return *m_mask;
}

} // namespace DataObjects
