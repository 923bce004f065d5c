#pragma once

// Stand-in until the utility library's scale lands on main; replaced by it on merge.
#include <QString>

#include <functional>
#include <utility>

namespace Mv {

class LinearScale
{
public:
    using Callback = std::function<void(const LinearScale&)>;

    LinearScale(double factor = 1.0, double offset = 0.0, QString unit = QString(), QString description = QString())
        : m_factor(factor), m_offset(offset), m_unit(std::move(unit)), m_description(std::move(description))
    {
    }
    LinearScale(const LinearScale& other)
        : m_factor(other.m_factor), m_offset(other.m_offset), m_unit(other.m_unit), m_description(other.m_description)
    {
    }
    LinearScale& operator=(const LinearScale& other)
    {
        m_factor = other.m_factor;
        m_offset = other.m_offset;
        m_unit = other.m_unit;
        m_description = other.m_description;
        m_changed(*this);
        return *this;
    }

    double getFactor() const { return m_factor; }
    double getOffset() const { return m_offset; }
    QString getUnit() const { return m_unit; }
    QString getDescription() const { return m_description; }
    void setFactor(double factor) { m_factor = factor; m_changed(*this); }
    void setOffset(double offset) { m_offset = offset; m_changed(*this); }
    void setUnit(const QString& unit) { m_unit = unit; m_changed(*this); }
    void setDescription(const QString& description) { m_description = description; m_changed(*this); }

    bool operator==(const LinearScale& other) const
    {
        return m_factor == other.m_factor && m_offset == other.m_offset && m_unit == other.m_unit
            && m_description == other.m_description;
    }
    bool operator!=(const LinearScale& other) const { return !(*this == other); }

private:
    double m_factor;
    double m_offset;
    QString m_unit;
    QString m_description;
    Callback m_changed = [](const LinearScale&) {};
};

} // namespace Mv
