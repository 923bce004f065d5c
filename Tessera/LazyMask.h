#pragma once

#include "Tessera/MaskStrategy.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace DataObjects {

class Mask;

// A mask strategy that makes its mask on first access, once, from any number of threads.
class LazyMask : public MaskStrategy
{
public:
    // With initialize the mask made later is all valid; otherwise its elements are not set.
    LazyMask(unsigned int width, unsigned int height, bool initialize);
    LazyMask(const LazyMask&) = delete;
    LazyMask& operator=(const LazyMask&) = delete;
    ~LazyMask() override;

    bool IsMaskSpawned() const override;
    // A mask made later is all valid; no effect once it exists.
    void initializeLater();

private:
    std::shared_ptr<Mask> sptr_internal() const override;
    const Mask& ref_internal() const override;
    Mask& ref_internal() override;
    void Spawn() const;

    unsigned int m_width;
    unsigned int m_height;
    bool m_initialize;
    mutable std::mutex m_mutex;
    mutable std::atomic<bool> m_spawned{false};
};

} // namespace DataObjects
