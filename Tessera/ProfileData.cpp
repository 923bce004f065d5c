/*
 * Holds a run of y values whose x follows from their index, with one linear scale per axis. Values
 * are stored raw and scaled on reading, so a new scale changes what later reads give without
 * touching the values. SetData replaces the values and both scales together, while AppendData
 * continues the run at the next index.
 */
#include "Tessera/ProfileData.h"

#include "Keel/UnitsRegistry.h"

#include <cmath>
#include <utility>

namespace DataObjects {

namespace {

// A description "Width" with the unit label "mm" gives "Width [mm]"; without a label the brackets
// are left out too.
QString AxisTitle(const Mv::LinearScale& scale)
{
    const QString label = RTE::UnitsRegistry::getInstance().getLabelForUnitId(scale.getUnit());
    if (label.isEmpty())
        return scale.getDescription();
    return scale.getDescription() + QStringLiteral(" [") + label + QStringLiteral("]");
}

} // namespace

// Keeps a pointer to the profile, not a copy, so the profile must outlive the iterator.
ProfileData::ProfileDataIterator::ProfileDataIterator(const ProfileData& profile, int index)
    : m_profile(&profile), m_index(index)
{
}

// Only x is scaled; y is the stored value.
QPointF ProfileData::ProfileDataIterator::operator*() const
{
    return QPointF(m_profile->m_xScale.getScaled(m_index), m_profile->m_values[m_index]);
}

ProfileData::ProfileDataIterator& ProfileData::ProfileDataIterator::operator++()
{
    ++m_index;
    return *this;
}

ProfileData::ProfileData() = default;
ProfileData::ProfileData(const ProfileData& other) = default;
ProfileData::ProfileData(ProfileData&& other) noexcept = default;

ProfileData::ProfileData(const Mv::LinearScale& xScale, const std::vector<double>& values,
                         const Mv::LinearScale& yScale)
    : m_values(values), m_xScale(xScale), m_yScale(yScale)
{
}

ProfileData::ProfileData(const Mv::LinearScale& xScale, std::vector<double>&& values, const Mv::LinearScale& yScale)
    : m_values(std::move(values)), m_xScale(xScale), m_yScale(yScale)
{
}

ProfileData::ProfileData(const Mv::LinearScale& xScale, const QList<double>& values, const Mv::LinearScale& yScale)
    : m_values(values.begin(), values.end()), m_xScale(xScale), m_yScale(yScale)
{
}

ProfileData::~ProfileData() = default;

ProfileData& ProfileData::operator=(const ProfileData& other) = default;
ProfileData& ProfileData::operator=(ProfileData&& other) noexcept = default;

// Id and attributes do not take part. NaN equals nothing, itself included, so a profile holding
// one differs even from its own copy.
bool ProfileData::operator==(const ProfileData& other) const
{
    if (m_xScale != other.m_xScale || m_yScale != other.m_yScale)
        return false;
    if (m_values.size() != other.m_values.size())
        return false;
    for (std::size_t i = 0; i < m_values.size(); ++i)
        if (!(m_values[i] == other.m_values[i]))
            return false;
    // Compares the titles as set, not as GetTitle reports them: an unset title differs from one
    // set to the very text derived from the y scale.
    return m_title == other.m_title;
}

// The index is not checked, so i must lie within the stored values.
QPointF ProfileData::operator[](int i) const
{
    return QPointF(m_xScale.getScaled(i), m_yScale.getScaled(m_values[i]));
}

void ProfileData::AppendData(const QList<double>& values)
{
    m_values.insert(m_values.end(), values.begin(), values.end());
}

void ProfileData::AppendData(const std::vector<double>& values)
{
    m_values.insert(m_values.end(), values.begin(), values.end());
}

void ProfileData::AppendData(double value)
{
    m_values.push_back(value);
}

void ProfileData::SetData(const Mv::LinearScale& xScale, const std::vector<double>& values,
                          const Mv::LinearScale& yScale)
{
    m_values = values;
    m_xScale = xScale;
    m_yScale = yScale;
}

void ProfileData::SetData(const Mv::LinearScale& xScale, std::vector<double>&& values, const Mv::LinearScale& yScale)
{
    m_values = std::move(values);
    m_xScale = xScale;
    m_yScale = yScale;
}

void ProfileData::SetData(const Mv::LinearScale& xScale, const QList<double>& values, const Mv::LinearScale& yScale)
{
    m_values.assign(values.begin(), values.end());
    m_xScale = xScale;
    m_yScale = yScale;
}

// Title, id and attributes are kept.
void ProfileData::ClearData()
{
    m_values.clear();
    m_xScale = Mv::LinearScale();
    m_yScale = Mv::LinearScale();
}

// NaN values are left out but still use up their index: 1, NaN, 3 gives two points, at the scaled
// x of 0 and 2. A position in the result is therefore not always an index into the stored values.
QList<QPointF> ProfileData::GetData() const
{
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(m_values.size()));
    for (std::size_t i = 0; i < m_values.size(); ++i)
        if (!std::isnan(m_values[i]))
            points.append(QPointF(m_xScale.getScaled(static_cast<double>(i)), m_yScale.getScaled(m_values[i])));
    return points;
}

QList<double> ProfileData::GetUnscaledYValues() const
{
    return QList<double>(m_values.begin(), m_values.end());
}

void ProfileData::SetXScale(const Mv::LinearScale& scale)
{
    m_xScale = scale;
}

void ProfileData::SetYScale(const Mv::LinearScale& scale)
{
    m_yScale = scale;
}

void ProfileData::SetId(QString id)
{
    m_id = std::move(id);
}

// The fallback is worked out on each call and so follows a later SetYScale; setting an empty title
// brings it back.
QString ProfileData::GetTitle() const
{
    return m_title.isEmpty() ? GetTitleForYData() : m_title;
}

void ProfileData::SetTitle(const QString& title)
{
    m_title = title;
}

QString ProfileData::GetTitleForXData() const
{
    return AxisTitle(m_xScale);
}

QString ProfileData::GetTitleForYData() const
{
    return AxisTitle(m_yScale);
}

ProfileData::ProfileDataIterator ProfileData::begin() const
{
    return ProfileDataIterator(*this, 0);
}

// The size is read at this call. A range-based for asks for it once, so values appended inside the
// loop are not visited.
ProfileData::ProfileDataIterator ProfileData::end() const
{
    return ProfileDataIterator(*this, GetSize());
}

// Replaces the whole container; earlier attributes are not merged in.
void ProfileData::setAttributes(const Attributes& attributes)
{
    m_attributes = AttributesContainer(attributes);
}

} // namespace DataObjects
