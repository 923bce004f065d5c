#pragma once

#include <memory>

namespace DataObjects {

class Mask;

// How an image holds its mask: from the start, or made on first access.
class MaskStrategy
{
public:
    virtual ~MaskStrategy();

    virtual bool IsMaskSpawned() const = 0;

    // The mask, made first where the strategy makes masks on access.
    Mask& ref();
    const Mask& ref() const;
    std::shared_ptr<Mask> sptr() const;

protected:
    MaskStrategy() = default;
    explicit MaskStrategy(std::shared_ptr<Mask> mask);
    // Copies share the source's mask.
    MaskStrategy(const MaskStrategy& other);
    MaskStrategy& operator=(const MaskStrategy& other);

    // Empty until the mask exists; a lazy strategy fills it once, also through const
    // access, and sets its spawned flag only after that, so that the mask is read only
    // once IsMaskSpawned has said so.
    mutable std::shared_ptr<Mask> m_mask;

private:
    virtual std::shared_ptr<Mask> sptr_internal() const = 0;
    virtual const Mask& ref_internal() const = 0;
    virtual Mask& ref_internal() = 0;
};

} // namespace DataObjects
