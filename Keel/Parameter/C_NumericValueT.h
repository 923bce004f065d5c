#pragma once

#include "Keel/Parameter/C_NumericValueBase.h"
#include "Keel/RangeT.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace RTE {

using RangeDouble = RangeT<double>;
using RangeInt64 = RangeT<long long>;

} // namespace RTE

Q_DECLARE_METATYPE(RTE::RangeDouble)
Q_DECLARE_METATYPE(RTE::RangeInt64)

namespace RTE::Parameter {

using DoubleRange = RTE::RangeT<double>;
using IntegerRange = RTE::RangeT<qlonglong>;

// "min-max": doubles in general notation with 6 significant digits, integers in decimal.
QString RangeToString(const RTE::RangeT<double>& range);
QString RangeToString(const RTE::RangeT<long long>& range);

// One number inside an inclusive range, with a step and a display precision for editors.
// Instantiated for double and long long only (C_Double and C_Integer carry the typed signals).
template <class T>
class C_NumericValueT : public C_NumericValueBase
{
public:
    ~C_NumericValueT() override;

    bool operator==(const C_Node& other) const override;
    std::string dump() const override;
    QString toString() const override;
    void CopyValues(std::shared_ptr<C_Node> source) override;

    virtual bool operator!=(const C_Node& other) const;
    virtual QVariant toQVariant() const = 0;
    virtual const T& GetStep() const;
    virtual void SetStep(const T& step);
    virtual const T& GetValue() const;
    virtual const RTE::RangeT<T>& GetRange() const;
    virtual void SetRange(T a, T b);
    virtual void SetRange(const RTE::RangeT<T>& range);
    virtual void SetValue(const T& value);
    virtual T FitToRange(const T& value) const;
    virtual void SetPrecision(unsigned int precision);
    virtual unsigned int GetPrecision() const;

protected:
    C_NumericValueT();

private:
    T m_value{};
    RTE::RangeT<T> m_range{};
    T m_step = 1;
    unsigned int m_precision = 0;
};

extern template class C_NumericValueT<double>;
extern template class C_NumericValueT<long long>;

} // namespace RTE::Parameter
