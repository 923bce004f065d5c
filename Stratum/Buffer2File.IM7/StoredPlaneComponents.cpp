/*
 * Filters the components of a frame down to a list of indices, encodes a choice number as a float
 * and divides a byte count into rows of two-byte elements. The three functions share no state.
 */
#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include "Stratum/I_FrameVector.h"

#include <algorithm>
#include <climits>

namespace BufferApi::IM7 {

std::vector<int> StoredPlaneComponents(const I_Frame& frame)
{
    std::vector<int> stored;
    const auto* vector = dynamic_cast<const I_FrameVector*>(&frame);
    for (unsigned i = 0; i < frame.GetNumberOfComponents(); ++i) {
        const std::string name = frame.GetComponentName(int(i));
        if (frame.IsComponentDeletable(int(i)) || name == I_Frame::COMPONENT_MASK)
            continue;
        if (name == I_FrameVector::COMPONENT_ACTIVE_CHOICE && vector && vector->GetNumberOfChoices() <= 1)
            continue;
        stored.push_back(int(i));
    }
    return stored;
}

std::optional<float> ActiveChoiceSlot(bool enabled, int choice)
{
    if (!enabled)
        return choice == 0 ? std::optional<float>(0.0f) : std::nullopt;
    // Enabled choices give 0.5 for -1 and choice + 1 from 0 upward, so 0.0 is left to mean
    // disabled.
    if (choice == -1)
        return 0.5f;
    if (choice < -1 || choice > 999999)
        return std::nullopt;
    return float(choice + 1);
}

BlockSplit SplitBlock(std::size_t bytes, unsigned columns, bool byteData)
{
    BlockSplit split;
    split.columns = int(columns);
    split.rows = int(std::min<std::size_t>(bytes / std::max(columns, 1u) / 2, std::size_t(INT_MAX)));
    if (!byteData)
        return split;
    // Less than one full row: 7 bytes with 4 columns become one row of 2 columns, covering 4 bytes
    // with a tail of 3.
    if (split.rows == 0) {
        split.rows = 1;
        split.columns = int(columns / 2);
    }
    const std::size_t covered = std::min(bytes, std::size_t(split.rows) * std::size_t(split.columns) * 2);
    split.tail = bytes - covered;
    return split;
}

} // namespace BufferApi::IM7
