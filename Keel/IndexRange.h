#pragma once

#include <cstdint>

namespace Storage {
class Settings;
}

namespace RTE {

// An arithmetic run of indices: Start, Start + Increment, ... up to End (included).
class IndexRange
{
public:
    IndexRange() = default;
    IndexRange(std::uint32_t start, std::uint32_t end, std::uint32_t increment) :
        Start(start), End(end), Increment(increment)
    {
    }

    // 0 when Start > End or the increment is 0.
    std::uint32_t GetCount() const;
    // The i-th index of the run, in wrapping 32-bit arithmetic; no check.
    std::uint32_t Map(std::uint32_t i) const;

    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Reads only a node of class "IndexRange"; any other node changes nothing.
    void DeserializeFrom(const Storage::Settings& node);

    bool operator==(const IndexRange& other) const = default;

    std::uint32_t Start = 0;
    std::uint32_t End = 0;
    std::uint32_t Increment = 1;
};

} // namespace RTE
