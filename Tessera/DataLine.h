#pragma once

#include "Trellis/LinearScale.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <vector>

namespace DataObjects {

// One line of a plot: raw values under one linear scale, a valid flag per value, an
// optional non-negative error per value and free text tags (by convention key=value).
// Values and errors are stored raw; errors scale by the magnitude of the factor alone.
class DataLine
{
public:
    static const QString TYPE_TAG;
    static const QString SOURCE_TAG;

    DataLine(const QString& content = QString(), const QString& unit = QString(),
             const QList<QString>& tags = QList<QString>(), std::size_t length = 0, bool hasErrors = true);
    DataLine(const Mv::LinearScale& scale, const QList<QString>& tags, std::size_t length, bool hasErrors);

    QString GetContent() const;
    void SetContent(const QString& content);
    void SetValueDescription(const QString& description);
    QString GetUnit() const;
    void SetUnit(const QString& unit);
    Mv::LinearScale GetScale() const;
    // Sets the error description from the new description only while it is empty.
    void SetScale(const Mv::LinearScale& scale);
    Mv::LinearScale GetErrorScale() const;
    void SetErrorDescription(const QString& description);

    bool HasErrors() const { return m_hasErrors; }
    // Turning errors on gives every entry without an error the error 0.
    void SetHasErrors(bool hasErrors);
    bool HasMismatchingScales() const { return m_mismatchingScales; }
    void SetMismatchingScales(bool mismatching) { m_mismatchingScales = mismatching; }

    std::size_t GetLength() const;
    void Resize(std::size_t length);

    void AddTag(const QString& tag);
    void SetTagList(const QList<QString>& tags);
    QList<QString> GetTagList() const;
    // The rest of the first tag key=rest with a non-empty rest; the key is taken literally.
    QString GetTagContent(const QString& key) const;
    QString GetTypeTagContent() const;
    QString GetSourceTagContent() const;

    double GetUnscaledValue(std::size_t index) const;
    double GetScaledValue(std::size_t index) const;
    bool IsValid(std::size_t index) const;
    double GetUnscaledError(std::size_t index) const;
    double GetScaledError(std::size_t index) const;
    QList<double> GetUnscaledValues() const;
    QList<double> GetScaledValues() const;
    QList<bool> GetValidFlags() const;
    QList<double> GetUnscaledErrors() const;
    QList<double> GetScaledErrors() const;

    void SetUnscaledValue(std::size_t index, double value);
    void SetValid(std::size_t index, bool valid);
    void SetUnscaledError(std::size_t index, double error);
    void SetUnscaled(std::size_t index, double value, bool valid);
    void SetUnscaled(std::size_t index, double value, double error, bool valid);
    void SetScaledValue(std::size_t index, double value);
    void SetScaledError(std::size_t index, double error);
    void SetScaled(std::size_t index, double value, bool valid);
    void SetScaled(std::size_t index, double value, double error, bool valid);

    // Flags given as bytes count any non-zero byte as valid.
    void AppendUnscaled(double value, bool valid);
    void AppendUnscaled(double value, double error, bool valid);
    void AppendUnscaled(const QList<double>& values, bool valid);
    void AppendUnscaled(const std::vector<double>& values, bool valid);
    void AppendUnscaled(const QList<double>& values, const QList<double>& errors);
    void AppendUnscaled(const std::vector<double>& values, const std::vector<double>& errors);
    void AppendUnscaled(const std::vector<double>& values, const std::vector<unsigned char>& flags);
    void AppendUnscaled(const std::vector<double>& values, const std::vector<unsigned char>& flags,
                        const std::vector<double>& errors);

    void AppendScaled(double value, bool valid);
    void AppendScaled(double value, double error, bool valid);
    void AppendScaled(const QList<double>& values, bool valid);
    void AppendScaled(const std::vector<double>& values, bool valid);
    void AppendScaled(const QList<double>& values, const QList<double>& errors);
    void AppendScaled(const std::vector<double>& values, const std::vector<double>& errors);
    void AppendScaled(const std::vector<double>& values, const std::vector<unsigned char>& flags);
    void AppendScaled(const std::vector<double>& values, const std::vector<unsigned char>& flags,
                      const std::vector<double>& errors);

private:
    DataLine(const QString& content, const QList<QString>& tags, std::size_t length, bool hasErrors);

    bool IsIndexValid(std::size_t index) const;
    void CheckIndex(std::size_t index) const;
    void CheckHasErrors() const;
    double ScaleError(double raw) const;
    double UnscaleError(double scaled) const;
    template <class List>
    QList<double> UnscaledValuesOf(const List& values) const;
    template <class List>
    QList<double> UnscaledErrorsOf(const List& errors) const;
    void AppendRaw(const QList<double>& values, const QList<bool>& flags, const QList<double>* errors);

    QList<QString> m_tags;
    QList<double> m_values;
    QList<bool> m_valid;
    QList<double> m_errors;
    bool m_hasErrors = true;
    Mv::LinearScale m_scale;
    QString m_errorDescription;
    bool m_mismatchingScales = false;
};

} // namespace DataObjects
