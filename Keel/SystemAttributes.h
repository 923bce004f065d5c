#pragma once

#include <QString>

#include <map>

// Process-wide name/value texts that the host wants stamped into the data items
// the system writes; only the active pairs are handed out.
namespace SetApi::SystemAttributes {

void Register(const QString& name, const QString& value);
void Activate(const QString& name);
void Deactivate(const QString& name);
// The live map of active pairs; later changes show through the reference.
const std::map<QString, QString>& Get();

} // namespace SetApi::SystemAttributes
