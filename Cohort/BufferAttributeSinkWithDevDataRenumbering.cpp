/*
 * Passes attributes on to the buffer's own sink and, for names with the device data prefix, adds
 * the number of sources the buffer already had to the trailing index. Each shifted name is
 * remembered by its new index, which lets compactIndices rename it later. recountSources then
 * counts the names actually present and makes that count the offset for whatever is added next.
 * Compacting has to come first, because counting stops at the first gap.
 */
#include "Cohort/BufferAttributeSinkWithDevDataRenumbering.h"

#include "Keel/DeviceData.h"
#include "Stratum/BufferAndFrameAttributes.h"

#include <limits>

namespace SetApi::Private {

namespace {

std::string Key(const QString& name)
{
    return name.toUtf8().toStdString();
}

// The decimal number at the start of the text; 0 without one, the largest int when it is larger.
int LeadingNumber(const QString& text)
{
    long long value = 0;
    for (QChar c : text) {
        // isDigit also accepts digits of other scripts; the limit of 127 keeps the subtraction
        // below within 0 to 9.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(value);
}

} // namespace

// The offset is read from the buffer before anything is added. A count text without a leading
// number gives 0, and renumber then changes nothing.
BufferAttributeSinkWithDevDataRenumbering::BufferAttributeSinkWithDevDataRenumbering(BufferApi::I_Buffer* buffer)
    : m_prefix(QString::fromStdString(RTE::DeviceData::DEVDATAPREFIX))
    , m_sourceCountName(QString::fromStdString(RTE::DeviceData::DEVDATASOURCE))
    , m_buffer(buffer)
    , m_sink(buffer)
    , m_indexOffset(LeadingNumber(BufferApi::C_BufferAttributes(buffer).GetString(RTE::DeviceData::DEVDATASOURCE)))
{
}

BufferAttributeSinkWithDevDataRenumbering::~BufferAttributeSinkWithDevDataRenumbering()
{
    try {
        compactIndices();
        recountSources();
    } catch (...) {
        // Renaming and counting attributes of a buffer that exists does not fail; a destructor
        // never throws.
    }
}

void BufferAttributeSinkWithDevDataRenumbering::Add(const QString& name, const QString& value)
{
    // The incoming count covers one stream only; recountSources writes the count for the whole
    // buffer.
    if (name == m_sourceCountName)
        return;
    m_sink.Add(renumber(name), value);
}

void BufferAttributeSinkWithDevDataRenumbering::AddArray(const QString& name, unsigned long long count,
                                                         const double* values)
{
    m_sink.AddArray(renumber(name), count, values);
}

void BufferAttributeSinkWithDevDataRenumbering::AddArray(const QString& name, unsigned long long count,
                                                         const float* values)
{
    m_sink.AddArray(renumber(name), count, values);
}

void BufferAttributeSinkWithDevDataRenumbering::AddArray(const QString& name, unsigned long long count,
                                                         const int* values)
{
    m_sink.AddArray(renumber(name), count, values);
}

void BufferAttributeSinkWithDevDataRenumbering::AddArray(const QString& name, unsigned long long count,
                                                         const unsigned short* values)
{
    m_sink.AddArray(renumber(name), count, values);
}

QString BufferAttributeSinkWithDevDataRenumbering::renumber(const QString& name)
{
    if (m_indexOffset <= 0 || !name.startsWith(m_prefix))
        return name;
    // Walks back over the trailing ASCII digits only; digits inside the name stay in the stem.
    // With offset 2, a name ending in "1" ends in "3" afterwards, and one without digits counts as
    // index 0 and gets "2" appended.
    qsizetype digits = name.size();
    while (digits > 0 && name.at(digits - 1).isDigit() && name.at(digits - 1).unicode() < 128)
        --digits;
    const QString stem = name.left(digits);
    const int index = LeadingNumber(name.mid(digits));
    // An index that does not fit behind the offset keeps its name.
    if (index > std::numeric_limits<int>::max() - m_indexOffset)
        return name;
    const int shifted = index + m_indexOffset;
    m_shiftedStems[shifted].push_back(stem);
    return stem + QString::number(shifted);
}

void BufferAttributeSinkWithDevDataRenumbering::compactIndices()
{
    BufferApi::C_BufferAttributes attributes(m_buffer);
    int next = m_indexOffset;
    // The map runs in ascending order, so each target index is a gap or was vacated just before.
    // With offset 2 and indices 3 and 5, 3 moves to 2 first and then 5 moves to 3; the reverse
    // order would collide.
    for (const auto& [index, stems] : m_shiftedStems) {
        if (index != next)
            for (const QString& stem : stems)
                attributes.Rename(Key(stem + QString::number(index)), Key(stem + QString::number(next)));
        ++next;
    }
    m_shiftedStems.clear();
}

void BufferAttributeSinkWithDevDataRenumbering::recountSources()
{
    BufferApi::C_BufferAttributes attributes(m_buffer);
    const std::string name = RTE::DeviceData::DEVDATANAME;
    int count = 0;
    while (attributes.Get(name + std::to_string(count)))
        ++count;
    // Without any source the count attribute is left as it is.
    if (count > 0)
        attributes.SetString(RTE::DeviceData::DEVDATASOURCE, QString::number(count));
    m_indexOffset = count;
}

} // namespace SetApi::Private
