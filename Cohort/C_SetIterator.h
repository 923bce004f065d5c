#pragma once

#include "Stratum/I_Buffer.h"

#include <memory>

namespace SetApi {

class I_Set;

// Walks the buffers of a set from a start position to its end. The set is not owned; the end
// iterator holds no set.
class C_SetIterator
{
public:
    // The end iterator.
    C_SetIterator();
    // At the start position; the end iterator for an empty set or a position outside the set.
    C_SetIterator(const I_Set* set, int start);
    C_SetIterator(const C_SetIterator& other);
    C_SetIterator& operator=(const C_SetIterator& other);
    ~C_SetIterator();

    bool operator==(const C_SetIterator& other) const;
    bool operator!=(const C_SetIterator& other) const;

    // The buffer at the position; empty at the end.
    std::unique_ptr<BufferApi::I_Buffer> operator()() const;
    std::unique_ptr<BufferApi::I_Buffer> operator*() const;
    std::unique_ptr<BufferApi::I_Buffer> operator->() const;

    // One position on, the end after the last; each gives the iterator after the step.
    C_SetIterator Next();
    C_SetIterator operator++();
    C_SetIterator operator++(int);

private:
    const I_Set* m_set = nullptr;
    int m_position = 0;
};

} // namespace SetApi
