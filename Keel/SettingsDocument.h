#pragma once

#include "Keel/SettingsDocumentBase.h"
#include "Keel/SettingsScope.h"

#include <QLoggingCategory>
#include <QString>

namespace Storage {

// A settings tree kept in one XML file (or in memory only), found by scope and context. A file or
// text whose elements nest deeper than MvPugi::maximumNesting loads as an empty document (Load
// answers false), and a document nested deeper is never saved (the saves answer false).
class SettingsDocument : public Private::SettingsDocumentBase
{
public:
    SettingsDocument();
    SettingsDocument(const QString& filePath, AutoSync autoSync);
    SettingsDocument(Scope scope, const QString& context, AutoSync autoSync);
    SettingsDocument(const SettingsDocument&) = delete;
    SettingsDocument& operator=(const SettingsDocument&) = delete;
    ~SettingsDocument() override;

    bool Load();
    bool Save() const;
    bool SaveAs(const QString& path) const;
    bool SaveTo(Scope scope, const QString& context) const;
    QString GetContent() const;
    void SetContent(const QString& text);
    QString GetContext() const;
    Scope GetScope() const { return m_scope; }
    bool HasReports() const { return m_impl.HasReports(); }

    static QString FilePathFor(Scope scope, const QString& context);
    static bool DocumentExists(Scope scope, const QString& context);
    static bool DeleteDocument(Scope scope, const QString& context);

private:
    void CreateDocument();
    void ValidateContextName(const QString& context) const;
    QString GetFilePath() const;

    QString m_context;
    Scope m_scope;
    AutoSync m_autoSync;
    // Set while the file on disk could not be read back; its content must not be replaced unasked.
    mutable bool m_fileUnreadable = false;
    QLoggingCategory m_log{Private::SerializationLogCategory, Private::SerializationLogLevel};
};

} // namespace Storage
