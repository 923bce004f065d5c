#pragma once

#include "Tessera/FrameTransformer.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace DataObjects {

// The transformers that turn one decoded frame into the frame of its image, at most one
// per category and kept in category order, whatever the order of adding. A value: copies
// clone every transformer, and with and without give new chains.
class FrameTransformerChain
{
public:
    FrameTransformerChain();
    FrameTransformerChain(const FrameTransformerChain& other);
    FrameTransformerChain(FrameTransformerChain&& other) noexcept;
    // Clones everything first, so a failing clone leaves this chain as it was.
    FrameTransformerChain& operator=(const FrameTransformerChain& other);
    FrameTransformerChain& operator=(FrameTransformerChain&& other) noexcept;
    ~FrameTransformerChain();

    // A chain with the transformer put in at its category's place, replacing one of the same
    // category; throws for a null pointer. A chain that is going away gives its transformers to
    // the new one instead of their clones.
    FrameTransformerChain with(std::unique_ptr<FrameTransformer> transformer) const&;
    FrameTransformerChain with(std::unique_ptr<FrameTransformer> transformer) &&;
    FrameTransformerChain without(FrameTransformer::Category category) const;

    // The frame moved through every transformer in chain order.
    FrameData transformed(FrameData&& frame) const;
    QSize transformed(const QSize& size) const;
    // Lets every transformer record its effect, once per attribute set: only while the guard
    // "Acq.AttributesTransformed" is 0, which it then sets to "1".
    void update(Attributes& attributes) const;
    void forEachTransformer(std::function<void(const FrameTransformer&)> function) const;

    std::size_t size() const { return m_transformers.size(); }
    bool empty() const { return m_transformers.empty(); }

private:
    using Transformers = std::vector<std::unique_ptr<FrameTransformer>>;

    static Transformers clonesOf(const Transformers& transformers);
    // Puts the transformer in at its category's place, replacing one of the same category.
    void put(std::unique_ptr<FrameTransformer> transformer);
    void drop(FrameTransformer::Category category);

    Transformers m_transformers;
};

} // namespace DataObjects
