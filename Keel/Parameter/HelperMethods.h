#pragma once

#include "Keel/Exception.h"
#include "Keel/Parameter/C_Node.h"
#include "Keel/RangeT.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace RTE::Parameter::Private {

// The node as the kind K, sharing ownership; another kind, or no node at all, raises E with
// "Cannot cast <type word> to <K's word>." (an empty pointer has an empty type word).
template <class K, class E = RTE::Exception>
std::shared_ptr<K> CastTo(const std::shared_ptr<C_Node>& node)
{
    if (auto typed = std::dynamic_pointer_cast<K>(node))
        return typed;
    RTE_THROW(E, QStringLiteral("Cannot cast %1 to %2.")
                     .arg(node ? node->GetTypeName() : QString(), K::GetStaticTypeName()));
}

// SetName, SetLabel and SetDescription, in the order every creator calls them.
void SetTexts(C_Node& node, const QString& name, const QString& label, const QString& description);

// The steps that the creators of both number kinds share: texts, the range from the smaller to
// the larger bound, the value (checked against that range), access mode, editor.
template <class K, class T>
std::shared_ptr<K> CreateNumber(const QString& name, const QString& label, const QString& description,
                                E_AccessMode accessMode, T value, T min, T max, const QString& editor)
{
    auto node = std::make_shared<K>();
    SetTexts(*node, name, label, description);
    node->SetRange(min, max);
    node->SetValue(value);
    node->SetAccessMode(accessMode);
    node->SetPreferredEditor(editor);
    return node;
}

// The same for the number lists: size copies of value, never tested against the range.
template <class K, class T>
std::shared_ptr<K> CreateNumberList(const QString& name, std::size_t size, const QString& label,
                                    const QString& description, E_AccessMode accessMode, T value, T min, T max,
                                    const QString& editor)
{
    auto node = std::make_shared<K>();
    SetTexts(*node, name, label, description);
    node->SetRange(RTE::RangeT<T>(std::min(min, max), std::max(min, max)));
    node->SetSize(size, value);
    node->SetAccessMode(accessMode);
    node->SetPreferredEditor(editor);
    return node;
}

// The node's dump for messages; empty for no node.
QString DumpText(const C_Node* node);

// The refusal of CopyValues from a node of another kind; both dumps are quoted.
[[noreturn]] void ThrowCopyError(const C_Node* source, const C_Node& target);

// Raises "Index <index> out of range (<size>)" unless index < size.
void VerifyIndex(std::size_t index, std::size_t size);

// Numbers as the messages and texts of the number kinds write them.
QString NumberText(double value);
QString NumberText(long long value);

// Raises the out-of-range error unless min <= value <= max (a NaN never passes).
void VerifyInRange(double value, const RTE::RangeT<double>& range);
void VerifyInRange(long long value, const RTE::RangeT<long long>& range);

// The value clamped into the range: the upper bound when it reaches it, else the lower bound
// when below it.
template <class T>
T FitToRange(const T& value, const RTE::RangeT<T>& range)
{
    if (value >= range.max)
        return range.max;
    if (range.min > value)
        return range.min;
    return value;
}

} // namespace RTE::Parameter::Private
