/*
 * Moves XML text in and out of the document implementation; the constructor skips the read for
 * empty text, SetContent does not.
 */
#include "Keel/SettingsStringBasedDocument.h"

namespace Storage {

SettingsStringBasedDocument::SettingsStringBasedDocument(const QString& content)
{
    if (!content.isEmpty())
        m_impl.Read(content);
}

QString SettingsStringBasedDocument::GetContent() const
{
    return m_impl.ToString();
}

void SettingsStringBasedDocument::SetContent(const QString& text)
{
    m_impl.Read(text);
}

} // namespace Storage
