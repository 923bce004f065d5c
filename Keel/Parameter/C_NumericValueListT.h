#pragma once

#include "Keel/Parameter/C_NumericValueT.h"

#include <cstddef>
#include <vector>

namespace RTE::Parameter {

// An ordered list of numbers sharing one range, step and display precision. Only SetValue tests
// an element against the range; resizing, changing the range and copying never do.
// Instantiated for double and long long only (C_DoubleList and C_IntegerList carry the typed signals).
template <class T>
class C_NumericValueListT : public C_NumericValueBase
{
public:
    ~C_NumericValueListT() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual bool operator!=(const C_Node& other) const;
    virtual void SetPrecision(unsigned int precision);
    virtual unsigned int GetPrecision() const;

    // Element access; an index at or beyond the size raises the index error.
    const T& GetValue(std::size_t index) const;
    T& operator[](std::size_t index);
    const T& operator[](std::size_t index) const;
    std::size_t GetSize() const;
    const RTE::RangeT<T>& GetRange() const;
    const T& GetStep() const;
    void SetValue(std::size_t index, const T& value);
    void SetRange(const RTE::RangeT<T>& range);
    void SetSize(std::size_t size, T fill);
    void SetStep(const T& step);
    T FitToRange(const T& value) const;

protected:
    C_NumericValueListT();

    // All elements, for the typed value signal.
    const std::vector<T>& GetValues() const;

private:
    std::vector<T> m_values;
    RTE::RangeT<T> m_range{};
    T m_step = 1;
    unsigned int m_precision = 0;
};

extern template class C_NumericValueListT<double>;
extern template class C_NumericValueListT<long long>;

} // namespace RTE::Parameter
