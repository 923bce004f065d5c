/*
 * Routes each access by IsMaskSpawned: a spawned mask comes straight from m_mask, any other from
 * the derived strategy's internal methods.
 */
#include "Tessera/MaskStrategy.h"

#include "Tessera/Mask.h"

#include <utility>

namespace DataObjects {

MaskStrategy::MaskStrategy(std::shared_ptr<Mask> mask) : m_mask(std::move(mask))
{
}

// Asks for sptr() instead of reading other.m_mask, which may still be empty when the source has
// not spawned its mask.
MaskStrategy::MaskStrategy(const MaskStrategy& other) : m_mask(other.sptr())
{
}

MaskStrategy& MaskStrategy::operator=(const MaskStrategy& other)
{
    if (this != &other)
        m_mask = other.sptr();
    return *this;
}

MaskStrategy::~MaskStrategy() = default;

Mask& MaskStrategy::ref()
{
    return IsMaskSpawned() ? *m_mask : ref_internal();
}

const Mask& MaskStrategy::ref() const
{
    return IsMaskSpawned() ? *m_mask : ref_internal();
}

std::shared_ptr<Mask> MaskStrategy::sptr() const
{
    return IsMaskSpawned() ? m_mask : sptr_internal();
}

} // namespace DataObjects
