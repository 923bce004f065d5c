/*
 * Passes a save request to the document behind a settings node; the node is held by reference and
 * must outlive the serializer.
 */
#include "Keel/SettingsSerializer.h"

#include "Keel/SettingsDocImpl.h"

namespace Storage::Private {

SettingsSerializer::SettingsSerializer(const Settings& settings) : m_settings(settings) {}

bool SettingsSerializer::SaveAs(const QString& path) const
{
    const SettingsDocImpl* document = m_settings.GetDocImpl();
    return document != nullptr && document->SaveAs(path);
}

} // namespace Storage::Private
