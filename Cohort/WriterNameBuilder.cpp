/*
 * Builds file prefixes from a word, looked up by reader type, and a number. The public name
 * methods choose a counter key and a word, and take() turns them into an unused name. The setters
 * change only what later calls see; counters and the record of used names persist.
 */
#include "Cohort/WriterNameBuilder.h"

namespace SetApi {

namespace {

const QString Unknown = QStringLiteral("__UNKNOWN__");
const QString Transformer = QStringLiteral("Transformer");
const QString FrameReader = QStringLiteral("Cohort.Recording.FrameReader");
const QString ScaleReader = QStringLiteral("Cohort.Recording.ScaleReader");

} // namespace

WriterNameBuilder::WriterNameBuilder()
    : m_prefixes{{QStringLiteral("Cohort.Recording.AttributeReader"), QStringLiteral("MetaData")},
                 {FrameReader, QStringLiteral("Camera")},
                 {QStringLiteral("Cohort.Recording.TraceReader"), QStringLiteral("ADC")},
                 {ScaleReader, QStringLiteral("CameraScale")},
                 {QStringLiteral("Cohort.Recording.MaskFrameReader"), QStringLiteral("Mask")},
                 {QStringLiteral("Cohort.Recording.MaskReader"), QStringLiteral("Mask")},
                 {QStringLiteral("Cohort.Recording.ScalarFieldFrameReader"), QStringLiteral("ScalarField")},
                 {Unknown, QStringLiteral("Writer")}}
{
    for (const auto& [key, word] : m_prefixes)
        m_counters[key] = 0;
    m_counters[Transformer] = 0;
}

QString WriterNameBuilder::nextName(const QString& readerType)
{
    // A type without a word shares the Unknown key and its counter, so m_prefixes[key] finds an
    // entry and adds none.
    const QString key = m_prefixes.count(readerType) != 0 ? readerType : Unknown;
    return take(key, m_prefixes[key]);
}

QString WriterNameBuilder::nextTransformerName()
{
    return take(Transformer, Transformer);
}

QString WriterNameBuilder::take(const QString& key, const QString& word)
{
    int& counter = m_counters[key];
    for (;;) {
        // Two keys can share a word: after MaskFrameReader got Mask1, MaskReader's counter is
        // still 0, so it meets Mask1, skips it and returns Mask2. The counter also moves on for
        // skipped numbers.
        const QString name = word + QString::number(unsigned(counter) + m_indexBase);
        ++counter;
        if (!m_handedOut.contains(name)) {
            m_handedOut.insert(name);
            return name;
        }
    }
}

void WriterNameBuilder::setFrameFilePrefix(const QString& word)
{
    m_prefixes[FrameReader] = word;
    m_prefixes[ScaleReader] = word + QStringLiteral("Scales");
}

void WriterNameBuilder::setIndexBase(unsigned int base)
{
    m_indexBase = base;
}

} // namespace SetApi
