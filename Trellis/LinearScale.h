#pragma once

#include <QString>

#include <functional>
#include <iosfwd>
#include <optional>

class QDataStream;
class QTextStream;

namespace Mv {

// The standard axes of a data object; I is the intensity or value axis.
enum class ScalePreset
{
    X = 0,
    Y = 1,
    Z = 2,
    I = 3
};

extern const QString scalePresetXDescription;
extern const QString scalePresetYDescription;
extern const QString scalePresetZDescription;
extern const QString scalePresetIDescription;

// Maps raw values to physical ones: physical = raw * factor + offset.
class LinearScale
{
public:
    using ChangedCallback = std::function<void(const LinearScale&)>;

    LinearScale(double factor = 1.0, double offset = 0.0, const QString& unit = QString(),
                const QString& description = QString());
    explicit LinearScale(ScalePreset preset);
    // Copies never carry the callback: it belongs to the object that installed it.
    LinearScale(const LinearScale& other);
    LinearScale(LinearScale&& other) noexcept;
    ~LinearScale();

    LinearScale& operator=(const LinearScale& other);
    LinearScale& operator=(LinearScale&& other);

    double getFactor() const { return m_factor; }
    double getOffset() const { return m_offset; }
    QString getUnit() const { return m_unit; }
    QString getDescription() const { return m_description; }
    bool isUniform() const;

    void setFactor(double factor);
    void setOffset(double offset);
    void setUnit(const QString& unit);
    void setDescription(const QString& description);
    void set(const LinearScale& other);
    void setChangedCallback(ChangedCallback callback);

    double getScaled(double raw) const;
    double getUnscaled(double scaled) const;

    // The scale that applies this one first and then other; keeps other's texts.
    LinearScale applyScaling(const LinearScale& other) const;

    bool operator==(const LinearScale& other) const;
    bool operator!=(const LinearScale& other) const { return !(*this == other); }

    QString toString() const;

private:
    void changed() const { m_changed(*this); }

    double m_factor;
    double m_offset;
    QString m_unit;
    QString m_description;
    ChangedCallback m_changed;
};

// first applied, then second; the result keeps first's texts.
LinearScale combineScales(const LinearScale& first, const LinearScale& second);
// Empty when the factor is zero; the inverse carries no texts.
std::optional<LinearScale> invertScale(const LinearScale& scale);

QString descriptionFor(ScalePreset preset);
QString unitFor(ScalePreset preset);
double factorFor(ScalePreset preset);
double offsetFor(ScalePreset preset);

std::ostream& operator<<(std::ostream& stream, const LinearScale& scale);
QTextStream& operator<<(QTextStream& stream, const LinearScale& scale);
// Writes the text form only; a scale cannot be read back from a data stream.
QDataStream& operator<<(QDataStream& stream, const LinearScale& scale);

} // namespace Mv
