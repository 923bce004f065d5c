/*
 * Serves a mask that exists from construction on, held in the base class's shared pointer. The
 * accessors dereference that pointer without a test, so every constructor and assignment has to
 * leave it filled.
 */
#include "Tessera/InstantMask.h"

#include "Tessera/Mask.h"

#include <utility>

namespace DataObjects {

namespace {

std::shared_ptr<Mask> NewMask(unsigned int width, unsigned int height, bool valid)
{
    return valid ? std::make_shared<Mask>(width, height, true) : std::make_shared<Mask>(width, height);
}

} // namespace

InstantMask::InstantMask(Mask&& mask) : MaskStrategy(std::make_shared<Mask>(std::move(mask)))
{
}

InstantMask::InstantMask(unsigned int width, unsigned int height, bool valid)
    : MaskStrategy(NewMask(width, height, valid))
{
}

InstantMask::InstantMask(std::shared_ptr<Mask> mask) : MaskStrategy(std::move(mask))
{
}

InstantMask::InstantMask(const InstantMask& other) = default;

// Copies the pointer instead of moving it: the source keeps sharing the mask, and its accessors
// still have something to dereference.
InstantMask::InstantMask(InstantMask&& other) noexcept : MaskStrategy(other.m_mask)
{
}

InstantMask& InstantMask::operator=(const InstantMask& other) = default;

InstantMask& InstantMask::operator=(InstantMask&& other) noexcept
{
    m_mask = other.m_mask;
    return *this;
}

InstantMask::~InstantMask() = default;

bool InstantMask::IsMaskSpawned() const
{
    return true;
}

std::shared_ptr<Mask> InstantMask::sptr_internal() const
{
    return m_mask;
}

const Mask& InstantMask::ref_internal() const
{
    return *m_mask;
}

Mask& InstantMask::ref_internal()
{
    return *m_mask;
}

} // namespace DataObjects
