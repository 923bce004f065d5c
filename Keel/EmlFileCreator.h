#pragma once

#include <QString>

// Writes an unsent e-mail message with a plain-text body and at most one attachment, which a
// mail program opens as a draft.
class EmlFileCreator
{
public:
    enum ContentType
    {
        ZipArchive = 0,
        XmlDocument = 1,
    };

    // The target path on success, else an empty text. A recipient or subject holding a line
    // break, or an attachment that cannot be read, writes nothing; an existing target is
    // replaced only once the new message is complete.
    static QString createEmlFile(const QString& target, const QString& to, const QString& subject,
                                 const QString& body, ContentType contentType, const QString& attachment);
};
