#pragma once

#include <QSet>
#include <QString>

#include <map>

namespace SetApi {

// Hands out the file prefixes of the streams of one stream set: a word chosen by the reader type
// of the writer and a running number per reader type (Camera1, Camera2, CameraScale1, ...).
// Types that share a word never get the same prefix: a number already handed out is skipped.
class WriterNameBuilder
{
public:
    WriterNameBuilder();

    QString nextName(const QString& readerType);
    QString nextTransformerName();
    // The word of frame streams, and that word followed by "Scales" for their scale streams.
    void setFrameFilePrefix(const QString& word);
    // The number of the first name of each kind; applies to every later name.
    void setIndexBase(unsigned int base);

private:
    QString take(const QString& key, const QString& word);

    unsigned int m_indexBase = 1;
    std::map<QString, int> m_counters;
    std::map<QString, QString> m_prefixes;
    QSet<QString> m_handedOut;
};

} // namespace SetApi
