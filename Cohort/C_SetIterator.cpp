/*
 * Steps through a set by index and asks the set to load a buffer on each dereference, keeping none
 * itself. A null set pointer marks the end, and every end iterator has the same default members,
 * so a loop can compare against a default-constructed one.
 */
#include "Cohort/C_SetIterator.h"

#include "Cohort/I_Set.h"

namespace SetApi {

C_SetIterator::C_SetIterator() = default;

C_SetIterator::C_SetIterator(const I_Set* set, int start)
{
    // The sign is tested before the cast, because -1 as unsigned would be a huge index. Arguments
    // that fail leave the default members, the end state.
    if (set && !set->isEmpty() && start >= 0 && static_cast<unsigned int>(start) < set->getSize()) {
        m_set = set;
        m_position = start;
    }
}

C_SetIterator::C_SetIterator(const C_SetIterator& other) = default;
C_SetIterator& C_SetIterator::operator=(const C_SetIterator& other) = default;
C_SetIterator::~C_SetIterator() = default;

bool C_SetIterator::operator==(const C_SetIterator& other) const
{
    return m_set == other.m_set && m_position == other.m_position;
}

bool C_SetIterator::operator!=(const C_SetIterator& other) const
{
    return !(*this == other);
}

std::unique_ptr<BufferApi::I_Buffer> C_SetIterator::operator()() const
{
    if (!m_set)
        return nullptr;
    return m_set->LoadBuffer(static_cast<unsigned int>(m_position));
}

std::unique_ptr<BufferApi::I_Buffer> C_SetIterator::operator*() const
{
    return (*this)();
}

std::unique_ptr<BufferApi::I_Buffer> C_SetIterator::operator->() const
{
    return (*this)();
}

C_SetIterator C_SetIterator::Next()
{
    if (!m_set)
        return *this;
    ++m_position;
    // With three elements, a step from 2 gives 3 and resets the position too, as operator==
    // compares both members.
    if (static_cast<unsigned int>(m_position) >= m_set->getSize())
        *this = C_SetIterator();
    return *this;
}

C_SetIterator C_SetIterator::operator++()
{
    return Next();
}

C_SetIterator C_SetIterator::operator++(int)
{
    return Next();
}

} // namespace SetApi
