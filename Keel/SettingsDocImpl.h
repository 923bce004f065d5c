#pragma once

#include "Keel/SettingsChildIndex.h"
#include "Keel/SettingsDomElem.h"

#include <QLoggingCategory>
#include <QString>

#include <pugixml.hpp>

class QFile;

namespace Storage::Private {

// The log category of the settings documents. Its records are off unless Qt's logging rules
// turn them on: a category is enabled from the given level up, and fatal records are never written.
inline constexpr const char* SerializationLogCategory = "Core.Serialization";
inline constexpr QtMsgType SerializationLogLevel = QtFatalMsg;

// The XML document behind a settings document: declaration plus one element "root".
class SettingsDocImpl
{
public:
    SettingsDocImpl();
    SettingsDocImpl(const SettingsDocImpl&) = delete;
    SettingsDocImpl& operator=(const SettingsDocImpl&) = delete;
    virtual ~SettingsDocImpl();

    bool Read(const QString& text);
    bool Read(QFile& file);
    // Writes beside the path and renames over it, so the old file survives any failure.
    bool WriteToFile(const QString& path) const;
    // Creates the folder of the path first; a document nested too deep is refused before that.
    bool SaveAs(const QString& path) const;
    QString ToString() const;

    const SettingsDomElem& GetRoot() const { return m_root; }
    SettingsDomElem& GetRoot() { return m_root; }
    bool HasReports() const { return m_hasReports; }

    static void DisableExceptionOnWrite();

private:
    bool Parse(const QByteArray& utf8, const QString& source);
    void CreateEmptyDocument();
    void SetXMLDeclaration();

    QLoggingCategory m_log{SerializationLogCategory, SerializationLogLevel};
    pugi::xml_document m_document;
    bool m_hasReports = false;
    SettingsChildIndexes m_indexes;
    SettingsDomElem m_root;
};

} // namespace Storage::Private
