#pragma once

#include "Tessera/MaskStrategy.h"

#include <memory>

namespace DataObjects {

class Mask;

// A mask strategy that holds its mask from the start; copies share it.
class InstantMask : public MaskStrategy
{
public:
    explicit InstantMask(Mask&& mask);
    // With valid false the elements are not set.
    InstantMask(unsigned int width, unsigned int height, bool valid);
    // The mask given, shared with the caller; it must not be empty.
    explicit InstantMask(std::shared_ptr<Mask> mask);
    InstantMask(const InstantMask& other);
    InstantMask(InstantMask&& other) noexcept;
    InstantMask& operator=(const InstantMask& other);
    InstantMask& operator=(InstantMask&& other) noexcept;
    ~InstantMask() override;

    bool IsMaskSpawned() const override;

private:
    std::shared_ptr<Mask> sptr_internal() const override;
    const Mask& ref_internal() const override;
    Mask& ref_internal() override;
};

} // namespace DataObjects
