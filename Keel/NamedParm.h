#pragma once

namespace Mv {

// A plain value that carries what it means in its type: a function taking
// NamedParm<unsigned long long, ExposureTag> says it wants an exposure index, and
// still accepts a plain index.
template <typename T, typename Tag>
class NamedParm
{
public:
    constexpr NamedParm(const T& value) : m_value(value) {}

    constexpr const T& get() const { return m_value; }
    constexpr operator T() const { return m_value; }

private:
    T m_value;
};

} // namespace Mv
