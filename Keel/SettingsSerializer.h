#pragma once

#include <QString>

namespace Storage {

class Settings;

namespace Private {

// Writes the document behind a settings object to a chosen file.
class SettingsSerializer
{
public:
    explicit SettingsSerializer(const Settings& settings);

    // Whether the file was written; a node without a document writes nothing.
    bool SaveAs(const QString& path) const;

private:
    const Settings& m_settings;
};

} // namespace Private

} // namespace Storage
