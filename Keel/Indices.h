#pragma once

#include "Keel/IndexRange.h"
#include "Keel/RangeT.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Storage {
class Settings;
}

namespace RTE {

// A set of indices: ascending, disjoint ranges walked with one step size, each from its own
// minimum. Built from a one-based range string such as "1-5,8,!3" typed by a person.
class Indices
{
public:
    class iterator
    {
    public:
        // The end iterator.
        explicit iterator(const Indices& indices);
        // Positioned at an index that the iteration visits; throws for any other.
        iterator(const Indices& indices, unsigned int index);
        iterator(const iterator&) = default;
        iterator& operator=(const iterator&) = default;

        // Equal when they walk the same object and stand at the same index.
        bool operator==(const iterator& other) const;
        bool operator!=(const iterator& other) const;
        const unsigned int& operator*() const { return m_currentIndex; }
        const unsigned int* operator->() const { return &m_currentIndex; }
        iterator& operator++();
        iterator operator++(int);

    private:
        const Indices* m_indices;
        std::int64_t m_rangePosition = -1;
        unsigned int m_currentIndex = EndIndex;
    };
    using const_iterator = iterator;

    // One range from the smaller to the larger end; the increment is the step size and the
    // end the maximum index.
    explicit Indices(const IndexRange& range);
    // Throws what the range-string parser throws. A step size of 0 or a maximum index of
    // 4294967295 throws InvalidArgumentError.
    Indices(const QString& rangeString, unsigned int maxIndex, unsigned int stepSize);
    Indices(const Indices&) = default;
    Indices(Indices&&) = default;
    Indices& operator=(const Indices&) = default;
    Indices& operator=(Indices&&) = default;

    // Ranges and step sizes decide; the maximum index takes no part.
    bool operator==(const Indices& other) const;
    bool operator!=(const Indices& other) const;

    iterator begin() const;
    iterator end() const;
    iterator cbegin() const { return begin(); }
    iterator cend() const { return end(); }

    // The number of indices the iteration visits.
    std::uint64_t size() const;
    bool isValid() const;
    bool isIndexRange() const;
    // With exactly one range that range and the step size; otherwise 0, 0, 1.
    IndexRange indexRange() const;
    unsigned int maxIndex() const { return m_maxIndex; }
    unsigned int stepSize() const { return m_stepSize; }
    // One-based, such as "1-3,4".
    QString toString() const;

    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Changes the object only when the node is of class "Indices", version 1, and its range
    // string, step size and maximum make a valid object; otherwise reports on the node.
    void DeserializeFrom(const Storage::Settings& node);

private:
    static constexpr unsigned int EndIndex = 4294967295u;

    static void CheckLimits(unsigned int maxIndex, unsigned int stepSize);

    std::vector<RangeT<unsigned int>> m_ranges;
    unsigned int m_stepSize = 1;
    unsigned int m_maxIndex = 0;
};

} // namespace RTE
