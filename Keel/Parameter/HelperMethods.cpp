/*
 * Supplies non-template helpers for parameter nodes: setting texts, checking ranges and indexes,
 * formatting numbers and raising the matching errors. The checks return silently or throw, and the
 * range messages take their numbers through NumberText.
 */
#include "Keel/Parameter/HelperMethods.h"

#include "Keel/Parameter/C_NumericValueT.h"

#include <string>

namespace RTE::Parameter::Private {

namespace {

template <class T>
void VerifyNumberInRange(const T& value, const RTE::RangeT<T>& range)
{
    // The comparison is negated as a whole because both tests are false for a NaN; written as
    // value < min || value > max, it would let a NaN through.
    if (!(value >= range.min && value <= range.max))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Value %1 out of range (%2)").arg(NumberText(value), RangeToString(range)));
}

} // namespace

void SetTexts(C_Node& node, const QString& name, const QString& label, const QString& description)
{
    node.SetName(name);
    node.SetLabel(label);
    node.SetDescription(description);
}

QString DumpText(const C_Node* node)
{
    if (!node)
        return {};
    const std::string text = node->dump();
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void ThrowCopyError(const C_Node* source, const C_Node& target)
{
    RTE_THROW(RTE::Exception,
              QStringLiteral("CopyValues: Cannot copy '%1' to '%2'").arg(DumpText(source), DumpText(&target)));
}

void VerifyIndex(std::size_t index, std::size_t size)
{
    if (index >= size)
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Index %1 out of range (%2)").arg(QString::number(index), QString::number(size)));
}

QString NumberText(double value)
{
    // Six significant digits: 1234567.0 becomes 1.23457e+06, so a message may show a value rounded
    // onto the bound it exceeds.
    return QString::number(value, 'g', 6);
}

QString NumberText(long long value)
{
    return QString::number(value);
}

void VerifyInRange(double value, const RTE::RangeT<double>& range)
{
    VerifyNumberInRange(value, range);
}

void VerifyInRange(long long value, const RTE::RangeT<long long>& range)
{
    VerifyNumberInRange(value, range);
}

} // namespace RTE::Parameter::Private
