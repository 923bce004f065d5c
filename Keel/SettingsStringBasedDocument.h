#pragma once

#include "Keel/SettingsDocumentBase.h"

namespace Storage {

// A settings tree kept as XML text instead of a file; a text that nests deeper than
// MvPugi::maximumNesting gives an empty document.
class SettingsStringBasedDocument : public Private::SettingsDocumentBase
{
public:
    explicit SettingsStringBasedDocument(const QString& content = QString());

    QString GetContent() const;
    void SetContent(const QString& text);
    bool HasReports() const { return m_impl.HasReports(); }
};

} // namespace Storage
