/*
 * Keeps an ordered list of frame transformers and runs frames, sizes and attributes through it.
 * Every change goes through put or drop, which together keep the categories sorted and unique;
 * with and without apply them to a chain that is handed back. Running a frame or a size feeds each
 * step's result to the next, while update lets the steps write to one shared attribute set.
 */
#include "Tessera/FrameTransformerChain.h"

#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformerUtils.h"

#include "Keel/Exception.h"

#include <algorithm>

namespace DataObjects {

FrameTransformerChain::FrameTransformerChain() = default;

FrameTransformerChain::FrameTransformerChain(const FrameTransformerChain& other)
    : m_transformers(clonesOf(other.m_transformers))
{
}

FrameTransformerChain::FrameTransformerChain(FrameTransformerChain&& other) noexcept = default;

FrameTransformerChain& FrameTransformerChain::operator=(const FrameTransformerChain& other)
{
    if (this != &other)
        m_transformers = clonesOf(other.m_transformers);
    return *this;
}

FrameTransformerChain& FrameTransformerChain::operator=(FrameTransformerChain&& other) noexcept = default;

FrameTransformerChain::~FrameTransformerChain() = default;

FrameTransformerChain FrameTransformerChain::with(std::unique_ptr<FrameTransformer> transformer) const&
{
    // The copy is a temporary, so this call picks the overload below, which changes the copy and
    // moves it out.
    return FrameTransformerChain(*this).with(std::move(transformer));
}

FrameTransformerChain FrameTransformerChain::with(std::unique_ptr<FrameTransformer> transformer) &&
{
    put(std::move(transformer));
    return std::move(*this);
}

void FrameTransformerChain::put(std::unique_ptr<FrameTransformer> transformer)
{
    if (!transformer)
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Cannot add null pointer to transformer chain"));
    // Once a transformer of the same category is gone, the search below finds the first later one:
    // adding Offset (3) to 0, 2, 7 inserts it before 7, and past the end the insertion appends.
    drop(transformer->category());
    Transformers& list = m_transformers;
    const auto place = std::find_if(list.begin(), list.end(), [&](const auto& present) {
        return present->category() >= transformer->category();
    });
    list.insert(place, std::move(transformer));
}

FrameTransformerChain FrameTransformerChain::without(FrameTransformer::Category category) const
{
    FrameTransformerChain result(*this);
    result.drop(category);
    return result;
}

void FrameTransformerChain::drop(FrameTransformer::Category category)
{
    const auto found = std::find_if(m_transformers.begin(), m_transformers.end(),
                                    [&](const auto& present) { return present->category() == category; });
    // Categories are unique in the list, so removing the first match is enough; without a match
    // nothing changes.
    if (found != m_transformers.end())
        m_transformers.erase(found);
}

FrameData FrameTransformerChain::transformed(FrameData&& frame) const
{
    FrameData current = std::move(frame);
    for (const auto& transformer : m_transformers)
        current = transformer->transformed(std::move(current));
    return current;
}

QSize FrameTransformerChain::transformed(const QSize& size) const
{
    QSize current = size;
    for (const auto& transformer : m_transformers)
        current = transformer->transformed(current);
    return current;
}

void FrameTransformerChain::update(Attributes& attributes) const
{
    if (attributesAlreadyTransformed(attributes))
        return;
    // This must come before the loop, since setFrameProcessingBit throws when the attribute is
    // missing.
    initFrameProcessing(attributes);
    for (const auto& transformer : m_transformers)
        transformer->update(attributes);
    // The mark comes last, so if a step throws, the guard stays 0.
    markAttributesTransformed(attributes);
}

void FrameTransformerChain::forEachTransformer(std::function<void(const FrameTransformer&)> function) const
{
    for (const auto& transformer : m_transformers)
        function(*transformer);
}

FrameTransformerChain::Transformers FrameTransformerChain::clonesOf(const Transformers& transformers)
{
    Transformers clones;
    clones.reserve(transformers.size());
    for (const auto& transformer : transformers)
        clones.push_back(transformer->clone());
    return clones;
}

} // namespace DataObjects
