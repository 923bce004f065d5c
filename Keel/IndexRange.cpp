/*
 * Counts and computes the members of an arithmetic run of indices and moves its three numbers to
 * and from a settings node.
 */
#include "Keel/IndexRange.h"

#include "Keel/Settings.h"

namespace RTE {

namespace {

const QString ClassName = QStringLiteral("IndexRange");
const QString StartKey = QStringLiteral("Start");
const QString EndKey = QStringLiteral("End");
const QString IncrementKey = QStringLiteral("Increment");

} // namespace

std::uint32_t IndexRange::GetCount() const
{
    // Tested first because the unsigned difference would wrap and a zero increment would divide by
    // zero.
    if (Start > End || Increment == 0)
        return 0;
    // Start 2, End 9 and Increment 3 give 7 / 3 + 1 = 3, for 2, 5 and 8.
    return (End - Start) / Increment + 1;
}

std::uint32_t IndexRange::Map(std::uint32_t i) const
{
    return i * Increment + Start;
}

Storage::Settings& IndexRange::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(ClassName);
    node.Set(StartKey, static_cast<unsigned int>(Start));
    node.Set(EndKey, static_cast<unsigned int>(End));
    node.Set(IncrementKey, static_cast<unsigned int>(Increment));
    return node;
}

void IndexRange::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(ClassName))
        return;
    Start = node.Get(StartKey, 0u);
    End = node.Get(EndKey, 0u);
    Increment = node.Get(IncrementKey, 1u);
}

} // namespace RTE
