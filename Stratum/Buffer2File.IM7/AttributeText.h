#pragma once

#include "Stratum/I_Attribute.h"

#include <QString>

#include <string>

namespace BufferApi::IM7 {

// Text attributes of a buffer or frame, by name as stored.
template <class Holder>
void SetText(Holder& holder, const std::string& name, const QString& value)
{
    if (auto* text = dynamic_cast<I_Attribute<QString>*>(holder.CreateAttribute(name, AT_STRING)))
        text->Set(value);
}

template <class Holder>
QString GetText(const Holder& holder, const std::string& name)
{
    const auto* text = dynamic_cast<const I_Attribute<QString>*>(holder.GetAttribute(name));
    return text ? text->Get() : QString();
}

} // namespace BufferApi::IM7
