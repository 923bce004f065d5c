#pragma once

#include <QMetaType>
#include <QString>

namespace Storage {
class Settings;
}

namespace RTE {

// A share between 0 and 100: values outside are moved onto the nearer end (NaN stays).
class Percentage
{
public:
    static const QString TypeName; // "Percentage", class of the settings form
    static const QString ValueKey; // "value"

    Percentage(double value = 0.0);
    Percentage& operator=(double value);

    double get() const { return m_value; }
    operator double() const { return m_value; }

    friend bool operator==(const Percentage& a, const Percentage& b) { return a.m_value == b.m_value; }

    // Class "Percentage", version 1, the value under "value".
    Storage::Settings& SerializeTo(Storage::Settings& node) const;
    // Another class or version is reported and leaves the value; a value read is clamped, NaN to 0.
    void DeserializeFrom(const Storage::Settings& node);

private:
    double m_value = 0.0;
};

} // namespace RTE

Q_DECLARE_METATYPE(RTE::Percentage)
