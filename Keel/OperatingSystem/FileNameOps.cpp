/*
 * Judges whether a text can serve as a file name, and replaces the characters that a name or a
 * path cannot hold. Both functions work on the trimmed text, and the repair asks the check whether
 * its own replacement character may stand at the front of a name.
 */
#include "Keel/OperatingSystem/FileNameOps.h"

namespace RTE::FileNameOps {

namespace {

constexpr QLatin1String InvalidCharacters(":|><?*\\/\t\r\n");

bool AlwaysReplaced(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case u'\r': case u'"': case u'*': case u'<': case u'>': case u'?': case u'|':
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsFileNameValid(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('.')))
        return false;
    for (const char c : InvalidCharacters) {
        if (trimmed.contains(QLatin1Char(c)))
            return false;
    }
    return true;
}

QString MakeValidFileName(const QString& name, char replacement, bool wholeName)
{
    QString result = name.trimmed();
    const QChar substitute = QLatin1Char(replacement);
    for (qsizetype i = 0; i < result.size(); ++i) {
        const char16_t c = result.at(i).unicode();
        bool replace = AlwaysReplaced(c);
        // In a path the separators stay, and so does a colon at index 0 or 1: "C:/a:b" with '_'
        // becomes "C:/a_b".
        if (c == u'/' || c == u'\\')
            replace = wholeName;
        else if (c == u':')
            replace = wholeName || i > 1;
        if (replace)
            result[i] = substitute;
    }
    if (wholeName) {
        // A name must not be "." or ".." nor hide behind leading dots: it could
        // name the folder itself or its parent.
        const QChar dotSubstitute = (substitute == QLatin1Char('.') || !IsFileNameValid(QString(substitute) + QLatin1Char('x')))
                                        ? QLatin1Char('_')
                                        : substitute;
        // Running after the replacements, this also catches dots they put in front: "/a" with '.'
        // becomes ".a", then "_a".
        for (qsizetype i = 0; i < result.size() && result.at(i) == QLatin1Char('.'); ++i)
            result[i] = dotSubstitute;
    }
    return result;
}

} // namespace RTE::FileNameOps
